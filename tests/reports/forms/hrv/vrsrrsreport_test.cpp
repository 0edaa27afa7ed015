/*
 * Checks the pages that show beat intervals as a histogram beside a scatter chart, first the
 * calculation behind them and then the printed form. The model tests turn a diagram description
 * into beat windows, filtered values, bins, points and captions and compare these with hand-worked
 * numbers. The form tests put the same descriptions among a study's report items, prepare or print
 * the pages and look at texts, pixels and page totals. Intervals are stored in samples of 4 ms,
 * while points and bin labels come out in milliseconds. The low four bits of a kind choose the
 * period; 16 added to it selects differences and 32 selects NN intervals.
 */
#include "reports/forms/hrv/vrsrrsreport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "gui/chartpainter.h"
#include "gui/report/compositereport.h"
#include "tests/reports/mainstudykit.h"
#include "tests/reports/formsprintkit.h"
#include "tests/reports/printtestkit.h"
#include "reports/forms/stqt/corrreport.h"
#include "reports/engine/report.h"
#include "reports/engine/reportforms.h"
#include "tests/reports/rhythmformkit.h"
#include "study/reportitems/reportitems.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;
using namespace vrsrrs;

// 900000 samples an hour are 250 a second, so one sample lasts 4 ms.
constexpr std::int32_t kHour = 900000; // samples

// Beats every 2000 samples (8 s) over `hours` hours from `startHour`: beat k starts at k x 2000
// and ends 22 samples later.
struct RrStudy
{
    TResearch research;

    RrStudy(int startHour, int hours)
    {
        // No signal is mapped: as a study without ECG its time base does not clamp to the signal.
        research.Kind = 0;
        research.StartTime = core::EncodeDateTime(2026, 3, 1, startHour, 0, 0, 0);
        research.Signal->Channels = 1;
        research.Signal->SampleCount = static_cast<std::int64_t>(hours) * kHour;
        // Marks stand at 10, 2010, 4010 and so on below the sample count: four hours, or 3600000
        // samples, hold 1800 beats, the last with index 1799.
        for (std::int64_t at = 10; at < research.Signal->SampleCount; at += 2000)
            mainstudy::AppendNormalBeat(research.Results->Complexes, at, 2000);
    }
};

// The beat that holds the sample `hours` after the start.
std::int32_t beatAt(double hours)
{
    // One beat per 2000 samples makes 450 an hour, so beatAt(2) is 900. At the full length of a
    // recording the result is one past its last beat, which is why whole-study expectations
    // subtract one.
    return static_cast<std::int32_t>(hours * kHour / 2000);
}

// Describes a diagram bounded by clock times. Both ends get the same day number, so for 22 to 2
// o'clock End is smaller than Begin, and the code that finds the windows has to carry the period
// over midnight.
TVrsDiagram daily(std::int32_t kind, int fromHour, int toHour)
{
    TVrsDiagram d;
    d.Kind = kind;
    d.Begin = 46000 + core::EncodeTime(fromHour, 0, 0, 0);
    d.End = 46000 + core::EncodeTime(toHour, 0, 0, 0);
    return d;
}

