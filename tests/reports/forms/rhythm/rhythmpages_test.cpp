// The four rhythm pages of the report set (rhythm disturbance table, trends, episodes, base-rhythm
// statistics) of one day printed together through the engine.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/format.h"
#include "tests/reports/formsprintkit.h"
#include "tests/reports/printtestkit.h"
#include "reports/forms/rhythm/brstatreport.h"
#include "reports/forms/rhythm/episreport.h"
#include "reports/engine/reportforms.h"
#include "reports/forms/rhythm/tablereport.h"
#include "reports/forms/rhythm/trendreport.h"
#include "tests/reports/environmentkit.h"
#include "tests/reports/rhythmformkit.h"
#include "study/recognize/events/viohours.h"

namespace {

using namespace printtest;

// An hour at 250 samples a second; 24 of them make the 21,600,000 samples given to DayStudy.
constexpr std::int32_t kHourOfSamples = 900000;

// A day of 75 beats a minute with extrasystoles, couplets and pauses, three base rhythms, twelve
// episodes in the report and the violations page's hour table of 24 rows.
struct RhythmDay
{
    // Declared before the study because members are built in this order and destroyed in reverse:
    // the folder exists when DayStudy takes its path and is removed after the study is gone.
    core::TempFolder folder { core::DefaultTempBase() };
    std::unique_ptr<mainstudy::Study> day = rhythmform::DayStudy(21600000, folder.Path(), episodeCentres());
    TVioHourTable hours;

    static std::vector<std::int32_t> episodeCentres()
    {
        // The centres run from 50,015 to 820,015 in steps of 70,000, which are the middles of the
        // first twelve 30-sample events added by the constructor.
        std::vector<std::int32_t> centres;
        for (int i = 0; i < 12; ++i)
            centres.push_back(50015 + 70000 * i);
        return centres;
    }

