/*
 * Runs TMdpDriver over an emulated serial bench, with TBpMonitorPeer playing the monitor and its
 * byte-addressed memory. The tests plant bytes in peer.Memory, call the driver, then compare
 * either the decoded structure or the bytes left in memory, which pins the block layout at 0x8000
 * in both directions. Apart from the tests of opening itself, each one opens the port first, and
 * that succeeds only while the maker's mark planted by the fixture is intact. The bench also
 * records opened ports and paused milliseconds, from which the retry and timeout rules are
 * checked.
 */
#include "dvxlink/drivers/mdp/mdpdriver.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/bpmonitorpeer.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"
#include "dvxlink/support/benches.h"
#include "dvxlink/kit/setupsample.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// Offsets added to Base and absolute addresses name the same bytes: 0x8695 is Base + 1685, and
// 0x86AB, where the mark lies, is Base + 1707.
constexpr int Base = 0x8000;

struct MdpFixture : ::testing::Test, TSerialBench
{
    TBpMonitorPeer peer;
    TMdpDriver driver;
    TComInfo port { "ttyS0", "/dev/ttyS0", "", 0, "" };

    MdpFixture()
    {
        // The peer is found by path alone; the baud rate shows up only in the text the bench
        // records for an opened port.
        serial.Peers[port.Path] = &peer;
        const std::string mark = MonitorMakerMark();
        std::memcpy(&peer.Memory[0x86AB], mark.data(), mark.size());
    }

    // A failed ASSERT here leaves only this helper, so the calling test is marked failed but its
    // remaining lines still run.
    void open() { ASSERT_TRUE(driver.OpenCom(port)); }

    // A block with n measurement records whose times (minutes, modulo 256) are given.
    void records(std::initializer_list<int> times)
    {
        // The time bytes lie 7 apart from offset 635, so a third record's time goes to 649. The
        // other bytes of a record are left as they were.
        int i = 0;
        for (const int t : times)
            peer.Memory[Base + 635 + 7 * i++] = static_cast<std::uint8_t>(t);
        peer.Memory[Base + 45] = static_cast<std::uint8_t>(times.size());
    }
    void name(const char* text)
    {
        // The field is 16 bytes without a required terminator. Clearing it first keeps the tail of
        // a longer earlier name from showing after a shorter one; the text itself must not exceed
        // 16 characters.
        std::memset(&peer.Memory[Base + 428], 0, 16);
        std::memcpy(&peer.Memory[Base + 428], text, std::strlen(text));
    }
    void start(int minute, int hour, int day, int month, int year)
    {
        // These are the same six bytes that SetTime writes at 0x8078: minute, hour, day, month and
        // a two-byte year.
        peer.Memory[Base + 120] = static_cast<std::uint8_t>(minute);
        peer.Memory[Base + 121] = static_cast<std::uint8_t>(hour);
        peer.Memory[Base + 122] = static_cast<std::uint8_t>(day);
        peer.Memory[Base + 123] = static_cast<std::uint8_t>(month);
        peer.Put16(Base + 124, year);
    }
};

} // namespace

TEST_F(MdpFixture, OpensOnTheMakersMarkAtNineteenThousandTwoHundredBaud)
{
    open();
    EXPECT_EQ(driver.LinkKind, LinkSerial);
    EXPECT_EQ(driver.LastError, DvxOk);
    ASSERT_EQ(serial.Opened.size(), 1u);
    EXPECT_EQ(serial.Opened[0], "/dev/ttyS0@19200");
    std::unique_ptr<TBaseDriver> made(NewMdpDriver(port));
    EXPECT_NE(made, nullptr);
}

