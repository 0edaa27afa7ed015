#include "pages/hrv/vardistrib.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/format.h"
#include "pages/hrv/varperiods.h"
#include "study/signal/timebase.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;

struct DistribBeat
{
    std::int32_t rr;
    char cls;
};

// Appends beats each its RR after the one before; the list's first beat lies at `from`.
void AppendDistribBeats(SpanStudy& s, std::int32_t from, const std::vector<DistribBeat>& beats)
{
    TComplexList& list = s.Results().Complexes;
    for (const DistribBeat& b : beats) {
        auto beat = std::make_unique<TComplex>();
        beat->Position = list.Count() == 0 ? from : list[list.Count() - 1]->Position + b.rr;
        beat->Class = b.cls;
        beat->QrsOnset = -10;
        beat->QrsEnd = 12;
        beat->TEnd = 90;
        beat->Rr = static_cast<std::int16_t>(b.rr);
        list.Append(std::move(beat));
    }
}

// Thirteen beats of one hour's study (09:30): normal intervals of 150, 200 and 250 samples, a
// ventricular beat, an artefact and a ten-second-plus gap among them.
const std::vector<DistribBeat> kDistribMixedBeats { { 200, 'N' }, { 150, 'N' }, { 200, 'N' }, { 250, 'N' },
    { 200, 'V' }, { 200, 'N' }, { 180, 'A' }, { 220, 'N' }, { 3000, 'N' }, { 200, 'N' }, { 150, 'N' }, { 200, 'N' },
    { 150, 'N' } };

class VarDistribTest : public ::testing::Test
{
protected:
    VarDistribTest()
        : s(1, 9, 30)
    {
    }

    std::int32_t PositionOf(int beat) { return s.Results().Complexes[beat]->Position; }

    SpanStudy s;
    TVarPeriods periods { s.Study() };
    trendtest::FakeVrsLibrary library;
    TVarDistributions model { s.Study(), s.Profile, library, periods };
};

double DistribBarSum(const TDistribHistogram& h)
{
    double sum = 0;
    for (const double bar : h.Bars)
        sum += bar;
    return sum;
}

// The RR range is that of the counted intervals (not symmetric); bars are shares of every beat of
// the period, so excluded beats leave them short of 100 %; with the NN-only option off the
// non-normal pairs join.
TEST_F(VarDistribTest, RRBarsAreSharesOfAllBeatsOfThePeriod)
{
    AppendDistribBeats(s, 1000, kDistribMixedBeats);
    model.BuildRRDistribution(false);
    const TDistribHistogram& h = model.Histogram(TDistribKind::RR);
    EXPECT_EQ(model.RRRange, (TIntRange { 150, 250 }));
    ASSERT_EQ(h.Bars.size(), 10u);
    EXPECT_EQ(h.Total, 13);
    EXPECT_EQ(h.Counts, (std::vector<std::int32_t> { 3, 0, 0, 0, 0, 3, 0, 0, 0, 1 })); // 250 in the last bin
    EXPECT_DOUBLE_EQ(h.Bars[0], 300.0 / 13);
    EXPECT_NEAR(DistribBarSum(h), 700.0 / 13, 1e-9);
    EXPECT_EQ(h.Title, "Гистограмма распределения NN");
    EXPECT_EQ(h.AxisCaption, "Ось X - NN     Ось Y - %");

    model.OnlyNN = false;
    model.BuildRRDistribution(false);
    EXPECT_EQ(h.Counts, (std::vector<std::int32_t> { 3, 0, 0, 0, 0, 5, 0, 0, 0, 1 }));
    EXPECT_NEAR(DistribBarSum(h), 900.0 / 13, 1e-9);
    EXPECT_EQ(h.Title, "Гистограмма распределения RR");

    // One bin leaves the maximum out.
    model.HystoEdit = 1;
    model.BuildRRDistribution(false);
    EXPECT_EQ(h.Counts, (std::vector<std::int32_t> { 8 }));

    // Atrial fibrillation over beats 1-3 takes their three intervals (150, 200, 250) out of the NN
    // intervals, and out of nothing else.
    s.Results().Violates.BaseRhythms = { { PositionOf(1), PositionOf(3), formats::RhythmAtrialFibrillation } };
    model.HystoEdit = 10;
    model.BuildRRDistribution(false);
    EXPECT_EQ(h.Counts, (std::vector<std::int32_t> { 3, 0, 0, 0, 0, 5, 0, 0, 0, 1 }));
    model.OnlyNN = true;
    model.BuildRRDistribution(false);
    EXPECT_EQ(model.RRRange, (TIntRange { 150, 200 }));
    std::int32_t counted = 0;
    for (const std::int32_t count : h.Counts)
        counted += count;
    EXPECT_EQ(counted, 4);
}

