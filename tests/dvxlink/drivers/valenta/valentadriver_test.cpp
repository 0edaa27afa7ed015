/*
 * Tests TValDriver, which works through a plug-in library, against a fake plug-in that follows the
 * script `s` and logs what it was asked, read through seen(). Tests fill in `s`, hand it over with
 * setup(), which also starts the log anew, and then use the driver. One group finds, reads, clears
 * and downloads from removable drives made of scratch files, a fake sysfs and a written mount
 * table. The other takes Bluetooth addresses from the registry and streams a live probe. The
 * driver's clock is the counter `now`, so its waits and periods can be checked to the millisecond,
 * while the plug-in's own thread runs in real time.
 */
#include "dvxlink/drivers/valenta/valentadriver.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "dvxlink/api/searchpasses.h"
#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/drivers/valenta/mounttable.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/bluetooth/bthport.h"
#include "dvxlink/links/fakesysfs.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"
#include "dvxlink/searchcontext.h"
#include "dvxlink/signal/filterhighpass.h"
#include "fixtures/valenta/fakevalenta.h"
#include "core/dynlib.h"
#include "core/recordfields.h"
#include "core/registry.h"

using namespace DVX;
using namespace DVXTEST;
namespace fs = std::filesystem;

namespace {

// The fake plug-in's own folder beside the test programs' bin/.
std::string pluginFolder()
{
    // The path is folded as text, without asking the file system: `x/bin/../valentaplugin` becomes
    // `x/valentaplugin`.
    return (fs::path(core::ProgramFolder()) / ".." / "valentaplugin").lexically_normal().string();
}

// The progress reports of a download; `StopAt` (kind, percent) answers false from there on.
struct TProgressLog
{
    std::vector<std::pair<int, int>> Calls;
    // The default kind -1 matches neither kind the tests meet, 8 for the copy and 2 for the
    // signal, so nothing is stopped unless a test asks for it.
    std::pair<int, int> StopAt { -1, -1 };
};
// Global because the driver takes a plain function for its progress; the fixture's constructor
// resets it for each test.
TProgressLog g_progress;

bool recordProgress(int kind, int percent)
{
    g_progress.Calls.emplace_back(kind, percent);
    // The percentage is compared with >=, so a stop still works when the exact value is skipped. {
    // 2, 0 } stops at the first report of kind 2, while reports of kind 8 go on answering true.
    return !(kind == g_progress.StopAt.first && percent >= g_progress.StopAt.second);
}

// BlueZ answering, nothing more.
class TBlueZ final : public TBthBackend
{
public:
    // A plain TBthBackend plays the system without BlueZ further down, so this one answer makes
    // the whole difference.
    bool ApiAvailable() override { return true; }
};

struct ValFixture : ::testing::Test
{
    fs::path folder = ScratchFolder();
    std::int64_t now = 0;
    int tick = 0; // added to the clock at each reading
    // Waiting adds to `now` and does not sleep; a reading adds `tick`, so time can also pass in
    // code that just looks at the clock. Both lambdas use members of the fixture, so a driver must
    // be gone before the fixture is. The member `d` of ValDownloadFixture keeps to that, as
    // derived members are destroyed first.
    TDriverClock clock { [this](int ms) { now += ms; }, [this] { return now += tick; } };
    core::DynLib script;
    FakeValentaScript s;

    ValFixture()
    {
        g_progress = {};
        // The driver loads the same library by itself. The loader keeps one copy of it in the
        // process, so the script set here is the one the driver's calls meet. EXPECT_ is used
        // because the ASSERT_ macros do not compile in a constructor.
        EXPECT_TRUE(script.Open(pluginFolder() + "/libqorvalenta8.so")) << script.ErrorText();
        setup();
    }
    void setup() { script.Function<FakeValentaSetupFn>("FakeValentaSetup")(&s); }
    // Returns the log itself and not a copy, which lets the probe test wait until Records has
    // grown.
    const FakeValentaLog& seen() { return *script.Function<FakeValentaSeenFn>("FakeValentaSeen")(); }
    // Given a folder that lacks the library, such as the scratch folder, this makes a driver
    // without a plug-in. The mount table need not exist yet: a missing one just names no mount
    // point.
    std::unique_ptr<TValDriver> driver(const std::string& plugins = pluginFolder())
    {
        return std::make_unique<TValDriver>(plugins, clock, (folder / "mountinfo").string());
    }
};

// A machine with two removable USB drives, sdb1 (8:17) and sdc1 (8:33), whose labels the udev
// database holds and whose mount points the mount table names.
struct ValDriveFixture : ValFixture
{
    TFakeSysfs sys { folder / "sys" };
    TBlockDevices devices { folder / "sys", folder / "dev", folder / "udev" };
    // Members are destroyed in reverse order, so the scope ends while the devices it was given
    // still exist.
    TBackendScope scope { devices };

