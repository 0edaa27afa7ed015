/*
 * Runs the printing, composing, previewing and reopening of study reports against scripted
 * printers, message sinks and progress windows instead of real ones. A test fills a run state,
 * options and an environment that points at them, adds forms or switches pages, and lets the
 * composite prepare pages that go to a PDF, a queue or a preview window. The shared run state
 * carries page totals and flags from the preparing pass to the footers, so many checks look for
 * "Стр N из M" in the text read back from the PDF. Failures are read from the collected message
 * texts. Checks that need the PDF tools are skipped where those are not installed.
 */
#include "reports/engine/report.h"
#include "reports/engine/reportforms.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

#include <QAction>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/reports/cancelprogress.h"
#include "tests/gui/report/silentscheduler.h"
#include "tests/reports/environmentkit.h"
#include "tests/reports/printtestkit.h"

#include "foundation/appsettings.h"
#include "core/fileio.h"
#include "gui/report/pagepreview.h"
#include "gui/report/preparedreport.h"
#include "gui/report/printerseam.h"
#include "tests/reports/mainstudykit.h"
#include "reports/forms/compare/comparereport.h"
#include "reports/forms/main/mainreport.h"
#include "reports/engine/previewwnd.h"
#include "study/patient/patient.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "support/scratchfolder.h"
#include "support/widgetevents.h"

namespace {

using namespace printtest;

// The environment keeps addresses of the run state, options and printers beside it, and the
// composite's callback captures `this`, so a fixture must stay where it was built and must not be
// copied. The forms are declared before the composite and are therefore destroyed after it.
struct PrintFixture
{
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment;
    Printers printers;
    Messages messages;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<TRootReport>> forms;
    gui::CompositeReport composite;

    PrintFixture()
    {
        environment.Run = &run;
        environment.Options = &options;
        environment.Printers = &printers;
        reporttest::NameProgramParts(environment);
        printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
        printers.pdf = dir.filePath(QStringLiteral("report.pdf"));
        // Reads `forms` when it is called, not when it is set, so a test may add forms after
        // constructing the fixture. It also starts the run afresh: the cancel flag is cleared and
        // the form count matches the list.
        composite.AddReports = [this](gui::CompositeReport& c) {
            for (auto& f : forms)
                c.Add(*f);
            run.Cancelled = false;
            run.FormCount = static_cast<int>(forms.size());
        };
    }
    bool print() { return PrintComposite(composite, environment, printers, messages.make(), QStringLiteral("job")); }
};

// The forms have 2, 3, 1, 4 and 2 pages, 12 together, so page 6 of the PDF is the single page of
// the third form and must still read "Стр 6 из 12". Numbering that restarted with each form, or a
// total taken from one form, fails here.
TEST(ReportPrint, FiveFormsNumberTheirPagesAcrossTheWholeReport)
{
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    PrintFixture f;
    for (int pages : { 2, 3, 1, 4, 2 })
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, pages, 2000));
    ASSERT_TRUE(f.print());
    EXPECT_TRUE(f.messages.errors.isEmpty());
    const QStringList pages = pdfText(f.printers.pdf).split(QLatin1Char('\f'));
    // pdftotext ends a page with a form feed, so the split may leave an empty piece after the last
    // page; hence "at least 12" and not "exactly".
    ASSERT_GE(pages.size(), 12);
    for (int p = 0; p < 12; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Стр %1 из 12").arg(p + 1))) << p << pages[p].toStdString();
}

