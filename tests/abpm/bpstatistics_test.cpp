#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "foundation/normitems.h"
#include "core/format.h"
#include "core/datetime.h"
#include "tests/abpm/bpday.h"

namespace {

using bptest::kDay;
using bptest::kMinute;

TDateTime at(int hour, int minute, int day = 0)
{
    return kDay + day + core::EncodeTime(hour, minute, 0, 0);
}

struct Reading
{
    int minutes; // from midnight of the first day
    uint16_t sbp, dbp, hr;
    uint16_t code = 0;
    uint8_t startCode = 0;
};

// A study part with oscillometric readings, recalculated, its window over the readings.
void build(TBpAnalysis& bp, const std::vector<Reading>& readings, TDateTime day = kDay)
{
    bp.Reset(day);
    for (const Reading& r : readings) {
        TBpDeviceRecord raw;
        raw.Minutes = r.minutes;
        raw.SignalEnd = kDefaultBpDataRegionSize;
        raw.Flags = static_cast<uint16_t>(0x0001 | r.startCode << 2);
        raw.Osc = { r.sbp, static_cast<uint16_t>((r.sbp + 2 * r.dbp) / 3), r.dbp, r.hr, r.code };
        ASSERT_TRUE(bp.AddDeviceMeasurement(raw));
    }
    bp.SetMethod(1);
    bp.SetNightStart(core::EncodeTime(23, 0, 0, 0));
    bp.SetNightEnd(core::EncodeTime(7, 0, 0, 0));
    if (!readings.empty())
        bp.SetWindow(bp.Measure(0)->Time, bp.LastMeasurementTime());
}

TEST(BpStatistics, DayAndNightBoundaries)
{
    TBpAnalysis bp;
    bp.SetNightStart(core::EncodeTime(23, 0, 0, 0));
    bp.SetNightEnd(core::EncodeTime(7, 0, 0, 0));
    EXPECT_TRUE(bp.IsNightTime(at(6, 59)));
    EXPECT_FALSE(bp.IsDayTime(at(6, 59)));
    EXPECT_TRUE(bp.IsDayTime(at(7, 0)));
    EXPECT_FALSE(bp.IsNightTime(at(7, 0)));
    EXPECT_TRUE(bp.IsNightTime(at(23, 0)));
    EXPECT_FALSE(bp.IsDayTime(at(23, 0)));

    // Inverted: day from 22:00, night from 06:00.
    bp.SetNightStart(core::EncodeTime(6, 0, 0, 0));
    bp.SetNightEnd(core::EncodeTime(22, 0, 0, 0));
    EXPECT_TRUE(bp.IsDayTime(at(23, 0)));
    EXPECT_TRUE(bp.IsNightTime(at(12, 0)));
    EXPECT_FALSE(bp.IsDayTime(at(12, 0)));

    // A time-of-day range across midnight.
    EXPECT_TRUE(bp.InPeriod(at(1, 0), 4, at(22, 0), at(2, 0)));
    EXPECT_FALSE(bp.InPeriod(at(2, 0), 4, at(22, 0), at(2, 0)));
    EXPECT_TRUE(bp.InPeriod(at(12, 0), 2, 0, 0));
    EXPECT_FALSE(bp.InPeriod(at(12, 0), 5, 0, 0));
}

TEST(BpStatistics, MorningOfAWindowThatHoldsItTwiceIsTheSecond)
{
    TBpAnalysis bp;
    build(bp, { { 8 * 60, 120, 80, 70 }, { 24 * 60 + 8 * 60, 120, 80, 70 } }); // 08:00 to 08:00 next day
    // The built-in morning is 04:00 to 10:00.
    EXPECT_FALSE(bp.IsMorningTime(at(9, 0))); // within 360 minutes of the window begin
    EXPECT_TRUE(bp.IsMorningTime(at(5, 0, 1)));
    EXPECT_FALSE(bp.IsMorningTime(at(12, 0, 1)));

    bp.SetWindow(at(8, 0), at(20, 0));
    EXPECT_TRUE(bp.IsMorningTime(at(9, 0)));
    EXPECT_TRUE(bp.IsMorningTime(at(10, 0)));
    EXPECT_FALSE(bp.IsMorningTime(at(10, 1)));

    TBpAnalysis empty;
    EXPECT_FALSE(empty.IsMorningTime(at(9, 0)));
}

TEST(BpStatistics, ParameterValues)
{
    TBpMeasure m;
    m.Sbp = 125;
    m.Map = 95;
    m.Dbp = 80;
    m.Hr = 64;
    EXPECT_EQ(TBpAnalysis::ParameterValue(0, m), 125);
    EXPECT_EQ(TBpAnalysis::ParameterValue(1, m), 95);
    EXPECT_EQ(TBpAnalysis::ParameterValue(2, m), 80);
    EXPECT_EQ(TBpAnalysis::ParameterValue(3, m), 45);
    EXPECT_EQ(TBpAnalysis::ParameterValue(4, m), 64);
    EXPECT_EQ(TBpAnalysis::ParameterValue(6, m), -25);
    EXPECT_EQ(TBpAnalysis::ParameterValue(7, m), 0);
    m.Hr = 81;
    EXPECT_EQ(TBpAnalysis::ParameterValue(5, m), 101); // 101.25 truncated
    m.Dbp = 60;
    m.Hr = 75;
    EXPECT_EQ(TBpAnalysis::ParameterValue(6, m), 20);
    m.Hr = 0;
    EXPECT_EQ(TBpAnalysis::ParameterValue(6, m), 0);
    m.Dbp = 130;
    EXPECT_EQ(TBpAnalysis::ParameterValue(3, m), 0);
}

TEST(BpStatistics, InterpolationBetweenValidNeighbours)
{
    TBpAnalysis bp;
    build(bp, { { 600, 120, 80, 70 }, { 605, 200, 80, 70, 86 }, { 610, 130, 80, 70 } });
    EXPECT_FLOAT_EQ(bp.InterpolateAt(0, at(10, 4)), 124); // the failed one in between does not count
    EXPECT_TRUE(std::isnan(bp.InterpolateAt(0, at(9, 59))));
    EXPECT_FLOAT_EQ(bp.InterpolateAt(0, at(10, 10)), 130);
    EXPECT_FLOAT_EQ(bp.InterpolateAt(0, at(10, 0)), 120);
    EXPECT_TRUE(std::isnan(bp.InterpolateAt(0, at(10, 11))));

    EXPECT_EQ(bp.FindNearest(at(10, 6), false), 1);
    EXPECT_EQ(bp.FindNearest(at(10, 6), true), 2);
    TBpAnalysis empty;
    EXPECT_EQ(empty.FindNearest(at(10, 5), false), -1);

    TBpValue cell;
    ASSERT_TRUE(bp.AverageBetween(0, at(10, 0), at(10, 10), cell));
    EXPECT_NEAR(cell.Value, 125, 1e-3);
    EXPECT_EQ(cell.Valid, 1);
    EXPECT_FALSE(bp.AverageBetween(0, at(11, 0), at(12, 0), cell));
    EXPECT_EQ(cell.Valid, 0);
}

// Two readings 40 minutes apart, 120 then 140 (00:10 and 00:50 among them), placed every five
// minutes of a day on days of several years: a grid minute that lands on a reading must take it.
// Within the readings the grid gives 41 values whose mean is 130, before and after them none.
TEST(BpStatistics, GridMinutesOnAReadingTakeIt)
{
    struct Miss
    {
        TDateTime first;
        std::string what;
        double value;
    };
    std::vector<Miss> misses;
    TBpValue cell;
    TBpCommons s;
    TBpLoadStats load;
    for (const TDateTime day :
        { core::EncodeDate(2024, 3, 5), core::EncodeDate(2009, 11, 28), core::EncodeDate(2031, 7, 1) }) {
        for (int m = 0; m + 40 < 1440; m += 5) {
            TBpAnalysis bp;
            build(bp, { { m, 120, 80, 70 }, { m + 40, 140, 80, 70 } }, day);
            const TDateTime first = bp.Measure(0)->Time;
            const TDateTime last = bp.Measure(1)->Time;
            auto check = [&](const std::string& what, double value, double expected) {
                if (!(std::fabs(value - expected) < 1e-3))
                    misses.push_back({ first, what, value });
            };
            bp.AverageBetween(0, first, last, cell);
            check("average over the readings", cell.Value, 130);
            // Five minutes wider on each side: the grid minutes fall on the readings again.
            bp.AverageBetween(0, first - 5 * kMinute, last + 5 * kMinute, cell);
            check("average over a wider range", cell.Value, 130);
            for (const TDateTime margin : { 0.0, 5 * kMinute }) {
                bp.SetWindow(first - margin, last + margin);
                bp.GetPeriodStats(0, 2, 0, 0, s);
                check("window mean", s.Mean.Value, 130);
                // HR 70 has no threshold: each of the 41 minutes adds 70 to the area.
                bp.GetLoadStats(4, 2, 0, 0, load);
                check("window HR area index", load[2].Value, 41 * 70.0 / 60);
            }
        }
    }
    EXPECT_TRUE(misses.empty()) << misses.size() << " values missed a grid minute";
    for (size_t i = 0; i < std::min<size_t>(misses.size(), 5); ++i)
        ADD_FAILURE() << "first reading " << core::DateTimeToStr(misses[i].first) << ": " << misses[i].what << " "
                      << misses[i].value;
}

// Two readings 30 minutes apart are equally near the minute halfway between: the earlier in the
// list is the nearer, wherever on the calendar the pair lies.
TEST(BpStatistics, NearestOnATieIsTheEarlier)
{
    std::vector<std::string> misses;
    for (const TDateTime day :
        { core::EncodeDate(2024, 3, 5), core::EncodeDate(2009, 11, 28), core::EncodeDate(2031, 7, 1) }) {
        for (int m = 0; m + 30 < 1440; m += 5) {
            TBpAnalysis bp;
            build(bp, { { m, 120, 80, 70 }, { m + 30, 120, 80, 70 } }, day);
            const TDateTime middle = day + core::EncodeTime((m + 15) / 60, (m + 15) % 60, 0, 0);
            for (const bool validOnly : { false, true })
                if (bp.FindNearest(middle, validOnly) != 0)
                    misses.push_back(core::DateTimeToStr(middle));
        }
    }
    EXPECT_TRUE(misses.empty()) << misses.size() << " ties went to the later reading, the first at "
                                << (misses.empty() ? std::string() : misses.front());
}

TEST(BpStatistics, CountsWithinTheWindow)
{
    TBpAnalysis bp;
    build(bp,
        { { 600, 120, 80, 70 }, { 615, 120, 80, 70, 86, 0 }, { 620, 120, 80, 70, 0, 2 }, // failed, then a valid repeat
            { 630, 120, 80, 70, 80 }, // cancelled: not performed
            { 645, 120, 80, 70 }, { 23 * 60 + 30, 120, 80, 70 } });
    bp.SetWindow(at(10, 0), at(23, 59));
    EXPECT_EQ(bp.CountBetween(at(10, 0), at(10, 30)), 4);
    EXPECT_EQ(bp.CountValid(), 4);
    EXPECT_EQ(bp.CountValidBetween(at(10, 0), at(10, 30)), 2);
    EXPECT_EQ(bp.CountPerformedBetween(at(10, 0), at(10, 20)), 2); // the failed attempt is replaced
    EXPECT_EQ(bp.CountPerformedBetween(at(10, 0), at(23, 59)), 4);
    EXPECT_EQ(bp.CountValidInPeriod(0), 3);
    EXPECT_EQ(bp.CountValidInPeriod(1), 1);
    EXPECT_EQ(bp.CountValidInPeriod(2), 4);
    EXPECT_EQ(bp.CountValidInPeriod(4), 0);
    bp.SetWindow(at(10, 10), at(10, 50));
    EXPECT_EQ(bp.CountValid(), 4); // the window is ignored
    EXPECT_EQ(bp.CountValidBetween(at(0, 0), at(23, 59)), 2);
}

TEST(BpStatistics, PeriodStatisticsOfAShortDay)
{
    TBpAnalysis bp;
    build(bp, { { 600, 120, 80, 70 }, { 660, 140, 90, 75 }, { 720, 130, 85, 72 } });
    TBpCommons s;
    bp.GetPeriodStats(0, 0, 0, 0, s);

    // Minute grid 10:00..12:00: 120 rising to 140, then falling to 130.
    double sum = 0;
    for (int k = 0; k <= 60; ++k)
        sum += 120 + 20.0 * k / 60;
    for (int k = 1; k <= 60; ++k)
        sum += 140 - 10.0 * k / 60;
    const double mean = sum / 121;
    EXPECT_NEAR(s.Mean.Value, mean, 1e-3);
    EXPECT_EQ(s.Mean.Valid, 1);
    std::string text;
    const TColor color = NormGradeText(BuiltInProfile().BpNormsOf(BpNormBlock::Systolic)[0], s.Mean.Value, &text);
    EXPECT_EQ(s.Mean.Text, text);
    EXPECT_EQ(s.Mean.Color, color);

    const double d0 = 120 - mean, d1 = 140 - mean, d2 = 130 - mean;
    EXPECT_NEAR(s.Variability.Value, std::sqrt((d0 * d0 + d1 * d1 + d2 * d2) / 2), 1e-3);
    // Two hourly means and a part hour: no cosinor, no corrected variability.
    EXPECT_TRUE(std::isnan(s.CorrectedVariability.Value));
    EXPECT_EQ(s.CorrectedVariability.Text, "Недостаточно данных для расчета");
    EXPECT_EQ(s.CorrectedVariability.Color, 0xC0C0C0u);
    // No night within the window: no dip.
    EXPECT_TRUE(std::isnan(s.NightDip.Value));
    EXPECT_EQ(s.NightDip.Valid, 0);

    EXPECT_EQ(s.Maximum.Value, 140);
    EXPECT_DOUBLE_EQ(s.Maximum.Time, at(11, 0));
    EXPECT_EQ(s.Maximum.Text, "Время 05.03.2024 11:00:00,  Частота пульса 75 уд/мин");
    EXPECT_EQ(s.Minimum.Value, 120);
    EXPECT_EQ(s.Minimum.Text, "Время 05.03.2024 10:00:00,  Частота пульса 70 уд/мин");

    bp.GetPeriodStats(4, 2, 0, 0, s);
    EXPECT_EQ(s.Maximum.Text, "Время 05.03.2024 11:00:00,  АД 140/90 мм рт.ст");
    bp.GetPeriodStats(5, 2, 0, 0, s);
    EXPECT_EQ(s.Maximum.Value, 105); // 140 x 75 / 100
    EXPECT_EQ(s.Maximum.Text, "Время 05.03.2024 11:00:00,  АД 140/90 мм рт.ст,  Пульс 75 уд/мин");

    // The night holds nothing: every cell says so.
    bp.GetPeriodStats(0, 1, 0, 0, s);
    EXPECT_TRUE(std::isnan(s.Mean.Value));
    EXPECT_EQ(s.Mean.Text, "Недостаточно данных для расчета");
    EXPECT_EQ(s.Maximum.Valid, 0);
    EXPECT_EQ(s.Maximum.Text, "Недостаточно данных для расчета");
}

TEST(BpStatistics, OneMeasurementHasAMeanButNoVariability)
{
    TBpAnalysis bp;
    build(bp, { { 600, 120, 80, 70 } });
    TBpCommons s;
    bp.GetPeriodStats(0, 2, 0, 0, s);
    EXPECT_FLOAT_EQ(s.Mean.Value, 120);
    EXPECT_TRUE(std::isnan(s.Variability.Value));
    EXPECT_EQ(s.Maximum.Value, 120);
}

TEST(BpStatistics, NightDipAndNormPeriodOfARange)
{
    TBpAnalysis bp;
    // 20:00 .. 02:00: 150 by day, 120 by night (from 23:00).
    std::vector<Reading> readings;
    for (int m = 20 * 60; m <= 26 * 60; m += 30)
        readings.push_back({ m, static_cast<uint16_t>(m < 23 * 60 ? 150 : 120), 80, 70 });
    build(bp, readings);
    TBpCommons s;
    bp.GetPeriodStats(0, 2, 0, 0, s);
    // Day 20:00..22:59 is 150 up to 22:30, then falls linearly to 120 at 23:00.
    double day = 0;
    int nd = 0;
    for (int k = 0; k < 180; ++k, ++nd)
        day += k <= 150 ? 150 : 150 - 30.0 * (k - 150) / 30;
    const double dayMean = day / nd;
    EXPECT_NEAR(s.NightDip.Value, (dayMean - 120) * 100 / dayMean, 1e-3);
    EXPECT_EQ(s.NightDip.Valid, 1);

    // A range wholly by night grades with the night norms.
    bp.GetPeriodStats(0, 4, at(23, 30), at(1, 30, 1), s);
    EXPECT_FLOAT_EQ(s.Mean.Value, 120);
    std::string text;
    NormGradeText(BuiltInProfile().BpNormsOf(BpNormBlock::Systolic)[1], 120, &text);
    EXPECT_EQ(s.Mean.Text, text);
}

TEST(BpStatistics, PressureLoads)
{
    TBpAnalysis bp;
    build(bp, { { 600, 130, 80, 70 }, { 660, 150, 80, 70 } });
    TBpLoadStats load;
    bp.GetLoadStats(0, 2, 0, 0, load); // day threshold 140, hypotension 101
    EXPECT_FLOAT_EQ(load[0].Value, 50);
    // Grid 10:00..11:00: 130 + k / 3; above 140 for k = 31..60.
    EXPECT_NEAR(load[1].Value, 30 * 100.0 / 61, 1e-3);
    EXPECT_NEAR(load[2].Value, 155.0 / 60, 1e-3);
    EXPECT_NEAR(load[3].Value, 155.0 / 61, 1e-3);
    for (int i = 4; i < 8; ++i)
        EXPECT_FLOAT_EQ(load[static_cast<size_t>(i)].Value, 0) << i;
    for (const TBpValue& cell : load)
        EXPECT_EQ(cell.Valid, 1);

    // MAP has no thresholds: every value lies above 0, none below.
    bp.GetLoadStats(1, 2, 0, 0, load);
    EXPECT_FLOAT_EQ(load[0].Value, 100);
    EXPECT_FLOAT_EQ(load[1].Value, 100);
    EXPECT_FLOAT_EQ(load[4].Value, 0);
    EXPECT_EQ(load[0].Text, ""); // no load norms for MAP

    // An empty period.
    bp.GetLoadStats(0, 1, 0, 0, load);
    for (const TBpValue& cell : load) {
        EXPECT_TRUE(std::isnan(cell.Value));
        EXPECT_EQ(cell.Text, "Недостаточно данных для расчета");
    }
}

TEST(BpStatistics, PercentileTableGivesTheHypertensionThreshold)
{
    TProfileV27 profile = BuiltInProfile();
    profile.PercentileTable = 1;
    // One table, read through the program's reader: ages 5..17, one row for height 150 whose
    // first pair (sex 1, day) is DBP 70, SBP 125.
    std::vector<uint8_t> bytes(kPercentileRecordSize, 0);
    TPercentiles tables;
    {
        auto put = [&](size_t at, int32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        };
        put(292, 5);
        put(296, 17);
        put(300, 150);
        put(304, 70);
        put(308, 125);
        put(312, 60);
        put(316, 110);
        const std::string file = "bp-percentiles.pct";
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        tables.LoadFromFile(file);
        std::remove(file.c_str());
    }
    ASSERT_EQ(tables.Count(), 1);

    TBpStudyLink link;
    link.Profile = [&] { return &profile; };
    link.Percentiles = [&] { return &tables; };
    link.Patient = [] { return TBpPatient { 1, 10, 148 }; };
    TBpAnalysis bp(link);
    build(bp, { { 600, 130, 72, 70 }, { 630, 130, 72, 70 } });
    TBpLoadStats load;
    bp.GetLoadStats(0, 2, 0, 0, load);
    EXPECT_FLOAT_EQ(load[0].Value, 100); // 130 > 125
    bp.GetLoadStats(2, 2, 0, 0, load);
    EXPECT_FLOAT_EQ(load[0].Value, 100); // 72 > 70

    // An adult: no percentile row, the profile's 140 / 90 hold.
    link.Patient = [] { return TBpPatient { 1, 40, 175 }; };
    bp.SetLink(link);
    bp.GetLoadStats(0, 2, 0, 0, load);
    EXPECT_FLOAT_EQ(load[0].Value, 0);
}

TEST(BpStatistics, CosinorCorrectsTheVariabilityOfADay)
{
    // One reading a minute for 24 hours, each hour at 120 + 10 cos((h - 15) pi / 12), rounded.
    TBpAnalysis bp;
    std::vector<Reading> readings;
    for (int m = 0; m < 24 * 60; ++m) {
        const int h = m / 60;
        const double v = 120 + 10 * std::cos((h - 15) * std::numbers::pi / 12);
        readings.push_back({ m, static_cast<uint16_t>(std::lround(v)), 80, 70 });
    }
    build(bp, readings);
    TCosinorFit fit;
    ASSERT_TRUE(bp.Cosinor(0, fit));
    EXPECT_NEAR(fit.Mesor, 120, 0.3);
    EXPECT_NEAR(fit.A24, 10, 0.3);
    EXPECT_NEAR(fit.Phi24, 15, 0.1);
    EXPECT_LT(fit.A12, 0.5);

    TBpCommons s;
    bp.GetPeriodStats(0, 2, 0, 0, s);
    EXPECT_GT(s.Variability.Value, 6);
    // What is left is the rounding and the steps of the hourly values.
    EXPECT_LT(s.CorrectedVariability.Value, 2);
    EXPECT_EQ(s.CorrectedVariability.Valid, 1);

    // Four and a half hours give five hourly means: no fit.
    bp.SetWindow(at(8, 0), at(12, 30));
    EXPECT_FALSE(bp.Cosinor(0, fit));
    bp.GetPeriodStats(0, 2, 0, 0, s);
    EXPECT_TRUE(std::isnan(s.CorrectedVariability.Value));
    EXPECT_FALSE(std::isnan(s.Variability.Value));
}

} // namespace