// Open tries the listed ports in order: one with nothing behind it, then the monitor's.
TEST_F(MdpFixture, OpenFindsTheMonitorAmongTheListedPorts)
{
    serial.Listed = { { "ttyS0", "", 0, "" }, { "ttyS7", "", 0, "" } };
    // The constructor has already put the monitor behind /dev/ttyS0; unless that entry goes, the
    // first listed port would answer and the search would never reach the second.
    serial.Peers.clear();
    serial.Peers["/dev/ttyS7"] = &peer;
    ASSERT_TRUE(driver.Open());
    EXPECT_EQ(serial.Opened.back(), "/dev/ttyS7@19200");
    EXPECT_EQ(driver.LinkKind, LinkSerial);
}

// Infrared and Bluetooth ports are never opened; a monitor without the mark is given up after
// 2500 ms of tries on the port's clock; a silent line after the wake byte's 50 ms.
TEST_F(MdpFixture, RefusesInfraredBluetoothAndMonitorsWithoutTheMark)
{
    ExpectInfraredAndBluetoothRefused(driver, port);

    // Flipping the bits of one byte is enough to spoil the mark, while the monitor still answers
    // reads. The driver therefore keeps trying until its time is up instead of seeing a dead line.
    peer.Memory[0x86AB] ^= 0xFF;
    EXPECT_FALSE(driver.OpenCom(port));
    EXPECT_GE(serial.PausedMs, 2500);
    EXPECT_LT(serial.PausedMs, 3500);
    EXPECT_EQ(driver.LastError, DvxNoDevice);
    EXPECT_EQ(driver.LinkKind, LinkNone);
    EXPECT_FALSE(driver.Link().IsOpen());

    peer.Silent = true;
    // The pause counter adds up over attempts, so it is zeroed to measure the silent line by
    // itself.
    serial.PausedMs = 0;
    EXPECT_FALSE(driver.OpenCom(port));
    EXPECT_LT(serial.PausedMs, 2500);
}

TEST_F(MdpFixture, DeviceModelAndSerialFromTheIdentityWord)
{
    // The identity word holds the number in its low ten bits and the series above them: 699 with
    // series 3 is 699 + 3 * 1024 = 3771, printed as "699-03". Numbers are padded to three digits
    // and series to two.
    struct Case
    {
        int number, series;
        std::uint8_t model;
        const char* serial;
    } cases[] = { { 699, 3, 1, "699-03" }, { 700, 12, 16, "700-12" }, { 5, 0, 1, "005-00" } };
    // The first byte is the day as it stands. The second splits into month 4 and year digit 0xA,
    // and the third gives the firmware "2.1" from its two halves.
    peer.Memory[0x1FFB] = 0x17;
    peer.Memory[0x1FFC] = 0x4A;
    peer.Memory[0x1FFD] = 0x21;
    open();
    for (const auto& c : cases) {
        peer.Put16(0x8695, c.number | c.series << 10);
        TdvxDeviceInfo info {};
        driver.GetDeviceInfo(&info);
        EXPECT_EQ(driver.LastError, DvxOk);
        // The unary plus turns the field into a plain int, so the test macro binds to a temporary
        // instead of the field and prints a number, not a character.
        EXPECT_EQ(+info.DeviceType, c.model) << c.number;
        EXPECT_STREQ(info.SerialNumber, c.serial);
        EXPECT_STREQ(info.Firmware, "2.1");
        EXPECT_EQ(+info.LinkKind, LinkSerial);
        EXPECT_EQ(+info.BpFlags & 1, 1);
        EXPECT_EQ(+info.DateYear, 0xA);
        EXPECT_EQ(+info.DateMonth, 4);
        EXPECT_EQ(+info.DateDay, 0x17);
    }
}

TEST_F(MdpFixture, ReadsFailOnAWrongCheckByte)
{
    open();
    // Set only after opening, since the open itself has to read the mark with good check bytes.
    peer.WrongChecksum = true;
    std::uint8_t b[4];
    EXPECT_FALSE(driver.ReadMemory(0x8000, 4, b));
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
}