// "Печать..." counts the pages under the progress window and finishes it before the print
// set-up dialog; the print then goes to a queue whose scheduler does not answer: the window's
// thread goes on answering, a window of its own says the printer does not answer, and a cancel
// there gives the print up with nothing sent and nothing said.
TEST(ReportPrint, TheCountingWindowEndsBeforeTheDialogAndASilentQueueLeavesTheWindowAnswering)
{
    using namespace gui::testing;
    // The same silence is met twice: once waited out, where the print succeeds, and once
    // cancelled, where it returns false.
    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel);
        PrintFixture f;
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, 2, 2000));
        StepLog window;
        f.environment.Progress = &window;
        // Starts as true so that the check below also fails if the set-up dialog is never reached
        // and the callback never runs.
        bool countingUpAtTheDialog = true;
        f.printers.onSetup = [&] { countingUpAtTheDialog = window.Visible(); };
        const auto scheduler = std::make_shared<SilentScheduler>();
        // With the PDF path emptied and a scheduler set, the job takes the way through the queue.
        f.printers.pdf.clear();
        f.printers.queues = scheduler;
        // A bound of zero makes the printer count as silent at once, so the test need not wait for
        // the window that says so.
        f.printers.silence = std::chrono::milliseconds(0);
        // The cancel comes once the window's thread has come round while the scheduler holds the job.
        const WindowProbe probe(*scheduler, !cancel);
        // The answer turns to "cancelled" only when the probe has seen the window's thread served
        // during the block. A cancel that came sooner would end the print before the thing under
        // test had happened.
        if (cancel)
            window.cancel = [&] { return probe.ServedWhileBlocked; };
        EXPECT_EQ(f.print(), !cancel);
        EXPECT_EQ(window.steps.front(), "Формирование отчета");
        EXPECT_FALSE(countingUpAtTheDialog);
        EXPECT_FALSE(window.Visible());
        EXPECT_EQ(scheduler->Submitted(), 1);
        // The submission has to run on another thread; on the window's own thread a silent
        // scheduler would freeze the window.
        EXPECT_FALSE(scheduler->OnWindowThread());
        EXPECT_TRUE(probe.ServedWhileBlocked);
        EXPECT_TRUE(window.Said("Принтер не отвечает"));
        EXPECT_TRUE(f.messages.errors.isEmpty());
        if (cancel) {
            // The job is still held when the print returns, so the scheduler is released first and
            // its withdrawal awaited; reading the list without waiting would race with the other
            // thread.
            scheduler->Release();
            scheduler->AwaitWithdrawn();
            EXPECT_EQ(scheduler->Withdrawn(), std::vector<int> { 7 });
        }
    }
}

// Two real forms that each flow over several pages are printed together, so the total can be known
// only after both are laid out. The test therefore takes the total from the run state and checks
// each footer against it.
TEST(ReportPrint, TheMainResultsOfADayAndAComparisonOfFourStudiesPrintToPdfWithTheirTotals)
{
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    PrintFixture f;
    mainstudy::Study day { 100000 };
    std::string conclusion;
    // Eighty lines make the conclusion too long for one page, which forces the main results to
    // continue on another.
    for (int i = 1; i <= 80; ++i)
        conclusion += "Строка заключения номер " + std::to_string(i) + "\n";
    day.research.Conclusion = conclusion;
    f.environment.Study = &day.research;
    f.forms.push_back(std::make_unique<TMainReport>(f.environment));

    // The form is given the table's address, so the table has to stay alive until the print is
    // done.
    TCompareTable table;
    table.Columns = 5;
    table.Rows.push_back(
        { QStringLiteral("Показатель"), QStringLiteral("Иванов|01.03.2026"), QStringLiteral("Иванов|02.03.2026"),
            QStringLiteral("Иванов|03.03.2026"), QStringLiteral("Иванов|04.03.2026") });
    // `Heading` runs parallel to `Rows`: each row pushed needs its flag pushed too. Here the
    // caption row gets false, and the loop below adds 90 pairs, 91 entries in each list.
    table.Heading.push_back(false);
    for (int r = 0; r < 90; ++r) {
        table.Rows.push_back({ QStringLiteral("Показатель %1").arg(r), QStringLiteral("%1|мс").arg(700 + r),
            QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
        // Marks rows 0, 10, 20 and so on to 80 as headings, nine in all, so the table mixes both
        // kinds of row across its page breaks.
        table.Heading.push_back(r % 10 == 0);
    }
    auto compare = std::make_unique<TCompareReport>(f.environment);
    compare->SourceGrid = &table;
    compare->ComparesStudies = true;
    f.forms.push_back(std::move(compare));

    ASSERT_TRUE(f.print());
    EXPECT_TRUE(f.messages.errors.isEmpty());
    const int total = f.run.TotalPages;
    ASSERT_GE(total, 4); // both forms run over more than one page
    const QStringList pages = pdfText(f.printers.pdf).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), total);
    for (int p = 0; p < total; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Стр %1 из %2").arg(p + 1).arg(total))) << p;
    // The loop's last row is number 89; finding it shows that the table was printed to its end and
    // not cut at a page break.
    EXPECT_TRUE(pdfText(f.printers.pdf).contains(QStringLiteral("Показатель 89")));
}

// Pages are counted before the user picks a printer, and a form laid out in device pixels changes
// its length with the resolution. The count has to be made again for the chosen printer, or the
// footers would carry the old total.
TEST(ReportPrint, APageCountThatDependsOnTheResolutionIsRightAfterAnotherPrinterIsChosen)
{
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    // 300 is the installed printer's own resolution and serves as the unchanged case; 600 is a
    // real change.
    for (int chosen : { 300, 600 }) {
        SCOPED_TRACE(chosen);
        PrintFixture f;
        f.printers.chosenDpi = chosen;
        // Rows of 600 device pixels: 5 cm at 300 dpi, 2.5 cm at 600 dpi.
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, 12, 0, 600));
        ASSERT_TRUE(f.print());
        // At 300 dpi a row is 2 inches, so an A4 page of 11.7 inches takes at most five and twelve
        // rows need three pages. At 600 dpi the twelve rows are 12 inches long, just over one
        // page, so they need two.
        const int expected = chosen == 300 ? 3 : 2;
        EXPECT_EQ(f.run.TotalPages, expected);
        const QStringList pages = pdfText(f.printers.pdf).split(QLatin1Char('\f'));
        for (int p = 0; p < expected; ++p)
            EXPECT_TRUE(pages.value(p).contains(QStringLiteral("Стр %1 из %2").arg(p + 1).arg(expected)))
                << pages.value(p).toStdString();
    }
}

