/*
 * Loads fixed-size percentile records into an owning list and finds the value pair for one
 * record's column, keys and half. Loading tests the file size first, then decodes each record
 * through one reused buffer into its own heap object. A lookup returns a pointer into the record
 * it was given, so for a record of the list the pointer lasts only until Clear or the next load.
 */
#include "foundation/percentiles.h"

#include <algorithm>
#include <cstdlib>

#include "core/fileio.h"
#include "foundation/recordtext.h"
#include "core/bytes.h"

std::string TPercentileRecord::Name() const
{
    return RecordFieldText(std::span<const char>(Head).first(30));
}

std::string TPercentileRecord::Source() const
{
    return RecordFieldText(std::span<const char>(Head).subspan(30));
}

bool DecodePercentileRecord(std::span<const uint8_t> bytes, TPercentileRecord& record)
{
    return core::DecodeFixedRecord(bytes, kPercentileRecordSize, [&](core::ByteReader& r) {
        ReadFieldBytes(r, record.Head, "head");
        record.KeyRange.Min = r.i32("key range");
        record.KeyRange.Max = r.i32("key range");
        for (PercentileRow& row : record.Rows) {
            row.Key = r.i32("row key");
            for (PercentilePair& pair : row.Pairs) {
                pair.First = r.i32("value");
                pair.Second = r.i32("value");
            }
        }
    });
}

const PercentilePair* PercentileLookup(const TPercentileRecord& record, int column, int key1, int key2, int half)
{
    if (!InRangeOrEmpty(record.KeyRange, key1) || key2 <= 0 || (half != 0 && half != 1) || (column != 1 && column != 2))
        return nullptr;
    const PercentileRow* nearest = &record.Rows[0];
    // Widened to 64 bits before subtracting, since keys near the int limits would overflow.
    int64_t best = std::llabs(static_cast<int64_t>(nearest->Key) - key2);
    for (const PercentileRow& row : record.Rows) {
        const int64_t distance = std::llabs(static_cast<int64_t>(row.Key) - key2);
        // Strict comparison keeps the earlier row: for key2 105, rows 100 and 110 both lie 5 away
        // and the first stored wins.
        if (distance < best) {
            best = distance;
            nearest = &row;
        }
    }
    // Column 2, half 1 gives (2 - 1) * 2 + 1 = 3, the last pair.
    const PercentilePair& pair = nearest->Pairs[static_cast<std::size_t>((column - 1) * 2 + half)];
    return pair.First == 0 || pair.Second == 0 ? nullptr : &pair;
}

TPercentiles::~TPercentiles() = default;

const TPercentileRecord* TPercentiles::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

void TPercentiles::Clear()
{
    m_items.clear();
}

void TPercentiles::LoadFromFile(const std::string& path)
{
    Clear();
    const core::RegularFile file(path);
    if (!file.IsOpen() || file.Size() % kPercentileRecordSize != 0)
        return;
    std::array<uint8_t, kPercentileRecordSize> bytes {};
    for (uint64_t i = 0; m_items.size() < kMaxPercentileRecords && file.ReadRecord(i, bytes); ++i) {
        auto record = std::make_unique<TPercentileRecord>();
        // The result needs no test, because the buffer is exactly one record long.
        DecodePercentileRecord(bytes, *record);
        m_items.push_back(std::move(record));
    }
}

TPercentiles& Percentiles()
{
    static TPercentiles percentiles;
    return percentiles;
}