    ValDriveFixture()
    {
        fs::create_directories(folder / "dev");
        fs::create_directories(folder / "udev" / "data");
        int host = 1;
        // Linux gives each SCSI disk 16 minor numbers, the first for the whole disk. Host 1 makes
        // sdb1 with 16 * 1 + 1 = 17 and host 2 makes sdc1 with 33; label() and mount() rely on
        // these numbers.
        for (const char* disk : { "sdb", "sdc" }) {
            const std::string h = std::to_string(host);
            const std::string usb = "pci0000:00/usb1/1-" + h;
            sys.UsbDevice(usb, "0bda", "0129");
            const auto dir
                = sys.Device(usb + "/1-" + h + ":1.0/host" + h + "/target" + h + ":0:0/" + h + ":0:0:0", "scsi");
            sys.Attr(dir, "type", "0");
            const std::string part = std::string(disk) + "1";
            sys.Attr(sys.Partition(sys.Disk(disk, dir, 40000, true), part, 2048, 30000), "dev",
                "8:" + std::to_string(16 * host + 1));
            std::ofstream(folder / "dev" / part);
            // The device node is an ordinary file, grown to the 30000 sectors that sysfs names for
            // the partition: 30000 * 512 = 15,360,000 bytes.
            fs::resize_file(folder / "dev" / part, 30000ull * 512);
            // Nothing is really mounted: this is a plain folder, and the drive counts as mounted
            // once the table written by mount() names it.
            fs::create_directories(folder / "mnt" / part);
            ++host;
        }
    }
    // The udev database keeps a block device under `b` and its numbers, here b8:17 or b8:33.
    // Opening the file truncates it, so a second call replaces the label.
    void label(const std::string& devNumbers, const std::string& text)
    {
        std::ofstream(folder / "udev" / "data" / ("b" + devNumbers)) << "E:ID_FS_LABEL=" << text << "\n";
    }
    // Writes the whole table anew: a partition left out is unmounted, and an empty list leaves the
    // root file system alone. The lines stand in the order of `parts`.
    void mount(std::initializer_list<const char*> parts)
    {
        std::ofstream table(folder / "mountinfo");
        table << "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n";
        for (const char* part : parts) {
            const std::string numbers = std::string(part) == "sdb1" ? "8:17" : "8:33";
            table << "40 22 " << numbers << " / " << (folder / "mnt" / part).string()
                  << " rw,nosuid shared:9 - vfat /dev/" << part << " rw\n";
        }
    }
    fs::path record(const char* part) const { return folder / "mnt" / part / "HOLTER8.mh"; }
};

// A recording of `seconds` as the fake plug-in keeps it.
void writeRecording(const fs::path& path, std::uint32_t seconds)
{
    // The file has 1024 bytes whatever the duration. The seconds in its first four bytes tell the
    // fake plug-in how much signal to make up, and the filler is not zero, so the first kilobyte
    // counts as a recording.
    std::vector<std::uint8_t> bytes(1024, 0x11);
    core::PutU32(bytes, 0, seconds);
    WriteBytes(path, bytes);
}

// Removable drive, recording file, mounted, prepared for a download of `seconds`.
struct ValDownloadFixture : ValDriveFixture
{
    std::unique_ptr<TValDriver> d;
    fs::path study;

    // Calls setup() itself, so other fields of the script must be set before it. The label and the
    // mount table have to be in place before FindDrive looks for them. A failed ASSERT_ here
    // leaves just this helper; the test's body goes on.
    void prepare(std::uint32_t seconds)
    {
        label("8:17", "HOLTER0120");
        mount({ "sdb1" });
        writeRecording(record("sdb1"), seconds);
        std::snprintf(s.Source, sizeof s.Source, "%s", record("sdb1").c_str());
        setup();
        d = driver();
        ASSERT_TRUE(d->FindDrive());
        fs::create_directories(folder / "studies");
        // A base name without extension: download() adds .ecg, and the copy of the recording is
        // expected beside it as .mh8.
        study = folder / "studies" / "{243_120_20240506_0908}";
    }
    void download() { d->LoadData((study.string() + ".ecg").c_str(), recordProgress); }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder / "studies"))
            names.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST(ValMountTable, TheMountPointOfAWholeDeviceIsUnescaped)
{
    const auto folder = ScratchFolder();
    // The fourth field is the part of the device that is mounted. The line with /sub comes first
    // for 8:17 but shows just a folder of it, so the later line with / gives the answer. There
    // \040 and \134 are the octal forms of a space and a backslash. The broken line must do no
    // harm.
    std::ofstream(folder / "mountinfo") << "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                        << "41 22 8:17 /sub /bind rw - vfat /dev/sdb1 rw\n"
                                        << "40 22 8:17 / /media/a\\040b\\134c rw - vfat /dev/sdb1 rw\n"
                                        << "broken\n";
    const std::string table = (folder / "mountinfo").string();
    EXPECT_EQ(MountPointOf(table, "8:17"), "/media/a b\\c");
    EXPECT_EQ(MountPointOf(table, "8:2"), "/");
    // Device numbers are compared whole: 8:1 is the beginning of 8:17 and must not match it. Empty
    // numbers and a missing table also give an empty path.
    EXPECT_EQ(MountPointOf(table, "8:1"), "");
    EXPECT_EQ(MountPointOf(table, ""), "");
    EXPECT_EQ(MountPointOf((folder / "none").string(), "8:17"), "");
}

