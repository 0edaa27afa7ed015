/*
 * Keeps a study's blood-pressure measurements in one byte block with fields at fixed offsets.
 * AddRecord appends encoded device records and, when both methods succeeded, extends the running
 * comparison between them. BuildRows then derives one result row from each stored record, so it
 * has to run after the last record is added. Reset brings the records, comparison and rows to
 * their starting state. The static readers work on a block passed in, and indexes are checked
 * before a slot is addressed.
 */
#include "abpm/pcpmeasureblock.h"

#include <algorithm>
#include <vector>

#include "abpm/monitorfile.h"
#include "core/recordfields.h"
#include "core/codepage.h"

using namespace abpm;

namespace {

// Start of the first measurement's signal: the default size of the region of recorder memory
// blocks that precedes the samples of a BP signal file.
constexpr uint32_t kFirstSignalStart = 309248;

constexpr size_t kRecordSpan = TBpDeviceRecord::Size * TPcpMeasureBlock::Capacity;

size_t slotOffset(int index)
{
    return TPcpMeasureBlock::RecordsOffset + TBpDeviceRecord::Size * static_cast<size_t>(index);
}

// Row i describes record i: both tables use the same index and the same capacity.
size_t rowOffset(int index)
{
    return TPcpMeasureBlock::RowsOffset + TPcpMeasureBlock::RowSize * static_cast<size_t>(index);
}

bool validIndex(int index)
{
    return index >= 0 && index < TPcpMeasureBlock::Capacity;
}

// Row field offsets.
namespace row {
// Fields are packed, each starting where the one before it ends: Value takes 8 bytes from 21, so
// Sbp starts at 29, and the 30 bytes of Comment from 43 lead to ReferenceSbp at 73. Changing a
// width moves everything behind it.
constexpr size_t SignalStart = 0;
constexpr size_t SignalLength = 4;
constexpr size_t EcgPosition = 8;
constexpr size_t Index = 12;
constexpr size_t Time = 14;
constexpr size_t Method = 16;
constexpr size_t StartCode = 17;
constexpr size_t Zeros = 18;
constexpr size_t Value = 21;
constexpr size_t Sbp = 29;
constexpr size_t Map = 31;
constexpr size_t Dbp = 33;
constexpr size_t PulsePressure = 35;
constexpr size_t Pulse = 37;
constexpr size_t Code = 39;
constexpr size_t Status = 41;
constexpr size_t Excluded = 42;
constexpr size_t Comment = 43;
constexpr size_t CommentWidth = 30;
constexpr size_t ReferenceSbp = 73;
constexpr size_t ReferenceDbp = 75;
constexpr size_t HasReference = 77;
constexpr size_t Steps = 78;
} // namespace row

} // namespace

void TPcpMeasureBlock::Reset()
{
    core::Fill(m_block, RecordsOffset, kRecordSpan, 0);
    for (int k = 0; k < 4; ++k)
        core::PutF64(m_block, SpareOnesOffset + 8 * k, 1.0);
    // Without a compared record each mean ratio is 1, as if the two methods agreed. The sums start
    // at 0, so the first record alone decides the means.
    for (int k = 0; k < 8; ++k)
        core::PutF64(m_block, RatioMeansOffset + 8 * k, 1.0);
    core::PutU16(m_block, ComparisonCountOffset, 0);
    // Sums, difference sums, difference means and the two spare values are contiguous.
    core::Fill(m_block, RatioSumsOffset, StudyMethodOffset - RatioSumsOffset, 0);
    core::PutU8(m_block, StudyMethodOffset, 1);
    core::PutU8(m_block, BothMethodsOffset, 0);
    core::PutF64(m_block, WeightOffset, 1.0);
    core::Fill(m_block, AutoSwitchOffset, 1, 0);
    core::Fill(m_block, ReferenceCorrectionOffset, 2, 0);
    // The fill runs up to the count field, so it relies on the count lying behind the rows.
    core::Fill(m_block, RowsOffset, CountOffset - RowsOffset, 0);
    core::PutU16(m_block, CountOffset, 0);
}

