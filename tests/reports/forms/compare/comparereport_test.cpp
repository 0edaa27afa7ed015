/*
 * Prints made-up comparison tables through the compare report and reads the page texts back.
 * `comparison` builds a table and `Printout` owns the run state, options and printer; its
 * `prepare` makes a counting pass and then a printing pass, and leaves one joined string per page
 * in `pages`. The tests check the column layout, heading rows, an empty table and page numbering
 * over many pages. The last one goes through the preview window instead, which builds the
 * printer's own composite.
 */
#include "reports/forms/compare/comparereport.h"

#include <QAction>

#include <gtest/gtest.h>

#include "tests/reports/picturetestkit.h"
#include "tests/reports/printtestkit.h"
#include "reports/engine/previewwnd.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportcomponents.h"
#include "support/widgetevents.h"

namespace {

using picturetest::Texts;

// A comparison of `columns - 1` studies: a heading, then data rows.
TCompareTable comparison(int columns, int dataRows = 30, bool headingsOnly = false)
{
    // Value cells hold 700 + row + column, so an expected number can be traced to its cell. `Rows`
    // and `Heading` must grow together, one flag a row; row 0 is the title row and is not flagged
    // as a heading.
    TCompareTable t;
    t.Columns = columns;
    QStringList titles { QStringLiteral("Показатель") };
    for (int c = 1; c < columns; ++c)
        titles.append(QStringLiteral("Иванов И. И.|%1.03.2026").arg(c, 2, 10, QLatin1Char('0')));
    t.Rows.push_back(titles);
    t.Heading.push_back(false);
    for (int r = 0; r < dataRows; ++r) {
        // Every tenth data row, from r = 0, opens a group. Heading rows get value cells too, which
        // lets a test show that the form leaves those values out.
        const bool heading = headingsOnly || r % 10 == 0;
        QStringList row { heading ? QStringLiteral("Группа %1").arg(r / 10 + 1)
                                  : QStringLiteral("Показатель %1").arg(r) };
        for (int c = 1; c < columns; ++c)
            row.append(QStringLiteral("%1|мс").arg(700 + r + c));
        t.Rows.push_back(row);
        t.Heading.push_back(heading);
    }
    return t;
}

// A printer with all the state it reads. The environment holds pointers to `run` and `options` of
// this same object, so it must stay where it was built.
struct Printout
{
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment;
    std::unique_ptr<TCompareReportPrinter> printer;
    std::vector<QString> pages;

    explicit Printout(const TCompareTable& table, bool studies = true)
    {
        environment.Run = &run;
        environment.Options = &options;
        environment.Now = [] { return TDateTime(46000.5); };
        reporttest::NameProgramParts(environment);
        printer = std::make_unique<TCompareReportPrinter>(environment);
        // Only the table's address is kept, so the caller's table has to outlive the printout;
        // that is why the tests name their tables instead of passing temporaries.
        printer->Form.SourceGrid = &table;
        printer->Form.ComparesStudies = studies;
    }