TEST_F(ValDriveFixture, ADriveIsTakenForItsRecordingFileOrItsLabel)
{
    struct TCase
    {
        const char* Label;
        bool File;
        bool Mounted;
        bool Taken;
    };
    // HOLTER0120 shows that the beginning of the label is enough, and "holter" that its case
    // counts.
    const TCase cases[] = {
        { "HOLTER", false, true, true }, // the label alone will do
        { "HOLTER0120", false, true, true }, { "DATA", true, true, true }, // the file alone will do
        { "DATA", false, true, false }, { "holter", false, true, false },
        { "HOLTER", true, false, false }, // not mounted: its file cannot be reached
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Label) + (c.File ? " with file" : "") + (c.Mounted ? "" : " unmounted"));
        label("8:17", c.Label);
        // The cases share one drive, so the file of the case before has to go first; removing a
        // file that is not there is no error.
        fs::remove(record("sdb1"));
        if (c.File)
            writeRecording(record("sdb1"), 60);
        mount(c.Mounted ? std::initializer_list<const char*> { "sdb1" } : std::initializer_list<const char*> {});
        auto d = driver();
        EXPECT_EQ(d->FindDrive(), c.Taken);
        EXPECT_EQ(d->RecordPath(), c.Taken ? record("sdb1").string() : "");
        EXPECT_EQ(d->LinkKind, c.Taken ? LinkCard : LinkNone);
        EXPECT_EQ(d->LastError, c.Taken ? DvxOk : DvxNoDevice);
    }
}

TEST_F(ValDriveFixture, TheFirstDriveInNameOrderIsTakenAndNoneWithoutThePlugin)
{
    label("8:17", "DATA");
    label("8:33", "HOLTER7");
    // The table lists sdc1 first, so that a search in the table's order would be caught in the
    // second half of this test.
    mount({ "sdc1", "sdb1" });
    auto d = driver();
    ASSERT_TRUE(d->FindDrive());
    EXPECT_EQ(d->RecordPath(), record("sdc1").string());
    // Now both drives qualify, and sdb1 comes before sdc1. The same driver finds it, so FindDrive
    // searches afresh and does not hold on to its earlier drive.
    label("8:17", "HOLTER5");
    ASSERT_TRUE(d->FindDrive());
    EXPECT_EQ(d->RecordPath(), record("sdb1").string());

    // Both drives still qualify by their labels; the missing library alone makes the search fail.
    auto without = driver(folder.string());
    EXPECT_FALSE(without->PluginLoaded());
    EXPECT_FALSE(without->FindDrive());
    EXPECT_EQ(without->RecordPath(), "");
    // The search's passes load the plug-in from the library's own folder, which holds none.
    Config().SetAlienSupport(true);
    TNeverAborted context;
    const TSearchPasses passes = DefaultSearchPasses();
    EXPECT_EQ(passes.ValentaFromDrive(context), nullptr);
    EXPECT_EQ(passes.ValentaOverBluetooth(context), nullptr);
    Config().SetAlienSupport(false);
}

TEST_F(ValDriveFixture, TheSerialTextIsTheLabelFromItsFirstDigitOtherThanZero)
{
    mount({ "sdb1" });
    // In HOLTER0907A the zero is skipped, 9 is the first digit that counts, and the rest is kept
    // to the end with its letter: 907A. Without such a digit, as in HOLTER000, the text is empty,
    // but the drive is still taken.
    const std::pair<const char*, const char*> cases[] = {
        { "HOLTER0120", "120" },
        { "HOLTER", "" },
        { "HOLTER000", "" },
        { "HOLTER0907A", "907A" },
        { "HOLTER5", "5" },
    };
    for (const auto& [text, serial] : cases) {
        SCOPED_TRACE(text);
        label("8:17", text);
        auto d = driver();
        ASSERT_TRUE(d->FindDrive());
        TdvxDeviceInfo info {};
        d->GetDeviceInfo(&info);
        EXPECT_STREQ(info.SerialNumber, serial);
        // The unary plus compares a copy, so EXPECT_EQ takes no reference to the field itself, and
        // a byte-sized field is printed as a number.
        EXPECT_EQ(+info.LinkKind, LinkCard);
        EXPECT_EQ(+info.DeviceType, 243);
        EXPECT_EQ(+info.EcgFlags, 4);
        EXPECT_EQ(+info.AdcBits, 12);
        EXPECT_EQ(d->LastError, DvxOk);
    }
}