// Four ways for a print to return false. A cancel, in the dialog or in the progress window, stays
// silent and leaves no file; an empty report and a missing printer each give exactly one message.
TEST(ReportPrint, CancelNoFormsAndNoPrinterEachEndTheRunWithTheirOwnAnswer)
{
    {
        SCOPED_TRACE("cancelled set-up");
        PrintFixture f;
        f.printers.accept = false;
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, 1, 100));
        EXPECT_FALSE(f.print());
        // The return value is false for a cancel and for a failure alike; `Cancelled()` is what
        // tells them apart.
        EXPECT_TRUE(f.composite.Cancelled());
        EXPECT_TRUE(f.messages.errors.isEmpty());
        EXPECT_FALSE(QFile::exists(f.printers.pdf));
    }
    {
        SCOPED_TRACE("cancelled in the progress window");
        PrintFixture f;
        CancelProgress progress(3);
        f.environment.Progress = &progress;
        for (int i = 0; i < 5; ++i)
            f.forms.push_back(std::make_unique<PagesForm>(f.environment, 1, 100));
        EXPECT_FALSE(f.print());
        // The cancel is noticed between forms: with one page a form, the two pages already made
        // stay and the third form is not begun.
        EXPECT_EQ(f.composite.Pages().PageCount(), 2); // forms 3 to 5 skipped
        EXPECT_TRUE(f.messages.errors.isEmpty());
        EXPECT_FALSE(QFile::exists(f.printers.pdf));
    }
    {
        SCOPED_TRACE("no forms");
        PrintFixture f;
        EXPECT_FALSE(f.print());
        EXPECT_EQ(f.messages.errors,
            QStringList { QStringLiteral("В отчете нет ни одного раздела. Уточните структуру отчета") });
    }
    {
        SCOPED_TRACE("no printer");
        PrintFixture f;
        // A form is added all the same, so that the missing printer is the sole reason for the
        // refusal and the text cannot be mistaken for the empty report's.
        f.printers.installed.clear();
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, 1, 100));
        EXPECT_FALSE(f.print());
        EXPECT_EQ(f.messages.errors,
            QStringList { QStringLiteral("Принтер не установлен: напечатать отчет нельзя. Его можно просмотреть и "
                                         "сохранить в файл (PDF); для печати установите принтер") });
    }
}

// Pins the choice of text by code and flags. Code 0 gives the general text with both flags off and
// with both on, while the other codes are shown with the flag that goes with their text.
TEST(ReportPrint, ErrorTextsByCode)
{
    EXPECT_EQ(ReportErrorText(0, false, false), QStringLiteral("Ошибка формирования отчета"));
    EXPECT_EQ(ReportErrorText(0, true, true), QStringLiteral("Ошибка формирования отчета"));
    EXPECT_EQ(ReportErrorText(7, true, false),
        QStringLiteral("Принтер не установлен: напечатать отчет нельзя. Его можно просмотреть и сохранить в файл "
                       "(PDF); для печати установите принтер"));
    EXPECT_EQ(ReportErrorText(2, false, true), QStringLiteral("Ошибка создания файла с отчетом"));
    EXPECT_EQ(ReportErrorText(3, false, true), QStringLiteral("Ошибка запуска Microsoft Word"));
}

