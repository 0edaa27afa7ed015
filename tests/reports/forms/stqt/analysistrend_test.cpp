/*
 * Checks the trend pages of the ST segment and of the QT intervals, which share the averaging and
 * page line rules of the rhythm trends. Helpers add quanta, each standing for eight beats, to a
 * prepared study; the models average them into columns, convert units, choose the axis range and
 * reference levels and write the captions. Some tests build a model directly, and others go
 * through a form's prepare() and look at the pages too. Options, thresholds and quanta have to be
 * set before the build or prepare, so a changed value needs another one.
 */
#include "reports/forms/qt/qttrendreport.h"
#include "reports/forms/st/streport.h"

#include <gtest/gtest.h>

#include "foundation/profile.h"
#include "render/trend/trendpicture.h"
#include "tests/pages/trends/trendstudy.h"
#include "tests/reports/rhythmformkit.h"
#include "study/hrv/vrslibrary.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

// An ST quantum every eight beats (1,600 samples) over the whole study, every lead shifted by
// `shift` and sloped by `slope` ADC units.
void AddStQuanta(
    TRecognize& results, std::int32_t shift, std::int32_t slope, std::uint16_t complexes = 8, std::uint16_t run = 8)
{
    // The bound takes whole groups of eight beats, so a remainder at the end gets no quantum.
    for (std::int32_t i = 0; i + 7 < results.Complexes.Count(); i += 8) {
        auto q = std::make_unique<TStQuant>();
        q->Position = results.Complexes[i]->Position;
        q->ComplexCount = complexes;
        q->LongestRun = run;
        for (int l = 0; l < 3; ++l) {
            // Shift is level 1 minus level 2 and slope is level 2 minus level 3: 40 and 20 give
            // the levels 540, 500 and 480.
            q->Level1[l] = 500 + shift;
            q->Level2[l] = 500;
            q->Level3[l] = 500 - slope;
        }
        // The results take ownership, so `q` must not be used after this.
        results.StQuants.Append(std::move(q));
    }
}

void AddQtQuanta(TRecognize& results, int count, std::int32_t qt, std::int32_t qtc)
{
    // Stops at `count` or when the beats run out. Of the eight values below, the first four are in
    // samples and the last four, the corrected ones, in tenths of a sample. Every call starts
    // again at beat 0.
    for (std::int32_t i = 0; i < count && 8 * i < results.Complexes.Count(); ++i)
        results.QtQuants.Append(std::make_unique<QTQuant>(
            trendtest::QtQuant(results.Complexes[8 * i]->Position, 8, 8, { qt, 70, 80, 60, qtc, 700, 800, 600 })));
}

TEST(StReport, ATwoLeadStudyPrintsFiveTrendsOnOnePageWithTheScaleUnderTheFifth)
{
    FormRun<TStReport> r;
    ASSERT_EQ(r.research().EcgLeadCount(), 2);
    AddStQuanta(r.results(), 40, 20);
    std::vector<Printed> scales;
    // Records the page and the line after which the scale band printed, so { 1, 4 } below means
    // page 1, under the fifth line.
    rhythmform::Watch(*r.form->ScaleBand, *r.form, *r.form->DataBand, scales);
    r.betweenPasses = [&scales] { scales.clear(); };
    r.prepare();
    // Trends 1 to 3 are the shifts of the leads and 4 to 6 their slopes. With two leads, 3 and 6
    // are not listed.
    EXPECT_EQ(r.form->Model().Listed(), (std::vector<int> { 0, 1, 2, 4, 5 }));
    EXPECT_EQ(r.form->Model().Lines().Lines(), (std::vector<int> { 0, 1, 2, 4, 5 }));
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(scales, (std::vector<Printed> { { 1, 4 } }));
    EXPECT_TRUE(r.inText(0, QStringLiteral("Тренды динамики сегмента ST")));
    EXPECT_TRUE(r.inText(0, QStringLiteral("Усреднение: 3 мин")));
    EXPECT_EQ(r.countInText(0, QStringLiteral("Смещение сегмента ST")), 2);
    EXPECT_EQ(r.countInText(0, QStringLiteral("Наклон сегмента ST")), 2);
    EXPECT_EQ(r.countInText(0, QStringLiteral("Отведение № 2")), 2);
    // The helper fills level values for three leads, so lead 3 is missing because of the study's
    // lead count and not for want of data.
    EXPECT_FALSE(r.inText(0, QStringLiteral("Отведение № 3")));
    EXPECT_TRUE(r.inText(0, QStringLiteral("Средняя ЧСС: 75 уд/мин")));
    r.savePages("st-trend-report");

    const TStReportModel& m = r.form->Model();
    EXPECT_EQ(m.Averaging().Interval, 45750);
    EXPECT_EQ(m.Series(1).Count(), 473);
    // All quanta carry the same shift, so the mean of a column is that shift, here 40 ADC units.
    EXPECT_EQ(m.Series(1).Values[5], 40);
    EXPECT_EQ(m.Series(4).Values[5], 20);
    EXPECT_EQ(m.LabelDivisor(), 100.0); // 10 bits: 100 ADC units a millivolt
    EXPECT_EQ(m.RightCaption(2), "Отведение № 2");
    EXPECT_EQ(m.LeftCaption(5), "Наклон сегмента ST");
}