TEST_F(ValDriveFixture, TheSetUpTellsARecordingByTheFirstKilobyteOfTheFile)
{
    label("8:17", "HOLTER");
    mount({ "sdb1" });
    struct TCase
    {
        std::vector<std::uint8_t> Bytes;
        bool Recorded;
    };
    // The two files lie on either side of the limit: byte 1023 is the last that counts and byte
    // 1024 the first that does not.
    std::vector<std::uint8_t> late(2048, 0);
    late[1023] = 1;
    std::vector<std::uint8_t> after(2048, 0);
    after[1024] = 1;
    const TCase cases[] = {
        { late, true }, { after, false }, // only the first kilobyte counts
        { std::vector<std::uint8_t>(1000, 1), false }, // too short to read it
    };
    for (const TCase& c : cases) {
        WriteBytes(record("sdb1"), c.Bytes);
        auto d = driver();
        ASSERT_TRUE(d->FindDrive());
        TdvxDesktopInfo desk {};
        // Filled with 0x77 first, so a field that GetDesktop leaves alone differs from the values
        // expected below.
        std::memset(&desk, 0x77, sizeof desk);
        d->GetDesktop(&desk);
        EXPECT_EQ(+desk.EcgRecorded, 1);
        EXPECT_EQ(+desk.ChannelCount, 4);
        EXPECT_EQ(+desk.PacemakerChannel, 1);
        EXPECT_EQ(+desk.PacemakerChannels, 1);
        EXPECT_EQ(+desk.EcgRate, 250);
        // The real length is not known here: any recording is given as a full day, 24 * 60 = 1440
        // minutes, and marked uncertain. EcgRecorded is 1 even without a recording, so the
        // duration is what tells the two apart.
        EXPECT_EQ(+desk.DurationMinutes, c.Recorded ? 1440 : 0);
        EXPECT_EQ(+desk.StartTimeUnknown, c.Recorded ? 1 : 0);
        EXPECT_EQ(+desk.DurationUncertain, c.Recorded ? 1 : 0);
        EXPECT_EQ(+desk.Valid, 0);
    }
    auto d = driver();
    ASSERT_TRUE(d->FindDrive());
    // The starting values, here and for the three factors below, differ from the expected ones, so
    // the checks prove that each one is written.
    int kind = 0, size = 7;
    d->GetRamParams(&kind, &size);
    EXPECT_EQ(kind, 255);
    EXPECT_EQ(size, 0);
    double bp = 1, ecg = 0, third = 1;
    d->GetDacParams(&bp, &ecg, &third);
    EXPECT_EQ(bp, 0.0);
    EXPECT_EQ(ecg, 2.5);
    EXPECT_EQ(third, 0.0);
}

namespace {

std::vector<int> g_cleared;
void recordClear(int percent)
{
    g_cleared.push_back(percent);
}

} // namespace

TEST_F(ValDriveFixture, ClearingOverwritesTheRecordingFileAndLeavesNoneBehind)
{
    label("8:17", "HOLTER");
    // The drive's 96 MiB of writes through to the medium go to memory where it can.
    if (fs::is_directory("/dev/shm")) {
        // The process number keeps test programs running side by side apart. The drive's folder
        // becomes a link to the one in memory, while the mount table goes on naming the old path.
        const fs::path shm = fs::path("/dev/shm") / ("valenta-" + std::to_string(::getpid()));
        fs::create_directories(shm);
        fs::remove_all(folder / "mnt" / "sdb1");
        fs::create_directory_symlink(shm, folder / "mnt" / "sdb1");
    }
    mount({ "sdb1" });
    writeRecording(record("sdb1"), 100);
    auto d = driver();
    ASSERT_TRUE(d->FindDrive());
    g_cleared.clear();
    d->SetClearCallback(recordClear);
    d->ClearMemory();
    EXPECT_EQ(d->LastError, DvxOk);
    EXPECT_FALSE(fs::exists(record("sdb1")));
    // Indexes 0 to 1020 in steps of ten make 103 reports, and the end makes 104. Fractions are
    // dropped: index 10 is just under 1 percent and reads 0, index 20 just under 2 and reads 1.
    ASSERT_EQ(g_cleared.size(), 104u); // indexes 0, 10, ..., 1020, then the end
    EXPECT_EQ(g_cleared[1], 0);
    EXPECT_EQ(g_cleared[2], 1);
    EXPECT_EQ(g_cleared[102], 99);
    EXPECT_EQ(g_cleared.back(), 100);

    // A drive without the file: nothing is left behind either.
    d->ClearMemory();
    EXPECT_EQ(d->LastError, DvxOk);
    EXPECT_FALSE(fs::exists(record("sdb1")));
    // The folder in memory lies outside the scratch folder, so it is removed here through the
    // link.
    if (fs::is_symlink(folder / "mnt" / "sdb1"))
        fs::remove_all(fs::read_symlink(folder / "mnt" / "sdb1"));
}