// Each case pairs a recording with a diagram and compares the beat windows found. A window names
// its first and last beat, both included, and a diagram with no beats in its period gives an empty
// list.
TEST(VrsRRsReportModel, DailyWindowsRunFromTheFirstDaysWindowAndOverMidnight)
{
    struct Case
    {
        const char* name;
        int startHour, hours;
        TVrsDiagram diagram;
        std::vector<TVrsWindow> windows;
    };
    const RrStudy fromThree(3, 26), fromEight(20, 30), fromOne(1, 4);
    // The 26 and 30 hour recordings stop exactly where their second window closes. That end would
    // be beat 11700 or 13500, one past the last, so the window has to stop at 11699 or 13499.
    const std::int32_t lastOf26 = fromThree.research.Results->Complexes.Count() - 1;
    const std::int32_t lastOf30 = fromEight.research.Results->Complexes.Count() - 1;
    // Worked example for the night case: from 03:00 it is 2 hours to 05:00, beat 900, and 22 hours
    // to the next 01:00, beat 9900. The last four cases take the low four bits as 0 for the whole
    // study or 3 for a selection given by beat indexes.
    const std::vector<std::pair<const RrStudy*, Case>> cases {
        // Night hours from a start at 03:00: 03:00-05:00 of the first day first.
        { &fromThree, { "night", 3, 26, daily(1, 1, 5), { { 0, beatAt(2) }, { beatAt(22), lastOf26 } } } },
        // 22:00-02:00 from a start at 20:00: each window ends at 02:00 of the next day.
        { &fromEight,
            { "over midnight", 20, 30, daily(4, 22, 2), { { beatAt(2), beatAt(6) }, { beatAt(26), lastOf30 } } } },
        // The window still open at a start at 01:00 is not taken; the next begins after the end.
        { &fromOne, { "open at the start", 1, 4, daily(4, 22, 2), {} } },
        { &fromOne, { "whole study", 1, 4, TVrsDiagram { 16, 0, 0, -1, -1, 10, "" }, { { 0, beatAt(4) - 1 } } } },
        { &fromOne, { "selection", 1, 4, TVrsDiagram { 35, 0, 0, 100, 200, 10, "" }, { { 100, 200 } } } },
        // A selection of an older analysis is cut to the beats there are.
        { &fromOne,
            { "selection past the end", 1, 4, TVrsDiagram { 3, 0, 0, 1700, 9000, 10, "" },
                { { 1700, beatAt(4) - 1 } } } },
        { &fromOne, { "selection outside", 1, 4, TVrsDiagram { 3, 0, 0, 9000, 9500, 10, "" }, {} } },
    };
    for (const auto& [study, c] : cases)
        EXPECT_EQ(DiagramRange(study->research, c.diagram), c.windows) << c.name;
}

// Beats 0-7: RR in samples and classes; beat 4's interval is over the limit, beat 7 an artefact.
struct SmallDiagram
{
    mainstudy::Study study { 8 };

    SmallDiagram()
    {
        // In milliseconds these are 0, 600, 640, 680, 12000, 720, 700 and 800. Beat 0 has no
        // interval before it, so five usable RR intervals remain: 150, 160, 170, 180 and 175.
        const std::int16_t rr[] = { 0, 150, 160, 170, 3000, 180, 175, 200 };
        const char classes[] = "NNVNNNNA";
        for (int i = 0; i < 8; ++i) {
            study.beat(i).Rr = rr[i];
            study.beat(i).Class = classes[i];
        }
    }
    // The kinds passed here have zero in their low four bits, so the whole study is used and the
    // beat indexes stay at -1.
    TVrsDiagramPrint print(std::int32_t kind, std::int32_t bins)
    {
        return MakeVrsDiagramPrint(study.research, TVrsDiagram { kind, 0, 0, -1, -1, bins, "" });
    }
};

