/*
 * Exercises a whole report-items section through the byte writer and reader: the layout of an
 * empty section, a round trip of a filled one, and the shift of positions when only a sample range
 * is saved. The last two start from the same filled set, and a loaded section is judged either by
 * saving it again and comparing bytes or by reading single items back.
 */
#include "study/reportitems/reportitems.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The numbers suit the range test: sample positions such as 1500, 1200 and 1700 lie inside
// 1000..1999, and complex numbers such as 12 and 11..19 inside 10..19. Moving one out of the range
// changes what that test reads back.
TReportItems filled()
{
    TReportItems items;
    items.Ecg.AddItem({ 1500, 10, 250, 2, 1 << 16, "ЭКГ" });
    items.Quant.AddItem({ 1200, 1, 1700, "ST" });
    items.QtQuant.AddItem({ 0, 0, 1800, "QT" });
    items.QtCorr.AddItem({ 1, 2, "qt corr" });
    items.Sum.SelectTrend(40, true);
    items.VrsRRs.AddItem({ 3, 0, 0, 12, 14, 10, "selection" });
    items.Spectr.AddItem({ 11, 19, 1, 0, "" });
    items.StCorr.AddItem({ 3, 4, "st corr" });
    items.Rhythm.AddItem({ 13, 17, "ритм" });
    return items;
}

TEST(ReportItems, EmptySectionLayout)
{
    const TReportItems empty;
    Bytes out;
    core::ByteWriter w(out);
    ASSERT_TRUE(empty.SaveItems(w));
    Bytes expected { 0, 0, 0, 0 }; // ECG fragments
    expected.insert(expected.end(), { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); // trend block
    expected.insert(expected.end(), 12, 0); // ST quanta, QT quanta, QT correlation
    expected.insert(expected.end(), { 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); // trend mask
    expected.insert(expected.end(), 16, 0); // distributions, spectra, ST correlation, rhythm sites
    expected.insert(expected.end(), 20, 0); // reserved
    EXPECT_EQ(out, expected);
}

TEST(ReportItems, WholeSectionReadsBackByteExactly)
{
    const TReportItems items = filled();
    Bytes out;
    core::ByteWriter w(out);
    ASSERT_TRUE(items.SaveItems(w));

    TReportItems back;
    // An item already in the list must be gone after loading; if it stayed, the bytes saved again
    // would differ from `out`.
    back.Ecg.AddItem({ 1, 0, 0, 0, 0, "" });
    core::ByteReader r(out);
    ASSERT_TRUE(back.LoadItems(r));
    EXPECT_EQ(r.remaining(), 0u);
    Bytes again;
    core::ByteWriter w2(again);
    ASSERT_TRUE(back.SaveItems(w2));
    EXPECT_EQ(again, out);

    // Cut anywhere, the section fails to load.
    for (std::size_t n = 0; n < out.size(); ++n) {
        const Bytes cut(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        core::ByteReader rc(cut);
        EXPECT_FALSE(TReportItems().LoadItems(rc)) << n;
    }

    back.ClearItems();
    EXPECT_TRUE(back.Ecg.Items().empty());
    EXPECT_TRUE(back.Rhythm.Items().empty());
    EXPECT_EQ(back.Sum.Mask(), 0u);
}

TEST(ReportItems, RangeSectionRebasesEveryList)
{
    const TReportItems items = filled();
    Bytes out;
    core::ByteWriter w(out);
    // 100 samples per complex; the range 1000..1999 is complexes 10..19.
    ASSERT_TRUE(items.SaveItemsInRange(w, 1000, 1999, [](std::int32_t n) { return n / 100; }));
    TReportItems back;
    core::ByteReader r(out);
    ASSERT_TRUE(back.LoadItems(r));
    EXPECT_EQ(r.remaining(), 0u);
    // Sample positions lose the start of the range, 1500 - 1000 = 500; complex numbers lose its
    // first complex, so 12 becomes 12 - 10 = 2 below.
    EXPECT_EQ(back.Ecg.Items().at(0).Position, 500);
    EXPECT_EQ(back.Quant.Items().at(0).QuantPos, 700);
    EXPECT_EQ(back.Quant.Items().at(0).EtalonPos, 200);
    EXPECT_EQ(back.QtQuant.Items().at(0).QuantPos, 800);
    EXPECT_EQ(back.VrsRRs.Items().at(0).First, 2);
    EXPECT_EQ(back.Spectr.Items().at(0).First, 1);
    EXPECT_EQ(back.Rhythm.Items().at(0).First, 3);
    EXPECT_EQ(back.StCorr.Items().size(), 1u);
    EXPECT_TRUE(back.Sum.IsTrendSelected(40));
}

} // namespace