// 95 seconds come in blocks of 30, 30, 30 and 5: 23750 frames of four channels.
TEST_F(ValDownloadFixture, ARecordingIsCopiedAndItsSignalFilteredIntoTheStudy)
{
    prepare(95);
    download();
    EXPECT_EQ(d->LastError, DvxOk);
    EXPECT_EQ(seen().Blocks, 4);
    EXPECT_EQ(std::vector<int>(seen().BlockSeconds, seen().BlockSeconds + 5), (std::vector<int> { 30, 30, 30, 5, 0 }));
    EXPECT_EQ(seen().Closes, 1);
    EXPECT_EQ(
        files(), (std::vector<std::string> { study.filename().string() + ".ecg", study.filename().string() + ".mh8" }));
    EXPECT_EQ(ReadBytes(study.string() + ".mh8"), ReadBytes(record("sdb1")));

    const auto ecg = ReadBytes(study.string() + ".ecg");
    // 95 s at 250 frames a second are 23750 frames, each of four 16-bit channels or 8 bytes. With
    // the 1024 bytes in front that makes 191,024.
    ASSERT_EQ(ecg.size(), 1024u + 23750u * 8);
    EXPECT_EQ(std::string(ecg.begin(), ecg.begin() + 10), "QOR Prefix");
    // The filter carries state from sample to sample, so the test runs one of its own over channel
    // 0 from the first frame on. A driver that started its filter anew at a block's edge would
    // differ from it there.
    TFilterHighpass first(false);
    first.Setup(250, 0.0512, 1.6);
    for (std::size_t i = 0; i < 23750; ++i) {
        const std::size_t at = 1024 + 8 * i;
        first.Push(FakeValentaSample(static_cast<int>(i), 0) - 2048);
        // Channel 0 loses its offset of 2048, is filtered and then mirrored about 2048. Channel 3,
        // six bytes into the frame, is mirrored without the filter: a sample of 2304 stays 2304
        // and one of 2560 becomes 2048.
        ASSERT_EQ(core::GetU16(ecg, at), static_cast<std::uint16_t>(2048 - first.Output())) << i;
        ASSERT_EQ(
            core::GetU16(ecg, at + 6), static_cast<std::uint16_t>(4608 - FakeValentaSample(static_cast<int>(i), 3)))
            << i;
    }
    // The copy's progress as kind 8, then the signal's as kind 2, ending at 100.
    const auto& calls = g_progress.Calls;
    ASSERT_GE(calls.size(), 6u);
    // `tick` is 0 here, so these reports do not depend on time passing between clock readings. The
    // 100 comes twice in a row.
    const std::vector<std::pair<int, int>> copy { { 8, 25 }, { 8, 50 }, { 8, 75 }, { 8, 100 }, { 8, 100 } };
    EXPECT_EQ((std::vector<std::pair<int, int>>(calls.begin(), calls.begin() + 5)), copy);
    EXPECT_EQ(calls.back(), std::make_pair(2, 100));
}

