/*
 * Converts a monitor's memory dump, read straight into the protocol image, into the image's own
 * fields and measurement records. ReadMonitorDump picks the layout by the number of bytes read,
 * and DumpReader then works on the dump area in place: it rearranges the 1,697-byte form if need
 * be, then fills in identity, schedule and measurements. MemoryScan adds the steps found in the
 * measurement memory to a decoded record before the block takes it. The minute counter and the
 * scan position carry over from one measurement to the next, so measurements must be handled in
 * index order.
 */
#include "abpm/bpmdumpreader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "abpm/monitorfile.h"
#include "abpm/pcpprotocol.h"
#include "core/recordfields.h"
#include "core/codepage.h"
#include "core/format.h"

namespace abpm {

namespace {

enum class DumpKind
{
    Short, // 1,689 bytes
    Shifted, // 1,697 bytes
    Full, // 30,724 bytes with the measurement memory
};

constexpr int kSerialSplit = 700; // serial numbers from 700 on belong to the later model

// The measurement blocks of the memory, searched in measurement order.
class MemoryScan
{
public:
    MemoryScan(std::span<const uint8_t> memory, uint8_t kind)
        : m_memory(memory)
        , m_kind(kind)
    {
    }

    // Finds measurement i's block from the current position and reads its point entries into the
    // record's oscillometric steps and the point block; not found: the search starts over next time.
    void read(int i, TBpDeviceRecord& record, TPcpMeasureBlock& block);

private:
    // The kind-3 header is four bytes longer because it includes the 32-bit word at offset 6,
    // which headerAt requires to be zero.
    size_t headerSize() const { return m_kind == 3 ? 10 : 6; }
    bool headerAt(size_t p, int i, int& n) const;
    bool entry(int j, int n, TBpDeviceStep& step, std::array<uint16_t, 4>& words);

