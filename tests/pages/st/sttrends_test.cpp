#include "pages/st/sttrends.h"

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "pages/quanttrends.h"
#include "render/trend/trendpicture.h"
#include "tests/pages/quantseries.h"
#include "widgets/pagepieces/quantpages.h"
#include "study/hrv/vrslibrary.h"

using sttest::StStudy;

namespace {

// The seven series of the page, and 10-second columns (2500 samples: 12.5 beats, 1.6 quanta).
using StSeries = sttest::QuantSeries<TStTrends>;

TEST(StTrends, HeartRateLeavesOutArtefactsSlowRatesAndEmptyIntervals)
{
    StStudy s(64);
    TComplexList& beats = s.Results().Complexes;
    for (int i = 19; i <= 33; ++i)
        beats[i]->Class = 'A'; // column 2 (beats 20-32) holds artefacts only
    beats[35]->Rr = 0; // column 3: no rate from an RR of 0 ...
    beats[36]->Rr = 1000; // ... nor a rate of 15
    for (int i = 45; i <= 56; ++i)
        beats[i]->Rr = 250; // column 4: twelve beats at 60 and one at 75
    StSeries t;
    const auto counts = t.Compute(s);
    const TTrendDesc& rate = t[0];
    ASSERT_GE(rate.Count(), 5);
    EXPECT_EQ(rate.Period, 2500);
    EXPECT_EQ(rate.Values[1], 75);
    EXPECT_EQ(rate.Values[2], 0);
    EXPECT_EQ(rate.Values[3], 75);
    EXPECT_EQ(rate.Values[4], (12 * 60 + 75) / 13);
    // The column of artefacts leaves the axis alone.
    EXPECT_EQ(rate.FixedMin, 61);
    EXPECT_EQ(rate.FixedMax, 75);
    EXPECT_EQ(counts[0], rate.Count());
    EXPECT_EQ(rate.Name.rfind("Средняя ЧСС: ", 0), 0U) << rate.Name;
}

TEST(StTrends, EveryQuantumCountsInTheMeanButOnlyReliableOnesWidenTheRangeUpToFourThresholds)
{
    StStudy s(64, 1);
    s.AddStQuanta({ 8, 3, 3, 8, 8, 8, 0, 8 });
    TRecognize& r = s.Results();
    r.StElevationThreshold = 10; // 0.1 mV: the range stops at 40
    r.StDepressionThreshold = -10;
    const int shifts[] = { 0, -300, -100, 100, 60, -20, 500, 0 };
    for (int k = 0; k < 8; ++k)
        r.StQuants[k]->Level1[0] = shifts[k];
    StSeries t;
    const auto counts = t.Compute(s);
    const TTrendDesc& shift = t[1];
    EXPECT_EQ(shift.Values[1], -200); // two quanta of runs below 4
    EXPECT_EQ(shift.Values[2], 80); // above 4 x the threshold
    EXPECT_EQ(shift.Values[3], -20);
    EXPECT_EQ(shift.Values[4], 0); // quantum 6 holds no beat and is left out
    EXPECT_EQ(shift.FixedMax, 40);
    EXPECT_EQ(shift.FixedMin, -20);
    // One lead: its shift and slope have rows, the others none.
    EXPECT_EQ(QuantTrendRows(counts), (std::vector<int> { 0, 1, 4 }));
}

TEST(StTrends, EtalonLevelMovesTheThresholdLinesAndNamesTheSeries)
{
    struct Case
    {
        int mode;
        int adcBits;
        int level1;
        int level3;
        int refHigh, refLow, refMark;
        const char* shiftName;
        const char* slopeName;
    };
    const Case cases[] = {
        { 0, 10, 25, -5, 10, -10, 0, "Эталонное смещение (отв. № 1): 0,00 мВ", "Эталонный наклон (отв. № 1): 0,00 мВ" },
        { 1, 10, 25, -5, 35, 15, 25, "Эталонное смещение (отв. № 1): 0,25 мВ", "Эталонный наклон (отв. № 1): 0,05 мВ" },
        // 12 bits: 400 units a millivolt, the thresholds 4 times as many units.
        { 2, 12, -100, 0, -60, -140, -100, "Эталонное смещение (отв. № 1): -0,25 мВ", "Эталонный наклон (отв. № 1): 0,00 мВ" },
    };
    for (const Case& c : cases) {
        StStudy s(64, 3, c.adcBits);
        s.AddStQuanta();
        TRecognize& r = s.Results();
        r.StElevationThreshold = 10;
        r.StDepressionThreshold = -10;
        r.StEtalonMode = c.mode;
        r.StEtalon.Level1[0] = c.level1;
        r.StEtalon.Level3[0] = c.level3;
        StSeries t;
        t.Compute(s);
        EXPECT_EQ(t[1].RefHigh, c.refHigh) << c.mode;
        EXPECT_EQ(t[1].RefLow, c.refLow) << c.mode;
        EXPECT_EQ(t[1].RefMark, c.refMark) << c.mode;
        EXPECT_EQ(t[1].Name, c.shiftName);
        EXPECT_EQ(t[4].Name, c.slopeName);
        EXPECT_EQ(t[3].Name, "Эталонное смещение (отв. № 3): 0,00 мВ");
    }
}

TEST(StTrends, WithoutBeatsNoSeriesHasARowAndNothingDividesByZero)
{
    StStudy s(0);
    StSeries t;
    for (int item : { qmAutomatic, qmOneMinute, qmByQuanta })
        EXPECT_TRUE(QuantTrendRows(t.Compute(s, item)).empty()) << item;
    EXPECT_EQ(t[0].Count(), 8); // by quanta without quanta
    EXPECT_EQ(t[0].FixedMin, 0);
    EXPECT_EQ(t[0].FixedMax, 0);
}

} // namespace