// A name of sixteen '0' is no patient; the study starts at the first measurement (past midnight
// here), and a time that wraps past 255 still adds its difference.
TEST_F(MdpFixture, DesktopFromTheSetupBlock)
{
    open();
    peer.Memory[Base + 116] = 0x39;
    peer.Memory[Base + 117] = 0x30; // 12345
    name("0000000000000000");
    // The first record's time counts minutes from this moment: 23:50 on 31 December plus 250
    // minutes is 04:00 on 1 January, the expected study start. NameStamp keeps the unshifted time.
    start(50, 23, 31, 12, 2023);
    records({ 250, 10, 40 });
    peer.Memory[Base + 12] = 7;
    peer.Memory[Base + 13] = 15;
    // The 4 is carried by the first period's byte alone and comes back as BpSwitches 1. The
    // difference between 74 and 66 is told apart per period in BpSwitches2: 1 when the first
    // period has 74, 2 when the second has it.
    peer.Memory[Base + 14] = 74 + 4;
    peer.Memory[Base + 15] = 22;
    peer.Memory[Base + 16] = 30;
    peer.Memory[Base + 17] = 66;
    // The first limit is stored as (value - 40) / 2, so 10 reads as 60; the second is stored
    // halved, so 75 reads as 150.
    peer.Memory[Base + 0] = 10;
    peer.Memory[Base + 38] = 3;
    peer.Memory[Base + 1696] = 75;
    peer.Memory[Base + 1697] = 9;

    TdvxDesktopInfo d {};
    driver.GetDesktop(&d);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+d.Valid, 0);
    EXPECT_STREQ(d.StudyNumber, "12345");
    // One minute for the first record, then the differences modulo 256: 250 to 10 gives 16 and 10
    // to 40 gives 30, 47 in all.
    EXPECT_EQ(+d.DurationMinutes, 1 + 16 + 30);
    const SYSTEMTIME stamp = d.NameStamp;
    EXPECT_EQ(stamp.wYear, 2023);
    EXPECT_EQ(stamp.wHour, 23);
    const SYSTEMTIME s = d.StudyStart;
    EXPECT_EQ(s.wYear, 2024);
    EXPECT_EQ(s.wMonth, 1);
    EXPECT_EQ(s.wDay, 1);
    EXPECT_EQ(s.wHour, 4);
    EXPECT_EQ(s.wMinute, 0);
    EXPECT_EQ(+d.OscillometricBp, 1);
    EXPECT_EQ(+d.BpSwitches2, 1);
    EXPECT_EQ(+d.BpSwitches, 1);
    EXPECT_EQ(+d.DayStart, 7 * 60);
    EXPECT_EQ(+d.NightStart, 22 * 60);
    EXPECT_EQ(+d.DayInterval, 15);
    EXPECT_EQ(+d.NightInterval, 30);
    EXPECT_EQ(+d.BpProgram, 3);
    EXPECT_EQ(+d.ProfileValues[0], 60);
    EXPECT_EQ(+d.ProfileValues[1], 150);
    EXPECT_EQ(+d.ProfileValues[2], 9);

    name("PETROV");
    driver.GetDesktop(&d);
    EXPECT_EQ(+d.Valid, 1);
    EXPECT_STREQ(d.FirstName, "PETROV");
}