// A report set over a study of the given kind, with every page switched on.
struct ReportSet
{
    TResearch study;
    TReportRunState run;
    TReportOptions options;
    // Takes the addresses of the three members above it, and the report below is built from it,
    // from the printers and from the messages. Members are initialised in the order of
    // declaration, so moving the report up would build it from members that do not exist yet.
    TReportEnvironment environment = reporttest::EnvironmentOver(run, options, &study);
    Printers printers;
    Messages messages;
    TReport report { environment, printers, messages.make() };

    // The kind is stored after the report has been constructed, so these tests rely on the report
    // reading it when the pages are composed.
    explicit ReportSet(std::uint32_t kind) { study.Kind = kind; }

    // A form of its own class in every row but the main results', as when the forms are built.
    void BuildEveryForm()
    {
        // Starts at 1 because row 0 holds the main results, which the tests want as the report
        // made it.
        for (int i = 1; i < TReport::FormCount; ++i)
            report.SetForm(i, std::make_unique<BuiltForm>(environment));
    }

    // Inherits the constructors and overrides nothing: all it adds is a dynamic type different
    // from the base class.
    class BuiltForm : public TRootReport
    {
    public:
        using TRootReport::TRootReport;
    };
};

// An ECG study with no picked items prints the forms that need none, in the set's order.
TEST(ReportSet, AnEcgStudyWithoutItemsPrintsTheFormsThatNeedNone)
{
    ReportSet set(0x0001);
    set.report.Composite.Prepare(300);
    // The main results, the rhythm table and trends, the episodes, the base-rhythm statistics,
    // the variability characteristics and summary table, the ST and QT trends and episode tables
    // and the comparison of trends: the forms that need no item of their own.
    ASSERT_EQ(set.report.Composite.Forms().size(), 12u);
    EXPECT_EQ(set.report.Composite.Forms()[0], &set.report.Form(0));
    // Place in the composed list and row in the set differ once a row is left out: place 4 holds
    // row 5, so one of rows 1 to 4 was skipped. Likewise place 11 holds row 19, as five of the
    // rows 7 to 18 fill places 6 to 10.
    EXPECT_EQ(set.report.Composite.Forms()[4], &set.report.Form(5));
    EXPECT_EQ(set.report.Composite.Forms()[5], &set.report.Form(6));
    EXPECT_EQ(set.report.Composite.Forms()[11], &set.report.Form(19));
}

TEST(ReportSet, ABloodPressureStudyGetsTheMainResultsTheTrendsComparisonAndItemPagesWithItems)
{
    ReportSet set(0x0010);
    TResearch& study = set.study;
    TReportRunState& run = set.run;
    TReport& report = set.report;
    // One rhythm site is enough to bring in row 8; the other item pages stay out because their
    // lists are empty.
    study.Report->Rhythm.AddItem(TRhythmSite { 1, 5, "note" });
    set.BuildEveryForm();
    report.Composite.Prepare(300);
    const auto& forms = report.Composite.Forms();
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0], &report.Form(0));
    EXPECT_EQ(forms[1], &report.Form(8)); // the rhythmogram sites hold an item
    EXPECT_EQ(forms[2], &report.Form(19));
    EXPECT_EQ(run.FormCount, 3);

    // The same report is composed again after the kind has changed. The list must be rebuilt and
    // not appended to: 13 forms are the twelve of the test above and the site page, not 3 more on
    // top.
    study.Kind = 0x0001;
    report.Composite.Prepare(300);
    EXPECT_EQ(report.Composite.Forms().size(), 13u); // the twelve pages of an ECG study and the sites
}