// The same times, 01:00 and 02:30 as fractions of a day, go into each case, which shows that the
// named periods ignore them. Kind 17 is 16 + 1 and reads as night, 34 is 32 + 2 and reads as
// morning, 20 is 16 + 4 and prints its times.
TEST(VrsRRsReportModel, PeriodTextNamesTheDailyPeriodsAndTimesTheOthers)
{
    // The distribution flags above the low four bits do not change the period.
    const struct
    {
        std::int32_t kind;
        const char* text;
    } cases[] = {
        { 0, "Все исследование" },
        { 17, "Ночные часы" },
        { 34, "Утренние часы" },
        { 3, "01:00:00 - 02:30:00" },
        { 20, "01:00:00 - 02:30:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeriodText(TVrsDiagram { c.kind, 1.0 / 24, 2.5 / 24, -1, -1, 10, "" }), c.text) << c.kind;
}

TEST(VrsRRsReportModel, ValuesAndPointsFollowTheFiltersOfTheirKind)
{
    SmallDiagram s;
    // A point holds RR[n], RR[n-1] and a colour entry: intervals 160 and 150 give 640 and 600 ms.
    // The entry is 29 when both intervals are NN and 30 otherwise; the first two points involve
    // the V beat. Pairs touching beat 0, the 3000 or the artefact are missing.
    const std::vector<TVrsPoint> scatter { { 640, 600, 30 }, { 680, 640, 30 }, { 700, 720, 29 } };
    // The second value is now the change from the interval before: 640 - 600 = 40, and 700 - 720 =
    // -20.
    const std::vector<TVrsPoint> chaos { { 640, 40, 30 }, { 680, 40, 30 }, { 700, -20, 29 } };
    struct Case
    {
        std::int32_t kind;
        TIntRange range;
        std::vector<TVrsPoint> points;
    };
    // Kinds 32 and 48 expect the same points as 0 and 16, since the NN filter narrows only the
    // histogram. Difference ranges are symmetric around zero: the changes 10, 10 and -5 samples
    // give -10 to 10, and the single NN change of -5 gives -5 to 5.
    for (const Case& c : { Case { 0, { 150, 180 }, scatter }, Case { 32, { 150, 180 }, scatter },
             Case { 16, { -10, 10 }, chaos }, Case { 48, { -5, 5 }, chaos } }) {
        const TVrsDiagramPrint p = s.print(c.kind, 1);
        EXPECT_EQ(p.Histogram.Range, c.range) << c.kind;
        EXPECT_EQ(p.Points, c.points) << c.kind;
        // The total counts all eight beats, also those whose interval is filtered out, and the bar
        // percentages are taken from it.
        EXPECT_EQ(p.Histogram.Total, 8) << c.kind;
    }
    // One bin holds every value of [min, max]: the five RR of kind 0, the NN pairs of kind 32.
    EXPECT_EQ(s.print(0, 1).Histogram.Counts, (std::vector<std::int32_t> { 5 }));
    // The intervals 160 and 170 begin or end at the V beat, so only 150, 180 and 175 count as NN.
    EXPECT_EQ(s.print(32, 1).Histogram.Counts, (std::vector<std::int32_t> { 3 }));
    // 5 of 8 beats are 62.5 percent, and the axis ends 4 percent above the tallest bar: 62.5 x
    // 1.04 = 65.
    EXPECT_DOUBLE_EQ(s.print(0, 1).Histogram.Bars[0], 62.5);
    EXPECT_DOUBLE_EQ(s.print(0, 1).Histogram.LeftMaximum, 65.0);

    // Atrial fibrillation over beats 5 and 6: their intervals are RR intervals but no NN intervals.
    s.study.research.Results->Violates.BaseRhythms = { { 0, s.study.beat(4).Position, formats::RhythmSinus },
        { s.study.beat(5).Position, s.study.beat(6).Position, formats::RhythmAtrialFibrillation } };
    EXPECT_EQ(s.print(0, 1).Histogram.Counts, (std::vector<std::int32_t> { 5 }));
    // Beats 5 and 6 drop out as NN, which leaves only the 150 of beat 1, and the last point
    // changes its entry from 29 to 30.
    EXPECT_EQ(s.print(32, 1).Histogram.Counts, (std::vector<std::int32_t> { 1 }));
    EXPECT_EQ(s.print(32, 1).Points.back(), (TVrsPoint { 700, 720, 30 }));
}

TEST(VrsRRsReportModel, BinsAreEvenForRrAndSymmetricForDifferencesWithLabelsAtTheirMiddles)
{
    SmallDiagram s;
    // Three bins over 150 to 180 are 10 samples wide. A bin includes its low bound and excludes
    // its high one, so 160 falls into the second and 170 into the third.
    const TVrsDiagramPrint rr = s.print(0, 3);
    EXPECT_EQ(rr.Histogram.Counts, (std::vector<std::int32_t> { 1, 1, 3 })); // 150 | 160 | 170, 175, 180
    EXPECT_EQ(rr.Histogram.Bars, (std::vector<double> { 12.5, 12.5, 37.5 }));
    EXPECT_DOUBLE_EQ(rr.Histogram.LeftMaximum, 39.0);
    EXPECT_EQ(BinLabel(rr.Histogram, false, 0), "620"); // 155 samples, the middle of 150..160
    std::int32_t low = 0, high = 0;
    // The last bin reaches one past the maximum, to 181; with 180 as its excluded bound the
    // longest interval would not be counted.
    BinBounds(rr.Histogram.Range, false, 3, 2, low, high);
    EXPECT_EQ(low, 170);
    EXPECT_EQ(high, 181);

    const TVrsDiagramPrint diff = s.print(16, 4);
    EXPECT_EQ(diff.Histogram.Range, (TIntRange { -10, 10 }));
    const std::int32_t edges[][2] = { { -10, -5 }, { -5, 0 }, { 0, 5 }, { 5, 11 } };
    for (int i = 0; i < 4; ++i) {
        BinBounds(diff.Histogram.Range, true, 4, i, low, high);
        EXPECT_EQ(low, edges[i][0]) << i;
        EXPECT_EQ(high, edges[i][1]) << i;
    }
    // The change of -5 lies on an edge and belongs to the bin that starts there; both changes of
    // 10 fall into the last bin, 5 to 11.
    EXPECT_EQ(diff.Histogram.Counts, (std::vector<std::int32_t> { 0, 1, 0, 2 }));
    // The middle of -5 and 0 is cut to -2 whole samples, which makes -8 ms.
    EXPECT_EQ(BinLabel(diff.Histogram, true, 1), "-8");

    // Nothing usable: no bars, no points, the texts still there.
    mainstudy::Study artefacts(4);
    for (int i = 0; i < 4; ++i)
        artefacts.beat(i).Class = 'A';
    // Ten bins are asked for, but with each beat an artefact there is no range to divide, so the
    // bin count comes back as 0.
    const TVrsDiagramPrint none = MakeVrsDiagramPrint(artefacts.research, TVrsDiagram { 16, 0, 0, -1, -1, 10, "" });
    EXPECT_EQ(none.Histogram.Bins, 0);
    EXPECT_TRUE(none.Histogram.Bars.empty());
    EXPECT_TRUE(none.Points.empty());
    EXPECT_EQ(none.HistogramTitle, "Дифф.распределение RR");
    EXPECT_EQ(none.PeriodText, "Все исследование");
    // A damaged bin count is held to the page's 100.
    EXPECT_EQ(s.print(0, 2000000000).Histogram.Bins, VrsMostBins);
}

// 16 in the kind switches both charts to their difference form. 32 changes RR to NN in the
// histogram texts only, because the scatter points are not filtered by it.
TEST(VrsRRsReportModel, TitlesNameTheKindAndThePeriod)
{
    struct Case
    {
        std::int32_t kind;
        const char* histogram;
        const char* scatter;
        const char* histogramAxis;
        const char* scatterAxis;
    };
    for (const Case& c : {
             Case { 2, "Распределение RR", "Скатерограмма", "Ось X - RR     Ось Y - %",
                 "Ось X - RR[n]     Ось Y - RR[n-1]" },
             Case {
                 17, "Дифф.распределение RR", "Хаосграмма", "Ось X - dRR     Ось Y - %", "Ось X - RR     Ось Y - dRR" },
             Case { 36, "Распределение NN", "Скатерограмма", "Ось X - NN     Ось Y - %",
                 "Ось X - RR[n]     Ось Y - RR[n-1]" },
             Case {
                 48, "Дифф.распределение NN", "Хаосграмма", "Ось X - dNN     Ось Y - %", "Ось X - RR     Ось Y - dRR" },
         }) {
        EXPECT_EQ(HistogramTitle(c.kind), c.histogram) << c.kind;
        EXPECT_EQ(ScatterTitle(c.kind), c.scatter) << c.kind;
        EXPECT_EQ(HistogramAxisTitle(c.kind), c.histogramAxis) << c.kind;
        EXPECT_EQ(ScatterAxisTitle(c.kind), c.scatterAxis) << c.kind;
    }
    EXPECT_EQ(PeriodText(daily(1, 1, 5)), "Ночные часы");
    EXPECT_EQ(PeriodText(daily(34, 8, 12)), "Утренние часы");
    // Only the time of day is printed; the day number 46000 in both ends does not appear.
    EXPECT_EQ(PeriodText(daily(4, 22, 2)), "22:00:00 - 02:00:00");
}

TEST(VrsRRsReport, DiagramsFitThePagesByTheirChartsAndNotesWithTheHeadingOnEveryPage)
{
    FormRun<TVrsRRsReport> s(200000);
    TVrsRRsReportItems& items = s.research().Report->VrsRRs;
    items.AddItem(TVrsDiagram { 0, 0, 0, -1, -1, 10, "Весь день" });
    items.AddItem(TVrsDiagram { 16, 0, 0, -1, -1, 10, "" });
    items.AddItem(TVrsDiagram { 35, 0, 0, 100, 400, 5, "" });
    items.AddItem(daily(4, 22, 2)); // no part of the recording: empty charts with their captions
    // The watch has to be set before prepare, as it notes the rows while they are printed. In its
    // pairs pages count from 1 and rows from 0, while inText counts pages from 0.
    rhythmform::RowWatch watch(s);
    s.prepare();
    ASSERT_EQ(s.pages.size(), 2u);
    // A third of the page body each: the first diagram's note leaves no room for a third.
    EXPECT_EQ(watch.rows, (std::vector<Printed> { { 1, 0 }, { 1, 1 }, { 2, 2 }, { 2, 3 } }));
    for (int page = 0; page < 2; ++page)
        EXPECT_TRUE(s.inText(page, QStringLiteral("Примеры распределения интервалов RR"))) << page;
    // By kind, then begin: the whole study, the extra interval, the chaosgram, the selection.
    s.expectInText(0, { "Весь день", "Все исследование", "22:00:00 - 02:00:00", "Скатерограмма" });
    EXPECT_FALSE(s.inText(0, QStringLiteral("Хаосграмма")));
    EXPECT_TRUE(s.inText(1, QStringLiteral("Хаосграмма")));
    EXPECT_TRUE(s.inText(1, QStringLiteral("Распределение NN")));
    s.savePages("vrs-rrs-report");
    s.options.ColorReport = false;
    s.prepare();
    s.savePages("vrs-rrs-report-bw");
}

// The boxed title and period stand over the bars and points, which are drawn first: no bar runs
// through them, and every text of the page fits where it prints.
TEST(VrsRRsReport, TheChartCaptionsStandOverTheSeries)
{
    FormRun<TVrsRRsReport> s(200000);
    // 37 shares no factor with 100, so each run of 100 beats takes every value from 150 to 249
    // once. Three bins then get about a third each, and their bars nearly reach the top of the
    // chart.
    for (int i = 1; i < s.results().Complexes.Count(); ++i)
        s.results().Complexes[i]->Rr = static_cast<std::int16_t>(150 + (i * 37) % 100);
    s.research().Report->VrsRRs.AddItem(TVrsDiagram { 0, 0, 0, -1, -1, 3, "" });
    // Text widths are rounded differently at each resolution, so a caption that fits at one may
    // not fit at another.
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        s.prepare(dpi);
        EXPECT_EQ(picturetest::Misfits(s.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(s.previewed), "") << "preview " << dpi;
    }
}

// A chaosgram joins its points in entry 26; a scatter does not.
TEST(VrsRRsReport, AChaosgramJoinsItsPointsInItsColour)
{
    // The colour table is shared with other tests, so the old entry is put back at the end. Keep
    // to EXPECT in between: a failing ASSERT would leave the test before the restore.
    const TColor saved = ColorTable().Color(26);
    ColorTable().SetColor(26, RgbColor(200, 0, 200));
    for (const std::int32_t kind : { 16, 0 }) {
        FormRun<TVrsRRsReport> s(20000);
        for (int i = 1; i < s.results().Complexes.Count(); ++i)
            s.results().Complexes[i]->Rr = static_cast<std::int16_t>(150 + (i * 37) % 100);
        s.research().Report->VrsRRs.AddItem(TVrsDiagram { kind, 0, 0, -1, -1, 10, "" });
        s.prepare();
        QImage image(500, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before the pixels are read.
            QPainter painter(&image);
            gui::PaintChart(painter, image.rect(), 96, s.form->Scatter.Chart);
        }
        int joined = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                // The test colour 200, 0, 200 passes, while white and greys cannot, as their green
                // equals their red.
                joined += qRed(c) > 120 && qBlue(c) > 120 && qGreen(c) < 80;
            }
        // The comparison works both ways: kind 16 needs more than 100 such pixels, and kind 0 may
        // have at most 100.
        EXPECT_EQ(joined > 100, kind == 16) << kind;
        image.save(
            QString::fromStdString(picturetest::PicturePath(kind == 16 ? "vrs-chaosgram.png" : "vrs-scatter.png")));
    }
    ColorTable().SetColor(26, saved);
}

// Fills a short study with enough ST and QT measurements and diagrams for three forms, prints them
// as one PDF and checks the page count and headings.
TEST(VrsRRsReport, TheRrAndCorrelationFormsPrintToPdfWithTheRightTotals)
{
    if (!printtest::havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    core::TempFolder folder { core::DefaultTempBase() };
    auto day = rhythmform::DayStudy(400000, folder.Path());
    TResearch& study = day->research;
    for (int i = 0; i < 200; ++i) {
        auto st = std::make_unique<TStQuant>();
        // One measurement per 1600 samples covers eight beats of 200 samples, matching the count
        // of 8 and the eight mask bits. The last stands at 319400, inside the 400000 samples.
        st->Position = 1000 + 1600 * i;
        st->ComplexCount = 8;
        st->ComplexMask = 0xFF;
        // The remainders make the paired values vary with different periods. A constant series has
        // no variance, and a correlation could not be calculated from it.
        st->Level1[0] = 100 + (i * 7) % 30;
        st->Level3[0] = -((i * 5) % 20);
        // The list takes ownership and leaves st empty, so its fields must be filled in before
        // this call.
        study.Results->StQuants.Append(std::move(st));
        auto qt = std::make_unique<QTQuant>();
        qt->Position = 1000 + 1600 * i;
        qt->ComplexCount = 8;
        qt->Qt = 95 + (i * 3) % 11;
        qt->Rr = 180 + (i * 13) % 50;
        study.Results->QtQuants.Append(std::move(qt));
    }
    for (std::int32_t kind : { 0, 16, 32, 48 })
        study.Report->VrsRRs.AddItem(TVrsDiagram { kind, 0, 0, -1, -1, 10, "" });
    for (int i = 0; i < 3; ++i) {
        study.Report->StCorr.AddItem(TQtDiagram { 2, 5, "ST" });
        study.Report->QtCorr.AddItem(TQtDiagram { 1, 2, "QT" });
    }
    QTemporaryDir dir;
    printtest::PrintSetup setup;
    setup.SetUpPrinting(dir.filePath(QStringLiteral("analysis.pdf")).toStdString());
    setup.environment.Study = &study;
    TAppSettings settings;
    setup.environment.Settings = &settings;
    std::vector<std::unique_ptr<TRootReport>> forms;
    for (bool TReportOptions::*page :
        { &TReportOptions::VrsScatterPage, &TReportOptions::StRegressPage, &TReportOptions::QtRegressPage }) {
        const TReportFormDesc& form = ReportForms[static_cast<std::size_t>(ReportFormRow(page))];
        // A form is shown only if the study has something for it, hence the diagrams added above.
        EXPECT_TRUE(ReportFormShown(form, &study)) << form.Name;
        forms.push_back(CreateReportForm(form, setup.environment));
    }
    const QStringList pages = printtest::PrintFormsTogether(
        forms, setup.environment, setup.printers, setup.messages, "rr-and-correlation.pdf");
    ASSERT_EQ(pages.size(), 6); // 2 + 2 + 2
    // The forms take pages 0-1, 2-3 and 4-5. Looking at pages 3 and 5 checks that the correlation
    // headings are repeated on a form's second page.
    printtest::ExpectOnPages(pages,
        { { 0, "Примеры распределения интервалов RR" }, { 3, "Корреляция и регрессия параметров динамики сегмента ST" },
            { 5, "Корреляция и регрессия характеристик интервалов QT" } });
}

} // namespace