TEST(StReport, TheRangeWidensOnlyWithRunsOfFourAndTheReferenceLevelsFollowTheEtalon)
{
    struct Case
    {
        const char* name;
        std::uint16_t run;
        std::int32_t etalonMode;
        int fixedMin, fixedMax, refHigh, refLow, refMark;
    };
    // Thresholds 0.10 mV and -0.20 mV at 10 bits: E = 10, D = -20; the means of 100 are held at
    // 4 E = 40. An etalon shift of 30 moves both limits.
    const Case cases[] = {
        { "runs of three", 3, 0, 0, 0, 10, -20, 0 },
        { "runs of four", 4, 0, 0, 40, 10, -20, 0 },
        { "automatic etalon", 4, 1, 0, 40, 40, 10, 30 },
    };
    for (const Case& c : cases) {
        FormRun<TStReport> r(400000);
        TRecognize& results = r.results();
        results.StElevationThreshold = 10;
        results.StDepressionThreshold = -20;
        // The etalon's own shift is 530 - 500 = 30. In mode 0 it is ignored; in mode 1 it gives
        // the mark and moves the limits from 10 and -20 to 40 and 10.
        results.StEtalonMode = c.etalonMode;
        results.StEtalon.Level1[0] = 530;
        results.StEtalon.Level2[0] = 500;
        AddStQuanta(results, 100, 0, 8, c.run);
        TStReportModel m;
        m.Build(r.research(), Defaults().CurrentProfile, LinkedVrsLibrary());
        const TTrendDesc& shift = m.Series(1);
        // The column keeps its mean of 100. The hold at 40 applies to the axis range, and runs of
        // three leave that range at 0.
        EXPECT_EQ(shift.Values[0], 100) << c.name;
        EXPECT_EQ(shift.Kind, 2) << c.name;
        EXPECT_EQ(shift.FixedMin, c.fixedMin) << c.name;
        EXPECT_EQ(shift.FixedMax, c.fixedMax) << c.name;
        EXPECT_EQ(shift.RefHigh, c.refHigh) << c.name;
        EXPECT_EQ(shift.RefLow, c.refLow) << c.name;
        EXPECT_EQ(shift.RefMark, c.refMark) << c.name;
        EXPECT_TRUE(m.Prints(1)) << c.name;
    }
}

TEST(StReport, QuantaWithoutMeasurementLeaveTheTrendsOutAndTheScaleUnderTheHeartRate)
{
    FormRun<TStReport> r;
    AddStQuanta(r.results(), 40, 20, 0); // not measured: used by no series
    std::vector<Printed> scales;
    rhythmform::Watch(*r.form->ScaleBand, *r.form, *r.form->DataBand, scales);
    r.betweenPasses = [&scales] { scales.clear(); };
    r.prepare();
    // The listed trends follow from the leads alone, so all five remain; the lines keep those with
    // data, which here is just the heart rate.
    EXPECT_EQ(r.form->Model().Listed().size(), 5u);
    EXPECT_EQ(r.form->Model().Lines().Lines(), std::vector<int> { 0 });
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(scales, (std::vector<Printed> { { 1, 0 } }));
    EXPECT_TRUE(r.inText(0, QStringLiteral("Частота сердечных сокращений")));
    EXPECT_FALSE(r.inText(0, QStringLiteral("Смещение сегмента ST")));

    // Without beats nothing has data: the heading alone.
    r.results().Complexes.Clear();
    r.results().StQuants.Clear();
    r.prepare();
    EXPECT_TRUE(r.form->Model().Lines().Lines().empty());
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.inText(0, QStringLiteral("Тренды динамики сегмента ST")));
}