// The preference is read each time the report is composed, so a change reaches a form that already
// exists.
TEST(ReportSet, TheMainResultsPageFollowsThePreferenceAsItIsWhenTheReportIsComposed)
{
    ReportSet set(0x0001);
    TReport& report = set.report;
    auto* main = dynamic_cast<TMainReport*>(&report.Form(0));
    ASSERT_NE(main, nullptr);

    // The settings are global to the process; the old value is put back at the end so that later
    // tests do not inherit this one's. The checks in the loop are EXPECTs, which do not leave the
    // function before that happens.
    const bool saved = AppSettings().DisableFirstPageInReport;
    for (bool off : { true, false }) {
        AppSettings().DisableFirstPageInReport = off; // changed after the forms were made
        report.Composite.Prepare(300);
        EXPECT_EQ(main->DisableFirstPageInReport, off);
        EXPECT_EQ(main->EcgBand->Enabled, !off);
    }
    AppSettings().DisableFirstPageInReport = saved;
}

TEST(ReportSet, EverySwitchOffPrintsNothingAndSaysTheReportIsEmpty)
{
    TResearch study;
    study.Kind = 0x0001;
    TReportRunState run;
    TReportOptions options;
    // Walks the page switches through pointers to members, so one assignment turns each of the
    // twenty off. A switch missing from this list would keep its default, and its page could make
    // the report non-empty.
    for (bool TReportOptions::*page : { &TReportOptions::MainRepPage, &TReportOptions::VioTablePage,
             &TReportOptions::VioTrendPage, &TReportOptions::EpisodesPage, &TReportOptions::EcgSamplePage,
             &TReportOptions::BaseStatPage, &TReportOptions::VrsLegacyPage, &TReportOptions::VrsVkrPage,
             &TReportOptions::RhythmSitePage, &TReportOptions::VrsScatterPage, &TReportOptions::VrsSpectrPage,
             &TReportOptions::StTrendPage, &TReportOptions::StTablePage, &TReportOptions::StSamplePage,
             &TReportOptions::StRegressPage, &TReportOptions::QtTrendPage, &TReportOptions::QtTablePage,
             &TReportOptions::QtSamplePage, &TReportOptions::QtRegressPage, &TReportOptions::SummaryPage })
        options.*page = false;
    TReportEnvironment e;
    e.Run = &run;
    e.Options = &options;
    e.Study = &study;
    reporttest::NameProgramParts(e);
    Printers printers;
    // A usable printer is installed, so the refusal can come only from the empty set of pages.
    printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
    Messages messages;
    TReport report(e, printers, messages.make());
    EXPECT_FALSE(report.Print());
    EXPECT_EQ(
        messages.errors, QStringList { QStringLiteral("В отчете нет ни одного раздела. Уточните структуру отчета") });
    EXPECT_EQ(report.Composite.Pages().PageCount(), 0);
}

TEST(ReportSet, APrinterThatCannotBeOpenedEndsTheProgramWithAFailure)
{
    Printers printers;
    printers.installed.push_back({ QStringLiteral("Gone"), 0, false, 2, false });
    Messages messages;
    EXPECT_FALSE(CheckReportPrinter(printers, messages.make()));
    ASSERT_EQ(messages.fatal.size(), 1);
    EXPECT_TRUE(messages.fatal[0].startsWith(QStringLiteral("Ошибка запуска комплекса: Ошибка инициализации ядра")));
    // -1 is the value left when nobody asks to end the program, as the second half shows, and 0
    // would mean success. A failing start must give neither.
    EXPECT_NE(messages.exitCode, 0);
    EXPECT_NE(messages.exitCode, -1);

    Messages none;
    Printers empty;
    EXPECT_TRUE(CheckReportPrinter(empty, none.make())); // no printer: the program runs on
    EXPECT_EQ(none.exitCode, -1);
}

// A scheduler silent from before the program starts holds its start no longer than the hand-off's
// bound, away from the window's thread, and the program runs on without the check.
TEST(ReportSet, ASilentSchedulerAtTheStartIsAskedAwayFromTheWindowAndTheProgramRunsOn)
{
    // The scheduler falls silent before the printers are made, so even the first question meets no
    // answer.
    const auto scheduler = std::make_shared<gui::testing::SilentScheduler>();
    scheduler->StopAnswering();
    gui::SystemPrinters system(scheduler, std::chrono::milliseconds(0));
    Messages messages;
    EXPECT_TRUE(CheckReportPrinter(system, messages.make()));
    // Giving up is remembered by the printers while the check itself still returns true: silence
    // is not treated as a broken printer, so no fatal text and no exit code.
    EXPECT_TRUE(system.GaveUp());
    EXPECT_FALSE(scheduler->OnWindowThread());
    EXPECT_TRUE(messages.fatal.isEmpty());
    EXPECT_EQ(messages.exitCode, -1);
    // Released only after the checks, so the silence lasts through them.
    scheduler->Release();
}