bool TPcpMeasureBlock::AddRecord(const TBpDeviceRecord& record)
{
    const int k = Count();
    if (k >= Capacity)
        return false;

    TBpDeviceRecord stored = record;
    // An absent method gets a non-zero code, so that the test for two zero codes below cannot take
    // it for a successful measurement. The change goes into the copy, not the caller's record.
    if (!stored.HasOscillometric())
        stored.Osc.Code = 100;
    if (!stored.HasAuscultatory())
        stored.Ausc.Code = 100;
    std::vector<uint8_t> bytes;
    bytes.reserve(TBpDeviceRecord::Size);
    stored.Encode(bytes);
    core::PutBytes(m_block, slotOffset(k), bytes);

    if (stored.HasOscillometric() && stored.HasAuscultatory())
        core::PutU8(m_block, BothMethodsOffset, 1);
    core::PutU16(m_block, CountOffset, static_cast<uint16_t>(k + 1));

    // Code 0 from both methods is required; a record with one failed result is still stored but
    // does not enter the comparison.
    if (stored.Osc.Code == 0 && stored.Ausc.Code == 0)
        addToComparison(stored);
    return true;
}

void TPcpMeasureBlock::addToComparison(const TBpDeviceRecord& record)
{
    const std::array<double, 4> osc { double(record.Osc.Sbp), double(record.Osc.Map), double(record.Osc.Dbp),
        double(record.Osc.Pulse) };
    const std::array<double, 4> ausc { double(record.Ausc.Sbp), double(record.Ausc.Map), double(record.Ausc.Dbp),
        double(record.Ausc.Pulse) };
    // A zero value would put an infinity or a NaN into every later mean; such a record stays out.
    for (int k = 0; k < 4; ++k) {
        if (osc[k] == 0 || ausc[k] == 0)
            return;
    }

    // The running totals live in the block itself, so they are read, extended and written back,
    // with the means recomputed from the sums.
    TPcpComparison c = Comparison();
    c.Count = static_cast<uint16_t>(c.Count + 1);
    for (int k = 0; k < 4; ++k) {
        // Entries 0..3 hold auscultatory over oscillometric, 4..7 the inverse: 126 against 120
        // adds 1.05 to the first sum and about 0.952 to the fifth. Both are summed because the
        // mean of inverses is not the inverse of the mean.
        c.RatioSums[k] += ausc[k] / osc[k];
        c.RatioSums[4 + k] += osc[k] / ausc[k];
    }
    // Differences are kept for systolic (index 0) and diastolic (index 2) only, oscillometric
    // minus auscultatory.
    c.DifferenceSums[0] += osc[0] - ausc[0];
    c.DifferenceSums[1] += osc[2] - ausc[2];

    core::PutU16(m_block, ComparisonCountOffset, c.Count);
    for (int k = 0; k < 8; ++k) {
        core::PutF64(m_block, RatioSumsOffset + 8 * k, c.RatioSums[k]);
        core::PutF64(m_block, RatioMeansOffset + 8 * k, c.RatioSums[k] / c.Count);
    }
    for (int k = 0; k < 2; ++k) {
        core::PutF64(m_block, DifferenceSumsOffset + 8 * k, c.DifferenceSums[k]);
        core::PutF64(m_block, DifferenceMeansOffset + 8 * k, c.DifferenceSums[k] / c.Count);
    }
}

