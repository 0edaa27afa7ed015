#include "foundation/percentiles.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/codepage.h"
#include "support/scratchfolder.h"

namespace {

struct Row
{
    int32_t key;
    std::array<int32_t, 8> values; // column 1 half 0, column 1 half 1, column 2 half 0, column 2 half 1
};

// One record as the stored layout describes it: head (name at 0, source text at 30), key range,
// 16 rows.
void appendRecord(std::vector<uint8_t>& out, const char* name, const char* source, int32_t min, int32_t max,
    const std::vector<Row>& rows)
{
    ByteImage img(kPercentileRecordSize);
    img.bytes(0, core::Utf8ToCp1251(name));
    img.bytes(30, core::Utf8ToCp1251(source));
    img.i32(292, min);
    img.i32(296, max);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        img.i32(300 + 36 * r, rows[r].key);
        for (std::size_t v = 0; v < 8; ++v)
            img.i32(300 + 36 * r + 4 + 4 * v, rows[r].values[v]);
    }
    out.insert(out.end(), img.data().begin(), img.data().end());
}

TPercentileRecord record(int32_t min, int32_t max, const std::vector<Row>& rows)
{
    std::vector<uint8_t> bytes;
    appendRecord(bytes, "", "", min, max, rows);
    TPercentileRecord r;
    EXPECT_TRUE(DecodePercentileRecord(bytes, r));
    return r;
}

class PercentileFiles : public ScratchFolderTest
{
};

} // namespace

TEST(PercentileLookup, RefusesWhatItCannotAnswer)
{
    const auto r = record(3, 17, { { 100, { 60, 110, 55, 100, 62, 112, 57, 102 } } });
    EXPECT_NE(PercentileLookup(r, 1, 10, 100, 0), nullptr);
    EXPECT_EQ(PercentileLookup(r, 1, 10, 100, 2), nullptr);
    EXPECT_EQ(PercentileLookup(r, 1, 10, 100, -1), nullptr);
    EXPECT_EQ(PercentileLookup(r, 0, 10, 100, 0), nullptr);
    EXPECT_EQ(PercentileLookup(r, 3, 10, 100, 0), nullptr);
    EXPECT_EQ(PercentileLookup(r, 1, 10, 0, 0), nullptr);
    EXPECT_EQ(PercentileLookup(r, 1, 10, -5, 0), nullptr);
    EXPECT_EQ(PercentileLookup(r, 1, 2, 100, 0), nullptr); // age below the range
    EXPECT_EQ(PercentileLookup(r, 1, 18, 100, 0), nullptr); // and above it
    EXPECT_NE(PercentileLookup(r, 1, 17, 100, 0), nullptr);

    const auto anyAge = record(5, 4, { { 100, { 60, 110, 55, 100, 62, 112, 57, 102 } } });
    EXPECT_NE(PercentileLookup(anyAge, 1, -40, 100, 0), nullptr);
}

TEST(PercentileLookup, PicksTheNearestRowAndThePair)
{
    const auto r = record(0, 0,
        {
            { 100, { 60, 110, 55, 100, 62, 112, 57, 102 } },
            { 110, { 61, 111, 56, 101, 63, 113, 58, 103 } },
            { 140, { 64, 0, 59, 104, 66, 116, 61, 106 } },
        });
    // 105 lies as near to 100 as to 110: the first row wins.
    const PercentilePair* p = PercentileLookup(r, 1, 0, 105, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->First, 60);
    EXPECT_EQ(p->Second, 110);
    p = PercentileLookup(r, 2, 0, 106, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->First, 58);
    EXPECT_EQ(p->Second, 103);
    p = PercentileLookup(r, 2, 0, 106, 0);
    EXPECT_EQ(p->First, 63);
    // A pair holding a 0 gives nothing.
    EXPECT_EQ(PercentileLookup(r, 1, 0, 139, 0), nullptr);
    // The unused rows have key 0, so a key far below every filled row finds them.
    EXPECT_EQ(PercentileLookup(r, 1, 0, 1, 0), nullptr);
    // Keys far apart do not overflow the distance.
    const auto extreme
        = record(0, 0, { { -2147483647 - 1, { 1, 1, 1, 1, 1, 1, 1, 1 } }, { 2147483647, { 2, 2, 2, 2, 2, 2, 2, 2 } } });
    EXPECT_EQ(PercentileLookup(extreme, 1, 0, 2147483647, 0)->First, 2);
}

TEST_F(PercentileFiles, LoadsWholeFilesOnly)
{
    std::vector<uint8_t> two;
    appendRecord(two, "Мальчики", "Источник: рекомендации", 1, 17, { { 100, { 1, 2, 3, 4, 5, 6, 7, 8 } } });
    appendRecord(two, "Девочки", "", 1, 17, {});
    ASSERT_EQ(two.size(), 1752u);

    TPercentiles tables;
    tables.LoadFromFile(writeFile("two.pct", two));
    ASSERT_EQ(tables.Count(), 2);
    EXPECT_EQ(tables.GetItem(0)->Name(), "Мальчики");
    EXPECT_EQ(tables.GetItem(0)->Source(), "Источник: рекомендации");
    EXPECT_EQ(tables.GetItem(0)->Rows[0].Pairs[3].Second, 8);
    EXPECT_EQ(tables.GetItem(1)->Name(), "Девочки");
    EXPECT_EQ(tables.GetItem(2), nullptr);
    EXPECT_EQ(tables.GetItem(-1), nullptr);

    // Loading again replaces the records, also by none.
    std::vector<uint8_t> odd(two.begin(), two.begin() + 877);
    tables.LoadFromFile(writeFile("odd.pct", odd));
    EXPECT_EQ(tables.Count(), 0);
    tables.LoadFromFile(path("two.pct"));
    tables.LoadFromFile(path("missing.pct"));
    EXPECT_EQ(tables.Count(), 0);
    tables.LoadFromFile(writeFile("empty.pct", {}));
    EXPECT_EQ(tables.Count(), 0);
}

TEST(PercentileRecordText, SourceTextEndsWithTheHead)
{
    // A source text without a terminator stops at the end of the 292-byte head.
    std::vector<uint8_t> bytes;
    appendRecord(bytes, "n", "", 0, 0, {});
    std::fill(bytes.begin() + 30, bytes.begin() + 292, static_cast<uint8_t>('s'));
    TPercentileRecord r;
    ASSERT_TRUE(DecodePercentileRecord(bytes, r));
    EXPECT_EQ(r.Source(), std::string(262, 's'));
    EXPECT_EQ(r.Name(), "n");
    EXPECT_FALSE(DecodePercentileRecord(std::span(bytes).first(875), r));
}