// The report set with three pages switched on (main results, rhythm table, comparative trends), its
// preview scripted through the preview context, printers writing PDF.
class ReportPreviewTest : public ScratchFolderTest, protected PrintSetup
{
protected:
    // The order matters: the scratch folder comes first because the printed PDF's path lies in it,
    // and the pages are switched on and the study set before the report is built from the
    // environment.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        SetUpPrinting(path("printed.pdf"));
        SwitchOnThreePages(options, study);
        environment.Study = &study;
        report = std::make_unique<TReport>(environment, printers, messages.make());
        BuildThreePages(*report);
        report->PreviewContext.Launcher = &launcher;
        // Stands in for the modal loop. It shows the window, fires its timer handler by hand since
        // no event loop waits for it, lets the test's script act on the open window and closes it,
        // so `Preview()` returns without a user.
        report->PreviewContext.ShowModal = [this](TPreviewWnd& w) {
            ++shown;
            w.show();
            w.TimerTimer();
            if (script)
                script(w);
            w.close();
        };
    }

    // A prepared-report file of the three pages.
    std::string savedReport(const std::string& name)
    {
        // Prepare is called directly here, so the total and the starting page are set by hand; the
        // footers stored in the file can then read "Стр 1 из 3".
        run.TotalPages = 3;
        run.CurrentPage = 0;
        report->Composite.Prepare(300);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(gui::WritePreparedReport(report->Composite.Pages(), path(name)));
        return path(name);
    }

    TResearch study;
    RecordingLauncher launcher;
    std::unique_ptr<TReport> report;
    // Runs while the window is shown; left empty, the window just opens and closes.
    std::function<void(TPreviewWnd&)> script;
    int shown = 0;
};

// The dialog's callback changes the option in both rounds and differs only in its answer. Without
// OK the pages are not rebuilt and the total stays 3, even though the option is already off; with
// OK it falls to 2 within the same click.
TEST_F(ReportPreviewTest, OkInTheStructureDialogRebuildsAndTheTotalChangesAtOnce)
{
    for (bool ok : { false, true }) {
        SCOPED_TRACE(ok);
        // Set again at the start of each round, because the callback of the round before switched
        // it off.
        options.SummaryPage = true;
        report->ShowReportStructure = [&] {
            options.SummaryPage = false;
            return ok;
        };
        QString before, after;
        script = [&](TPreviewWnd& w) {
            EXPECT_TRUE(w.CastButton->isEnabled());
            before = w.PanelText(1);
            w.CastButton->trigger();
            after = w.PanelText(1);
            EXPECT_EQ(testsupport::Child<QAction>(w, "LastButton")->isEnabled(), true);
        };
        report->Preview();
        EXPECT_EQ(before, QStringLiteral("Всего страниц в отчете: 3"));
        EXPECT_EQ(after, ok ? QStringLiteral("Всего страниц в отчете: 2") : before);
    }
    EXPECT_TRUE(messages.errors.isEmpty());
}