void TPcpMeasureBlock::BuildRows()
{
    const int count = Count();
    // Signals follow one another, so each starts where the previous record's ended: ends of 310000
    // and 312500 give lengths of 752 and 2500. The records must therefore be in recording order.
    uint32_t start = kFirstSignalStart;
    for (int i = 0; i < count; ++i) {
        const TBpDeviceRecord r = Record(i);
        const size_t at = rowOffset(i);
        core::PutU32(m_block, at + row::SignalStart, start);
        core::PutU32(m_block, at + row::SignalLength, r.SignalEnd - start); // wraps when the end lies before
        start = r.SignalEnd;
        core::PutI32(m_block, at + row::EcgPosition, r.EcgPosition);
        core::PutU16(m_block, at + row::Index, static_cast<uint16_t>(i));
        core::PutU16(m_block, at + row::Time, static_cast<uint16_t>(r.Minutes));
        core::PutU8(m_block, at + row::Method, 1);
        // A start code above 3 is not written, so the row keeps the byte it had.
        if (r.StartCode() <= 3)
            core::PutU8(m_block, at + row::StartCode, static_cast<uint8_t>(r.StartCode()));
        core::Fill(m_block, at + row::Zeros, 3, 0);
        // The record holds hundredths: 250 becomes 2.5.
        core::PutF64(m_block, at + row::Value, r.Value * 0.01);
        core::PutU16(m_block, at + row::Sbp, r.Osc.Sbp);
        core::PutU16(m_block, at + row::Map, r.Osc.Map);
        core::PutU16(m_block, at + row::Dbp, r.Osc.Dbp);
        // The comparison keeps the unsigned field from wrapping: 120 over 80 gives 40, while 80
        // over 120 gives 0 instead of 65496.
        core::PutU16(m_block, at + row::PulsePressure, r.Osc.Sbp > r.Osc.Dbp ? uint16_t(r.Osc.Sbp - r.Osc.Dbp) : 0);
        core::PutU16(m_block, at + row::Pulse, r.Osc.Pulse);
        core::PutU16(m_block, at + row::Code, r.Osc.Code);
        // Any non-zero code gives status 3, including the 100 that AddRecord sets when there is no
        // oscillometric result.
        core::PutU8(m_block, at + row::Status, r.Osc.Code != 0 ? 3 : 0);
        core::PutU16(m_block, at + row::Steps, static_cast<uint16_t>(r.PresentSteps()));
    }
    // The rows were filled from the oscillometric results with method 1, so the study's method is
    // set to match. Exclusion marks, comments and reference pressures are not written here and
    // survive a rebuild.
    core::PutU8(m_block, StudyMethodOffset, 1);
    core::PutU8(m_block, AutoSwitchOffset, 0);
    core::PutU8(m_block, RowsBuiltOffset, 1);
}

TPcpComparison TPcpMeasureBlock::Comparison() const
{
    TPcpComparison c;
    c.Count = core::GetU16(m_block, ComparisonCountOffset);
    for (int k = 0; k < 8; ++k) {
        c.RatioMeans[k] = core::GetF64(m_block, RatioMeansOffset + 8 * k);
        c.RatioSums[k] = core::GetF64(m_block, RatioSumsOffset + 8 * k);
    }
    for (int k = 0; k < 2; ++k) {
        c.DifferenceSums[k] = core::GetF64(m_block, DifferenceSumsOffset + 8 * k);
        c.DifferenceMeans[k] = core::GetF64(m_block, DifferenceMeansOffset + 8 * k);
    }
    return c;
}

namespace {

// An entry is four 16-bit words, hence the step of 8 bytes: entry 3 starts 24 bytes into its
// block.
size_t pointOffset(int block, int entry)
{
    return TPcpMeasureBlock::PointBlocksOffset + TPcpMeasureBlock::PointBlockSize * static_cast<size_t>(block)
        + 8 * static_cast<size_t>(entry);
}

// Point blocks are limited by the same capacity as the records, so validIndex checks the block
// number too.
bool validPoint(int block, int entry)
{
    return validIndex(block) && entry >= 0 && entry < TPcpMeasureBlock::PointEntries;
}

} // namespace

// An entry out of range reads as four zeros, just like a stored entry of zeros; only SetPointEntry
// reports a bad index.
std::array<uint16_t, 4> TPcpMeasureBlock::PointEntry(int block, int entry) const
{
    std::array<uint16_t, 4> words {};
    if (!validPoint(block, entry))
        return words;
    for (size_t k = 0; k < 4; ++k)
        words[k] = core::GetU16(m_block, pointOffset(block, entry) + 2 * k);
    return words;
}

