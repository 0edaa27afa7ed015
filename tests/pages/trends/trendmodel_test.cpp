/*
 * Computes trend series from built studies, one number per averaging interval, and compares them
 * with figures worked out by hand. A kind is first selected in the study's report, then
 * FindAvailableKinds settles what the study can supply, and ComputeTrends fills the values,
 * ranges, reference lines and captions. Changes to the study or the profile therefore have to come
 * before that pair of calls. Variability figures pass through a library object handed to the
 * model: a scripted fake where the calls themselves are checked, the linked library where real
 * results matter. The last tests also run TTrendFill directly on series owned by the test.
 */
#include "pages/trends/trendmodel.h"

#include <cmath>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "gui/hinttext.h"

#include "core/format.h"
#include "render/trend/trendpicture.h"
#include "render/trend/trendfill.h"
#include "study/recognize/heartrate/heartrate.h"
#include "support/widgetevents.h"
#include "study/hrv/vrslibrary.h"
#include "../hrv/spanstudy.h"
#include "trendstudy.h"

namespace {

using trendtest::FakeVrsLibrary;
using trendtest::TrendStudy;
using Values = std::vector<int>;

// Lengths and periods are in samples, 250 to the second, so one minute is 15000. The count is
// rounded up to cover a partial last interval: 1800001 / 30000 gives 61. A length of zero gives no
// intervals, while the period stays valid.
TEST(TrendAveraging, IntervalsOfEachAveragingItem)
{
    struct Case
    {
        int item;
        double seconds;
        int width;
        int length;
        int period;
        int count;
    };
    // Custom seconds lose their fraction: 45.9 becomes 45, and 45 x 250 = 11250. Automatic divides
    // the length by the width and rounds to whole seconds: 100000 / 600 is about 167 samples, or
    // 0.67 s, which becomes 1 s or 250 samples. For 60000 it is 0.4 s, which rounds to 0, and 2500
    // is used instead. The automatic count is the width in all three rows, even where fewer
    // intervals would cover the recording.
    const Case cases[] = {
        { TTrendAveraging::OneMinute, 120, 0, 1800000, 15000, 120 }, // two hours at one minute
        { TTrendAveraging::TwoMinutes, 120, 0, 1800001, 30000, 61 },
        { TTrendAveraging::Custom, 45.9, 0, 1800000, 11250, 160 }, // 45 s: ceil(1,800,000 / 11,250)
        { TTrendAveraging::Automatic, 120, 600, 21600000, 36000, 600 }, // a day over 600 pixels
        { TTrendAveraging::Automatic, 120, 600, 60000, 2500, 600 }, // L / W rounds to 0
        { TTrendAveraging::Automatic, 120, 600, 100000, 250, 600 },
        { TTrendAveraging::OneMinute, 120, 0, 0, 15000, 0 },
    };
    for (const Case& c : cases) {
        const TTrendAveraging a { c.item, c.seconds, c.width };
        EXPECT_EQ(TrendPeriodOf(a, c.length), c.period) << c.item << " " << c.length;
        EXPECT_EQ(TrendCountOf(a, c.length), c.count) << c.item << " " << c.length;
    }
}

// The argument packs the count in the low 16 bits and the run in the high 16. A count of 1 gives
// level 0 even with a run of 8. In the other rows the level is the run held between 1 and 5, so a
// run of 0 gives 1 and a run of 8 gives 5.
TEST(TrendQuantQuality, LevelsByCountAndRun)
{
    struct Case
    {
        unsigned count, run;
        int level;
    };
    const Case cases[] = { { 1, 8, 0 }, { 8, 0, 1 }, { 8, 1, 1 }, { 8, 2, 2 }, { 8, 3, 3 }, { 8, 4, 4 }, { 8, 5, 5 },
        { 8, 8, 5 }, { 0, 0, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(TTrendModel::QuantQualityLevel(c.count | c.run << 16), c.level) << c.count << "/" << c.run;
}

// The model is built from the study and the library, so both are declared before it; members are
// initialised in the order of declaration.
class TrendCompute : public ::testing::Test
{
protected:
    // Availability is looked up again on each call, so a test may change the study's results and
    // compute once more with the same model. The defaults are one-minute averaging and filter 0.
    void compute(int filter = 0, TTrendAveraging averaging = { TTrendAveraging::OneMinute, 120, 0 })
    {
        model.FindAvailableKinds();
        model.ComputeTrends(averaging, filter, s.Profile);
    }
    Values values(int kind) const { return model.Series(kind).Values; }
    std::string caption(int kind) const { return model.Series(kind).Name; }

    TrendStudy s;
    FakeVrsLibrary vrs;
    TTrendModel model { *s.Built.Study, vrs };
};

TEST_F(TrendCompute, BeatKindsPerIntervalWithTheirNeighbours)
{
    s.SelectAll();
    compute();
    ASSERT_EQ(model.GetTrendPeriod(), 15000);
    ASSERT_EQ(model.GetTrendCount(), 4);
    // Interval 2 has no beats and stays 0 in the means as well as in the minimums and maximums, so
    // a zero here is a gap and not a measurement.
    EXPECT_EQ(values(0), (Values { 61, 65, 0, 60 }));
    EXPECT_EQ(values(1), (Values { 950, 933, 0, 1000 }));
    EXPECT_EQ(model.Series(1).Mins, (Values { 800, 800, 0, 1000 }));
    EXPECT_EQ(model.Series(1).Maxs, (Values { 1000, 1000, 0, 1000 }));
    EXPECT_EQ(values(20), (Values { 1000, 933, 0, 1000 }));
    EXPECT_EQ(model.Series(20).Mins, (Values { 1000, 800, 0, 1000 }));
    EXPECT_EQ(model.Series(20).Maxs, (Values { 1000, 1000, 0, 1000 }));
    // The first beats of intervals 1 and 3 take their predecessors from the interval before.
    EXPECT_EQ(values(21), (Values { 51000, -126000, 0, 1000 }));
    // The differences above are held in tenths of a millisecond. Interval 0 averages 200 and 10000
    // to 5100 and stores 51000; interval 1 averages -37600, 0 and -200 to -12600 and stores
    // -126000.
    EXPECT_EQ(model.Series(21).Period, 15000);

    const TComplexList& beats = s.Built.Study->Results->Complexes;
    // The caption's rate is taken over the beats of the whole study, not as the average of the
    // four interval values.
    const std::int32_t rate = MeanHeartRate(beats, 0, 45250 + 90, THeartRateSettings::FromProfile(s.Profile));
    EXPECT_EQ(caption(0), core::Format("Средняя ЧСС: %d уд/мин", rate));
    EXPECT_EQ(caption(1), "Среднее и размах на интервале усреднения");
    EXPECT_EQ(caption(20), "Среднее и размах на интервале усреднения");
    // (200 + 10000 - 37600 + 0 - 200 + 116000 - 115800) / 7
    EXPECT_EQ(caption(21), "Средняя разность NN: -3914,3 мс");
}

TEST_F(TrendCompute, EventKindsCountByTheEventsMiddle)
{
    s.SelectAll();
    compute();
    // Kind 2 has one event in each of the first three intervals and kind 13 one in each of the
    // last two; the others have a single event in interval 2. The total in the caption equals the
    // sum of the interval counts.
    for (int kind = 2; kind <= 19; ++kind) {
        const Values expected = kind == 2 ? Values { 1, 1, 1, 0 }
            : kind == 13                  ? Values { 0, 0, 1, 1 }
                                          : Values { 0, 0, 1, 0 };
        EXPECT_EQ(values(kind), expected) << kind;
        EXPECT_EQ(caption(kind), kind == 2 ? "Всего: 3" : kind == 13 ? "Всего: 2" : "Всего: 1") << kind;
    }
}

// The first library call covers the whole study. Its answer supplies the captions and, with
// personal weights on, the range values for the four interval calls that follow, so the order of
// the calls matters.
TEST_F(TrendCompute, VariabilityRunsOnceForTheStudyAndOncePerInterval)
{
    s.SelectAll();
    s.Profile.PersonalWeights = 1;
    // The fake answers by call number. Call 0 gets fixed figures for the whole study, and the
    // later calls get figures derived from the number of beats they were given.
    vrs.Script = [](std::size_t call, const _vrs_init_struct& p) {
        _vrs_responce_struct r;
        if (call == 0) {
            r.NnCountWord = 499;
            r.Vkrm[0] = 40;
            r.Vkrm[1] = 20;
            r.Vkrm[2] = 10;
            r.Svvr = 30;
            r.Sdnn = 25;
            r.Rmssd = 12;
            r.Pnn50 = 0;
            r.Nn50 = 3;
        } else if (p.ComplexCount > 0) {
            // A different offset for each field makes an exchange of two fields visible, and tying
            // them to the beat count shows which window a value came from.
            const int n = p.ComplexCount;
            r.Sdnn = n;
            r.Nn50 = n + 1;
            r.Pnn50 = n + 2;
            r.Rmssd = n + 3;
            r.Svvr = n + 4;
        }
        return r;
    };
    compute();
    // One call for the study and one for each of the four intervals.
    ASSERT_EQ(vrs.Calls.size(), 5u);
    for (const trendtest::VrsCall& call : vrs.Calls) {
        EXPECT_EQ(call.Runs, 1);
        EXPECT_EQ(call.Responses, 1);
        EXPECT_TRUE(trendtest::ToldThreeNnRanges(call.Params));
        EXPECT_EQ(call.Params.VrsMinLength, 3);
        EXPECT_EQ(call.Params.VrsLength, 4);
        EXPECT_EQ(call.Params.VrsExtra, 7500);
    }
    const trendtest::VrsCall& whole = vrs.Calls[0];
    EXPECT_EQ(whole.Params.ComplexCount, 15);
    EXPECT_EQ(whole.Params.EventCount, 13);
    EXPECT_EQ(whole.FirstPosition, 1000);
    EXPECT_EQ(whole.FirstEventStart, 100);
    EXPECT_EQ(
        (std::vector<int> { whole.Params.RangeValues[0], whole.Params.RangeValues[1], whole.Params.RangeValues[2] }),
        (std::vector<int> { 300, 150, 100 }));
    // Personal weights from the study's response: 10 / ВКРМ x 100.
    for (std::size_t i = 1; i < vrs.Calls.size(); ++i) {
        const _vrs_init_struct& p = vrs.Calls[i].Params;
        EXPECT_EQ((std::vector<int> { p.RangeValues[0], p.RangeValues[1], p.RangeValues[2], p.RangeValues[3] }),
            (std::vector<int> { 25, 50, 100, 0 }));
    }
    struct Span
    {
        int count, first, events, firstEvent;
    };
    // Interval 2 holds no beat of its own and gets the one of its slot; interval 3 ends past the
    // last beat, which then ends it (the minimum of 4 is cut to the beats after the first).
    const Span spans[]
        = { { 10, 1000, 13, 100 }, { 5, 15100, 11, 25000 }, { 1, 45000, 10, 30200 }, { 1, 45000, 0, -1 } };
    // Call 0 was the whole study, hence the shift by one. Windows may share beats: the four counts
    // add up to 17 although the study has 15, and the beat at 45000 opens both of the last two
    // windows. A window without events reports -1 as its first event start.
    for (std::size_t i = 0; i < 4; ++i) {
        const trendtest::VrsCall& call = vrs.Calls[i + 1];
        EXPECT_EQ(call.Params.ComplexCount, spans[i].count) << i;
        EXPECT_EQ(call.FirstPosition, spans[i].first) << i;
        EXPECT_EQ(call.Params.EventCount, spans[i].events) << i;
        EXPECT_EQ(call.FirstEventStart, spans[i].firstEvent) << i;
    }
    // SDNN, RMSSD and СВВР come back in samples and are stored in milliseconds, 4 to a sample: 10
    // beats give 10 x 4 = 40 for kind 22 and (10 + 3) x 4 = 52 for kind 25. Kinds 23 and 24 are a
    // count and a percentage and are stored as they come.
    EXPECT_EQ(values(22), (Values { 40, 20, 4, 4 }));
    EXPECT_EQ(values(23), (Values { 11, 6, 2, 2 }));
    EXPECT_EQ(values(24), (Values { 12, 7, 3, 3 }));
    EXPECT_EQ(values(25), (Values { 52, 32, 16, 16 }));
    EXPECT_EQ(values(26), (Values { 56, 36, 20, 20 }));
    EXPECT_EQ(model.Series(26).FixedMin, 0);
    // Twice the whole study's СВВР: 30 samples are 120 ms, and 2 x 120 = 240.
    EXPECT_EQ(model.Series(26).FixedMax, 240);
    EXPECT_EQ(caption(22), "Среднее SDNN: 100 мс");
    EXPECT_EQ(caption(23), "Суммарное NN50count: 3");
    // The response holds a pNN50 of 0, which is worded as less than one percent instead of as
    // zero.
    EXPECT_EQ(caption(24), "Среднее pNN50: <1%");
    EXPECT_EQ(caption(25), "Среднее RMSSD: 48 мс");
    EXPECT_EQ(caption(26), "Среднее СВВР: 120 мс");
}

// The captions name the whole study's figures only when its NN intervals stand for it: 99 of them
// are too few, and so is a fifth less one sample of its time.
TEST_F(TrendCompute, AStudyOfTooFewNnIntervalsNamesNoTimeDomainFigure)
{
    s.SelectAll();
    struct Case
    {
        std::int32_t nn;
        std::int64_t nnTime;
    };
    // One condition fails at a time. The first case has full time but only 99 intervals; the
    // second has 5000 intervals but 199 of 1000 samples, just short of the fifth, which is 200.
    for (const Case& c : { Case { 99, 1000 }, Case { 5000, 199 } }) {
        SCOPED_TRACE(c.nn);
        vrs.Script = [c](std::size_t call, const _vrs_init_struct&) {
            _vrs_responce_struct r;
            if (call == 0) {
                // The response field holds the number of intervals less one, so 98 stands for 99.
                r.NnCountWord = c.nn - 1;
                r.IntervalTime = 1000;
                r.NnTime = c.nnTime;
                r.Sdnn = 25;
                r.Rmssd = 12;
                r.Pnn50 = 4;
                r.Nn50 = 3;
                r.Svvr = 30;
            }
            return r;
        };
        compute();
        EXPECT_EQ(caption(22), "Среднее SDNN: —");
        EXPECT_EQ(caption(23), "Суммарное NN50count: —");
        EXPECT_EQ(caption(24), "Среднее pNN50: —");
        EXPECT_EQ(caption(25), "Среднее RMSSD: —");
    }
}

TEST_F(TrendCompute, NoVariabilityCallWithoutVariabilityKinds)
{
    s.Built.Study->Report->Sum.SelectTrend(0, true);
    compute();
    EXPECT_TRUE(vrs.Calls.empty());
    // A kind that is not selected has no values when the study cannot supply it and four zeros
    // when it can, so either result is accepted.
    EXPECT_TRUE(values(22).empty() || values(22) == (Values { 0, 0, 0, 0 }));
}

// Kinds 27 to 29 are the shift on leads 1 to 3, and kinds 30 to 32 the slope on the same leads.
TEST_F(TrendCompute, StShiftAndSlopeWithClampedReliableRangeAndEtalonLines)
{
    s.SelectAll();
    compute();
    EXPECT_EQ(values(27), (Values { -10, 8, 0, -60 }));
    EXPECT_EQ(values(28), (Values { 2, 8, 0, 30 }));
    EXPECT_EQ(values(29), (Values { 50, 8, 0, 0 }));
    EXPECT_EQ(values(30), (Values { 5, 4, 0, 2 }));
    EXPECT_EQ(values(31), (Values { 0, 4, 0, 2 }));
    EXPECT_EQ(values(32), (Values { -5, 4, 0, 2 }));
    // The lines lie 10 above and below the etalon, so a shift of 3 gives 13 and -7, and the limits
    // stop at 4 x 10 = 40. The limits take in zero and follow single reliable means, not interval
    // values: kind 27 reaches 20 although its largest interval value is 8. The values themselves
    // are not cut, so the -60 of interval 3 stays in the series.
    struct Range
    {
        int kind, lo, hi, mark, high, low;
    };
    // Reliable means beyond four times the threshold (100, -60) are cut at +-40; the automatic
    // etalon (shift 3, slope 1 on lead 1) moves the lines of lead 1.
    const Range ranges[] = { { 27, -40, 20, 3, 13, -7 }, { 28, 0, 30, 0, 10, -10 }, { 29, 0, 40, 0, 10, -10 },
        { 30, 0, 10, 1, 11, -9 }, { 31, 0, 2, 0, 10, -10 }, { 32, -10, 2, 0, 10, -10 } };
    for (const Range& r : ranges) {
        const TTrendDesc& d = model.Series(r.kind);
        EXPECT_EQ(d.FixedMin, r.lo) << r.kind;
        EXPECT_EQ(d.FixedMax, r.hi) << r.kind;
        EXPECT_EQ(d.RefMark, r.mark) << r.kind;
        EXPECT_EQ(d.RefHigh, r.high) << r.kind;
        EXPECT_EQ(d.RefLow, r.low) << r.kind;
        EXPECT_EQ(caption(r.kind), "Эталон: Авто, 05.03.2024 09:30:04") << r.kind;
    }
}

TEST_F(TrendCompute, EtalonModesSetLinesAndCaption)
{
    s.SelectAll();
    struct Case
    {
        int mode;
        int mark, high, low;
        const char* caption;
    };
    // Mode 0 centres the lines on zero. Modes 1 and 2 use the same etalon and differ only in the
    // caption. The unlisted mode 5 keeps the etalon's lines but has nothing to name after the
    // colon.
    const Case cases[] = { { 0, 0, 10, -10, "Эталон: Нулевой" }, { 1, 3, 13, -7, "Эталон: Авто, 05.03.2024 09:30:04" },
        { 2, 3, 13, -7, "Эталон: 05.03.2024 09:30:04" }, { 5, 3, 13, -7, "Эталон: " } };
    // The lines and the caption are set while computing, so a changed mode shows only after
    // another run.
    for (const Case& c : cases) {
        s.Built.Study->Results->StEtalonMode = c.mode;
        compute();
        const TTrendDesc& d = model.Series(27);
        EXPECT_EQ(d.RefMark, c.mark) << c.mode;
        EXPECT_EQ(d.RefHigh, c.high) << c.mode;
        EXPECT_EQ(d.RefLow, c.low) << c.mode;
        EXPECT_EQ(d.Name, c.caption) << c.mode;
    }
}

TEST_F(TrendCompute, FilterFiveTakesOnlyLongRuns)
{
    s.SelectAll();
    compute(5);
    // The filter drops short runs before averaging. In interval 0 the shift changes from -10 to
    // 20, and interval 1 loses its value altogether.
    EXPECT_EQ(values(27), (Values { 20, 0, 0, -60 }));
    EXPECT_EQ(values(34), (Values { 400, 0, 0, 0 }));
    // One quantum is left in interval 0, and a variance needs at least two, so what was 800
    // becomes 0.
    EXPECT_EQ(values(44), (Values { 0, 0, 0, 0 }));
    EXPECT_TRUE(model.FilterEnabled());
    EXPECT_EQ(model.FilterIndex(), 5);
}

TEST_F(TrendCompute, QtKindsMeansVariancesAndLines)
{
    s.SelectAll();
    compute();
    // Interval 0 holds two quanta and interval 1 only one. For kind 44, quanta of 400 and 440 lie
    // 20 either side of the mean 420, and (400 + 400) / (2 - 1) = 800: the squares are divided by
    // one less than the number of quanta.
    const std::vector<std::pair<int, Values>> expected = { { 33, { 110, 120, 0, 0 } }, { 34, { 420, 480, 0, 0 } },
        { 35, { 380, 440, 0, 0 } }, { 36, { 310, 360, 0, 0 } }, { 37, { 370, 400, 0, 0 } }, { 38, { 330, 360, 0, 0 } },
        { 39, { 430, 480, 0, 0 } }, { 40, { 390, 460, 0, 0 } }, { 41, { 324, 360, 0, 0 } }, { 42, { 390, 400, 0, 0 } },
        { 43, { 350, 380, 0, 0 } },
        // A single quantum in interval 1: no variance.
        { 44, { 800, 0, 0, 0 } }, { 45, { 200, 0, 0, 0 } } };
    for (const auto& [kind, v] : expected) {
        EXPECT_EQ(values(kind), v) << kind;
        EXPECT_EQ(model.Series(kind).FixedMin, 0) << kind;
        // Kinds 44 and 45 keep both limits at 0, so they bring no fixed span of their own.
        EXPECT_EQ(model.Series(kind).FixedMax, kind == 33 ? 266 : kind <= 43 ? 800 : 0) << kind;
        EXPECT_TRUE(caption(kind).empty()) << kind;
    }
    for (int kind : { 34, 39 }) {
        EXPECT_EQ(model.Series(kind).RefHigh, 450);
        EXPECT_EQ(model.Series(kind).RefLow, 0);
    }
    const TRecognize& r = *s.Built.Study->Results;
    // The interval values average the amplitudes as they are, while the range takes only the first
    // quantum, held to 100 either way and widened to include zero.
    for (int lead = 0; lead < 3; ++lead) {
        const int a0 = r.QuantTAmplitude(lead, 0), a1 = r.QuantTAmplitude(lead, 1), a2 = r.QuantTAmplitude(lead, 2);
        EXPECT_EQ(values(46 + lead), (Values { (a0 + a1) / 2, a2, 0, 0 })) << lead;
        const int held = std::clamp(a0, -100, 100);
        EXPECT_EQ(model.Series(46 + lead).FixedMin, std::min(0, held)) << lead;
        EXPECT_EQ(model.Series(46 + lead).FixedMax, std::max(0, held)) << lead;
    }
}

TEST_F(TrendCompute, BloodPressureAtTheMiddleOfEachInterval)
{
    s.SelectAll();
    compute();
    const TResearch& study = *s.Built.Study;
    const TTimeBase time = study.TimeBase();
    const char* units[6] = { "мм рт.ст", "мм рт.ст", "мм рт.ст", "мм рт.ст", "уд/мин", "усл.ед" };
    for (int j = 0; j < 6; ++j) {
        // Pressure rises by 10 a minute from 120, so the middles at 0:30, 1:30 and 2:30 give 125,
        // 135 and 145. The fourth middle lies after the last measurement. A result that is not
        // above zero is stored as 0, and fractions are cut off, not rounded.
        Values expected;
        for (int i = 0; i < 4; ++i) {
            const float v = study.Pressure->InterpolateAt(j, SampleToDateTime(time, i * 15000 + 7500));
            expected.push_back(v > 0 ? static_cast<int>(std::trunc(v)) : 0);
        }
        EXPECT_EQ(values(49 + j), expected) << j;
        TBpValue mean;
        ASSERT_TRUE(study.Pressure->AverageBetween(j, study.StartTime, study.GetEndTime(), mean));
        EXPECT_EQ(
            caption(49 + j), core::Format("Среднее значение: %1.1f %s", static_cast<double>(mean.Value), units[j]));
    }
    // 120 to 150 mm Hg from 09:30 to 09:33; nothing to interpolate after the last measurement.
    EXPECT_EQ(values(49), (Values { 125, 135, 145, 0 }));
}

TEST(TrendComputePressure, RecordingsOverADayAverageTheWholeStudy)
{
    // Blood pressure alone, 25 hours from 09:30 to 10:30 of the next day.
    TrendStudy s;
    // The beats and the old pressure values are cleared first, so the two measurements added below
    // are the only ones left. They are 25 hours apart, which at two minutes an interval makes 25 x
    // 30 = 750.
    TResearch& study = *s.Built.Study;
    study.Results->Clear();
    study.Pressure->Clear();
    study.Kind = StudyKindOscillometric;
    study.SetStartTime(testsupport::kBuiltStudyStart);
    trendtest::AddPressure(study, 570, 120, 80, 60);
    trendtest::AddPressure(study, 570 + 25 * 60, 150, 90, 72);
    study.Report->Sum.SelectTrend(49, true);
    FakeVrsLibrary vrs;
    TTrendModel model(study, vrs);
    model.FindAvailableKinds();
    model.ComputeTrends({ TTrendAveraging::TwoMinutes, 120, 0 }, 0, s.Profile);
    EXPECT_EQ(model.GetTrendCount(), 750);
    TBpValue mean;
    ASSERT_TRUE(study.Pressure->AverageBetween(0, study.StartTime, study.GetEndTime(), mean));
    EXPECT_EQ(model.Series(49).Name,
        core::Format("Среднее (за все исследование): %1.1f мм рт.ст", static_cast<double>(mean.Value)));
    // The middle of the first interval is one minute in, where the pressure has risen by 30 / 1500
    // = 0.02; cutting the fraction leaves 120.
    EXPECT_EQ(model.Series(49).Values.front(), 120);
}

TEST_F(TrendCompute, UnselectedKindsStayEmptyAndUnavailableKindsHaveNoValues)
{
    s.Built.Study->Report->Sum.SelectTrend(34, true);
    // The quanta go before the kinds are looked up, so kind 34 is unavailable although it is
    // selected. It then gets no values at all, and its selection does not switch the filter on.
    s.Built.Study->Results->QtQuants.Clear();
    compute();
    EXPECT_EQ(model.Series(34).Count(), 0);
    EXPECT_EQ(model.Series(0).Count(), 4); // available, not selected: sized and zero
    EXPECT_EQ(values(0), (Values { 0, 0, 0, 0 }));
    EXPECT_TRUE(caption(0).empty());
    EXPECT_FALSE(model.FilterEnabled());
}

TEST_F(TrendCompute, StaleStAndQtAreAnalysedUnderTheBusyCursor)
{
    int busy = 0;
    // The model hands its analysis over as a function, so the hook has to call it or the stale
    // results would not be renewed. The counter is a local taken by reference, so the model must
    // not compute after the test body ends.
    model.RunBusy = [&busy](const std::function<void()>& work) {
        ++busy;
        work();
    };
    s.SelectAll();
    // ST and QT each have their own flag and are analysed separately, which makes two busy calls.
    // With both flags at 0 the second run adds none.
    s.Built.Study->Results->StQuantsDirty = 1;
    s.Built.Study->Results->QtDirty = 1;
    compute();
    EXPECT_EQ(busy, 2);
    s.Built.Study->Results->StQuantsDirty = 0;
    s.Built.Study->Results->QtDirty = 0;
    compute();
    EXPECT_EQ(busy, 2);
}

TEST_F(TrendCompute, ComputedSeriesPaintWithTheirRangesAndCaptions)
{
    s.SelectAll();
    compute();
    const int kinds[] = { 0, 1, 2, 21, 27, 34, 46, 49 };
    const TTimeBase time = s.Built.Study->TimeBase();
    // Eight strips of 110 pixels; a trend is painted 106 high, which leaves a gap of 4 between
    // neighbours.
    QImage picture(640, 110 * static_cast<int>(std::size(kinds)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    int top = 0;
    for (int kind : kinds) {
        render::TTrendOptions options;
        // The options hold pointers to the model's series and to the local time base, so both have
        // to outlive the painting.
        options.Series = &model.Series(kind);
        options.Study = &time;
        options.LeftCaption = ShortHint(TrendKindNames()[static_cast<std::size_t>(kind)]);
        options.ValueScale = model.ValueScale();
        const render::TPlotLayout laid
            = render::PaintTrend(painter, QRect(0, top, 640, 106), render::TSurface::OfDpi(96), options);
        EXPECT_TRUE(laid.Plotted && laid.Scale.Valid) << kind;
        top += 110;
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    testsupport::SavePicture(picture, "trends_computed");
}

TEST(TrendComputeLeads, FourLeadsComputeLeadsOneToThreeOnly)
{
    testsupport::BuiltStudy built(TrendStudy::Options());
    // Counted as a recording of four ECG leads; the quanta hold levels of the first three only.
    built.Study->Signal->Channels = 4;
    ASSERT_EQ(built.Study->EcgLeadCount(), 4);
    TRecognize& r = *built.Study->Results;
    r.StQuants.Append(std::make_unique<TStQuant>(trendtest::StQuant(1000, 8, 8, { 1, 2, 3 }, { 4, 5, 6 })));
    // With the flag at 0 the quantum added by hand is used as it stands; a set flag would start an
    // analysis of the signal first. Etalon mode 0 keeps the etalon out of the result.
    r.StQuantsDirty = 0;
    r.StEtalonMode = 0;
    for (int kind = 27; kind <= 32; ++kind)
        built.Study->Report->Sum.SelectTrend(kind, true);
    FakeVrsLibrary vrs;
    TTrendModel model(*built.Study, vrs);
    model.FindAvailableKinds();
    for (int kind = 27; kind <= 32; ++kind)
        EXPECT_TRUE(model.KindShown(kind)) << kind;
    model.ComputeTrends({ TTrendAveraging::OneMinute, 120, 0 }, 0, TProfileV27 {});
    // The quantum's shifts are 1, 2, 3 and its slopes 4, 5, 6, so kinds 27, 29 and 32 must show
    // the first shift, the third shift and the third slope. A fourth lead must not move the
    // numbering.
    EXPECT_EQ(model.Series(27).Values.front(), 1);
    EXPECT_EQ(model.Series(29).Values.front(), 3);
    EXPECT_EQ(model.Series(32).Values.front(), 6);
}

TEST(TrendLastColumn, VariabilityOfTheLastIntervalMatchesTheReportsFill)
{
    // A minute of beats at one-minute averaging: the interval ends past the last beat's end.
    testsupport::BuiltStudy built(TrendStudy::Options());
    built.Study->Report->Sum.SelectTrend(22, true);
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    TTrendModel model(*built.Study, LinkedVrsLibrary());
    model.FindAvailableKinds();
    model.ComputeTrends({ TTrendAveraging::TwoMinutes, 120, 0 }, 0, defaults.CurrentProfile);
    ASSERT_EQ(model.GetTrendCount(), 2);
    const int last = model.Series(22).Values.back();
    // Without this check the comparison below could also pass on two zero columns.
    EXPECT_GT(last, 0);

    TTrendDesc report(false);
    report.SetCount(2);
    // The set only points at the series and does not own them. The entries left null are kinds
    // that are not asked for.
    TTrendSeriesSet series {};
    series[22] = &report;
    // The same period and count as the model's, 30000 samples and 2 intervals, or the columns
    // could not be compared.
    TTrendFill(*built.Study, defaults.CurrentProfile, LinkedVrsLibrary()).Fill(series, 30000, 2, TTrendFillOptions {});
    EXPECT_EQ(report.Values, model.Series(22).Values);
}

// Three-minute variability windows over a day of sinus hours, a fibrillation and a paced night
// broken every quarter of an hour by a run of fast sinus beats, through the linked library: a
// window whose NN intervals cover less than a fifth of its time draws no point in any of the five
// series, however many intervals it holds, while every sinus window keeps its own.
TEST(TrendVariability, AWindowOfTooLittleNnTimeDrawsNoPoint)
{
    // The day is cut into 24 x 20 = 480 windows, so exactly 20 of them fall into an hour.
    hrvtest::SpanStudy s(24, 10);
    hrvtest::LayThreeRhythmDay(s);
    constexpr int kWindow = 45000; // three minutes
    constexpr int kCount = 24 * 20;
    // The set holds plain pointers, so this vector keeps the five series alive until the checks
    // are done.
    std::vector<std::unique_ptr<TTrendDesc>> owned;
    TTrendSeriesSet series {};
    for (int kind = 22; kind <= 26; ++kind) {
        owned.push_back(std::make_unique<TTrendDesc>(false));
        owned.back()->SetCount(kCount);
        series[static_cast<std::size_t>(kind)] = owned.back().get();
    }
    TTrendFill(s.Study(), s.Profile, LinkedVrsLibrary()).Fill(series, kWindow, kCount, TTrendFillOptions {});
    static_assert(hrvtest::kHour % kWindow == 0); // no window meets two hours
    int pacedRuns = 0;
    for (int i = 0; i < kCount; ++i) {
        const std::int64_t hour = static_cast<std::int64_t>(i) * kWindow / hrvtest::kHour;
        // A sinus window must keep a point in kind 22, which shows that the zeros elsewhere do not
        // come from a fill that did nothing.
        if (hrvtest::SinusHour(hour)) {
            EXPECT_GT(series[22]->Values[static_cast<std::size_t>(i)], 0) << i;
            continue;
        }
        const bool paced = hour >= hrvtest::kPacedFirstHour && hour < hrvtest::kPacedEndHour;
        // A quarter of an hour is five windows, so a run falls into the windows whose index
        // divides by 5.
        if (paced && static_cast<std::int64_t>(i) * kWindow % (hrvtest::kHour / 4) == 0)
            ++pacedRuns; // a window that holds one of the fast runs
        for (int kind = 22; kind <= 26; ++kind)
            EXPECT_EQ(series[static_cast<std::size_t>(kind)]->Values[static_cast<std::size_t>(i)], 0)
                << "kind " << kind << " window " << i;
    }
    // Four runs an hour over the paced hours make 16, which proves that windows holding fast sinus
    // beats were really among those checked for zero.
    EXPECT_EQ(pacedRuns, 16);
}

} // namespace