TEST_F(ReportPreviewTest, ThePreviewsWritersGiveTheExportersFilesWithTheBuildsPagesAndTotals)
{
    // At 600 dpi the last page's rows of 600 device pixels fill two pages.
    printers.installed.front().Dpi = 600;
    // Replaces the last of the three pages with twelve rows of an inch each at 600 dpi, which take
    // two pages, so the report has 2 + 2 = 4. Laid out at 300 dpi the same form would take three
    // and the total would be 5, so a writer that used the wrong resolution shows up in the counts
    // below.
    report->SetForm(TReport::FormCount - 1, std::make_unique<PagesForm>(report->Environment(), 12, 0, 600));
    // The set's converter serves its preview too; this one copies the PDF (the last two arguments).
    const std::string converter = path("converter.sh");
    // The loop shifts each argument through two variables: after "x in.pdf out.part" `pdf` holds
    // in.pdf and `part` holds out.part. Options in front of the two files therefore do not matter.
    std::ofstream(converter) << "#!/bin/sh\nfor a; do pdf=$part; part=$a; done\ncp \"$pdf\" \"$part\"\n";
    ::chmod(converter.c_str(), 0755);
    report->DicomConverter = converter;
    script = [&](TPreviewWnd& w) {
        w.SaveDicom(path("preview.dcm"));
        EXPECT_EQ(w.PanelText(1), QStringLiteral("Всего страниц в отчете: 4"));
        w.SaveEmf(path("preview.emf"));
        w.SaveRtf(path("preview.rtf"), 1);
        w.SavePdf(path("preview.pdf"));
        // The writers work while the preview is open and share its run state. Once they are done
        // the total, the counting flag and the export flag must read as they should for the
        // preview, or its later footers would go wrong.
        EXPECT_EQ(run.TotalPages, 4);
        EXPECT_TRUE(run.CountingPass);
        EXPECT_FALSE(run.ExportPass);
    };
    report->Preview();
    ASSERT_TRUE(report->ExportEmf(path("export.emf")));
    ASSERT_TRUE(report->ExportRtf(path("export.rtf"), 1));
    ASSERT_TRUE(report->ExportPdf(path("export.pdf")));
    EXPECT_TRUE(messages.errors.isEmpty());
    // Compares the files of the two ways byte by byte, page by page. The preview's picture is
    // first checked not to be empty, since two missing files could otherwise compare equal.
    for (int page = 1; page <= 4; ++page) {
        const std::string emf = std::to_string(page);
        const std::string preview = ReadTestFile(path("preview-0" + emf + ".emf"));
        EXPECT_FALSE(preview.empty()) << page;
        EXPECT_EQ(preview, ReadTestFile(path("export-0" + emf + ".emf"))) << page;
    }
    // A fifth file would mean a layout at the lower resolution.
    EXPECT_FALSE(std::filesystem::exists(path("preview-05.emf")));
    EXPECT_EQ(ReadTestFile(path("preview.rtf")), ReadTestFile(path("export.rtf")));
    EXPECT_EQ(ReadTestFile(path("preview.dcm")).substr(0, 5), "%PDF-");
    // The skip stands after the comparisons that need no outside tool, so those still run on a
    // machine without it.
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the PDF";
    const QString text = pdfText(QString::fromStdString(path("preview.pdf")));
    EXPECT_EQ(text, pdfText(QString::fromStdString(path("export.pdf"))));
    const QStringList pages = text.split(QLatin1Char('\f'));
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(pages.value(p).contains(QStringLiteral("Стр %1 из 4").arg(p + 1))) << p;
}

// A finished report is handed to the application registered for its type, and the preview window
// is not used. No registered application and one that fails to start give the user the same
// message.
TEST_F(ReportPreviewTest, SavedReportsOpenInTheirTypesApplicationAndAnUnknownTypeSaysSo)
{
    DesktopFolders desktop(path("xdg"));
    desktop.AddApplication("viewer", "/opt/viewer --open %u", { "application/pdf" });
    desktop.AddApplication("browser", "browser %U", { "text/html" });
    struct Case
    {
        const char* file;
        const char* program;
        std::vector<std::string> arguments;
    };
    // The first case covers an extension in capitals and a name with a blank and Cyrillic letters;
    // the name must arrive as a single argument in place of %u.
    for (const Case& c : { Case { "/data/отчёт 1.PDF", "/opt/viewer", { "--open", "/data/отчёт 1.PDF" } },
             Case { "/data/report.html", "browser", { "/data/report.html" } } }) {
        EXPECT_TRUE(report->OpenReportFile(c.file)) << c.file;
        EXPECT_EQ(launcher.program, c.program);
        EXPECT_EQ(launcher.arguments, c.arguments);
    }
    launcher.result = kProgramStillRunning; // a viewer that stays open was started
    EXPECT_TRUE(report->OpenReportFile("/data/report.pdf"));
    EXPECT_TRUE(messages.errors.isEmpty());

    // For an unknown type the launcher must not be called at all, so the count is taken first and
    // compared after.
    const int runs = launcher.runs;
    EXPECT_FALSE(report->OpenReportFile("/data/report.dcm"));
    EXPECT_EQ(launcher.runs, runs);
    launcher.result = kProgramNotStarted;
    EXPECT_FALSE(report->OpenReportFile("/data/report.pdf"));
    const QString cannot = QStringLiteral("Просмотр отчета в выбранном формате невозможен");
    EXPECT_EQ(messages.errors, (QStringList { cannot, cannot }));
    EXPECT_EQ(shown, 0);
}

