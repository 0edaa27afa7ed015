#include "gui/report/pageprint.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>

#include "core/fileio.h"
#include "core/progress.h"
#include "foundation/fileutils.h"
#include "gui/report/pagecommands.h"
#include "gui/report/pagestore.h"
#include "gui/report/printerseam.h"
#include "gui/report/schedulerwait.h"

namespace gui {
namespace {

// The options the print set-up dialog gathered for a CUPS queue, a property of the toolkit's
// CUPS print engine: name and value in turn.
constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The sheet options of a job as the toolkit's CUPS engine hands its own spool file on: paper,
// copies, sides and the dialog's options.
PrintQueues::JobOptions JobOptionsOf(QPrinter& printer)
{
    PrintQueues::JobOptions options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (landscape)
        options.emplace_back("landscape", "");
    const QStringList dialog = printer.printEngine()->property(CupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < dialog.size(); i += 2)
        options.emplace_back(dialog[i].toLocal8Bit(), dialog[i + 1].toLocal8Bit());
    return options;
}

// A spool file handed to a queue; the hand-off owns it, and outlives the print when the print is
// given up.
struct QueueJob
{
    std::shared_ptr<const PrintQueues> Queues;
    QByteArray Queue; // without its instance: the instance only chose the settings
    std::string Spool;
    QByteArray Title;
    PrintQueues::JobOptions Options;
    int Number = 0; // the job's number once the scheduler took it
    bool Taken = false; // taken, and not given up
};

// Hands the job to its queue away from the window's thread and, when the print was given up
// meanwhile, withdraws what the scheduler took. The spool file is removed once the scheduler has
// read it. True when the job was taken; false when the queue refused it or the print was given
// up (`givenUp`).
bool HandJobOver(const std::shared_ptr<QueueJob>& job, const SchedulerWait& wait, bool& givenUp)
{
    const SchedulerAnswer answer = AskScheduler(
        [job](const std::atomic<bool>&) {
            job->Number = job->Queues->Submit(job->Queue, QString::fromStdString(job->Spool), job->Title, job->Options);
        },
        wait,
        [job](bool abandoned) {
            if (abandoned && job->Number > 0)
                job->Queues->Withdraw(job->Queue, job->Number);
            std::error_code ignored;
            std::filesystem::remove(job->Spool, ignored);
            job->Taken = job->Number > 0 && !abandoned;
        });
    givenUp = answer == SchedulerAnswer::GivenUp;
    return !givenUp && job->Taken;
}

// Where the job is written until it is whole, and where it goes then.
class PrintSpool
{
public:
    PrintSpool(QPrinter& printer, const PrintHandOff& handOff)
        : m_printer(printer)
        , m_target(printer.outputFileName())
        , m_part(m_target.toStdString())
    {
        if (m_target.isEmpty()) {
            // A queue: the spool file is the program's own, in its private temporary folder.
            m_job = std::make_shared<QueueJob>();
            m_job->Queues = handOff.Queues != nullptr ? handOff.Queues : std::make_shared<CupsQueues>();
            m_job->Spool = MakeTempFileName("PRN", ".spool");
            m_job->Queue = printer.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
            m_job->Title = printer.docName().toLocal8Bit();
            m_job->Options = JobOptionsOf(printer);
            m_ready = !m_job->Spool.empty();
            if (m_ready)
                printer.setOutputFileName(QString::fromStdString(m_job->Spool));
            return;
        }
        // The printer opens its file by name: it is given the name of the descriptor created, so
        // that whatever is put at the part file's name meanwhile is not written through.
        const int fd = m_part.Create();
        m_ready = fd >= 0;
        if (m_ready)
            printer.setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(fd));
    }
    ~PrintSpool()
    {
        if (m_job != nullptr && !m_handedOver && !m_job->Spool.empty()) {
            std::error_code ignored;
            std::filesystem::remove(m_job->Spool, ignored);
        }
        m_printer.setOutputFileName(m_target);
    }
    PrintSpool(const PrintSpool&) = delete;
    PrintSpool& operator=(const PrintSpool&) = delete;

    // The job has somewhere to be written whole: without it nothing is drawn.
    bool Ready() const { return m_ready; }
    // A queue's spool, handed over by Deliver.
    std::shared_ptr<QueueJob> Job() const { return m_job; }

