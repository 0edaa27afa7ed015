#include "gui/report/printerseam.h"

#include <cmath>

#include <cups/cups.h>

#include <QCoreApplication>
#include <QFile>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include "gui/report/reportunits.h"
#include "gui/report/schedulerwait.h"

namespace gui {
namespace {

// A CUPS destination by its full name ("queue" or "queue/instance"), freed on leaving.
class Destination
{
public:
    explicit Destination(const QString& name)
    {
        const QByteArray full = name.toLocal8Bit();
        const qsizetype slash = full.indexOf('/');
        const QByteArray queue = slash < 0 ? full : full.left(slash);
        const QByteArray instance = slash < 0 ? QByteArray() : full.mid(slash + 1);
        m_dest = cupsGetNamedDest(
            CUPS_HTTP_DEFAULT, queue.constData(), instance.isEmpty() ? nullptr : instance.constData());
    }
    ~Destination()
    {
        if (m_dest != nullptr)
            cupsFreeDests(1, m_dest);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    cups_dest_t* get() const { return m_dest; }

    QString option(const char* name) const
    {
        const char* value = cupsGetOption(name, m_dest->num_options, m_dest->options);
        return value != nullptr ? QString::fromUtf8(value) : QString();
    }

    // The queue's default resolution as the scheduler answers it from the queue's driver.
    QString driverResolution() const
    {
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, m_dest);
        if (info == nullptr)
            return {};
        QString text;
        if (ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, m_dest, info, "printer-resolution");
            attr != nullptr && ippGetValueTag(attr) == IPP_TAG_RESOLUTION) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            const int x = ippGetResolution(attr, 0, &y, &units);
            text = QStringLiteral("%1x%2%3").arg(x).arg(y).arg(units == IPP_RES_PER_CM ? "dpcm" : "dpi");
        }
        cupsFreeDestInfo(info);
        return text;
    }

private:
    cups_dest_t* m_dest = nullptr;
};

} // namespace

double PassResolution(const PrinterSeam& printers)
{
    return PassResolution(printers.CurrentPrinter());
}

double PassResolution(const std::optional<PrinterInfo>& current)
{
    return current && current->Dpi > 0 ? current->Dpi : kNoPrinterDpi;
}

int PrintQueues::Submit(const QByteArray&, const QString&, const QByteArray&, const JobOptions&) const
{
    return 0;
}

void PrintQueues::Withdraw(const QByteArray&, int) const { }

double ParseResolution(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d+)(?:x\\d+)?\\s*(dpi|dpcm)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return 0;
    const double value = match.captured(1).toDouble();
    // Whole dots per inch, as the printer object takes them.
    return match.captured(2).compare(QStringLiteral("dpcm"), Qt::CaseInsensitive) == 0 ? std::round(value * 2.54)
                                                                                       : value;
}

double QueueResolution(const QueueDescription& queue)
{
    for (const QString& text : { queue.ChosenResolution, queue.DriverResolution }) {
        if (const double dpi = ParseResolution(text); dpi > 0)
            return dpi;
    }
    return kNoPrinterDpi;
}

QStringList CupsQueues::Names() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString CupsQueues::DefaultName() const
{
    return QPrinterInfo::defaultPrinterName();
}

std::optional<QueueDescription> CupsQueues::Describe(const QString& name) const
{
    const QPrinterInfo system = QPrinterInfo::printerInfo(name);
    // A description the scheduler answers as the program ends has nobody to tell: the toolkit's
    // printer cannot be made without the application.
    if (system.isNull() || QCoreApplication::instance() == nullptr)
        return std::nullopt;
    QueueDescription queue;
    const QPrinter printer(system);
    queue.Valid = printer.isValid();
    queue.ColorMode = printer.colorMode() == QPrinter::Color;
    const Destination dest(name);
    if (dest.get() != nullptr) {
        queue.ChosenResolution = dest.option("printer-resolution");
        if (queue.ChosenResolution.isEmpty())
            queue.ChosenResolution = dest.option("Resolution");
        queue.DriverResolution = dest.driverResolution();
    }
    return queue;
}

int CupsQueues::Submit(
    const QByteArray& queue, const QString& file, const QByteArray& title, const JobOptions& options) const
{
    std::vector<cups_option_t> cups;
    cups.reserve(options.size());
    for (const auto& [name, value] : options)
        cups.push_back({ const_cast<char*>(name.constData()), const_cast<char*>(value.constData()) });
    return cupsPrintFile(queue.constData(), QFile::encodeName(file).constData(), title.constData(),
        static_cast<int>(cups.size()), cups.data());
}