// The clouds hold each point once with the colour of its first appearance and ignore the NN-only
// option; the scatter pairs RR[n] with RR[n - 1].
TEST_F(VarDistribTest, CloudsAreDistinctPointsBlindToTheNNOption)
{
    AppendDistribBeats(s, 1000, kDistribMixedBeats);
    const TColor nn = ColorTable().Color(color::NnInterval);
    const TColor other = ColorTable().Color(color::OtherRrInterval);
    struct Point
    {
        std::int32_t x;
        std::int32_t y;
        TColor color;
        bool operator==(const Point&) const = default;
    };
    const auto points = [](const TPointCont& cloud) {
        std::vector<Point> out;
        for (int i = 0; i < cloud.Count(); ++i) {
            Point p {};
            cloud.GetPointAndColor(i, p.x, p.y, p.color);
            out.push_back(p);
        }
        return out;
    };
    const std::vector<Point> scatter { { 800, 600, nn }, { 1000, 800, nn }, { 800, 1000, other }, { 800, 800, other },
        { 600, 800, nn } };
    for (const bool onlyNN : { true, false }) {
        model.OnlyNN = onlyNN;
        model.BuildRRDistribution(false);
        EXPECT_EQ(points(model.Cloud(TDistribKind::RR)), scatter);
        EXPECT_TRUE(model.CanAddToReport(TDistribKind::RR));
    }
    model.BuildDiffDistribution(false);
    // dRR against RR; colour 29 needs beats n and n - 1 normal.
    const std::vector<Point> haos { { 800, 200, nn }, { 1000, 200, nn }, { 800, -200, other }, { 800, 0, other },
        { 600, -200, nn }, { 800, 200, nn } };
    const std::vector<Point> got = points(model.Cloud(TDistribKind::Diff));
    EXPECT_EQ(got.size(), 5u); // (800, 200) appears twice
    EXPECT_EQ(got, (std::vector<Point>(haos.begin(), haos.begin() + 5)));
}

// dRR between -30 and +50 samples: the range becomes (-50, 50), bins of 10 samples, the last
// closed at 51; over 50 ms means 13 samples or more, and with the NN-only option the counts are
// the library's.
TEST_F(VarDistribTest, DiffRangeIsSymmetricAndCountsFollowTheOption)
{
    AppendDistribBeats(
        s, 1000, { { 200, 'N' }, { 200, 'N' }, { 170, 'N' }, { 220, 'N' }, { 232, 'N' }, { 219, 'N' }, { 219, 'N' } });
    model.OnlyNN = false;
    model.BuildDiffDistribution(false);
    EXPECT_EQ(model.DiffRange, (TIntRange { -50, 50 }));
    const TDistribHistogram& h = model.Histogram(TDistribKind::Diff);
    EXPECT_EQ(h.Counts, (std::vector<std::int32_t> { 0, 0, 1, 1, 0, 1, 1, 0, 0, 1 }));
    EXPECT_EQ(model.DiffTotal, 5);
    EXPECT_EQ(model.Nn50Count, 3); // 30, 50 and 13; not 12
    EXPECT_EQ(model.Nn100Count, 2);
    EXPECT_EQ(model.Nn200Count, 0);
    EXPECT_TRUE(library.Calls.empty());
    EXPECT_EQ(h.Title, "Дифференциальное распределение RR");
    EXPECT_EQ(h.AxisCaption, "Ось X - dRR     Ось Y - %");

    model.OnlyNN = true;
    library.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.Nn50 = 7;
        r.Nn100 = 3;
        r.Nn200 = 1;
        r.NnCountWord = 40;
        return r;
    };
    model.BuildDiffDistribution(false);
    EXPECT_EQ(library.Calls.size(), 1u);
    EXPECT_EQ(model.Nn50Count, 7);
    EXPECT_EQ(model.Nn100Count, 3);
    EXPECT_EQ(model.Nn200Count, 1);
    EXPECT_EQ(model.DiffTotal, 40);
    EXPECT_EQ(model.ReviewCaption(TDistribKind::Diff, 9), "Комплексы с показателем dNN от 160 до 204 мс");
    // The hint stops the last bin at the range's maximum.
    EXPECT_EQ(model.BarHint(TDistribKind::Diff, 9),
        "|Диапазон dNN: 160 мс … 200 мс     Процент попаданий: 14,29%     Интервалов NN: 1     ");
    EXPECT_EQ(
        model.BarHint(TDistribKind::Diff, 0), "|Диапазон dNN: -200 мс … -160 мс     Процент попаданий: 0,00%     ");
    EXPECT_EQ(model.BarHint(TDistribKind::Diff, 10), "");
}