    std::span<const uint8_t> m_memory;
    uint8_t m_kind;
    // Where the next search starts. After a block is found it stands behind the entries read, so
    // the following measurement is looked for from there.
    size_t m_p = 0;
};

// Tests whether the header of measurement i starts at p. The entry count n is written only once
// the header matches, so a failed test leaves the caller's value alone.
bool MemoryScan::headerAt(size_t p, int i, int& n) const
{
    const uint16_t mark = core::GetU16(m_memory, p);
    const uint8_t number = core::GetU8(m_memory, p + 2);
    const uint8_t size = core::GetU8(m_memory, p + 3);
    switch (m_kind) {
    case 2:
        if (mark != 0xFEFE || number != i)
            return false;
        n = size;
        break;
    case 3:
        if (mark != 0xFEFE || number != i || core::GetU32(m_memory, p + 6) != 0)
            return false;
        // The size byte holds one less than the number of entries: 5 means 6.
        n = size + 1;
        break;
    case 4:
    case 5: {
        const uint16_t own = m_kind == 4 ? 0xFDFD : 0xFCFC;
        // Kinds 4 and 5 number their blocks from 1, unlike kinds 2 and 3: measurement 0 carries
        // number 1.
        if (mark != own || number != ((i + 1) & 0xFF))
            return false;
        n = size;
        const uint16_t next = core::GetU16(m_memory, p + 6);
        // A size of 0 is ambiguous, so the word after the header decides: another header mark
        // means an empty block, anything else means one entry.
        if (n == 0 && next != own && next != 0xFEFE)
            n = 1;
        break;
    }
    default:
        return false;
    }
    // Keeps the entry index within the record's steps, since the size byte can be as high as 255.
    n = std::min(n, TBpDeviceRecord::StepCount);
    return true;
}

// Decodes entry j at the current position and moves past it. If the entry is cut off, the position
// and both outputs stay unchanged.
bool MemoryScan::entry(int j, int n, TBpDeviceStep& step, std::array<uint16_t, 4>& words)
{
    size_t size = 0;
    switch (m_kind) {
    case 2:
        size = 13;
        break;
    case 3:
        // The last kind-3 entry is four bytes shorter than the others: with n = 4 the entries take
        // 13 + 13 + 13 + 9 = 48 bytes.
        size = j == n - 1 ? 9 : 13;
        break;
    case 4:
        size = 12;
        break;
    default:
        size = 10;
        break;
    }
    if (m_p + size > m_memory.size())
        return false; // cut at the end of the memory
    const size_t p = m_p;
    const auto byte = [&](size_t k) { return uint16_t(core::GetU8(m_memory, p + k)); };
    words = {};
    switch (m_kind) {
    case 2:
        step = { byte(8), core::GetU16(m_memory, p), 0 };
        words = { byte(6), byte(7), 0, 0 };
        break;
    case 3:
        // The word sits at offset 9 of a 13-byte entry. That would lie outside the 9-byte last
        // entry, which has it at offset 0.
        step = { byte(4), core::GetU16(m_memory, p + (size == 9 ? 0 : 9)), byte(6) };
        words = { byte(2), byte(3), 0, 0 };
        break;
    case 4:
        step = { byte(4), core::GetU16(m_memory, p), byte(6) };
        words = { byte(2), byte(3), 0, 0 };
        break;
    default:
        step = { byte(6), core::GetU16(m_memory, p), byte(8) };
        words = { byte(2), byte(3), byte(4), byte(5) };
        break;
    }
    m_p += size;
    return true;
}

void MemoryScan::read(int i, TBpDeviceRecord& record, TPcpMeasureBlock& block)
{
    // The subtraction is unsigned, so the memory must be at least one header long.
    const size_t limit = m_memory.size() - headerSize(); // headers are looked for this far
    int n = 0;
    // Moves byte by byte, because a block may start at any offset.
    while (m_p < limit && !headerAt(m_p, i, n))
        ++m_p;
    if (m_p >= limit) {
        // The search has reached the end here; without the restart all later measurements would
        // fail as well. This record is left without steps.
        m_p = 0;
        return;
    }
    m_p += headerSize();
    for (int j = 0; j < n; ++j) {
        // A kind-2 block goes on only while the next entry carries its 0xFDFD mark at offset 10.
        if (m_kind == 2 && j > 0 && core::GetU16(m_memory, m_p + 10) != 0xFDFD)
            break;
        std::array<uint16_t, 4> words {};
        if (!entry(j, n, record.OscSteps[size_t(j)], words))
            break;
        block.SetPointEntry(i, j, words);
    }
}

class DumpReader
{
public:
    DumpReader(TPcpProtocol& image, DumpKind kind)
        : m_image(image)
        , m_kind(kind)
        , m_dump(image.Bytes().subspan(TPcpProtocol::DumpOffset, TBpmDumpFile::Size))
    {
    }

    void read();

private:
    uint8_t byte(size_t offset) const { return core::GetU8(m_dump, offset); }
    void readIdentity();
    void readStartAndSchedule();
    void readMeasurements();
    TBpDeviceRecord measurement(int i, uint16_t& running, uint8_t& previous) const;

