#include "gui/report/pageprint.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cups/cups.h>

#include <QFile>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>

#include "core/progress.h"
#include "foundation/fileutils.h"
#include "gui/report/pagecommands.h"
#include "gui/report/pagestore.h"

namespace gui {
namespace {

// The options the print set-up dialog gathered for a CUPS queue, a property of the toolkit's
// CUPS print engine: name and value in turn.
constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Where the job is written until it is whole, and where it goes then.
class PrintSpool
{
public:
    explicit PrintSpool(QPrinter& printer)
        : m_printer(printer)
        , m_target(printer.outputFileName())
    {
        m_queue = m_target.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat;
        if (m_queue) {
            m_spool = QString::fromStdString(MakeTempFileName("PRN", ".spool"));
            m_queueName = printer.printerName();
            m_options = printer.printEngine()->property(CupsOptionsKey).toStringList();
        } else if (!m_target.isEmpty()) {
            // Not ending in ".pdf", which would turn the printer to writing PDF.
            m_spool = m_target + QStringLiteral(".part");
        }
        if (!m_spool.isEmpty())
            printer.setOutputFileName(m_spool);
    }
    ~PrintSpool()
    {
        if (!m_spool.isEmpty())
            QFile::remove(m_spool);
        m_printer.setOutputFileName(m_target);
    }
    PrintSpool(const PrintSpool&) = delete;
    PrintSpool& operator=(const PrintSpool&) = delete;

    // Hands the whole job on: the file renamed into place, or the spool file to the queue.
    bool Deliver()
    {
        if (m_spool.isEmpty())
            return true;
        if (!m_queue) {
            std::error_code error;
            std::filesystem::rename(m_spool.toStdString(), m_target.toStdString(), error);
            return !error;
        }
        return submit();
    }

private:
    // As the toolkit's CUPS engine hands its own spool file on: paper, copies, sides and the
    // dialog's options.
    bool submit()
    {
        std::vector<std::pair<QByteArray, QByteArray>> options;
        const QPageLayout layout = m_printer.pageLayout();
        options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
        if (m_printer.copyCount() > 1) {
            options.emplace_back("copies", QByteArray::number(m_printer.copyCount()));
            if (m_printer.collateCopies())
                options.emplace_back("Collate", "True");
        }
        const bool landscape = layout.orientation() == QPageLayout::Landscape;
        switch (m_printer.duplex()) {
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
        for (qsizetype i = 0; i + 1 < m_options.size(); i += 2)
            options.emplace_back(m_options[i].toLocal8Bit(), m_options[i + 1].toLocal8Bit());
        std::vector<cups_option_t> cups;
        for (auto& [name, value] : options)
            cups.push_back({ name.data(), value.data() });
        // CUPS takes the queue without its instance; the instance only chose the settings.
        const QByteArray queue = m_queueName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
        const QByteArray title = m_printer.docName().toLocal8Bit();
        return cupsPrintFile(queue.constData(), QFile::encodeName(m_spool).constData(), title.constData(),
                   static_cast<int>(cups.size()), cups.data())
            > 0;
    }

    QPrinter& m_printer;
    QString m_target; // the file the printer writes, empty for a queue
    QString m_spool;
    bool m_queue = false;
    QString m_queueName;
    QStringList m_options;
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

PrintResult PrintPageStore(const PageStore& pages, QPrinter& printer, IProgress* progress)
{
    if (pages.PageCount() == 0)
        return {};
    PrintSpool spool(printer);
    Drawing drawing;
    std::thread worker([&] { DrawPages(pages, printer, drawing); });
    if (progress != nullptr) {
        progress->Open("Печать отчета", 0, 3);
        progress->BeginStep("Печать отчета", 100, 1);
    }
    {
        // The window is asked often enough to stop a print within a second of a cancel.
        constexpr std::chrono::milliseconds Poll { 100 };
        std::unique_lock lock(drawing.Lock);
        while (!drawing.Done) {
            drawing.Changed.wait_for(lock, Poll);
            if (progress == nullptr || drawing.Done)
                continue;
            const int drawn = drawing.PagesDrawn;
            lock.unlock();
            progress->SetStepProgress(drawn * 100 / pages.PageCount());
            if (progress->Cancelled())
                drawing.Abandoned = true;
            lock.lock();
        }
    }
    worker.join();
    if (progress != nullptr)
        progress->Finish();
    PrintResult result;
    result.PagesDrawn = drawing.PagesDrawn;
    if (!drawing.Started)
        result.Outcome = PrintOutcome::Failed;
    else if (drawing.Abandoned || result.PagesDrawn < pages.PageCount())
        result.Outcome = PrintOutcome::Cancelled;
    else if (!spool.Deliver())
        result.Outcome = PrintOutcome::Failed;
    return result;
}

} // namespace gui