    RhythmDay()
    {
        TRecognize& r = *day->research.Results;
        // The types take turns, so 256, 257 and 266 get 100 events each, which is the "Всего: 100"
        // expected on the trends page. The last event starts at 20,980,000, still inside the day.
        for (int i = 0; i < 300; ++i)
            r.Violates.Single.push_back({ 50000 + 70000 * i, 50000 + 70000 * i + 30,
                static_cast<std::int16_t>(i % 3 == 0 ? 256 : (i % 3 == 1 ? 257 : 266)) });
        // The ends are inclusive, hence the - 1: hours 0 to 10, 10 to 14 and 14 to 23 touch
        // without sharing a sample. The last hour of the day gets no base rhythm.
        r.Violates.BaseRhythms.push_back({ 0, 10 * kHourOfSamples - 1, 0 });
        r.Violates.BaseRhythms.push_back({ 10 * kHourOfSamples, 14 * kHourOfSamples - 1, 7 });
        r.Violates.BaseRhythms.push_back({ 14 * kHourOfSamples, 23 * kHourOfSamples - 1, 1 });
        for (int i = 0; i < 12; ++i)
            r.Episodes.Items.push_back(TEpisode { 50015 + 70000 * i, i % 3 == 0 ? 256 : 257, {}, 1 });
        for (int h = 0; h < 24; ++h) {
            TVioHourTable::TRow row;
            // Both hours wrap at 24: row 0 reads 10:00 - 11:00 and row 13 runs from 23:00 to
            // 00:00.
            row.Cells[0] = core::Format("%02d:00:00 - %02d:00:00", (10 + h) % 24, (11 + h) % 24);
            // Columns 1 to 3 hold 75, the rest a number from 0 to 6 that depends on row and
            // column: row 3, column 5 gets 15 % 7 = 1.
            for (int c = 1; c < TVioHourTable::kColumns; ++c)
                row.Cells[static_cast<std::size_t>(c)] = TVioHourTable::NumberText(c < 4 ? 75 : (h * c) % 7);
            hours.AddRow(row);
        }
    }
};

TEST(RhythmPages, ADayPrintsToPdfWithEveryFooterGivingTheRightTotal)
{
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    RhythmDay day;
    TReportRunState run;
    TReportOptions options;
    TAppSettings settings;
    TReportEnvironment environment = reporttest::EnvironmentOver(run, options, &day.day->research);
    environment.Settings = &settings;
    // A fixed clock, so that the forms get the same time on whatever day the test runs.
    environment.Now = [] { return TDateTime(46000.5); };
    Printers printers;
    printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
    QTemporaryDir dir;
    printers.pdf = dir.filePath(QStringLiteral("rhythm.pdf"));
    Messages messages;

    // The order here is the order of `forms`; the casts below stop the test if a page gave a
    // different form.
    const auto pageSwitches = { &TReportOptions::VioTablePage, &TReportOptions::VioTrendPage,
        &TReportOptions::EpisodesPage, &TReportOptions::BaseStatPage };
    std::vector<std::unique_ptr<TRootReport>> forms = printtest::FormsOfPages(pageSwitches, environment);
    auto* table = dynamic_cast<TTableReport*>(forms[0].get());
    ASSERT_NE(table, nullptr);
    // The grid is handed over by address, so `day` has to live until the printing is done.
    table->Grid = &day.hours;
    ASSERT_NE(dynamic_cast<TTrendReport*>(forms[1].get()), nullptr);
    ASSERT_NE(dynamic_cast<TEpisReport*>(forms[2].get()), nullptr);
    ASSERT_NE(dynamic_cast<TBRStatReport*>(forms[3].get()), nullptr);

    const QStringList pages = printtest::PrintFormsTogether(forms, environment, printers, messages, "rhythm-day.pdf");
    // Table 1, trends 1 (heart rate, three event kinds), episodes 2, base rhythm 1.
    ASSERT_EQ(pages.size(), 5);
    // Each pair is a page index from 0 and a text: 0 is the table, 1 the trends, 2 and 3 the
    // episodes, 4 the base rhythm.
    printtest::ExpectOnPages(pages,
        { { 0, "Таблица нарушений ритма" }, { 0, "10:00 - 11:00" }, { 1, "Усреднение: 3 мин" }, { 1, "Всего: 100" },
            { 2, "Эпизоды нарушений ритма" }, { 3, "Эпизоды нарушений ритма" }, { 4, "Мерцание предсердий" },
            { 4, "Неопределенный ритм" } });
}

// Each form of the day alone: the counting and the printing pass give the same pages, every footer
// the total, and each page is kept as a picture for people to look at.
TEST(RhythmPages, EachFormOfTheDayCountsAndPrintsAlike)
{
    RhythmDay day;
    {
        rhythmform::FormRun<TTableReport> r;
        r.form->Grid = &day.hours;
        r.prepare();
        EXPECT_EQ(r.pages.size(), 1u);
        r.savePages("day-table");
    }
    // Copies the three lists into the run's own study, replacing what they held. It has to be
    // called before prepare(), which builds the pages from them.
    const auto withDay = [&day](TRecognize& results) {
        const TRecognize& from = *day.day->research.Results;
        results.Violates.Single = from.Violates.Single;
        results.Violates.BaseRhythms = from.Violates.BaseRhythms;
        results.Episodes.Items = from.Episodes.Items;
    };
    {
        rhythmform::FormRun<TTrendReport> r;
        withDay(r.results());
        r.prepare();
        EXPECT_EQ(r.pages.size(), 1u);
        r.savePages("day-trends");
    }
    {
        // The run's study is made with the same length and episode centres as the day, so the
        // copied episodes fall where it was prepared for them.
        rhythmform::FormRun<TEpisReport> r(21600000, RhythmDay::episodeCentres());
        withDay(r.results());
        r.prepare();
        EXPECT_EQ(r.pages.size(), 2u);
        r.savePages("day-episodes");
    }
    {
        rhythmform::FormRun<TBRStatReport> r;
        withDay(r.results());
        r.prepare();
        EXPECT_EQ(r.pages.size(), 1u);
        r.savePages("day-base-rhythm");
    }
}

} // namespace