void CupsQueues::Withdraw(const QByteArray& queue, int job) const
{
    // Purged: the scheduler keeps no copy of the document either.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 1);
}

std::shared_ptr<QPrinter> PrinterSeam::NewPrinter() const
{
    return std::make_shared<QPrinter>(QPrinter::HighResolution);
}

namespace {

// The current printer among the queues: the one chosen in the set-up dialog, else the system's
// default, else the first one installed; none without printers. A description given up asks no
// more.
std::optional<PrinterInfo> DescribeCurrent(
    const PrintQueues& queues, const QString& chosen, const std::atomic<bool>& givenUp)
{
    const QStringList names = queues.Names();
    if (names.isEmpty() || givenUp)
        return std::nullopt;
    QString name = chosen;
    if (name.isEmpty() || !names.contains(name))
        name = queues.DefaultName();
    if (givenUp)
        return std::nullopt;
    if (name.isEmpty() || !names.contains(name))
        name = names.front();
    PrinterInfo info;
    info.Name = name;
    const std::optional<QueueDescription> queue = queues.Describe(name);
    if (!queue) {
        info.CanOpen = false;
        info.Dpi = kNoPrinterDpi;
        return info;
    }
    info.CanOpen = queue->Valid;
    info.Dpi = QueueResolution(*queue);
    info.ColorMode = queue->ColorMode;
    info.Colors = info.ColorMode ? -1 : 2;
    return info;
}

} // namespace

SystemPrinters::SystemPrinters()
    : SystemPrinters(std::make_shared<CupsQueues>())
{
}

SystemPrinters::SystemPrinters(std::shared_ptr<const PrintQueues> queues, std::chrono::milliseconds silenceBound)
    : m_queues(std::move(queues))
    , m_bound(silenceBound)
{
}

template <typename Answer>
std::optional<Answer> SystemPrinters::Ask(
    std::function<Answer(const PrintQueues&, const QString& chosen, const std::atomic<bool>& givenUp)> ask) const
{
    // Without a progress window nobody can give the question up: the program goes on without the
    // answer once the bound has passed.
    const SchedulerWait wait { m_progress, m_bound, true };
    std::optional<Answer> answer
        = AskSchedulerFor<Answer>([queues = m_queues, chosen = m_chosen, ask = std::move(ask)](
                                      const std::atomic<bool>& givenUp) { return ask(*queues, chosen, givenUp); },
            wait);
    m_gaveUp = !answer.has_value();
    return answer;
}

QStringList SystemPrinters::InstalledPrinters() const
{
    return Ask<QStringList>([](const PrintQueues& queues, const QString&, const std::atomic<bool>&) {
        return queues.Names();
    }).value_or(QStringList());
}

std::optional<PrinterInfo> SystemPrinters::CurrentPrinter() const
{
    return Ask<std::optional<PrinterInfo>>(DescribeCurrent).value_or(std::nullopt);
}

std::shared_ptr<QPrinter> SystemPrinters::NewPrinter() const
{
    return Ask<std::shared_ptr<QPrinter>>([](const PrintQueues& queues, const QString& chosen,
                                              const std::atomic<bool>& givenUp) {
        const std::optional<PrinterInfo> current = DescribeCurrent(queues, chosen, givenUp);
        if (givenUp || QCoreApplication::instance() == nullptr)
            return std::shared_ptr<QPrinter>();
        // Made here, since the toolkit asks the scheduler for its default printer as the printer is
        // made and for the queue's description as it is named.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        if (current && !givenUp)
            printer->setPrinterName(current->Name);
        return printer;
    }).value_or(nullptr);
}

PrintHandOff SystemPrinters::HandOff() const
{
    PrintHandOff handOff;
    handOff.Queues = m_queues;
    handOff.SilenceBound = m_bound;
    return handOff;
}

bool SystemPrinters::Setup(QPrinter& printer, QWidget* parent)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    if (Dialog) {
        if (!Dialog(printer, parent))
            return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    m_chosen = printer.printerName();
    // The toolkit's printer keeps the resolution of its mode; the pages are laid out and drawn at
    // the one the queue prints at.
    const std::optional<std::optional<PrinterInfo>> chosen = Ask<std::optional<PrinterInfo>>(DescribeCurrent);
    if (!chosen)
        return false;
    printer.setResolution(static_cast<int>(PassResolution(*chosen)));
    return true;
}

} // namespace gui
