#include "gui/report/pageprint.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/progress.h"
#include "core/termsignal.h"
#include "gui/report/preparedreport.h"
#include "tests/gui/report/commandbytes.h"

namespace gui {
namespace {

using namespace gui::testing;

// A progress that records the pages shown and answers a cancel from `cancelAt` reports on, or,
// as the program's window does, when the session is to end.
class PrintProgress : public IProgress
{
public:
    int cancelAt = -1; // never
    std::function<void()> onReport;
    int reports = 0;
    std::vector<int> shown;
    bool finished = false;

    bool Report(std::int32_t, std::int64_t, std::int64_t) override { return Cancelled(); }
    bool Visible() override { return !finished; }
    void Open(const std::string&, std::uint8_t, std::int8_t) override { }
    void BeginStep(const std::string&, std::int32_t, std::int32_t) override { }
    void SetStepProgress(std::int32_t value) override
    {
        shown.push_back(value);
        ++reports;
        if (onReport)
            onReport();
    }
    bool Cancelled() override { return (cancelAt >= 0 && reports >= cancelAt) || core::TerminationStopsWork(); }
    void Finish() override { finished = true; }
};

PageStore PagesToPrint(const std::vector<std::vector<uint8_t>>& pages)
{
    PageStore read;
    EXPECT_TRUE(ParsePreparedReport(PreparedFileOf(pages), read));
    return read;
}

// A page read from a file that paints for seconds: a font change before each letter.
std::vector<uint8_t> SlowPrintPage()
{
    return FontChangePerLetterPage(FontChangesWithinBoundBytes);
}

// A page of a few quick drawings.
std::vector<uint8_t> QuickPrintPage()
{
    return FontChangePerLetterPage(10 * FontChangeBytes, 1);
}

class PagePrintTest : public ::testing::Test
{
protected:
    // A PDF printer writing `name` in the test's folder.
    void pdfPrinter(const QString& name = QStringLiteral("printed.pdf"))
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(name));
        printer.setResolution(300);
        printer.setFullPage(true);
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    QTemporaryDir folder;
    QPrinter printer;
    PrintProgress progress;
};

TEST_F(PagePrintTest, EveryPageIsDrawnIntoTheFileAndNothingElseIsLeft)
{
    pdfPrinter();
    const PageStore pages = PagesToPrint({ QuickPrintPage(), QuickPrintPage(), QuickPrintPage() });
    const PrintResult printed = PrintPageStore(pages, printer, &progress);
    EXPECT_EQ(printed.Outcome, PrintOutcome::Printed);
    EXPECT_EQ(printed.PagesDrawn, 3);
    EXPECT_EQ(files(), std::vector<std::string> { "printed.pdf" });
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(printer.outputFileName(), folder.filePath(QStringLiteral("printed.pdf")));
    // Without a progress the pages print all the same.
    EXPECT_EQ(PrintPageStore(pages, printer).Outcome, PrintOutcome::Printed);
}

// A cancel heard while a page that paints for seconds is drawn stops the drawing within that
// page and drops the job: no file, and a file the printer would have replaced stays as it was.
TEST_F(PagePrintTest, ACancelWhileAPageIsDrawnStopsWithinThePageAndLeavesNoFile)
{
    pdfPrinter();
    {
        std::ofstream earlier(folder.filePath(QStringLiteral("printed.pdf")).toStdString());
        earlier << "earlier";
    }
    const PageStore pages = PagesToPrint({ SlowPrintPage(), SlowPrintPage(), SlowPrintPage() });
    progress.cancelAt = 1;
    const PrintResult printed = PrintPageStore(pages, printer, &progress);
    EXPECT_EQ(printed.Outcome, PrintOutcome::Cancelled);
    EXPECT_EQ(printed.PagesDrawn, 0);
    EXPECT_EQ(files(), std::vector<std::string> { "printed.pdf" });
    std::ifstream earlier(folder.filePath(QStringLiteral("printed.pdf")).toStdString());
    std::string text;
    earlier >> text;
    EXPECT_EQ(text, "earlier");
    EXPECT_TRUE(progress.finished);
}

TEST_F(PagePrintTest, APrinterThatCannotStartFailsAndLeavesNothing)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("no such folder/printed.pdf")));
    const PrintResult printed = PrintPageStore(PagesToPrint({ QuickPrintPage() }), printer, &progress);
    EXPECT_EQ(printed.Outcome, PrintOutcome::Failed);
    EXPECT_TRUE(files().empty());
}

// The session asked to end (SIGTERM, as at logout) while a page is drawn: the print is no work
// that must finish first, so it stops as at a cancel and leaves no file. Run in a child: the
// request stays for the process.
TEST_F(PagePrintTest, TheEndOfTheSessionWhileAPageIsDrawnStopsThePrint)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            pdfPrinter();
            const PageStore pages = PagesToPrint({ SlowPrintPage(), SlowPrintPage() });
            progress.onReport = [] {
                if (!core::TerminationRequested() && (core::InstallTerminationPipe() < 0 || ::raise(SIGTERM) != 0))
                    ::_exit(90);
            };
            const PrintResult printed = PrintPageStore(pages, printer, &progress);
            if (printed.Outcome != PrintOutcome::Cancelled || printed.PagesDrawn != 0)
                ::_exit(1);
            ::_exit(files().empty() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace gui