    TPcpProtocol& m_image;
    DumpKind m_kind;
    std::span<uint8_t> m_dump;
};

void DumpReader::read()
{
    if (m_kind == DumpKind::Shifted) {
        // Source and target overlap, hence memmove. The order matters because the second move
        // counts on the shift made by the first: file byte 643 goes to 642 and then to 634.
        std::memmove(m_dump.data(), m_dump.data() + 1, TBpmDumpFile::ShiftedSize - 1);
        std::memmove(m_dump.data() + 634, m_dump.data() + 642, 1050);
    }
    readIdentity();
    readStartAndSchedule();
    readMeasurements();
}

void DumpReader::readIdentity()
{
    const std::string name = core::GetText(m_dump, TBpmDumpFile::Name, TBpmDumpFile::NameSize);
    // The long dump's name is already CP1251 and goes in unchanged; the short forms hold CP866 and
    // are converted by way of UTF-8.
    m_image.SetRawText(
        TPcpProtocol::Surname, m_kind == DumpKind::Full ? name : core::Utf8ToCp1251(core::Cp866ToUtf8(name)));
    m_image.SetText(TPcpProtocol::PatientId, core::IntToText(core::GetU32(m_dump, TBpmDumpFile::PatientId)));

    const uint16_t w = core::GetU16(m_dump, TBpmDumpFile::SerialWord);
    // The word 0x32C1 gives serial 705 and second part 12: the text "705-12", the later model and
    // type code 16.
    const int serial = w & 0x3FF;
    const bool later = serial >= kSerialSplit;
    m_image.SetText(TPcpProtocol::MonitorModel, later ? "ПРВ-12" : "ПРВ-11");
    m_image.SetU8(TPcpProtocol::MonitorTypeOffset, later ? 16 : 1);
    m_image.SetText(TPcpProtocol::MonitorSerial, core::CFormat("%3.3d-%2.2d", serial, w >> 10).substr(0, 6));
}

void DumpReader::readStartAndSchedule()
{
    TDateTime start = 0;
    // An impossible date does not stop the import; the start is stored as 0.
    if (!core::TryEncodeDateTime(core::GetU16(m_dump, TBpmDumpFile::StartYear), byte(TBpmDumpFile::StartMonth),
            byte(TBpmDumpFile::StartDay), byte(TBpmDumpFile::StartHour), byte(TBpmDumpFile::StartMinute), 0, 0, start))
        start = 0;
    m_image.SetF64(TPcpProtocol::StartOffset, start);
    m_image.SetU8(TPcpProtocol::MeasurementsPresentOffset, 1);

    // The day's and the night's schedule: the dump's start hour, interval and flags, and where the
    // start (twice), the interval and two of the flags go in the protocol.
    struct Period
    {
        size_t Hour, Interval, Flags;
        size_t Start, SleepEdge, ToInterval, FlagA, FlagB;
    };
    const Period periods[] = {
        { TBpmDumpFile::DayStartHour, TBpmDumpFile::DayInterval, TBpmDumpFile::DayFlags, TPcpProtocol::DayStartOffset,
            TPcpProtocol::SleepEndOffset, TPcpProtocol::DayIntervalOffset, TPcpProtocol::DayFlagAOffset,
            TPcpProtocol::DayFlagBOffset },
        { TBpmDumpFile::NightStartHour, TBpmDumpFile::NightInterval, TBpmDumpFile::NightFlags,
            TPcpProtocol::NightStartOffset, TPcpProtocol::SleepStartOffset, TPcpProtocol::NightIntervalOffset,
            TPcpProtocol::NightFlagAOffset, TPcpProtocol::NightFlagBOffset },
    };
    for (const Period& p : periods) {
        // Hours become minutes from midnight, 7 giving 420. The day's start is also the end of
        // sleep, and the night's start its beginning.
        const uint16_t start = uint16_t(byte(p.Hour) * 60);
        m_image.SetU16(p.Start, start);
        m_image.SetU16(p.SleepEdge, start);
        m_image.SetU16(p.ToInterval, byte(p.Interval));
        m_image.SetU8(p.FlagA, uint8_t((byte(p.Flags) >> 3) & 1));
        m_image.SetU8(p.FlagB, uint8_t((byte(p.Flags) >> 2) & 1));
    }
    m_image.SetU8(TPcpProtocol::JournalValueOffset, byte(TBpmDumpFile::JournalValue));
}

// Call once per measurement in index order: running and previous carry the time from one call to
// the next.
TBpDeviceRecord DumpReader::measurement(int i, uint16_t& running, uint8_t& previous) const
{
    const size_t at = TBpmDumpFile::Records + TBpmDumpFile::RecordSize * size_t(i);
    const auto b = [&](size_t k) { return byte(at + k); };
    TBpDeviceRecord r;
    const uint8_t t = m_kind == DumpKind::Shifted ? b(5) : b(1);
    // The time byte holds the low 8 bits of the minutes since the start.
    if (t < previous)
        running = uint16_t(running + 256);
    // With running 850 and previous 250, a time byte of 9 first adds 256 and then gives 1106 + 9 -
    // 250 = 865, that is 15 minutes later. This holds while neighbouring measurements are less
    // than 256 minutes apart.
    running = uint16_t(running + t - previous);
    previous = t;
    r.Minutes = running;

    if (m_kind == DumpKind::Shifted) {
        r.Osc = { b(1), b(3), b(0), b(6), b(2) };
        r.Flags = 1;
        return r;
    }
    r.Osc = { b(4), b(6), b(3), b(2), b(5) };
    // The status bytes have a gap of two: measurement 145 uses offset 589 and 146 uses 592.
    const size_t statusAt = i < 146 ? TBpmDumpFile::Status + size_t(i)
        : i < 149                   ? TBpmDumpFile::StatusLater + size_t(i)
                                    : TBpmDumpFile::StatusLast;
    const uint8_t s = byte(statusAt);
    // SBP has one byte in the record, so this bit supplies the ninth: a byte of 4 becomes 260.
    if (s & 0x40)
        r.Osc.Sbp = uint16_t(r.Osc.Sbp + 256);
    // Bit 7 wins over the low four bits. The values are the start code times 4 plus 1, so code 3
    // gives 13.
    if (s & 0x80)
        r.Flags = 9; // start code 2: a repeat of a failed attempt
    else if ((s & 0x0F) == 1)
        r.Flags = 5; // start code 1
    else if ((s & 0x0F) == 2)
        r.Flags = 13; // start code 3: started by the patient
    else
        r.Flags = 1;
    return r;
}

void DumpReader::readMeasurements()
{
    TPcpMeasureBlock block = m_image.MeasureBlock();
    block.Reset();
    // Counting begins at the start's time of day, 10:30 giving 630, so the record times are
    // minutes from midnight of the first day.
    uint16_t running = uint16_t(byte(TBpmDumpFile::StartHour) * 60 + byte(TBpmDumpFile::StartMinute));
    uint8_t previous = 0;
    const uint8_t kind = m_image.MemoryLayoutKind();
    const bool steps = m_kind != DumpKind::Shifted && kind >= 2 && kind <= 5;
    MemoryScan scan(m_image.Memory(), kind);
    const int count = byte(m_kind == DumpKind::Shifted ? TBpmDumpFile::ShiftedCount : TBpmDumpFile::Count);
    for (int i = 0; i < count; ++i) {
        TBpDeviceRecord r = measurement(i, running, previous);
        // The scan writes its steps into r, so it has to run before AddRecord takes the record.
        if (steps)
            scan.read(i, r, block);
        block.AddRecord(r);
    }
    // Comes after the last record and before row 0 is read for the time of the first measurement.
    block.BuildRows();
    m_image.SetU16(TPcpProtocol::FirstMeasurementOffset, m_image.Row(0).Time);
}

} // namespace

bool ReadMonitorDump(TPcpProtocol& image, const std::string& fileName)
{
    // Cleared before the file is opened, so a failed import leaves nothing of an earlier one in
    // the image.
    image.Clear();
    core::RegularFile file;
    if (!file.Open(fileName))
        return false;
    // The read is capped at the full size, so a longer file also counts as a full dump.
    const size_t got = file.Read(image.Bytes().subspan(TPcpProtocol::DumpOffset, TBpmDumpFile::Size));
    DumpKind kind;
    if (got == TBpmDumpFile::Size)
        kind = DumpKind::Full;
    else if (got == TBpmDumpFile::ShortSize)
        kind = DumpKind::Short;
    else if (got == TBpmDumpFile::ShiftedSize)
        kind = DumpKind::Shifted;
    else
        return false;
    DumpReader(image, kind).read();
    return true;
}

} // namespace abpm