// A study's set-up written and read back; the current period is the one the stamp's hour lies in.
TEST_F(MdpFixture, PutDesktopWritesTheStudysSetup)
{
    open();
    // The identity word lies inside the block being written, so PutDesktop has to leave 701 in
    // place at offset 1685.
    peer.Put16(0x8695, 701);
    TdvxDesktopInfo d {};
    std::strcpy(d.StudyNumber, "4242");
    // Twenty-one characters do not fit: 15 are kept and the sixteenth byte is a terminator.
    std::strcpy(d.FirstName, "IVANOV IVAN IVANOVICH");
    SYSTEMTIME stamp = at(2024, 3, 5, 23, 10);
    d.NameStamp = stamp;
    d.DayStart = 6 * 60;
    d.NightStart = 22 * 60;
    d.DayInterval = 15;
    d.NightInterval = 60;
    d.BpSwitches2 = 2;
    d.BpSwitches = 1;
    d.BpProgram = 4;
    d.ProfileValues[0] = 61;
    d.ProfileValues[1] = 300;
    d.ProfileValues[2] = 7;
    driver.PutDesktop(&d);
    EXPECT_EQ(driver.LastError, DvxOk);
    const auto* b = &peer.Memory[Base];
    // Integer division drops the odd unit, so 61 is stored like 60 and would not come back
    // exactly.
    EXPECT_EQ(b[0], 10); // (61 - 40) / 2
    EXPECT_EQ(b[12], 6);
    EXPECT_EQ(b[14], 66 + 4);
    EXPECT_EQ(b[15], 22);
    EXPECT_EQ(b[17], 74);
    EXPECT_EQ(b[4], 74); // 23:10 lies in the night period
    EXPECT_EQ(b[9], 60);
    // The current interval is also kept in seconds: 60 minutes make 3600, low byte first.
    EXPECT_EQ(b[42] | b[43] << 8, 3600);
    EXPECT_EQ(b[116] | b[117] << 8, 4242);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 428), 16), std::string("IVANOV IVAN IVA") + '\0');
    EXPECT_EQ(b[1685] | b[1686] << 8, 701);
    EXPECT_EQ(b[1696], 150);
    EXPECT_EQ(b[1697], 7);
    EXPECT_EQ(b[1698], 128);
    // The mark must survive the block write, or the next OpenCom would refuse this monitor.
    EXPECT_EQ(std::memcmp(b + 1707, MonitorMakerMark().data(), 7), 0);

    TdvxDesktopInfo back {};
    driver.GetDesktop(&back);
    EXPECT_EQ(+back.DayStart, +d.DayStart);
    EXPECT_EQ(+back.NightStart, +d.NightStart);
    EXPECT_EQ(+back.BpSwitches, +d.BpSwitches);
    EXPECT_EQ(+back.BpSwitches2, +d.BpSwitches2);
    EXPECT_EQ(+back.ProfileValues[1], 300);
}

// The current-period rule for both orders of the two start hours.
TEST_F(MdpFixture, ClearMemoryTakesThePeriodsFromTheMonitorAndNamesNoPatient)
{
    open();
    // Two periods of start hour, interval and switches: from 23:00 every 20 minutes with 66, from
    // 7:00 every 45 with 74. The first start is later than the second, so that period runs over
    // midnight.
    const std::uint8_t periods[] = { 23, 20, 66, 7, 45, 74, 255 };
    std::memcpy(&peer.Memory[0x800C], periods, 7);
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxOk);
    const auto* b = &peer.Memory[Base];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 428), 16), std::string(16, '0'));
    EXPECT_EQ(b[0], 70);
    EXPECT_EQ(b[37], 10);
    EXPECT_EQ(b[1696], 150);
    EXPECT_EQ(b[1697], 8);
    SYSTEMTIME now {};
    core::GetLocalTime(now);
    // A at 23, B at 7: A covers 23..6.
    const bool inA = now.wHour >= 23 || now.wHour < 7;
    // The active period is copied into the working bytes. At 02:00 the first period applies,
    // giving 20 and 66; at noon the second, giving 45 and 74.
    EXPECT_EQ(b[9], inA ? 20 : 45);
    EXPECT_EQ(b[4], inA ? 66 : 74);
    TdvxDesktopInfo d {};
    driver.GetDesktop(&d);
    EXPECT_EQ(+d.Valid, 0);
    EXPECT_EQ(+d.DurationMinutes, 0);
}