    // Puts a file printer's whole job into place; false when the part file is no longer the one
    // created.
    bool Place() { return m_part.Commit(false); }

    // Hands a queue's spool over (HandJobOver), which owns it from here.
    bool Deliver(const SchedulerWait& wait, bool& givenUp)
    {
        m_handedOver = true;
        return HandJobOver(m_job, wait, givenUp);
    }

private:
    QPrinter& m_printer;
    QString m_target; // the file the printer writes, empty for a queue
    core::PartFile m_part;
    std::shared_ptr<QueueJob> m_job;
    bool m_ready = false;
    bool m_handedOver = false;
};

// What the drawing away from the window's thread shares with it.
struct Drawing
{
    std::mutex Lock;
    std::condition_variable Changed;
    int PagesDrawn = 0;
    bool Done = false;
    bool Started = true; // the printer could be started and every new sheet had
    std::atomic<bool> Abandoned { false };
};

void DrawPages(const PageStore& pages, QPrinter& printer, Drawing& drawing)
{
    const PaintDeadline deadline { std::chrono::steady_clock::time_point::max(), &drawing.Abandoned };
    QPainter painter;
    bool started = painter.begin(&printer);
    for (int i = 0; started && i < pages.PageCount() && !drawing.Abandoned; ++i) {
        if (i > 0 && !printer.newPage()) {
            started = false;
            break;
        }
        if (!DrawStoredPage(painter, pages.Page(i), printer.resolution(), deadline))
            break;
        const std::lock_guard lock(drawing.Lock);
        ++drawing.PagesDrawn;
        drawing.Changed.notify_all();
    }
    if (painter.isActive())
        started = painter.end() && started;
    const std::lock_guard lock(drawing.Lock);
    drawing.Started = started;
    drawing.Done = true;
    drawing.Changed.notify_all();
}

} // namespace

PrintResult PrintPageStore(const PageStore& pages, QPrinter& printer, IProgress* progress, PrintWindow window)
{
    return PrintPageStore(pages, printer, progress, window, PrintHandOff {});
}

PrintResult PrintPageStore(
    const PageStore& pages, QPrinter& printer, IProgress* progress, PrintWindow window, const PrintHandOff& handOff)
{
    if (pages.PageCount() == 0)
        return {};
    PrintSpool spool(printer, handOff);
    if (!spool.Ready())
        return { PrintOutcome::Failed, 0 };
    IProgress* drawingProgress = window == PrintWindow::Throughout ? progress : nullptr;
    if (drawingProgress != nullptr) {
        drawingProgress->Open("Печать отчета", 0, 3);
        drawingProgress->BeginStep("Печать отчета", 100, 1);
    }
    Drawing drawing;
    std::thread worker([&] { DrawPages(pages, printer, drawing); });
    {
        // The window is asked often enough to stop a print within a second of a cancel.
        constexpr std::chrono::milliseconds Poll { 100 };
        std::unique_lock lock(drawing.Lock);
        while (!drawing.Done) {
            drawing.Changed.wait_for(lock, Poll);
            if (drawingProgress == nullptr || drawing.Done)
                continue;
            const int drawn = drawing.PagesDrawn;
            lock.unlock();
            drawingProgress->SetStepProgress(drawn * 100 / pages.PageCount());
            if (drawingProgress->Cancelled())
                drawing.Abandoned = true;
            lock.lock();
        }
    }
    worker.join();
    PrintResult result;
    result.PagesDrawn = drawing.PagesDrawn;
    if (!drawing.Started)
        result.Outcome = PrintOutcome::Failed;
    else if (drawing.Abandoned || result.PagesDrawn < pages.PageCount())
        result.Outcome = PrintOutcome::Cancelled;
    else if (const std::shared_ptr<QueueJob> job = spool.Job(); job == nullptr) {
        if (!spool.Place())
            result.Outcome = PrintOutcome::Failed;
    } else {
        bool givenUp = false;
        if (!spool.Deliver({ progress, handOff.SilenceBound }, givenUp))
            result.Outcome = givenUp ? PrintOutcome::Cancelled : PrintOutcome::Failed;
    }
    if (progress != nullptr && (drawingProgress != nullptr || progress->Visible()))
        progress->Finish();
    return result;
}

} // namespace gui
