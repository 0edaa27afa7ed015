#include "reports/mechanics/itemforms.h"

#include <vector>

#include <gtest/gtest.h>

#include "gui/report/pagestore.h"
#include "gui/report/reportcomponents.h"
#include "tests/reports/picturetestkit.h"
#include "reports/mechanics/pagebands.h"
#include "reports/engine/rootreport.h"

namespace {

// A form of picked items built in code: a heading over every page and one unit of a given height
// per line, fitted to the pages by TItemPageFit; where each unit printed is logged.
class UnitsForm : public TRootReport
{
public:
    explicit UnitsForm(const TReportEnvironment& environment)
        : TRootReport(environment)
    {
        Heading = &AddBand(gui::BandKind::Title, QStringLiteral("Heading"));
        Heading->Height = 87.3;
        Heading->Add<gui::ReportLabel>().Text = QStringLiteral("Заголовок");
        Data = &AddBand(gui::BandKind::Strings, QStringLiteral("Data"));
        Data->BeforePrint = [this](gui::ReportBand& band, bool&) {
            const int line = band.CurrentLine();
            band.Height = Heights[static_cast<std::size_t>(line)];
            std::optional<double> next;
            if (static_cast<std::size_t>(line) + 1 < Heights.size())
                next = Heights[static_cast<std::size_t>(line) + 1];
            band.Height += Fit.Place(band.Height, next);
        };
        Data->AfterPrint = [this](gui::ReportBand&) { Printed.push_back({ PageNumber(), CurrentY() }); };
        BeforePrint = [this](gui::ReportForm&, bool& print) {
            TRootReport::QuickRepBeforePrint(print);
            HeadEveryPage(*Heading, Environment().Run->CurrentPage, 1);
            Fit.Start(UsableHeight(*this, Heading));
            Data->Lines.clear();
            for (std::size_t i = 0; i < Heights.size(); ++i)
                Data->Lines.push_back(gui::StringsLine { QStringLiteral("U"), {} });
            Printed.clear();
        };
        StartPage = [this](gui::ReportForm&) {
            TRootReport::QuickRepStartPage();
            HeadEveryPage(*Heading, Environment().Run->CurrentPage, 2);
        };
    }

    struct Where
    {
        int page;
        double bottom; // native units from the top of the page
    };
    gui::ReportBand* Heading = nullptr;
    gui::ReportBand* Data = nullptr;
    TItemPageFit Fit;
    std::vector<double> Heights;
    std::vector<Where> Printed;
};

struct UnitsRun
{
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment;
    UnitsForm form;
    gui::PageStore pages;