// Only the two files the download writes are replaced, after their backups; every other file of
// the study's name stays.
TEST_F(ValDownloadFixture, TheBackupsAndTheOtherFilesOfTheStudySurvive)
{
    prepare(5);
    const std::string base = study.string();
    WriteBytes(base + ".ecg", { 1, 2, 3 });
    WriteBytes(base + ".mh8", { 4, 5, 6 });
    WriteBytes(base + ".rsh", { 7 });
    WriteBytes(base + ".ad", { 8 });
    WriteBytes(base + ".~rsh", { 9 });
    Config().SetBackupCopy(true);
    download();
    Config().SetBackupCopy(false);
    EXPECT_EQ(d->LastError, DvxOk);
    EXPECT_EQ(ReadBytes(base + ".~ecg"), (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_EQ(ReadBytes(base + ".~mh8"), (std::vector<std::uint8_t> { 4, 5, 6 }));
    EXPECT_EQ(ReadBytes(base + ".rsh"), (std::vector<std::uint8_t> { 7 }));
    EXPECT_EQ(ReadBytes(base + ".ad"), (std::vector<std::uint8_t> { 8 }));
    EXPECT_EQ(ReadBytes(base + ".~rsh"), (std::vector<std::uint8_t> { 9 }));
    EXPECT_EQ(ReadBytes(base + ".ecg").size(), 1024u + 5u * 250 * 8);
    EXPECT_EQ(ReadBytes(base + ".mh8"), ReadBytes(record("sdb1")));
    // Seven names: the two files written, their two backups and the three others, which stay as
    // they were.
    EXPECT_EQ(files().size(), 7u);

    // A second download keeps the newest backups.
    Config().SetBackupCopy(true);
    download();
    Config().SetBackupCopy(false);
    // The backup is now the first download's signal, 1024 + 5 * 250 * 8 = 11,024 bytes, in place
    // of the three bytes kept before.
    EXPECT_EQ(ReadBytes(base + ".~ecg").size(), 1024u + 5u * 250 * 8);
    EXPECT_EQ(files().size(), 7u);
}

TEST_F(ValDownloadFixture, AShortWriteEndsTheDownloadWithAFileError)
{
    prepare(95);
    WriteBytes(study.string() + ".ecg", { 1, 2, 3 });
    // A file-size limit makes the signal's writes fall short.
    const std::string path = study.string() + ".ecg";
    // The download runs in a child process, so the limit does not touch the other tests. The
    // child's log and LastError are lost to the parent, so the lambda checks them itself and the
    // result comes back as the exit code. The limit of 65,536 bytes lies well below the 191,024 of
    // the full signal.
    EXPECT_EXIT(RunWithFileSizeLimit(64 * 1024,
                    [&] {
                        d->LoadData(path.c_str(), recordProgress);
                        const bool endedAtZero
                            = !g_progress.Calls.empty() && g_progress.Calls.back() == std::make_pair(2, 0);
                        return d->LastError == DvxFileError && endedAtZero;
                    }),
        ::testing::ExitedWithCode(0), "");
    // The study's signal file is the one it was; no cut signal took its place.
    EXPECT_EQ(ReadBytes(study.string() + ".ecg"), (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(ValDownloadFixture, AStopAskedByTheProgressKeepsWhatWasReadAndSucceeds)
{
    prepare(95);
    tick = 60; // a progress report is due at every second block
    // Kind 8 is not affected, so the copy runs to its end and the first report of the signal stops
    // the download. What was read stays: at least one block of 30 s, 61,024 bytes with the header,
    // and less than the full 191,024.
    g_progress.StopAt = { 2, 0 };
    download();
    EXPECT_EQ(d->LastError, DvxOk);
    const auto ecg = ReadBytes(study.string() + ".ecg");
    EXPECT_GE(ecg.size(), 1024u + 30u * 250 * 8);
    EXPECT_LT(ecg.size(), 1024u + 95u * 250 * 8);

    // A stop during the copy: nothing of the study is written, no temporary copy is left.
    fs::remove(study.string() + ".ecg");
    fs::remove(study.string() + ".mh8");
    g_progress = {};
    // The copy is refused at its second report, 50 percent. The stop is not an error, so LastError
    // stays DvxOk although no file results.
    g_progress.StopAt = { 8, 50 };
    download();
    EXPECT_EQ(d->LastError, DvxOk);
    EXPECT_TRUE(files().empty());
}

// An answer of more than 30 seconds is cut to the 30 the buffers hold.
TEST_F(ValDownloadFixture, APluginThatClaimsMoreThanABlockIsCutToIt)
{
    // Set before prepare(), which hands the script to the plug-in.
    s.OverReport = 40;
    prepare(95);
    download();
    EXPECT_EQ(d->LastError, DvxOk);
    // Each of the four blocks claims 40 s and is cut to 30, even the last, which has 5 s left.
    // That gives 4 * 30 = 120 s or 241,024 bytes.
    EXPECT_EQ(ReadBytes(study.string() + ".ecg").size(), 1024u + 4u * 30 * 250 * 8);
}

TEST_F(ValDownloadFixture, ADownloadNeedsTheFivePluginFunctionsAndTheDrive)
{
    prepare(5);
    auto without = driver(folder.string());
    without->LoadData((study.string() + ".ecg").c_str(), recordProgress);
    EXPECT_EQ(without->LastError, DvxNoDevice);
    EXPECT_TRUE(files().empty());

    // A copy the plug-in could not open.
    std::snprintf(s.Source, sizeof s.Source, "%s", (folder / "missing").c_str());
    setup();
    download();
    EXPECT_EQ(d->LastError, DvxFileError);
    EXPECT_EQ(g_progress.Calls.back(), std::make_pair(2, 0));
}

struct ValBluetoothFixture : ValFixture
{
    TBlueZ bluez;
    static constexpr std::uint64_t A = 0x0000A1A2A3A4A5A6;
    static constexpr std::uint64_t B = 0x0000B1B2B3B4B5B6;

    ValBluetoothFixture()
    {
        SetBthBackend(&bluez);
        core::RegistryHive& hive = core::ProcessRegistry();
        EXPECT_TRUE(hive.createKey(DriverConfigKey));
        // An address is stored as eight bytes with the low half first: A gives 0xA3A4A5A6 at
        // offset 0 and 0x0000A1A2 at offset 4.
        const auto address = [](std::uint64_t a) {
            std::vector<std::uint8_t> bytes(8);
            core::PutU32(bytes, 0, static_cast<std::uint32_t>(a));
            core::PutU32(bytes, 4, static_cast<std::uint32_t>(a >> 32));
            return core::RegValue::Binary(bytes);
        };
        // Of these four values two count as addresses. The second is too short with its three
        // bytes, the third has another name, and the last shows that the case of the name does not
        // matter.
        hive.writeValue(DriverConfigKey, "ValBthAddress1", address(A));
        hive.writeValue(DriverConfigKey, "ValBthAddressShort", core::RegValue::Binary(std::vector<std::uint8_t>(3, 1)));
        hive.writeValue(DriverConfigKey, "OtherBthAddress", address(0x99));
        hive.writeValue(DriverConfigKey, "valbthaddress2", address(B));
    }
    ~ValBluetoothFixture() override
    {
        // The registry belongs to the whole process, so the values are taken out again. The
        // backend is unset because `bluez` ends with this fixture.
        core::RegistryHive& hive = core::ProcessRegistry();
        for (const char* name : { "ValBthAddress1", "ValBthAddressShort", "OtherBthAddress", "valbthaddress2" })
            hive.deleteValue(DriverConfigKey, name);
        SetBthBackend(nullptr);
    }
};

TEST_F(ValBluetoothFixture, TheAddressesOfTheSettingsAreTriedUntilOneBringsData)
{
    // A is asked first and does not answer, which is why two checks are counted and the last
    // address is B.
    s.Answering = B;
    s.Serial = 4711;
    setup();
    auto d = driver();
    ASSERT_TRUE(d->Open());
    EXPECT_EQ(d->Addresses(), (std::vector<std::uint64_t> { A, B }));
    EXPECT_EQ(seen().Checks, 2);
    EXPECT_EQ(seen().LastAddress, B);
    EXPECT_EQ(d->LinkKind, LinkBluetooth);
    EXPECT_EQ(d->LastError, DvxOk);
    TdvxDeviceInfo info {};
    d->GetDeviceInfo(&info);
    EXPECT_STREQ(info.SerialNumber, "4711");
    EXPECT_EQ(+info.LinkKind, LinkBluetooth);
    TdvxDesktopInfo desk {};
    d->GetDesktop(&desk);
    EXPECT_EQ(+desk.DurationMinutes, 1440);
    // Bluetooth serves no download and no clearing.
    d->ClearMemory();
    EXPECT_EQ(d->LastError, DvxNotSupported);
    d->LoadData((folder / "x.ecg").c_str(), recordProgress);
    EXPECT_EQ(d->LastError, DvxNotSupported);

    // An address that stays pending after its first record is given up.
    s.PendingFirst = 2;
    // The log starts anew with setup(), so the two checks below belong to this Open() alone. The
    // same driver had a link before; the failed attempt has to reset LinkKind.
    setup();
    EXPECT_FALSE(d->Open());
    EXPECT_EQ(seen().Checks, 2);
    EXPECT_EQ(d->LinkKind, LinkNone);
    EXPECT_EQ(d->LastError, DvxNoDevice);
}

TEST_F(ValBluetoothFixture, WithoutBlueZOrThePluginNoAddressIsTried)
{
    s.Answering = A;
    setup();
    SetBthBackend(nullptr);
    TBthBackend none;
    // Address A would answer, so the empty list and the count of 0 show that the driver gives up
    // before it asks. `none` is local to the test, so `bluez` has to be set again before it ends.
    SetBthBackend(&none);
    auto d = driver();
    EXPECT_FALSE(d->Open());
    EXPECT_TRUE(d->Addresses().empty());
    EXPECT_EQ(seen().Checks, 0);
    SetBthBackend(&bluez);
    EXPECT_FALSE(driver(folder.string())->Open());
    EXPECT_EQ(seen().Checks, 0);
    // The counterpart: with BlueZ and the plug-in both there, the same script opens.
    EXPECT_TRUE(driver()->Open());
    auto found = std::unique_ptr<TBaseDriver>(NewValDriver(pluginFolder()));
    EXPECT_NE(found, nullptr);
}

TEST_F(ValBluetoothFixture, TheProbeHandsOutThePluginsSamplesAndStopsItsSignalCheck)
{
    s.Answering = A;
    setup();
    auto d = driver();
    ASSERT_TRUE(d->Open());
    const std::int64_t before = now;
    d->StartProbe();
    ASSERT_EQ(d->LastError, DvxOk);
    // StartProbe waits two seconds on the fixture's clock, which takes no real time.
    EXPECT_EQ(now - before, 2000);
    EXPECT_TRUE(d->Probing());
    // The plug-in's thread delivers in its own time.
    while (seen().Records < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TdvxFuncProbe b {};
    d->GetProbe(&b);
    EXPECT_EQ(+b.Repeated, 0);
    EXPECT_EQ(+b.Rate, 500);
    // Channels hold the plug-in's sample times -5, so a sample of 10 reads as -50.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(b.Channels[c], -5 * FakeValentaProbeSample(0, c));
    // The next one waits for its period of 2 ms.
    d->GetProbe(&b);
    EXPECT_EQ(b.Channels[0], -5 * FakeValentaProbeSample(1, 0));
    EXPECT_EQ(now - before, 2002);
    std::vector<TdvxFuncProbe> blocks(4);
    int count = 0;
    bool more = false;
    // Samples 0 and 1 are used up, so the four blocks hold 2 to 5. More frames are waiting than
    // fit, which `more` reports.
    d->GetProbeSerie(blocks.data(), 4, &count, &more);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(more);
    EXPECT_EQ(blocks[3].Channels[2], -5 * FakeValentaProbeSample(5, 2));

    d->StopProbe();
    EXPECT_TRUE(seen().StopSeen);
    EXPECT_FALSE(d->Probing());
    EXPECT_EQ(d->LastError, DvxOk);
    const int records = seen().Records;
    // Five milliseconds of real time, in which a thread still running could add a record.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(seen().Records, records);
}

// 2 s without frames at 500 a second: 1000 periods, at most max of them.
TEST_F(ValBluetoothFixture, ASilentProbeRepeatsTheHeldSampleForThePeriodsSinceTheLastCall)
{
    s.Answering = A;
    s.ProbeFrames = 0; // the recorder answers with pending records only
    setup();
    auto d = driver();
    // The probe is started without an Open() before it and still comes up.
    d->StartProbe();
    ASSERT_EQ(d->LastError, DvxOk);
    std::vector<TdvxFuncProbe> blocks(2000);
    int count = 0;
    bool more = false;
    now += 2000;
    d->GetProbeSerie(blocks.data(), 300, &count, &more);
    EXPECT_EQ(count, 300);
    EXPECT_TRUE(more);
    EXPECT_EQ(d->LastError, DvxOk);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(blocks[i].Repeated, 1);
        ASSERT_EQ(blocks[i].Rate, 500);
    }
    // Again 2000 ms give 1000 records. The 700 that did not fit in the call before are not made up
    // for, or 1700 would be due.
    now += 2000;
    d->GetProbeSerie(blocks.data(), 2000, &count, &more);
    EXPECT_EQ(count, 1000);
    EXPECT_FALSE(more);
    EXPECT_EQ(d->LastError, DvxOk);
    // 1001 ms hold 500 whole periods of 2 ms. After 4000 ms of silence there was no error yet;
    // past 5000 it is DvxNoAnswer, though the repeated records are still handed out.
    now += 1001; // 5001 ms without data
    d->GetProbeSerie(blocks.data(), 2000, &count, &more);
    EXPECT_EQ(count, 500);
    EXPECT_EQ(d->LastError, DvxNoAnswer);
    TdvxFuncProbe b {};
    d->GetProbe(&b);
    EXPECT_EQ(+b.Repeated, 1);
    EXPECT_EQ(d->LastError, DvxNoAnswer);
    // The probe is still running here, so Close has to stop the plug-in's signal check as well.
    d->Close();
    EXPECT_TRUE(seen().StopSeen);
    EXPECT_FALSE(d->Probing());
}

TEST(ValProbe, FramesAreFoundByTheirMarkerAndAFrameBeingWrittenWaits)
{
    TValProbe store;
    // Five stray bytes, some like those of a marker, stand before the first whole frame and have
    // to be skipped.
    const std::uint8_t stray[5] = { 0x55, 0xAA, 0x55, 1, 2 };
    store.Append(stray, sizeof stray);
    const auto frame = TValProbe::Frame({ -1, 2047, -70000 });
    store.Append(frame.data(), frame.size());
    // The first 10 of a frame's 16 bytes. They must stay in the store untouched until the other 6
    // arrive below.
    store.Append(frame.data(), 10);
    std::array<std::int32_t, 3> sample {};
    ASSERT_TRUE(store.NextFrame(sample));
    EXPECT_EQ(sample, (std::array<std::int32_t, 3> { -1, 2047, -70000 }));
    EXPECT_EQ(store.Length(), 10);
    EXPECT_FALSE(store.NextFrame(sample));
    EXPECT_EQ(store.Length(), 10);
    store.Append(frame.data() + 10, 6);
    EXPECT_TRUE(store.NextFrame(sample));
    EXPECT_EQ(store.Length(), 0);
    const std::vector<std::uint8_t> junk(40, 7);
    store.Append(junk.data(), static_cast<unsigned>(junk.size()));
    EXPECT_FALSE(store.NextFrame(sample));
    // The last 15 bytes stay, one fewer than a frame, as a frame could still begin among them; the
    // 25 before are dropped.
    EXPECT_EQ(store.Length(), 15);
}
