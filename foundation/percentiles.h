#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/intrange.h"

// Percentile tables of the ".pct" program data file: the BP part's day and night limits for
// children, looked up by sex, age and height. The file is a plain sequence of 876-byte records:
//   0    292 bytes  head: the table's name (30 bytes, zero-terminated CP1251) and from byte 30 its
//                   zero-terminated source text; not read by the lookup
//   292  8          the accepted range of the first key (age): {min, max}, 2 x int32
//   300  576        16 rows of 36 bytes: the row key (height), then four value pairs of 2 x int32:
//                   column 1 half 0, column 1 half 1, column 2 half 0, column 2 half 1
inline constexpr std::size_t kPercentileRecordSize = 876;

struct PercentilePair
{
    int32_t First = 0;
    int32_t Second = 0;
};

struct PercentileRow
{
    int32_t Key = 0;
    std::array<PercentilePair, 4> Pairs {};
};

struct TPercentileRecord
{
    std::array<char, 292> Head {};
    TIntRange KeyRange {};
    std::array<PercentileRow, 16> Rows {};

    std::string Name() const; // UTF-8
    std::string Source() const; // UTF-8
};

// Decodes exactly 876 bytes; false (the record untouched) for any other size.
bool DecodePercentileRecord(std::span<const uint8_t> bytes, TPercentileRecord& record);

// The value pair for (column 1 or 2, half 0 or 1) in the row whose key is nearest to key2 (the
// first such row on a tie), or null: when key1 lies outside the record's range (an empty range
// accepts every key), key2 is not above 0, the column or the half is out of range, or either
// value of the pair is 0.
const PercentilePair* PercentileLookup(const TPercentileRecord& record, int column, int key1, int key2, int half);

// The program's percentile tables: an owning list of records.
class TPercentiles
{
public:
    TPercentiles() = default;
    virtual ~TPercentiles();
    TPercentiles(const TPercentiles&) = delete;
    TPercentiles& operator=(const TPercentiles&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    const TPercentileRecord* GetItem(int index) const; // null outside 0..Count()-1

    // Replaces every record with those of the file: every record when its size is a multiple of
    // 876 bytes, none for a missing, unreadable or misaligned file.
    void LoadFromFile(const std::string& path);
    void Clear();

private:
    std::vector<std::unique_ptr<TPercentileRecord>> m_items;
};

// The most records taken from one ".pct" file.
inline constexpr std::size_t kMaxPercentileRecords = 10000;

// The program's one instance, loaded at start-up.
TPercentiles& Percentiles();