    // Counted, then printed with the counted total, as the preview builds it.
    const gui::PageStore& prepare()
    {
        // Starting from a fresh run state lets `prepare` be called again without a page number or
        // total left from before.
        run = TReportRunState {};
        run.CountingPass = true;
        const int counted = printer->Composite.Prepare(300);
        run.TotalPages = counted;
        run.CountingPass = false;
        // The page counter runs on from pass to pass, so without this the printed pages would be
        // numbered from where the counting stopped.
        run.CurrentPage = 0;
        // Both passes must break the table at the same places, or the total in the footers would
        // be wrong.
        EXPECT_EQ(printer->Composite.Prepare(300), counted);
        pages.clear();
        const gui::PageStore& store = printer->Composite.Pages();
        for (int i = 0; i < store.PageCount(); ++i)
            pages.push_back(Texts(store.Page(i).Picture).join(QStringLiteral(" | ")));
        return store;
    }
};

TEST(CompareReport, ColumnsFollowTheTable)
{
    const TCompareTable three = comparison(3);
    Printout p(three);
    const gui::PageStore& store = p.prepare();
    TCompareReport& form = p.printer->Form;
    const double s = form.Separators[0]->Width;
    // The room for values is the frame less its line and the label column. Three table columns
    // mean two value columns, and three separator widths come off before the rest is halved.
    const double w = form.TitleShape->Width - gui::FromDesign(3) - form.TitleCol0->Width;
    EXPECT_DOUBLE_EQ(form.TitleCols[0]->Width, (w - 3 * s) / 2);
    EXPECT_DOUBLE_EQ(form.LabelCols[1]->Width, (w - 3 * s) / 2);
    EXPECT_TRUE(form.TitleCols[1]->Enabled);
    // The form has four value column slots; those beyond the table's columns are switched off
    // along with their separators.
    EXPECT_FALSE(form.TitleCols[2]->Enabled || form.TitleCols[3]->Enabled);
    EXPECT_FALSE(form.LabelCols[2]->Enabled || form.Separators[2]->Enabled || form.Separators[3]->Enabled);
    ASSERT_EQ(p.pages.size(), 1u);
    const QString& page = p.pages[0];
    EXPECT_TRUE(page.contains(QStringLiteral("Динамика показателей по результатам выполненных исследований")));
    EXPECT_TRUE(page.contains(QStringLiteral("01.03.2026")));
    EXPECT_FALSE(page.contains(QStringLiteral("Иванов")));
    // This is data row 1, column 1: 700 + 1 + 1, with the bar before the unit printed as a space.
    // Row 0 also holds a 702, in column 2, but it is a heading row.
    EXPECT_TRUE(page.contains(QStringLiteral("702 мс")));
    EXPECT_TRUE(page.contains(QStringLiteral("Группа 2")));
    EXPECT_TRUE(
        page.contains(QStringLiteral("Сравнительная динамика показателей     Приложение к отчету     Стр 1 из 1")));
    EXPECT_TRUE(page.contains(QStringLiteral("Дата печати: ")));
    EXPECT_TRUE(picturetest::SavePage(store.Page(0), "compare-report-page-1.png"));

    // Seven columns are the labels and six values, more than the four slots. The first four are
    // printed and the rest dropped, so the date of column 4 appears and that of column 5 does not.
    const TCompareTable seven = comparison(7);
    Printout wide(seven, false);
    wide.prepare();
    for (gui::ReportLabel* title : wide.printer->Form.TitleCols)
        EXPECT_TRUE(title->Enabled);
    EXPECT_TRUE(wide.pages[0].contains(QStringLiteral("04.03.2026")));
    EXPECT_FALSE(wide.pages[0].contains(QStringLiteral("05.03.2026")));
    EXPECT_TRUE(
        wide.pages[0].contains(QStringLiteral("Сравнение показателей, полученных в разные периоды исследования")));
}

TEST(CompareReport, HeadingRowsOnlyAndNoRowsAtAll)
{
    // All five rows are headings although their value cells are filled, so a unit on the page
    // would mean that a heading row printed its values.
    const TCompareTable headings = comparison(4, 5, true);
    Printout p(headings);
    p.prepare();
    EXPECT_TRUE(p.pages[0].contains(QStringLiteral("Группа 1")));
    EXPECT_FALSE(p.pages[0].contains(QStringLiteral(" мс")));

    // With the title row alone the data band is switched off, yet a page with the column titles
    // still comes out.
    const TCompareTable titles = comparison(4, 0);
    Printout empty(titles);
    empty.prepare();
    EXPECT_FALSE(empty.printer->Form.DataBand->Enabled);
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_TRUE(empty.pages[0].contains(QStringLiteral("Показатель")));
    EXPECT_TRUE(empty.pages[0].contains(QStringLiteral("03.03.2026")));

    // A long table goes on over pages, every footer with the counted total.
    const TCompareTable tall = comparison(5, 200);
    Printout many(tall);
    many.prepare();
    // On a single page the loop below could not tell a counted total from a running number.
    ASSERT_GT(many.pages.size(), 1u);
    for (std::size_t i = 0; i < many.pages.size(); ++i)
        EXPECT_TRUE(many.pages[i].contains(QStringLiteral("Стр %1 из %2").arg(i + 1).arg(many.pages.size()))) << i;
}

TEST(CompareReport, ThePreviewBuildsTheHoldersOwnCompositeQuietlyWithoutTheStructureButton)
{
    const TCompareTable tall = comparison(5, 200);
    Printout p(tall);
    printtest::ProgressLog progress;
    p.environment.Progress = &progress;
    // The printer is built anew once the progress log is in the environment, so its forms are
    // constructed with it; the new form then needs its source table named again.
    p.printer = std::make_unique<TCompareReportPrinter>(p.environment);
    p.printer->Form.SourceGrid = &tall;
    printtest::Printers printers;
    printtest::Messages messages;
    TPreviewContext context;
    int shown = 0;
    // Takes the place of the modal loop: the window exists only during this call, so all checks on
    // it are made inside.
    context.ShowModal = [&](TPreviewWnd& w) {
        ++shown;
        EXPECT_EQ(w.Report, &p.printer->Composite);
        EXPECT_TRUE(w.NoProgress);
        EXPECT_FALSE(w.CastButton->isEnabled());
        w.show();
        // The timer's handler is called by hand, so the report is built at once without waiting
        // for the event loop; saving is enabled afterwards.
        w.TimerTimer();
        EXPECT_TRUE(w.SaveButton->isEnabled());
        testsupport::Child<QAction>(w, "LastButton")->trigger();
        EXPECT_EQ(w.PanelText(1), QStringLiteral("Всего страниц в отчете: %1").arg(p.run.TotalPages));
        EXPECT_EQ(w.PanelText(0), QStringLiteral("Текущая страница: %1").arg(p.run.TotalPages));
        w.close();
    };
    p.printer->Preview(printers, messages.make(), nullptr, context);
    // Had the callback not run, the checks inside it would have been skipped silently.
    EXPECT_EQ(shown, 1);
    EXPECT_GT(p.run.TotalPages, 1);
    // The log was there to be used, so a zero shows that the preview opened no progress window.
    EXPECT_EQ(progress.opened, 0);
    EXPECT_TRUE(messages.errors.isEmpty());
    const gui::PageStore& pages = p.printer->Composite.Pages();
    const QString last = Texts(pages.Page(pages.PageCount() - 1).Picture).join(QStringLiteral(" | "));
    EXPECT_TRUE(last.contains(QStringLiteral("Стр %1 из %1").arg(p.run.TotalPages)));
}

} // namespace
