#include "gui/report/pageprint.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <unistd.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/progress.h"
#include "core/termsignal.h"
#include "gui/report/preparedreport.h"
#include "core/tempfolder.h"
#include "gui/report/printerseam.h"
#include "tests/gui/report/commandbytes.h"
#include "tests/gui/report/silentscheduler.h"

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

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

// A print queue whose scheduler does not answer: the job goes over away from the window's thread,
// which goes on answering until the scheduler does; past the bound the window says the printer
// does not answer, in the progress of a loaded report (up throughout) as in the report set's
// (opened only then). A scheduler that answers within the bound is not said to be silent.
TEST_F(PagePrintTest, ASilentSchedulerLeavesTheWindowAnsweringAndIsSaidToPastTheBound)
{
    for (const PrintWindow window : { PrintWindow::Throughout, PrintWindow::WhenSilent }) {
        for (const bool silent : { true, false }) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(window) << " silent " << silent);
            const auto scheduler = std::make_shared<SilentScheduler>();
            if (!silent)
                scheduler->Release();
            const PrintHandOff handOff { scheduler, silent ? std::chrono::milliseconds(0) : std::chrono::hours(1) };
            StepLog log;
            QPrinter queue; // no output file: a print queue
            queue.setResolution(300);
            queue.setFullPage(true);
            const WindowProbe probe(*scheduler, true);
            const PrintResult printed
                = PrintPageStore(PagesToPrint({ QuickPrintPage(), QuickPrintPage() }), queue, &log, window, handOff);
            EXPECT_EQ(printed.Outcome, PrintOutcome::Printed);
            EXPECT_EQ(printed.PagesDrawn, 2);
            EXPECT_EQ(scheduler->Submitted(), 1);
            EXPECT_FALSE(scheduler->OnWindowThread());
            EXPECT_EQ(probe.ServedWhileBlocked, silent);
            EXPECT_EQ(log.Said("Принтер не отвечает"), silent);
            EXPECT_EQ(log.Visible(), false);
            EXPECT_TRUE(scheduler->Withdrawn().empty());
            for (const std::string& spool : scheduler->Spools())
                EXPECT_FALSE(std::filesystem::exists(spool)) << spool;
        }
    }
}

// A cancel while the scheduler is silent gives the print up at once; a job the scheduler takes
// after that is withdrawn, so nothing prints.
TEST_F(PagePrintTest, ACancelWhileTheSchedulerIsSilentSendsNothing)
{
    for (const PrintWindow window : { PrintWindow::Throughout, PrintWindow::WhenSilent }) {
        SCOPED_TRACE(static_cast<int>(window));
        const auto scheduler = std::make_shared<SilentScheduler>();
        StepLog log;
        log.cancel = [&] { return scheduler->Blocked(); };
        QPrinter queue;
        queue.setResolution(300);
        const PrintResult printed = PrintPageStore(PagesToPrint({ QuickPrintPage() }), queue, &log, window,
            PrintHandOff { scheduler, std::chrono::milliseconds(0) });
        EXPECT_EQ(printed.Outcome, PrintOutcome::Cancelled);
        EXPECT_FALSE(scheduler->OnWindowThread());
        ASSERT_EQ(scheduler->Submitted(), 1);
        scheduler->Release();
        scheduler->AwaitWithdrawn();
        EXPECT_EQ(scheduler->Withdrawn(), std::vector<int> { 7 });
    }
}