TEST_F(VarDistribTest, PnnBoxSharesShowBelowOnePercentApart)
{
    EXPECT_TRUE(model.PnnBoxLines().empty()); // nothing counted: no box
    model.Nn50Count = 1;
    model.Nn100Count = 0;
    model.Nn200Count = 250;
    model.DiffTotal = 500;
    EXPECT_EQ(model.PnnBoxLines(),
        (std::vector<std::string> {
            "NN50 (pNN50):      1 (<1%)", "NN100 (pNN100):  0 (0%)", "NN200 (pNN200):  250 (50%)" }));
}

// The box of asymmetry and indices takes the library's NN extremes and mean and the highest bar;
// the SCT box the distances of the counted intervals from the range's centre.
TEST_F(VarDistribTest, RRBoxesTakeTheLibraryAndTheBars)
{
    AppendDistribBeats(s, 1000, kDistribMixedBeats);
    _vrs_responce_struct answer {};
    answer.MinNn = 150;
    answer.MaxNn = 250;
    answer.MeanNn = 200;
    library.Script = [&answer](std::size_t, const _vrs_init_struct&) { return answer; };
    model.BuildRRDistribution(false);
    // AMo 300/13 %, ΔX 0.4 s, Mo 0.8 s.
    EXPECT_EQ(model.BaevskyText(),
        "Ассиметрия: ~0,00\nЭксцесс: ~0,50\nИндексы Баевского:\n    - ИВР: ~57,7\n    - ВПР: ~3,1\n"
        "    - ПАПР: ~28,8\n    - ИН: ~36,1\n");
    EXPECT_EQ(model.SctText(),
        "RR min, мс: ~600\nRR max, мс: ~1000\nSCTPL, мс: ~400\nSCT10, мс: ~0\nSCT25, мс: ~0\nSCT50, мс: ~200\n"
        "SCT75, мс: ~200\nSCT90, мс: ~200");

    answer.MeanNn = 0;
    model.BuildRRDistribution(false);
    EXPECT_EQ(model.BaevskyText(), "");
}

// Hints and clicks on the scatter name the earlier beat of the pair, on the dRR cloud the later
// one; a point is hit while its squared distance is below the hit distance.
TEST_F(VarDistribTest, CloudHitsNameTheEarlierBeatOnTheScatterAndTheLaterOnTheDiffCloud)
{
    AppendDistribBeats(s, 1000, kDistribMixedBeats);
    model.BuildRRDistribution(false);
    model.BuildDiffDistribution(false);
    EXPECT_EQ(TVarDistributions::CloudHitDistance(10.2, 9.9), 10);

    TCloudHit hit = model.FindCloudPoint(TDistribKind::RR, 803.4, 599.6, 10); // (800, 600): beats 1 and 2 first
    ASSERT_TRUE(hit.Hit);
    EXPECT_EQ(hit.Beat, 1);
    EXPECT_EQ(hit.Position, PositionOf(1));
    const TDateTime at = SampleToDateTime(s.Study().TimeBase(), PositionOf(1));
    EXPECT_EQ(model.CloudHint(hit),
        core::TimeToStr(at) + "|Значение по оси X: 800 мс     Значение по оси Y: 600 мс     Позиция: "
            + core::FormatDateTime("ddddd tt", at));
    EXPECT_FALSE(model.FindCloudPoint(TDistribKind::RR, 803, 600, 9).Hit); // 9 is not below 9

    hit = model.FindCloudPoint(TDistribKind::Diff, 1000, 200, 1); // RR 250 after 200: beat 3
    ASSERT_TRUE(hit.Hit);
    EXPECT_EQ(hit.Beat, 3);
    EXPECT_EQ(hit.Position, PositionOf(3));

    const TCloudHit miss = model.FindCloudPoint(TDistribKind::Diff, 2000.5, -999.5, 4);
    EXPECT_FALSE(miss.Hit);
    EXPECT_EQ(miss.Position, -1);
    EXPECT_EQ(model.CloudHint(miss), "|Значение по оси X: 2001 мс     Значение по оси Y: -999 мс");
}

