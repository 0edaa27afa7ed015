#include "widgets/pagepieces/quantpages.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>

#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "foundation/settings.h"
#include "study/recognize/beats/complexlist.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/quantpageparts.h"

namespace {

TEST(QuantPageTexts, CountsAndQuality)
{
    const struct
    {
        int n;
        const char* text;
    } counts[] { { 0, "0 комплексов" }, { 1, "1 комплекс" }, { 2, "2 комплекса" }, { 4, "4 комплекса" },
        { 5, "5 комплексов" }, { 11, "11 комплексов" }, { 21, "21 комплексов" }, { 22, "22 комплексов" } };
    for (const auto& c : counts)
        EXPECT_EQ(ComplexCountText(c.n), c.text) << c.n;

    const struct
    {
        std::uint32_t status;
        const char* text;
    } quality[] { { 0x00000008u, "Нет комплексов подряд" }, { 0x00010008u, "Нет комплексов подряд" },
        { 0x00020008u, "2 комплекса подряд" }, { 0x00080008u, "8 комплексов подряд" },
        { 0x00150000u, "21 комплексов подряд" } };
    for (const auto& c : quality)
        EXPECT_EQ(QuantQualityText(c.status), c.text) << c.status;
}

// Eight beats every 200 samples from 1000 (onsets 40 before, ends 90 after), and two more.
void layTenBeats(TComplexList& list)
{
    for (int i = 0; i < 10; ++i) {
        auto beat = std::make_unique<TComplex>();
        beat->Position = 1000 + 200 * i;
        beat->POffset = -40;
        beat->QrsOnset = -10;
        beat->QrsEnd = 12;
        beat->TEnd = i == 7 ? 0 : 90; // the eighth beat ends at its QRS
        list.Append(std::move(beat));
    }
}

TEST(QuantShowSpan, TheEightBeatsFromTheStartOfTheFirstToTheEndOfTheLast)
{
    TComplexList beats;
    layTenBeats(beats);
    EXPECT_EQ(QuantShowSpan(beats, 1000), (TQuantSpan { 960, 2412, 1686 }));
    // From the third beat the eighth after it is the last of the list; from the fourth it is missing.
    EXPECT_TRUE(QuantShowSpan(beats, 1400).has_value());
    EXPECT_FALSE(QuantShowSpan(beats, 1600).has_value());
    EXPECT_FALSE(QuantShowSpan(beats, -1).has_value());
}

TEST(QuantToShow, AFoundQuantumElseTheNearerEndOutsideTheQuanta)
{
    TQuantList<QTQuant> quanta;
    for (int k = 0; k < 3; ++k) {
        auto quant = std::make_unique<QTQuant>();
        quant->Position = 1000 + 1600 * k;
        quanta.Append(std::move(quant));
    }
    EXPECT_EQ(QuantToShow(1, quanta, 2700), 1);
    EXPECT_EQ(QuantToShow(-1, quanta, 999), 0);
    EXPECT_EQ(QuantToShow(-1, quanta, 4201), 2);
    EXPECT_EQ(QuantToShow(-1, quanta, 2000), -1); // between quanta: nothing changes
    EXPECT_EQ(QuantToShow(-1, TQuantList<QTQuant> {}, 5), -1);
}

TEST(QuantGridWidths, KeptPerColumnAndLeftByAStoredBlockOfAnotherSize)
{
    TSettingsStore& store = ProcessSettingsStore();
    TGridWidths written({ 60, 250, 60 });
    ASSERT_TRUE(written.Write(store, "QuantTestGrid"));
    TGridWidths read({ 1, 2, 3 });
    ASSERT_TRUE(read.Read(store, "QuantTestGrid"));
    EXPECT_EQ(read.Widths, written.Widths);
    TGridWidths wider({ 1, 2, 3, 4 });
    EXPECT_FALSE(wider.Read(store, "QuantTestGrid"));
    EXPECT_EQ(wider.Widths, (std::vector<int> { 1, 2, 3, 4 }));
}

// Widths stored by an earlier run (another font, a column narrowed by hand) replace the grid's
// own, yet a title never ends up cut; columns wide enough keep their stored width.
TEST(QuantGridWidths, StoredWidthsNeverCutAColumnTitle)
{
    TSettingsStore& store = ProcessSettingsStore();
    ASSERT_TRUE(TGridWidths({ 10, 300 }).Write(store, "QuantTitleGrid"));
    QTableWidget grid(0, 2);
    grid.setHorizontalHeaderLabels({ QStringLiteral("Продолжительность"), QStringLiteral("Да") });
    ReadQuantGridWidths(&grid, store, "QuantTitleGrid", { 100, 100 });
    EXPECT_GE(
        grid.columnWidth(0), HeaderSectionWidthNeeded(grid.horizontalHeader(), QStringLiteral("Продолжительность")));
    EXPECT_EQ(grid.columnWidth(1), 300);
}

} // namespace