// The end of the session while the scheduler is silent, under the hourglass with no window up:
// the print is given up and what the scheduler takes later is withdrawn. Run in a child: the
// request stays for the process.
TEST_F(PagePrintTest, TheEndOfTheSessionWhileTheSchedulerIsSilentSendsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto scheduler = std::make_shared<SilentScheduler>();
            QTimer ending;
            ending.setInterval(0);
            QObject::connect(&ending, &QTimer::timeout, [&] {
                if (scheduler->Blocked() && !core::TerminationRequested()
                    && (core::InstallTerminationPipe() < 0 || ::raise(SIGTERM) != 0))
                    ::_exit(90);
            });
            ending.start();
            QPrinter queue;
            queue.setResolution(300);
            const PrintResult printed = PrintPageStore(PagesToPrint({ QuickPrintPage() }), queue, nullptr,
                PrintWindow::WhenSilent, PrintHandOff { scheduler, std::chrono::hours(1) });
            if (printed.Outcome != PrintOutcome::Cancelled || scheduler->OnWindowThread())
                ::_exit(1);
            scheduler->Release();
            scheduler->AwaitWithdrawn();
            ::_exit(scheduler->Withdrawn() == std::vector<int> { 7 } ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without a spool file a print queue gets nothing: the pages are not drawn at all, so a cancel
// cannot hand what was drawn to the toolkit's own queue engine either.
TEST_F(PagePrintTest, WithoutASpoolFileNothingIsDrawnOrSent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::error_code ignored;
            std::filesystem::remove_all(core::ProcessTempFolder().Path(), ignored);
            const auto scheduler = std::make_shared<SilentScheduler>();
            scheduler->Release();
            StepLog log;
            log.cancel = [] { return true; };
            QPrinter queue;
            queue.setResolution(300);
            const PrintResult printed = PrintPageStore(PagesToPrint({ QuickPrintPage() }), queue, &log,
                PrintWindow::Throughout, PrintHandOff { scheduler, std::chrono::hours(1) });
            if (printed.Outcome != PrintOutcome::Failed || printed.PagesDrawn != 0)
                ::_exit(1);
            ::_exit(scheduler->Submitted() == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A link at the part file's name, put there before the print (at the name a part file used to
// have) or after the part file was created and before its pages are written, is not written
// through: the file it points to stays as it was, and the link is not put in the file's place.
TEST_F(PagePrintTest, ALinkAtThePartFilesNameIsNotWrittenThrough)
{
    pdfPrinter();
    const std::string victim = folder.filePath(QStringLiteral("victim")).toStdString();
    {
        std::ofstream kept(victim);
        kept << "kept";
    }
    const std::filesystem::path target = folder.filePath(QStringLiteral("printed.pdf")).toStdString();
    std::filesystem::create_symlink(victim, target.string() + ".part");
    bool swapped = false;
    progress.onReport = nullptr;
    StepLog log;
    log.onOpen = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("printed.pdf.") && name.ends_with(".part") && name != "printed.pdf.part"
                && !entry.is_symlink()) {
                std::filesystem::remove(entry.path());
                std::filesystem::create_symlink(victim, entry.path());
                swapped = true;
            }
        }
    };
    const PrintResult printed = PrintPageStore(PagesToPrint({ QuickPrintPage() }), printer, &log);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(printed.Outcome, PrintOutcome::Failed);
    EXPECT_EQ(ReadAll(victim), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(target));

    // Without a link the file is printed whole, and the link at the old name is left alone.
    log.onOpen = nullptr;
    EXPECT_EQ(PrintPageStore(PagesToPrint({ QuickPrintPage() }), printer, &log).Outcome, PrintOutcome::Printed);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
    EXPECT_EQ(ReadAll(victim), "kept");
}

// A file printed while its folder is moved away, and a copy of it put at its name, is placed whole in
// the folder it was made in; the copy, with the part of the file it was made with, is left as it
// was.
TEST_F(PagePrintTest, AFilePrintedWhileItsFolderIsSwappedEndsInTheFolderItWasMadeIn)
{
    namespace fs = std::filesystem;
    const std::string held = folder.filePath(QStringLiteral("held")).toStdString();
    const std::string moved = folder.filePath(QStringLiteral("moved")).toStdString();
    fs::create_directories(held);
    {
        std::ofstream earlier(held + "/printed.pdf");
        earlier << "earlier";
    }
    pdfPrinter(QStringLiteral("held/printed.pdf"));
    const auto namesIn = [](const std::string& where) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Swapped as the print's window opens: its part file is made by then, no page written yet.
    std::vector<std::string> copied;
    StepLog log;
    log.onOpen = [&] {
        if (!copied.empty())
            return;
        fs::rename(held, moved);
        fs::copy(moved, held, fs::copy_options::recursive);
        copied = namesIn(held);
    };
    const PrintResult printed
        = PrintPageStore(PagesToPrint({ QuickPrintPage(), QuickPrintPage(), QuickPrintPage() }), printer, &log);
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(printed.Outcome, PrintOutcome::Printed);
    EXPECT_EQ(namesIn(held), copied);
    EXPECT_EQ(ReadAll(held + "/printed.pdf"), "earlier");
    EXPECT_EQ(namesIn(moved), std::vector<std::string> { "printed.pdf" });
    EXPECT_TRUE(ReadAll(moved + "/printed.pdf").starts_with("%PDF"));
}

} // namespace
} // namespace gui