// The review of a bar lists exactly the beats whose counted value lies in the bin.
TEST_F(VarDistribTest, ReviewListsTheBeatsOfTheBin)
{
    AppendDistribBeats(s, 1000, kDistribMixedBeats);
    model.BuildRRDistribution(false);
    EXPECT_EQ(model.BarComplexes(TDistribKind::RR, 0),
        (std::vector<std::int32_t> { PositionOf(1), PositionOf(10), PositionOf(12) }));
    EXPECT_EQ(model.BarComplexes(TDistribKind::RR, 9), (std::vector<std::int32_t> { PositionOf(3) }));
    EXPECT_EQ(model.ReviewCaption(TDistribKind::RR, 5), "Комплексы с интервалом NN от 800 до 840 мс");
    EXPECT_EQ(model.BarHint(TDistribKind::RR, 5),
        "|Диапазон NN: 800 мс … 840 мс     Процент попаданий: 23,08%     Интервалов NN: 3     ");
    EXPECT_TRUE(model.BarComplexes(TDistribKind::RR, 10).empty());

    model.OnlyNN = false;
    model.BuildRRDistribution(false);
    EXPECT_EQ(model.BarComplexes(TDistribKind::RR, 5),
        (std::vector<std::int32_t> { PositionOf(2), PositionOf(4), PositionOf(5), PositionOf(9), PositionOf(11) }));
    EXPECT_EQ(model.ReviewCaption(TDistribKind::RR, 5), "Комплексы с интервалом RR от 800 до 840 мс");
}

// Axis labels under bar edges read the label as a bin index and show its low bound; the left axis
// gets 4 % headroom over the highest bar while the marks are hidden.
TEST_F(VarDistribTest, AxisLabelsAndHeadroom)
{
    AppendDistribBeats(s, 1000, kDistribMixedBeats);
    EXPECT_EQ(model.AxisLabel(TDistribKind::RR, "3"), "3"); // no bars yet: an automatic axis keeps its text
    model.BuildRRDistribution(false);
    EXPECT_EQ(model.AxisLabel(TDistribKind::RR, "-0,5"), "600");
    EXPECT_EQ(model.AxisLabel(TDistribKind::RR, "0"), "620");
    EXPECT_EQ(model.AxisLabel(TDistribKind::RR, "x"), "620");
    EXPECT_EQ(model.AxisLabel(TDistribKind::RR, "9,5"), "1000");

    const std::vector<double>& bars = model.Histogram(TDistribKind::RR).Bars;
    EXPECT_DOUBLE_EQ(TVarDistributions::LeftAxisMaximum(bars, false), 300.0 / 13 * 1.04);
    EXPECT_EQ(TVarDistributions::LeftAxisMaximum(bars, true), 0);
    EXPECT_EQ(TVarDistributions::LeftAxisMaximum({}, false), 0);
}

// A change of the bin count rebuilds the bars over the current period and keeps the cloud.
TEST_F(VarDistribTest, HistogramOnlyKeepsTheCloud)
{
    AppendDistribBeats(s, 1000, kDistribMixedBeats);
    model.BuildRRDistribution(false);
    ASSERT_EQ(model.Cloud(TDistribKind::RR).Count(), 5);

    periods.ChooseRow(vpFragment);
    periods.SelBegin = 0;
    periods.SelEnd = 3;
    model.HystoEdit = 5;
    model.HystoEditChange(4);
    EXPECT_FALSE(model.HistogramOnly);
    EXPECT_EQ(model.Histogram(TDistribKind::RR).Bars.size(), 5u);
    EXPECT_EQ(model.Histogram(TDistribKind::RR).Total, 4);
    EXPECT_EQ(model.Cloud(TDistribKind::RR).Count(), 5);
    model.HystoEditChange(2); // not a distribution sub-page: nothing
    EXPECT_EQ(model.Histogram(TDistribKind::RR).Bars.size(), 5u);

    model.BuildRRDistribution(false);
    EXPECT_EQ(model.Cloud(TDistribKind::RR).Count(), 2);
}

