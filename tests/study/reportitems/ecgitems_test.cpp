/*
 * Checks how TEcgReportItems stores, orders, cuts and reloads ECG fragments. fragment() supplies
 * items that differ only in position and note, while putFragment() spells out the same record word
 * by word, so the written block is compared with bytes that did not come from the class. The range
 * and damage tests feed written blocks back through LoadItems.
 */
#include "study/reportitems/ecgitems.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "support/writtenbytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, independent of the host's byte order.
void appendU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The stored record as the table lays it out, built by hand.
void putFragment(Bytes& b, std::initializer_list<std::uint32_t> words, const Bytes& cp1251Note)
{
    for (std::uint32_t w : words)
        appendU32(b, w);
    appendU32(b, static_cast<std::uint32_t>(cp1251Note.size()));
    b.insert(b.end(), cp1251Note.begin(), cp1251Note.end());
}

TEcgFragment fragment(std::int32_t position, std::string note = {})
{
    // Several words pack two 16-bit halves: 20 and 10 give 0x0014000A, 500 and 250 give
    // 0x01F400FA. The last sets bits 16 and 18 above the value 2, giving 0x00050002.
    return { position, (20 << 16) | 10, (500 << 16) | 250, 0, (1 << 16) | (1 << 18) | 2, std::move(note) };
}

Bytes save(const TEcgReportItems& items)
{
    return testsupport::WrittenBytes([&](core::ByteWriter& w) { return items.SaveItems(w); });
}

TEST(EcgReportItems, BlockIsByteExactAndReadsBack)
{
    TEcgReportItems items;
    items.AddItem(fragment(5000, "Пауза"));
    // Added last but written first, because positions compare as signed numbers; in the block -1
    // appears as 0xFFFFFFFF.
    items.AddItem(fragment(-1));

    Bytes expected;
    appendU32(expected, 2);
    putFragment(expected, { 0xFFFFFFFFu, 0x0014000Au, 0x01F400FAu, 0, 0x00050002u }, {});
    putFragment(expected, { 5000, 0x0014000Au, 0x01F400FAu, 0, 0x00050002u }, { 0xCF, 0xE0, 0xF3, 0xE7, 0xE0 });
    EXPECT_EQ(save(items), expected);

    TEcgReportItems back;
    back.AddItem(fragment(1)); // replaced by the load
    core::ByteReader r(expected);
    ASSERT_TRUE(back.LoadItems(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.Items(), items.Items());
}

TEST(EcgReportItems, KeepsPositionOrderAndDeletes)
{
    TEcgReportItems items;
    EXPECT_EQ(items.AddItem(fragment(300, "a")), 0);
    EXPECT_EQ(items.AddItem(fragment(100)), 0);
    // An equal position goes behind the one already there, so "b" lands at 2, after 100 and "a".
    EXPECT_EQ(items.AddItem(fragment(300, "b")), 2);
    EXPECT_EQ(items.AddItem(fragment(200)), 1);
    // Indexes outside the list are ignored on both sides, and all four items remain.
    items.DeleteItem(7);
    items.DeleteItem(-1);
    ASSERT_EQ(items.Items().size(), 4u);
    items.DeleteItem(0);
    EXPECT_EQ(items.Items()[0].Position, 200);
    // After the item at 100 is deleted the order is 200, 300 "a", 300 "b".
    EXPECT_EQ(items.Items()[2].Note, "b");
    items.ClearItems();
    EXPECT_TRUE(items.Items().empty());
}

TEST(EcgReportItems, RangeKeepsInsideFragmentsRebased)
{
    TEcgReportItems items;
    // One position on each edge and one just outside it: both ends of 1000..2000 belong to the
    // range, 999 and 2001 do not.
    for (std::int32_t p : { 999, 1000, 1500, 2000, 2001 })
        items.AddItem(fragment(p, std::to_string(p)));
    Bytes out;
    core::ByteWriter w(out);
    ASSERT_TRUE(items.SaveItemsInRange(w, 1000, 2000));

    TEcgReportItems back;
    core::ByteReader r(out);
    ASSERT_TRUE(back.LoadItems(r));
    ASSERT_EQ(back.Items().size(), 3u);
    EXPECT_EQ(back.Items()[0].Position, 0);
    EXPECT_EQ(back.Items()[1].Position, 500);
    // The range start is subtracted, 2000 - 1000, while the note keeps its text.
    EXPECT_EQ(back.Items()[2].Position, 1000);
    EXPECT_EQ(back.Items()[2].Note, "2000");
}

TEST(EcgReportItems, DamagedBlocksFail)
{
    TEcgReportItems items;
    items.AddItem(fragment(10, "x"));

    // A count that cannot be read leaves the list as it was.
    const Bytes shortCount { 1, 0 };
    core::ByteReader r1(shortCount);
    EXPECT_FALSE(items.LoadItems(r1));
    EXPECT_EQ(items.Items().size(), 1u);

    // A huge count fails at once instead of allocating.
    Bytes huge;
    appendU32(huge, 0xFFFFFFFFu);
    // One complete record of 24 bytes follows a count of 4294967295, so the failure comes from the
    // count and not from a broken record.
    putFragment(huge, { 1, 2, 3, 0, 4 }, {});
    core::ByteReader r2(huge);
    EXPECT_FALSE(items.LoadItems(r2));

    // Every cut inside a block with two fragments fails.
    TEcgReportItems two;
    two.AddItem(fragment(1, "first"));
    two.AddItem(fragment(2, "second"));
    const Bytes whole = save(two);
    // From 4 on the count of two is readable, so a cut between the two fragments has to fail as
    // well.
    for (std::size_t n = 4; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        TEcgReportItems back;
        core::ByteReader r(cut);
        EXPECT_FALSE(back.LoadItems(r)) << n;
    }
}

} // namespace
