/*
 * Talks to a blood-pressure monitor over a serial line by reading and writing its memory. A byte
 * counts as sent once its echo has come back, and every exchange starts with a header sent that
 * way. OpenCom has to succeed before the other operations can reach the monitor. ClearMemory and
 * PutDesktop fill a TSetup, which writeSetup lays out as one block; GetDesktop decodes the same
 * offsets, so the two must change together. LoadData copies a larger range piece by piece into a
 * file. The void methods report their outcome through LastError.
 */
#include "dvxlink/drivers/mdp/mdpdriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "core/bytes.h"

namespace DVX {

namespace {

constexpr int Baud = 19200;
constexpr std::uint8_t Wake = 0x55;
constexpr std::uint8_t ReadCommand = 0x89;
constexpr std::uint8_t WriteCommand = 0x88;
constexpr int EchoWindowMs = 50;
constexpr int MarkSearchMs = 2500;

// Lies below SetupAddress, so neither the set-up block nor the saved image contains it.
constexpr std::uint16_t FirmwareAddress = 0x1FFB;
constexpr std::uint16_t SetupClockAddress = 0x8006;
constexpr std::uint16_t PeriodsAddress = 0x800C;
constexpr std::uint16_t ClockResetAddress = 0x803E;
// This is byte 120 of the set-up block, so the time SetTime writes here lands on the bytes
// GetDesktop decodes as the study's stamp.
constexpr std::uint16_t ClockAddress = 0x8078;
constexpr std::uint16_t IdentityAddress = 0x8695;
constexpr std::uint16_t MarkAddress = 0x86AB;

// Offsets in the set-up block.
constexpr int NameOffset = 428;
constexpr int NameSize = 16;
constexpr int RecordsOffset = 635;
constexpr int RecordSize = 7;
constexpr int IdentityOffset = IdentityAddress - TMdpDriver::SetupAddress;
constexpr int MarkOffset = MarkAddress - TMdpDriver::SetupAddress;
constexpr int PeriodsOffset = PeriodsAddress - TMdpDriver::SetupAddress;

// 120 pieces of 256 bytes make 30720, and the last piece holds the remaining 4. Both values must
// change together with ImageSize.
constexpr int Pieces = 121;
constexpr int PieceSize = 256;

void put16(std::uint8_t* block, int offset, unsigned value)
{
    block[offset] = static_cast<std::uint8_t>(value);
    block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Period flags: 66, 74 with the period's bit in `recordBits`, plus 4 with it in `extraBits`.
std::uint8_t periodFlags(std::uint8_t recordBits, std::uint8_t extraBits, int bit)
{
    // The two bases differ only in bit 3 and have bit 2 clear, so GetDesktop gets the switches
    // back by shifting by 3 and by 2: 74 + 4 = 78 has both set.
    int flags = (recordBits >> bit & 1) ? 74 : 66;
    if (extraBits >> bit & 1)
        flags += 4;
    return static_cast<std::uint8_t>(flags);
}

// The period the hour lies in takes over bytes 4, 5, 9 and 42.
void chooseCurrentPeriod(std::uint8_t* block, int hour)
{
    const int a = block[12];
    const int b = block[15];
    // A first period that starts later than the second runs across midnight, so it is whatever the
    // second leaves over. With starts 22 and 7, hour 23 is outside 7 to 21 and the first applies.
    // With equal starts the second is empty and the first is chosen.
    const bool inA = a < b ? (a <= hour && hour < b) : !(b <= hour && hour < a);
    const int period = inA ? 12 : 15;
    block[4] = block[5] = block[period + 2];
    block[9] = block[period + 1];
    put16(block, 42, block[period + 1] * 60u);
}

// A set-up has no name when the field starts with a zero byte or holds the sixteen '0' characters
// writeSetup fills in for an empty name.
bool noName(const std::uint8_t* name)
{
    return name[0] == 0 || std::all_of(name, name + NameSize, [](std::uint8_t c) { return c == '0'; });
}

} // namespace

// What differs between a fresh set-up and a study's.
struct TMdpDriver::TSetup
{
    // ClearMemory writes these defaults unchanged, apart from the stamp. GetDesktop turns the 70
    // into 2 * 70 + 40 = 180 and the 150 into 300.
    std::uint8_t Byte0 = 70;
    std::uint8_t Program = 10; // bytes 37, 38
    std::uint8_t Byte1696 = 150;
    std::uint8_t Byte1697 = 8;
    SYSTEMTIME Stamp {};
    std::uint32_t Patient = 0;
    std::string Name; // empty: none
    bool PeriodsFromMonitor = true;
    std::uint8_t Periods[7] {};
};

TMdpDriver::~TMdpDriver()
{
    m_com.Close();
}

// Repeats the byte until it comes back unchanged or the window has passed, with at least one try.
// Waiting input is purged before each try, since an old byte could otherwise be taken for the
// echo.
bool TMdpDriver::sendEchoed(std::uint8_t byte)
{
    const std::int64_t end = m_com.NowMs() + EchoWindowMs;
    do {
        if (m_com.PendingInput() > 0)
            m_com.Purge();
        std::uint8_t echo = 0;
        if (m_com.WriteByte(byte) && m_com.ReadByte(&echo) && echo == byte)
            return true;
    } while (m_com.NowMs() < end);
    return false;
}

// Address and count go low byte first: a read of 2 bytes at 0x8695 is sent as 55 89 95 86 02 00.
// The first byte without an echo ends the header.
bool TMdpDriver::sendHeader(std::uint8_t command, std::uint16_t address, int count)
{
    const std::uint8_t header[]
        = { Wake, command, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
              static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8) };
    return std::all_of(std::begin(header), std::end(header), [this](std::uint8_t b) { return sendEchoed(b); });
}

// The bytes are copied out before the checksum is compared, so after false the buffer may hold bad
// data and must not be used.
bool TMdpDriver::ReadMemory(std::uint16_t address, int count, std::uint8_t* buffer)
{
    LastError = DvxNoAnswer;
    if (count <= 0 || !sendHeader(ReadCommand, address, count))
        return false;
    // The answer must be whole in one read; the window restarts while parts of it come in.
    std::int64_t end = m_com.NowMs() + EchoWindowMs;
    int pending = m_com.PendingInput();
    while (pending < count) {
        if (m_com.NowMs() >= end)
            return false;
        m_com.Pause(1);
        const int now = m_com.PendingInput();
        if (now > pending) {
            pending = now;
            end = m_com.NowMs() + EchoWindowMs;
        }
    }
    std::uint8_t check = 0;
    if (m_com.Read(buffer, count) != count || !m_com.ReadByte(&check))
        return false;
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += buffer[i];
    // The check byte is the sum modulo 256: data of 200 and 100 add up to 300 and must come with
    // 44.
    if (static_cast<std::uint8_t>(sum) != check)
        return false;
    LastError = DvxOk;
    return true;
}

bool TMdpDriver::WriteMemory(std::uint16_t address, int count, const std::uint8_t* data)
{
    LastError = DvxNoAnswer;
    bool ok = count > 0 && sendHeader(WriteCommand, address, count);
    for (int i = 0; ok && i < count; ++i)
        ok = sendEchoed(data[i]);
    // Purged after success and failure alike, so that leftover input does not run into the next
    // exchange.
    m_com.Purge();
    if (ok)
        LastError = DvxOk;
    return ok;
}

bool TMdpDriver::Open()
{
    return m_com.OpenFirstPort([this](const TComInfo& port) { return OpenCom(port); });
}

bool TMdpDriver::OpenCom(const TComInfo& port)
{
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
    if (port.Kind == 2 || port.Kind == 3)
        return false;
    if (!m_com.Open(port.Path, Baud))
        return false;
    m_com.Pause(EchoWindowMs);
    bool found = false;
    if (sendEchoed(Wake)) {
        m_com.Pause(200);
        const auto mark = static_cast<std::uint8_t>(MonitorMakerMark()[0]);
        const std::int64_t end = m_com.NowMs() + MarkSearchMs;
        do {
            std::uint8_t first = 0;
            // No answer and a wrong byte both lead to another try until the time is up. Only the
            // first character of the mark is compared.
            found = ReadMemory(MarkAddress, 1, &first) && first == mark;
            if (!found)
                m_com.Pause(10);
        } while (!found && m_com.NowMs() < end);
    }
    if (!found) {
        m_com.Close();
        // The failed reads left DvxNoAnswer behind; for a port without the monitor the error has
        // to be DvxNoDevice.
        LastError = DvxNoDevice;
        return false;
    }
    return openedOn(LinkSerial);
}

void TMdpDriver::Close()
{
    m_com.Close();
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
}

bool TMdpDriver::SendCommand(
    std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
{
    const auto low = static_cast<std::uint8_t>(cmd);
    if (low == ReadCommand || low == WriteCommand) {
        std::uint16_t address = SetupAddress;
        const auto* p = static_cast<const std::uint8_t*>(params);
        if (p && paramSize >= 2)
            address = core::ByteReader({ p, 2 }).u16("address");
        if (low == ReadCommand)
            return answer && ReadMemory(address, static_cast<int>(answerSize), static_cast<std::uint8_t*>(answer));
        // The first two parameter bytes are the address, so a write needs at least three.
        return p && paramSize > 2 && WriteMemory(address, static_cast<int>(paramSize - 2), p + 2);
    }
    LastError = DvxNoAnswer;
    const std::uint8_t bytes[] = { Wake, low, 0, 0, static_cast<std::uint8_t>(cmd >> 8), 0 };
    const bool ok = std::all_of(std::begin(bytes), std::end(bytes), [this](std::uint8_t b) { return sendEchoed(b); });
    if (ok)
        LastError = DvxOk;
    return ok;
}

void TMdpDriver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    *info = TdvxDeviceInfo {};
    info->LinkKind = static_cast<std::uint8_t>(LinkKind);
    std::uint8_t id[2];
    if (!ReadMemory(IdentityAddress, 2, id))
        return;
    // The low 10 bits are the number and the upper 6 the series: 0x0AC5 gives 709 and 2, hence
    // type 16 and serial number 709-02.
    const unsigned word = core::ByteReader(id).u16("identity");
    const unsigned number = word & 0x3FF;
    const unsigned series = word >> 10;
    info->DeviceType = number >= 700 ? 16 : 1;
    std::snprintf(info->ModelName, sizeof info->ModelName, "%s", DeviceModelName(info->DeviceType));
    std::snprintf(info->SerialNumber, sizeof info->SerialNumber, "%3.3d-%2.2d", number, series);
    info->BpFlags |= 1;
    std::uint8_t firmware[3];
    if (!ReadMemory(FirmwareAddress, 3, firmware))
        return;
    // Each half of the byte is one hex digit: 0x21 becomes 2.1.
    if (firmware[2] != 0)
        std::snprintf(info->Firmware, sizeof info->Firmware, "%X.%X", firmware[2] >> 4, firmware[2] & 0xF);
    info->DateYear = firmware[1] & 0xF;
    info->DateMonth = firmware[1] >> 4;
    info->DateDay = firmware[0];
    LastError = DvxOk;
}

void TMdpDriver::SetTime(SYSTEMTIME* time)
{
    std::uint8_t old[2];
    // A monitor that does not answer this read gets none of the writes below.
    if (!ReadMemory(ClockAddress, 2, old))
        return;
    const std::uint8_t setupClock[]
        = { static_cast<std::uint8_t>(time->wMinute), static_cast<std::uint8_t>(time->wHour) };
    std::uint8_t clock[6] = { setupClock[0], setupClock[1], static_cast<std::uint8_t>(time->wDay),
        static_cast<std::uint8_t>(time->wMonth) };
    put16(clock, 4, time->wYear);
    const std::uint8_t zero = 0;
    if (WriteMemory(SetupClockAddress, 2, setupClock) && WriteMemory(ClockAddress, 6, clock))
        WriteMemory(ClockResetAddress, 1, &zero);
}

// The block is built in memory and sent in one write, so a failed read of the periods or the
// identity returns before anything is changed. Bytes not set here go out as zero, among them the
// record count at byte 45, so GetDesktop finds no records afterwards.
void TMdpDriver::writeSetup(const TSetup& s)
{
    std::vector<std::uint8_t> block(SetupSize, 0);
    std::uint8_t* b = block.data();
    b[1698] = 128;
    b[37] = b[38] = s.Program;
    b[0] = s.Byte0;
    b[1] = 5;
    b[6] = static_cast<std::uint8_t>(s.Stamp.wMinute);
    b[7] = static_cast<std::uint8_t>(s.Stamp.wHour);
    put16(b, 10, PeriodsAddress);
    if (s.PeriodsFromMonitor) {
        if (!ReadMemory(PeriodsAddress, 7, b + PeriodsOffset))
            return;
    } else {
        std::copy(std::begin(s.Periods), std::end(s.Periods), b + PeriodsOffset);
    }
    // Reads bytes 12 to 17, so it has to come after the periods are filled in.
    chooseCurrentPeriod(b, s.Stamp.wHour);
    b[18] = 255;
    b[27] = 60;
    put16(b, 28, 0x827A);
    put16(b, 30, 0x807F);
    const std::uint8_t limits[] = { 128, 120, 130, 40, 8 };
    std::copy(std::begin(limits), std::end(limits), b + 32);
    put16(b, 40, 1024);
    b[54] = 170;
    b[107] = b[108] = 9;
    b[1696] = s.Byte1696;
    b[1697] = s.Byte1697;
    // The write covers the identity too, so it is read and put back; zeros would change the serial
    // number GetDeviceInfo builds.
    if (!ReadMemory(IdentityAddress, 2, b + IdentityOffset))
        return;
    // The low word goes first: 123456 is 0x1E240, stored as 0xE240 here and 1 in the next word.
    put16(b, 116, s.Patient & 0xFFFF);
    put16(b, 118, s.Patient >> 16);
    b[120] = static_cast<std::uint8_t>(s.Stamp.wMinute);
    b[121] = static_cast<std::uint8_t>(s.Stamp.wHour);
    b[122] = static_cast<std::uint8_t>(s.Stamp.wDay);
    b[123] = static_cast<std::uint8_t>(s.Stamp.wMonth);
    put16(b, 124, s.Stamp.wYear);
    // A name takes at most 15 of the 16 bytes, which keeps a zero at its end.
    if (s.Name.empty())
        std::fill_n(b + NameOffset, NameSize, '0');
    else
        std::copy_n(s.Name.data(), std::min<std::size_t>(s.Name.size(), NameSize - 1), b + NameOffset);
    // Without the mark in the block, OpenCom would no longer recognise the monitor.
    const std::string mark = MonitorMakerMark();
    std::copy(mark.begin(), mark.end(), b + MarkOffset);
    WriteMemory(SetupAddress, SetupSize, b);
}

void TMdpDriver::ClearMemory()
{
    TSetup s;
    core::GetLocalTime(s.Stamp);
    writeSetup(s);
}

void TMdpDriver::PutDesktop(TdvxDesktopInfo* d)
{
    TSetup s;
    s.Program = d->BpProgram;
    // Reverses GetDesktop's 2 * x + 40: 180 is stored as 70. An odd value loses one, so 181 also
    // reads back as 180.
    s.Byte0 = static_cast<std::uint8_t>((static_cast<int>(d->ProfileValues[0]) - 40) / 2);
    s.Byte1697 = static_cast<std::uint8_t>(d->ProfileValues[2]);
    s.Byte1696 = static_cast<std::uint8_t>(d->ProfileValues[1] / 2);
    s.Stamp = d->NameStamp;
    s.PeriodsFromMonitor = false;
    // Starts are kept in whole hours: 450 minutes becomes 7 and reads back as 420.
    const std::uint8_t periods[7]
        = { static_cast<std::uint8_t>(d->DayStart / 60), static_cast<std::uint8_t>(d->DayInterval),
              periodFlags(d->BpSwitches2, d->BpSwitches, 0), static_cast<std::uint8_t>(d->NightStart / 60),
              static_cast<std::uint8_t>(d->NightInterval), periodFlags(d->BpSwitches2, d->BpSwitches, 1), 255 };
    std::copy(std::begin(periods), std::end(periods), s.Periods);
    s.Patient = static_cast<std::uint32_t>(
        std::strtoul(std::string(d->StudyNumber, strnlen(d->StudyNumber, 21)).c_str(), nullptr, 10));
    s.Name.assign(d->FirstName, strnlen(d->FirstName, sizeof d->FirstName));
    writeSetup(s);
}

void TMdpDriver::GetDesktop(TdvxDesktopInfo* d)
{
    *d = TdvxDesktopInfo {};
    std::vector<std::uint8_t> block(SetupSize);
    if (!ReadMemory(SetupAddress, SetupSize, block.data()))
        return;
    core::ByteReader r(block);
    const std::uint8_t* b = block.data();
    r.seek(116, "patient");
    std::snprintf(d->StudyNumber, sizeof d->StudyNumber, "%u", r.u32("patient"));
    if (!noName(b + NameOffset)) {
        d->Valid = 1;
        std::copy_n(b + NameOffset,
            std::min<std::size_t>(
                strnlen(reinterpret_cast<const char*>(b + NameOffset), NameSize), sizeof d->FirstName - 1),
            d->FirstName);
    }
    d->OscillometricBp = 1;

    const int count = b[45];
    // 1417 bytes hold 202 whole records. The count byte can be as high as 255, so without this
    // limit the loop below would read past the block.
    const int lastRecord = (SetupSize - RecordsOffset) / RecordSize;
    const int records = std::min(count, lastRecord);
    const int firstTime = records > 0 ? b[RecordsOffset] : 0;
    SYSTEMTIME stamp {};
    stamp.wMinute = b[120];
    stamp.wHour = b[121];
    stamp.wDay = b[122];
    stamp.wMonth = b[123];
    r.seek(124, "year");
    stamp.wYear = r.u16("year");
    TDateTime date = 0;
    if (stamp.wHour < 24 && stamp.wMinute < 60 && core::TryEncodeDate(stamp.wYear, stamp.wMonth, stamp.wDay, date)) {
        d->NameStamp = stamp;
        // The first record's minutes are added to the stamp and may pass midnight: 23:50 plus 20
        // is 1450, which gives the next day at 00:10.
        const int minutes = stamp.wHour * 60 + stamp.wMinute + firstTime;
        SYSTEMTIME start {};
        core::DateTimeToSystemTime(date + minutes / 1440, start);
        start.wHour = static_cast<std::uint16_t>(minutes % 1440 / 60);
        start.wMinute = static_cast<std::uint16_t>(minutes % 60);
        d->StudyStart = start;
    } else {
        SYSTEMTIME now {};
        core::GetLocalTime(now);
        d->StudyStart = now;
    }
    if (records > 0) {
        int duration = 1;
        // Record times are single bytes that wrap at 256, so the mask restores each step: from 250
        // to 10 is 16 minutes. This holds while neighbouring records are less than 256 minutes
        // apart.
        for (int i = 1; i < records; ++i)
            duration += (b[RecordsOffset + i * RecordSize] - b[RecordsOffset + (i - 1) * RecordSize]) & 0xFF;
        d->DurationMinutes = static_cast<std::uint16_t>(duration);
    }
    d->BpProgram = b[38];
    d->BpSwitches2 = static_cast<std::uint8_t>((b[14] >> 3 & 1) | (b[17] >> 3 & 1) << 1);
    d->BpSwitches = static_cast<std::uint8_t>((b[14] >> 2 & 1) | (b[17] >> 2 & 1) << 1);
    d->DayStart = static_cast<std::uint16_t>(b[12] * 60);
    d->NightStart = static_cast<std::uint16_t>(b[15] * 60);
    d->DayInterval = b[13];
    d->NightInterval = b[16];
    d->ProfileValues[2] = b[1697];
    d->ProfileValues[0] = static_cast<std::uint16_t>(2 * b[0] + 40);
    d->ProfileValues[1] = static_cast<std::uint16_t>(2 * b[1696]);
    LastError = DvxOk;
}

void TMdpDriver::LoadData(const char* path, TdvxProgressCallback progress)
{
    auto report = [progress](int percent) { return !progress || progress(1, percent); };
    report(0);
    std::vector<std::uint8_t> image(ImageSize);
    for (int piece = 0; piece < Pieces; ++piece) {
        const int offset = piece * PieceSize;
        const int size = std::min(PieceSize, ImageSize - offset);
        // A piece that could not be read is never saved as zeros: the image would look whole.
        if (!ReadMemory(static_cast<std::uint16_t>(SetupAddress + offset), size, image.data() + offset))
            return;
        // Stopping here leaves LastError at DvxOk from the piece just read. The last piece reports
        // 99; 100 follows once the file is committed.
        if (!report(piece * 100 / Pieces))
            return;
    }
    StudyFiles::StudyFile file;
    if (!file.Create(StudyFiles::withExt(path, ".bpm"), {}) || !file.Write(image) || !file.Commit()) {
        file.Discard();
        LastError = DvxFileError;
        return;
    }
    LastError = DvxOk;
    report(100);
}

} // namespace DVX