TEST(QtTrendReport, TheOptionChoosesTheTrendsAndTheHeartRateHeadsEveryPage)
{
    struct Case
    {
        int kind;
        bool repeat;
        std::vector<int> lines;
        std::size_t pages;
    };
    // Kind 0 takes all ten trends, 1 the even numbers, which are the corrected intervals, and 2
    // the odd, uncorrected ones. The repeat shows only where the lines pass one page: six lines of
    // kind 1 need no second heart rate.
    const Case cases[] = {
        { 0, true, { 0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10 }, 2 },
        { 0, false, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 2 },
        { 1, true, { 0, 2, 4, 6, 8, 10 }, 1 },
        { 2, false, { 0, 1, 3, 5, 7, 9 }, 1 },
    };
    FormRun<TQtTrendReport> r;
    for (const Case& c : cases) {
        r.options.QtTrendKind = c.kind;
        r.settings.RepHrtTrend = c.repeat;
        r.prepare();
        EXPECT_EQ(r.form->Model().Lines().Lines(), c.lines) << c.kind << c.repeat;
        EXPECT_EQ(r.pages.size(), c.pages) << c.kind << c.repeat;
    }
    // Every trend prints without quanta too: zero columns and no mean.
    r.options.QtTrendKind = 0;
    r.settings.RepHrtTrend = true;
    r.prepare();
    EXPECT_EQ(r.countInText(0, QStringLiteral("Частота сердечных сокращений")), 1);
    EXPECT_EQ(r.countInText(1, QStringLiteral("Частота сердечных сокращений")), 1);
    EXPECT_TRUE(r.inText(0, QStringLiteral("Корригированный интервал JTc")));
    EXPECT_TRUE(r.inText(1, QStringLiteral("Корригированный интервал RTmc")));
    const TQtTrendReportModel& m = r.form->Model();
    for (int trend = 1; trend <= 10; ++trend) {
        // With nothing to average the caption is empty instead of giving a mean of 0 ms, while the
        // columns and the label step are still there.
        EXPECT_EQ(m.RightCaption(trend), "") << trend;
        EXPECT_EQ(m.Series(trend).Values[3], 0) << trend;
        EXPECT_EQ(m.LabelStep(trend), 100) << trend;
    }
    EXPECT_EQ(m.LabelStep(0), 0);
    r.savePages("qt-trend-report");
}

TEST(QtTrendReport, QuantaGiveMillisecondsAndTheirWholeStudyMeans)
{
    FormRun<TQtTrendReport> r(400000);
    TRecognize& results = r.results();
    results.QtLongThreshold = 460;
    results.QtShortThreshold = 0;
    // Twenty equal quanta, so every mean equals the single value and the table below tests the
    // conversion alone.
    AddQtQuanta(results, 20, 100, 1000);
    TQtTrendReportModel m;
    m.Build(r.research(), Defaults().CurrentProfile, LinkedVrsLibrary(), 0, false);
    struct Case
    {
        int trend;
        int value;
        const char* caption;
    };
    // RT = QT + RTm - QTm = 80 samples; RTc = QTc + RTmc - QTmc = 800 tenths.
    const Case cases[] = {
        { 1, 400, "Среднее QT: 400 мс" },
        { 2, 400, "Среднее QTc: 400 мс" },
        { 3, 320, "Среднее RT: 320 мс" },
        { 4, 320, "Среднее RTc: 320 мс" },
        { 5, 280, "Среднее JT: 280 мс" },
        { 6, 280, "Среднее JTc: 280 мс" },
        { 7, 320, "Среднее QTm: 320 мс" },
        { 8, 320, "Среднее QTmc: 320 мс" },
        { 9, 240, "Среднее RTm: 240 мс" },
        { 10, 240, "Среднее RTmc: 240 мс" },
    };
    for (const Case& c : cases) {
        const TTrendDesc& s = m.Series(c.trend);
        EXPECT_EQ(s.Values[0], c.value) << c.trend;
        EXPECT_EQ(s.FixedMin, 0) << c.trend;
        EXPECT_EQ(s.FixedMax, 800) << c.trend;
        EXPECT_EQ(s.Kind, 1) << c.trend;
        EXPECT_EQ(m.RightCaption(c.trend), c.caption);
    }
    // The limits on QT and QTc only; a threshold of 0 draws none.
    for (const int trend : { 1, 2 }) {
        EXPECT_EQ(m.Series(trend).RefHigh, 460) << trend;
        EXPECT_EQ(m.Series(trend).RefLow, 0) << trend;
    }
    EXPECT_EQ(m.Series(3).RefHigh, 0);
    EXPECT_EQ(m.RightCaption(0), "Средняя ЧСС: 75 уд/мин");

    // A negative threshold is treated like 0 and draws no line.
    results.QtLongThreshold = -5;
    m.Build(r.research(), Defaults().CurrentProfile, LinkedVrsLibrary(), 1, false);
    EXPECT_EQ(m.Series(2).RefHigh, 0);

    // The whole study's mean multiplies first: 4 x sum div count.
    results.QtQuants.Clear();
    AddQtQuanta(results, 1, 101, 1005);
    AddQtQuanta(results, 2, 100, 1000);
    m.Build(r.research(), Defaults().CurrentProfile, LinkedVrsLibrary(), 0, false);
    // Dividing first would lose the remainder: 301 div 3 = 100, and 4 x 100 gives 400 instead of
    // 401.
    EXPECT_EQ(m.RightCaption(1), "Среднее QT: 401 мс"); // 1204 div 3
    EXPECT_EQ(m.RightCaption(2), "Среднее QTc: 400 мс"); // 12020 div 30

    // Without beats the heart rate has no caption.
    results.Complexes.Clear();
    m.Build(r.research(), Defaults().CurrentProfile, LinkedVrsLibrary(), 1, false);
    EXPECT_EQ(m.RightCaption(0), "");
}

} // namespace
