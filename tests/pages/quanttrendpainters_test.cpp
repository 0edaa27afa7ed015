#include "pages/quanttrendgrid.h"

#include <vector>

#include <gtest/gtest.h>

#include "render/graph/graphpicture.h"
#include "render/graph/graphview.h"
#include "render/trend/trendpicture.h"
#include "render/trend/trendview.h"

namespace {

// Both pages keep their series and painters here from Initialize to SaveState; the ST page draws its
// measures around zero without a fixed range, the QT page in bars up to 800 ms.
TEST(QuantTrendPainters, CreateSetsEachPagesSeriesAndFreeLeavesNothing)
{
    struct Case
    {
        int kinds;
        int measureKind;
        int measureMax;
    };
    for (const Case c : { Case { 7, 2, 0 }, Case { 11, 1, 800 } }) {
        TQuantTrendPainters painters(c.kinds);
        EXPECT_EQ(painters.Series(0), nullptr); // absent before Create
        painters.ApplyColor(RgbColor(1, 2, 3)); // and recolouring nothing is harmless
        painters.Create(ColorTable(), c.measureKind, c.measureMax, [](int, int, TAtomItem&) {});
        ASSERT_TRUE(painters.TrendView);
        ASSERT_TRUE(painters.AtomView);
        EXPECT_EQ(painters.TrendView->Study, &painters.TimeBase);
        EXPECT_EQ(painters.AtomView->Study, &painters.TimeBase);
        EXPECT_EQ(painters.Series(0)->Kind, 0);
        EXPECT_EQ(painters.Series(0)->FixedMax, 0);
        for (int kind = 1; kind < c.kinds; ++kind) {
            EXPECT_EQ(painters.Series(kind)->Kind, c.measureKind) << kind;
            EXPECT_EQ(painters.Series(kind)->FixedMax, c.measureMax) << kind;
        }
        EXPECT_EQ(painters.Series(-1), nullptr);
        EXPECT_EQ(painters.Series(c.kinds), nullptr);
        const auto series = painters.SeriesArray<3>();
        EXPECT_EQ(series[2], painters.Series(2));

        painters.ApplyColor(RgbColor(1, 2, 3));
        EXPECT_EQ(painters.Series(c.kinds - 1)->Color, RgbColor(1, 2, 3));

        painters.Free();
        EXPECT_FALSE(painters.TrendView);
        EXPECT_FALSE(painters.AtomView);
        EXPECT_EQ(painters.Series(0), nullptr);
    }
}

// The per-quantum painter's Data points at the kind of the row it draws; without one it asks for
// the heart rate.
TEST(QuantTrendPainters, AtomValuesAskForTheKindDataPointsAt)
{
    TQuantTrendPainters painters(3);
    std::vector<std::pair<int, int>> asked;
    painters.Create(ColorTable(), 1, 0, [&asked](int index, int kind, TAtomItem&) { asked.emplace_back(index, kind); });
    TAtomItem item;
    int kind = 2;
    painters.AtomView->OnValue(5, &kind, item);
    painters.AtomView->OnValue(6, nullptr, item);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>> { { 5, 2 }, { 6, 0 } }));
}

} // namespace