TEST_F(ReportPreviewTest, APreparedReportInCapitalsIsPreviewedPrintedAndNavigatedButNeitherSavedNorEdited)
{
    DesktopFolders desktop(path("xdg"));
    // Without a word processor the edit button could be disabled for that reason alone;
    // registering one leaves the loaded file as the reason.
    desktop.AddApplication("writer", "writer %f", { "application/rtf" }); // a word processor is there
    const std::string file = savedReport("saved.PRP");
    options.MainRepPage = false; // the file keeps its pages whatever the report set holds now
    report->PreviewContext.SaveDialog = [](QWidget*, const FileDialogRequest&) {
        ADD_FAILURE() << "no save dialog for a loaded file";
        return FileDialogAnswer {};
    };
    script = [&](TPreviewWnd& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("saved.PRP"));
        // A loaded file has no report set behind it, so there is nothing to rebuild, save in
        // another format or edit.
        EXPECT_EQ(w.Report, nullptr);
        EXPECT_FALSE(w.CastButton->isEnabled());
        EXPECT_FALSE(w.SaveButton->isEnabled());
        EXPECT_FALSE(w.EditButton->isEnabled());
        // The handlers are called directly, past the disabled buttons, and must still do nothing:
        // the save dialog above would record a failure, and the launcher's count is checked to be
        // 0 afterwards.
        w.SaveButtonClick();
        w.EditButtonClick();
        EXPECT_EQ(w.PanelText(1), QStringLiteral("Всего страниц в отчете: 3"));
        testsupport::Child<QAction>(w, "NextButton")->trigger();
        EXPECT_EQ(w.Preview->PageNumber(), 2);
        testsupport::Child<QAction>(w, "LastButton")->trigger();
        EXPECT_EQ(w.Preview->PageNumber(), 3);
        EXPECT_FALSE(testsupport::Child<QAction>(w, "NextButton")->isEnabled());
        // Prints from within the open preview; the PDF is read after the window has closed.
        testsupport::Child<QAction>(w, "PrintButton")->trigger();
    };
    EXPECT_TRUE(report->OpenReportFile(file));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(launcher.runs, 0);
    EXPECT_TRUE(messages.errors.isEmpty());
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    const QStringList pages = pdfText(printers.pdf).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Стр %1 из 3").arg(p + 1))) << p;
}

// Four kinds of bad content are each refused with one message and no window: a file cut in half,
// one cut to 30 bytes, one with an impossible length inside, and one that was never a prepared
// report.
TEST_F(ReportPreviewTest, ADamagedOrForeignPreparedReportSaysItCannotBeLoaded)
{
    const std::string whole = ReadTestFile(savedReport("whole.prp"));
    // Makes sure that the cuts below really shorten the file and that byte 51 exists.
    ASSERT_GT(whole.size(), 200u);
    std::string longer = whole;
    // With the lowest byte stored first, byte 51 is the top one, so the length becomes at least
    // 0xFF000000, far beyond the file. A reader has to compare it with what is left before reading
    // or allocating.
    longer[51] = '\xFF'; // the first picture's length (bytes 48-51) runs past the file
    const std::string cases[] = { whole.substr(0, whole.size() / 2), whole.substr(0, 30), longer,
        "QuickReport prepared report" + std::string(100, '\0') };
    for (const std::string& bytes : cases) {
        messages.errors.clear();
        const std::string file
            = writeFile("bad.prp", std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_FALSE(report->PreviewReportFile(file));
        // What is wrong and what to do follow the file's name.
        ASSERT_EQ(messages.errors.size(), 1);
        EXPECT_TRUE(messages.errors[0].startsWith(QStringLiteral("Ошибка загрузки файла отчета bad.prp: ")))
            << messages.errors[0].toStdString();
        EXPECT_TRUE(messages.errors[0].contains(
            QStringLiteral("Файл поврежден или создан не программой комплекса; подготовьте отчет заново")))
            << messages.errors[0].toStdString();
    }
    messages.errors.clear();
    // A missing file gets a text of its own, as advice to prepare the report again would not fit a
    // wrong path.
    EXPECT_FALSE(report->OpenReportFile(path("missing.prp")));
    EXPECT_EQ(messages.errors,
        QStringList { QStringLiteral("Ошибка загрузки файла отчета missing.prp: файл не найден или не читается. "
                                     "Проверьте, что файл есть и доступен для чтения") });
    EXPECT_EQ(shown, 0);
}

} // namespace