    explicit UnitsRun(int pagesBefore = 0)
        : environment(makeEnvironment())
        , form(environment)
    {
        run.CurrentPage = pagesBefore;
    }
    TReportEnvironment makeEnvironment()
    {
        TReportEnvironment e;
        e.Run = &run;
        e.Options = &options;
        reporttest::NameProgramParts(e);
        return e;
    }
    double footerTop() const { return form.PageLength - form.BottomMargin - form.PageFooter->Height; }
    void prepare() { form.Prepare(300, pages); }
};

TEST(ItemPageFit, AUnitThatDoesNotFitStartsTheNextPageAndTheLastReachesTheFooter)
{
    TItemPageFit fit;
    fit.Start(100);
    EXPECT_EQ(fit.Place(30, 30), 0);
    EXPECT_EQ(fit.Place(30, 30), 0);
    EXPECT_EQ(fit.Used(), 60);
    EXPECT_EQ(fit.Place(30, 30), 10); // 10 left, the next needs 30
    EXPECT_EQ(fit.Used(), 0);
    EXPECT_EQ(fit.Place(30, 70), 0); // exactly the rest of the page
    EXPECT_EQ(fit.Place(70, std::nullopt), 0);
    EXPECT_EQ(fit.Place(0, std::nullopt), 0); // nothing remains to stretch by
    fit.Start(100);
    EXPECT_EQ(fit.Place(40, std::nullopt), 60);
    // A band larger than the rest goes to the next page in the engine and is counted there.
    fit.Start(100);
    EXPECT_EQ(fit.Place(60, 30), 0);
    EXPECT_EQ(fit.Place(30, 50), 10);
    fit.Start(100);
    EXPECT_EQ(fit.Place(60, 30), 0);
    EXPECT_EQ(fit.Place(50, 20), 0);
    EXPECT_EQ(fit.Used(), 50);
}

TEST(ItemPageFit, UnitsOfAFormBreakAsEstimatedWithTheHeadingOnEveryPage)
{
    // The form does not open the report: two pages came before it.
    UnitsRun r(2);
    const double usable = UsableHeight(r.form, r.form.Heading);
    EXPECT_DOUBLE_EQ(usable,
        r.form.PageLength - r.form.Heading->Height - r.form.PageFooter->Height - r.form.PageHeader->Height - 200);
    const double third = usable / 3;
    r.form.Heights = { third, third, third + 1, third, third };
    r.prepare();

    ASSERT_EQ(r.pages.PageCount(), 3);
    ASSERT_EQ(r.form.Printed.size(), 5u);
    const std::vector<int> pages { r.form.Printed[0].page, r.form.Printed[1].page, r.form.Printed[2].page,
        r.form.Printed[3].page, r.form.Printed[4].page };
    EXPECT_EQ(pages, (std::vector<int> { 1, 1, 2, 2, 3 }));
    // The band before each break and the last one end at the footer.
    for (const std::size_t i : { 1u, 3u, 4u })
        EXPECT_NEAR(r.form.Printed[i].bottom, r.footerTop(), 0.01) << i;
    // The heading heads every page: a column header once the form's first page has begun.
    EXPECT_EQ(r.form.Heading->Kind, gui::BandKind::ColumnHeader);
    for (int page = 0; page < r.pages.PageCount(); ++page)
        EXPECT_TRUE(picturetest::Texts(r.pages.Page(page).Picture).contains(QStringLiteral("Заголовок"))) << page;
    EXPECT_EQ(r.run.CurrentPage, 5);
}

TEST(ItemPageFit, AFormWithoutUnitsPrintsNoBody)
{
    UnitsRun r;
    r.prepare();
    EXPECT_TRUE(r.form.Printed.empty());
    EXPECT_LE(r.pages.PageCount(), 1);
}

TEST(NoteHeight, CountsEachLineAndItsWholeMemoWidths)
{
    struct Case
    {
        std::vector<double> widths;
        double memo;
        int lines;
    };
    const Case cases[] = {
        { { 300, 1000, 200 }, 500, 5 }, // the second twice the memo's width
        { { 499 }, 500, 1 },
        { { 500 }, 500, 2 },
        { { 1499, 0 }, 500, 4 },
        { {}, 500, 0 },
        { { 800 }, 0, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteLineCount(c.widths, c.memo), c.lines) << c.widths.size() << " " << c.memo;
}

TEST(NoteHeight, AMemoNeverCutsOffALineItWraps)
{
    UnitsRun r;
    r.prepare(); // sets the pass's resolution
    gui::ReportMemo memo;
    memo.Width = 300;
    const double line = memo.LineHeight(r.form.Measure());
    EXPECT_EQ(NoteHeight(r.form, memo, QString()), 0);
    EXPECT_DOUBLE_EQ(NoteHeight(r.form, memo, QStringLiteral("Примечание")), line);
    EXPECT_DOUBLE_EQ(NoteHeight(r.form, memo, QStringLiteral("Первая\n\nтретья")), 3 * line);
    // Words that wrap into more lines than their width alone tells.
    const QString words = QStringLiteral("слово ").repeated(40).trimmed();
    memo.Lines = QStringList { words };
    const double wrapped = line * static_cast<double>(memo.PrintedLines(r.form.Measure()).size());
    EXPECT_GE(NoteHeight(r.form, memo, words), wrapped);
    EXPECT_GT(wrapped, 2 * line);
}

TEST(CloseToFooter, TakesTheRestOfThePageAndPrintsOnlyWhenThereIsOne)
{
    UnitsRun r;
    r.form.Heights = { 300 };
    gui::ReportBand& closing = r.form.AddBand(gui::BandKind::Detail, QStringLiteral("Closing"));
    double printedAt = -1;
    bool printed = false;
    closing.BeforePrint = [&](gui::ReportBand& band, bool& print) {
        CloseToFooter(r.form, band, print);
        printed = print;
        printedAt = r.form.CurrentY() + band.Height;
    };
    r.prepare();
    EXPECT_EQ(r.pages.PageCount(), 1);
    // The last unit already reaches the footer, so nothing is left to close.
    EXPECT_FALSE(printed);
    r.form.Data->BeforePrint = [](gui::ReportBand& band, bool&) { band.Height = 300; };
    r.prepare();
    EXPECT_TRUE(printed);
    EXPECT_NEAR(printedAt, r.footerTop() - r.form.PageFooterFrameWidth(), 0.01);
}

} // namespace