// Without beats, or over a period without beats, both sub-pages are empty and the library is not
// asked; clearing empties a built page.
TEST_F(VarDistribTest, EmptyStudiesAndPeriodsLeaveEmptyPages)
{
    const auto expectEmpty = [this](const char* what) {
        for (const TDistribKind kind : { TDistribKind::RR, TDistribKind::Diff }) {
            EXPECT_TRUE(model.Histogram(kind).Bars.empty()) << what;
            EXPECT_EQ(model.Cloud(kind).Count(), 0) << what;
            EXPECT_FALSE(model.CanAddToReport(kind)) << what;
        }
        EXPECT_TRUE(model.PnnBoxLines().empty()) << what;
        EXPECT_EQ(model.BaevskyText(), "") << what;
        EXPECT_EQ(model.SctText(), "") << what;
        EXPECT_FALSE(IsRangeValid(model.RRRange)) << what;
        EXPECT_FALSE(model.FindCloudPoint(TDistribKind::RR, 800, 600, 1000000).Hit) << what;
    };
    model.BuildRRDistribution(false);
    model.BuildDiffDistribution(false);
    expectEmpty("no beats");
    EXPECT_EQ(model.Histogram(TDistribKind::RR).Title, "Гистограмма распределения NN");

    AppendDistribBeats(s, 1000, kDistribMixedBeats);
    periods.ChooseRow(vpNight); // 09:30 to 10:30 holds no night
    model.BuildRRDistribution(false);
    model.BuildDiffDistribution(false);
    expectEmpty("no night");
    EXPECT_TRUE(library.Calls.empty());

    periods.ChooseRow(vpWholeStudy);
    model.BuildRRDistribution(false);
    model.BuildDiffDistribution(false);
    library.Calls.clear();
    model.BuildRRDistribution(true);
    model.BuildDiffDistribution(true);
    expectEmpty("cleared");
    EXPECT_TRUE(library.Calls.empty());
}

// A period of two nights whose first window lies before the recording: the library's analysis
// starts on the first night with beats and continues on the next, for both sub-pages.
TEST(VarDistrib, TheLibraryRunsThePeriodAsOneAnalysis)
{
    SpanStudy s(30, 20);
    s.Lay(0, 30 * kHour, 500);
    TVarPeriods periods(s.Study());
    periods.ChooseRow(vpNight);
    trendtest::FakeVrsLibrary library;
    TVarDistributions model(s.Study(), s.Profile, library, periods);
    model.BuildRRDistribution(false);
    model.BuildDiffDistribution(false);
    ASSERT_EQ(library.Calls.size(), 4u);
    for (std::size_t start : { 0u, 2u }) {
        EXPECT_FALSE(library.Calls[start].Continued);
        EXPECT_EQ(library.Calls[start].FirstPosition, 5 * kHour);
        EXPECT_TRUE(library.Calls[start + 1].Continued);
        EXPECT_EQ(library.Calls[start + 1].FirstPosition, 29 * kHour);
    }
}

TEST(VarDistrib, ShortSegmentBarHintsNameTheProfilesRanges)
{
    TProfileV27 profile {};
    testsupport::UseThreeNnRanges(profile);
    EXPECT_EQ(
        TVarDistributions::ShortSegBarHint(profile, 0, 12.7, false), "|Диапазон RR: ниже 648 мс     Значение: 12 мс");
    EXPECT_EQ(
        TVarDistributions::ShortSegBarHint(profile, 1, 30, true), "|Диапазон RR: 648 мс - 1000 мс     Значение: 30%");
    EXPECT_EQ(TVarDistributions::ShortSegBarHint(profile, 2, 40, true), "|Диапазон RR: выше 1000 мс     Значение: 40%");
    EXPECT_EQ(TVarDistributions::ShortSegBarHint(profile, 3, 40, true), "");
}

} // namespace
