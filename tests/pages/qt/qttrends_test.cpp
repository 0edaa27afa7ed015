#include "pages/qt/qttrends.h"

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "pages/quanttrends.h"
#include "render/graph/graphpicture.h"
#include "render/trend/trendpicture.h"
#include "tests/pages/quantseries.h"
#include "widgets/pagepieces/quantpages.h"
#include "study/hrv/vrslibrary.h"

using sttest::StStudy;

namespace {

// 10-second columns: quanta 1 and 2 share column 1.
using QtSeries = sttest::QuantSeries<TQtTrends>;

// Three QT quanta; the first holds no beat, so the column and the study see the other two only.
void layQuanta(StStudy& s)
{
    s.AddQtQuanta(3);
    TRecognize& r = s.Results();
    r.QtQuants[0]->ComplexCount = 0;
    r.QtQuants[0]->Qtc = 5000;
    for (int k = 1; k <= 2; ++k) {
        QTQuant& q = *r.QtQuants[k];
        q.Qt = 100;
        q.QtM = 80;
        q.RtM = 70 + k; // RT = QT + RTm - QTm
        q.Qtc = 1002 + k; // 1003 and 1004
    }
}

TEST(QtTrends, ColumnsAndTheStudyMeansMultiplyBeforeTheyDivide)
{
    StStudy s(64);
    layQuanta(s);
    QtSeries t;
    const auto counts = t.Compute(s);
    EXPECT_EQ(t[2].Values[1], 401); // 4 x 2007 / 20
    EXPECT_EQ(t[2].Name, "Среднее QTc: 401 мс"); // 4 x 2007 / 20, not (2007 / 20) x 4
    EXPECT_EQ(t[1].Values[1], 400);
    EXPECT_EQ(t[1].Name, "Среднее QT: 400 мс");
    EXPECT_EQ(t[3].Values[1], 4 * (91 + 92) / 2); // RT
    EXPECT_EQ(t[0].Values[0], 75);
    // No threshold lines, the fixed 0-800 ms range; every kind has its row with beats.
    EXPECT_EQ(t[1].RefHigh, 0);
    EXPECT_EQ(t[2].RefLow, 0);
    EXPECT_EQ(t[5].FixedMax, 800);
    EXPECT_EQ(QuantTrendRows(counts).size(), 11U);
    EXPECT_EQ(QuantTrendRows(counts, 1), (std::vector<int> { 0, 2, 4, 6, 8, 10 }));
    EXPECT_EQ(QuantTrendRows(counts, 2), (std::vector<int> { 0, 1, 3, 5, 7, 9 }));
}

TEST(QtTrends, NoQuantaWithBeatsLeavesTheMeansUnnamed)
{
    StStudy s(64);
    s.AddQtQuanta(2);
    for (int k = 0; k < 2; ++k)
        s.Results().QtQuants[k]->ComplexCount = 0;
    QtSeries t;
    t.Compute(s);
    EXPECT_TRUE(t[1].Name.empty());
    EXPECT_EQ(t[1].Values[0], 0);
}

TEST(QtTrends, QuantTrendValueOfEachKind)
{
    StStudy s(64);
    layQuanta(s);
    const TColorTable& colors = ColorTable();
    TAtomItem item;
    ASSERT_TRUE(TQtTrends::QuantTrendValue(s.Study(), colors, 1, 0, item));
    EXPECT_EQ(item.Value, 75); // the heart rate of beats 8-15
    EXPECT_EQ(item.Color, colors.Color(19));
    EXPECT_EQ(item.Sample, StStudy::BeatAt(8));
    struct Case
    {
        int kind;
        int value;
    };
    for (const Case& c :
        { Case { 1, 400 }, Case { 2, 401 }, Case { 3, 4 * 91 }, Case { 7, 320 }, Case { 9, 4 * 71 } }) {
        item = {};
        ASSERT_TRUE(TQtTrends::QuantTrendValue(s.Study(), colors, 1, c.kind, item));
        EXPECT_EQ(item.Value, c.value) << c.kind;
        EXPECT_EQ(item.Color, QuantumColor(s.Results().QtQuants[1]->Status(), colors)) << c.kind;
    }
    item = {};
    EXPECT_TRUE(TQtTrends::QuantTrendValue(s.Study(), colors, 2, 11, item));
    EXPECT_EQ(item.Sample, StStudy::BeatAt(16)); // another kind: the position only
    EXPECT_EQ(item.Value, 0);
    EXPECT_FALSE(TQtTrends::QuantTrendValue(s.Study(), colors, 3, 1, item));
    EXPECT_FALSE(TQtTrends::QuantTrendValue(s.Study(), colors, -1, 1, item));
}

} // namespace