TEST_F(MdpFixture, SetTimeWritesBothClocks)
{
    open();
    SYSTEMTIME t = at(2025, 6, 7, 8, 9);
    // A nonzero value beforehand lets the final check prove that SetTime clears this byte.
    peer.Memory[0x803E] = 5;
    driver.SetTime(&t);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(peer.Memory[0x8006], 9);
    EXPECT_EQ(peer.Memory[0x8007], 8);
    // The year goes low byte first: 0xE9, 0x07 is 0x07E9, or 2025.
    const std::uint8_t clock[] = { 9, 8, 7, 6, 0xE9, 0x07 };
    EXPECT_EQ(std::memcmp(&peer.Memory[0x8078], clock, 6), 0);
    EXPECT_EQ(peer.Memory[0x803E], 0);
}

TEST_F(MdpFixture, RawCommands)
{
    open();
    peer.Memory[0x1234] = 0xAB;
    // The address goes low byte first, 0x1234 here. The read passes only these two bytes; the
    // write passes the third as well, as the value to store.
    std::uint8_t at[] = { 0x34, 0x12, 0x77 };
    std::uint8_t answer = 0;
    EXPECT_TRUE(driver.SendCommand(0x0089, at, 2, &answer, 1));
    EXPECT_EQ(answer, 0xAB);
    EXPECT_TRUE(driver.SendCommand(0x0088, at, 3, nullptr, 0));
    EXPECT_EQ(peer.Memory[0x1234], 0x77);
    EXPECT_TRUE(driver.SendCommand(0x0312, nullptr, 0, nullptr, 0));
    ASSERT_EQ(peer.Others.size(), 1u);
    // The command word is split within the frame: its low byte 0x12 follows 0x55, and its high
    // byte 0x03 stands fifth.
    EXPECT_EQ(peer.Others[0], (std::vector<std::uint8_t> { 0x55, 0x12, 0, 0, 0x03, 0 }));
}

namespace {
int g_progressCalls = 0;
int g_stopAt = -1;
bool countingProgress(int, int)
{
    // A negative g_stopAt short-circuits the test, so calls are not counted. With 10, nine calls
    // answer true and the tenth false; the counter must be reset before such a run.
    return g_stopAt < 0 || ++g_progressCalls < g_stopAt;
}
} // namespace

// The image is saved whole; a false progress answer or an unreadable piece leaves no file (a piece
// that could not be read is never saved as zeros) and keeps an earlier file as it was.
TEST_F(MdpFixture, DownloadSavesTheWholeImageOrNothing)
{
    // Opening must come before the fill below, which overwrites the maker's mark.
    open();
    // Adding i / 256 makes each 256-byte page differ from the next; i * 7 alone repeats every 256
    // bytes and would hide swapped pieces.
    for (int i = 0; i < TMdpDriver::ImageSize; ++i)
        peer.Memory[Base + i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    const auto folder = ScratchFolder();
    const std::string study = (folder / "study.ecg").string();
    g_stopAt = -1;
    const int before = peer.Reads;
    driver.LoadData(study.c_str(), countingProgress);
    EXPECT_EQ(driver.LastError, DvxOk);
    const auto saved = ReadBytes(folder / "study.bpm");
    ASSERT_EQ(saved.size(), 30724u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), peer.Memory.begin() + Base));
    // 30724 bytes in pieces of 256 take 120 full reads and one of 4 bytes.
    EXPECT_EQ(peer.Reads - before, 121);

    const std::string other = (folder / "other.ecg").string();
    g_progressCalls = 0;
    g_stopAt = 10;
    driver.LoadData(other.c_str(), countingProgress);
    EXPECT_FALSE(std::filesystem::exists(folder / "other.bpm"));

    g_stopAt = -1;
    // Fails the reads partway through the 121 needed, with cancelling switched off so that only
    // the read error can end the download.
    peer.FailReadsAfter = peer.Reads + 50;
    driver.LoadData(other.c_str(), countingProgress);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_FALSE(std::filesystem::exists(folder / "other.bpm"));
    // Only study.bpm remains, so neither aborted download left a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}