bool TPcpMeasureBlock::SetPointEntry(int block, int entry, const std::array<uint16_t, 4>& words)
{
    if (!validPoint(block, entry))
        return false;
    for (size_t k = 0; k < 4; ++k)
        core::PutU16(m_block, pointOffset(block, entry) + 2 * k, words[k]);
    return true;
}

uint8_t TPcpMeasureBlock::StudyMethod() const
{
    return core::GetU8(m_block, StudyMethodOffset);
}

bool TPcpMeasureBlock::BothMethods() const
{
    return core::GetU8(m_block, BothMethodsOffset) != 0;
}

double TPcpMeasureBlock::Weight() const
{
    return core::GetF64(m_block, WeightOffset);
}

uint8_t TPcpMeasureBlock::AutoSwitch() const
{
    return core::GetU8(m_block, AutoSwitchOffset);
}

bool TPcpMeasureBlock::RowsBuilt() const
{
    return core::GetU8(m_block, RowsBuiltOffset) != 0;
}

int TPcpMeasureBlock::CountOf(std::span<const uint8_t, Size> block)
{
    // A count above the slots (only a foreign file can hold one) would address the rows as records.
    return std::min<int>(core::GetU16(block, CountOffset), Capacity);
}

// An index outside the slots gives a default record. A slot past the count but within the capacity
// is still decoded, so callers should stay below CountOf.
TBpDeviceRecord TPcpMeasureBlock::RecordOf(std::span<const uint8_t, Size> block, int index)
{
    TBpDeviceRecord record;
    if (validIndex(index))
        TBpDeviceRecord::Decode(
            std::span<const uint8_t>(block).subspan(slotOffset(index), TBpDeviceRecord::Size), record);
    return record;
}

TPcpMeasureRow TPcpMeasureBlock::RowOf(std::span<const uint8_t, Size> block, int index)
{
    TPcpMeasureRow r;
    if (!validIndex(index))
        return r;
    const size_t at = rowOffset(index);
    r.SignalStart = core::GetU32(block, at + row::SignalStart);
    r.SignalLength = core::GetU32(block, at + row::SignalLength);
    r.EcgPosition = core::GetI32(block, at + row::EcgPosition);
    r.Index = core::GetU16(block, at + row::Index);
    r.Time = core::GetU16(block, at + row::Time);
    r.Method = core::GetU8(block, at + row::Method);
    r.StartCode = core::GetU8(block, at + row::StartCode);
    r.Value = core::GetF64(block, at + row::Value);
    r.Sbp = core::GetU16(block, at + row::Sbp);
    r.Map = core::GetU16(block, at + row::Map);
    r.Dbp = core::GetU16(block, at + row::Dbp);
    r.PulsePressure = core::GetU16(block, at + row::PulsePressure);
    r.Pulse = core::GetU16(block, at + row::Pulse);
    r.Code = core::GetU16(block, at + row::Code);
    r.Status = core::GetU8(block, at + row::Status);
    r.Excluded = core::GetU8(block, at + row::Excluded);
    // The field is a fixed 30 bytes of Windows-1251, trimmed before conversion. TrimBlanks removes
    // zero bytes as well as blanks, so an unused field gives an empty text; 30 Cyrillic letters
    // grow to 60 bytes in UTF-8.
    r.Comment = core::Cp1251ToUtf8(TrimBlanks(core::GetText(block, at + row::Comment, row::CommentWidth)));
    r.ReferenceSbp = core::GetU16(block, at + row::ReferenceSbp);
    r.ReferenceDbp = core::GetU16(block, at + row::ReferenceDbp);
    r.HasReference = core::GetU8(block, at + row::HasReference);
    r.Steps = core::GetU16(block, at + row::Steps);
    return r;
}
