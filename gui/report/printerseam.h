#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>

#include <QString>
#include <QStringList>

class IProgress;
class QPrinter;
class QWidget;

namespace gui {

// What the report framework knows of a printer.
struct PrinterInfo
{
    QString Name;
    double Dpi = 0; // horizontal dots per inch
    bool ColorMode = false; // the printer's colour mode is colour
    // How many colours it prints: negative for more than can be counted, 0 to 3 for a printer
    // without colour.
    int Colors = -1;
    // False when the printer "cannot be opened": the system does not describe it, or a printer
    // object on it is not valid.
    bool CanOpen = true;

    bool SupportsColor() const { return Colors < 0 || Colors >= 4; }
};

// The printers of the system, behind one interface so that tests stand in printers of any
// resolution and colour, and none.
class PrintQueues;

// How a whole print job is handed to a print queue: the queues that take it (null: the system's,
// CupsQueues), and how long the scheduler may stay silent before the window says that the
// printer does not answer.
struct PrintHandOff
{
    std::shared_ptr<const PrintQueues> Queues;
    std::chrono::milliseconds SilenceBound { 10000 };
};

class PrinterSeam
{
public:
    virtual ~PrinterSeam() = default;

    virtual QStringList InstalledPrinters() const = 0;
    // The system's default printer, else the first one installed; none without printers.
    virtual std::optional<PrinterInfo> CurrentPrinter() const = 0;
    // The toolkit's printer for a print on the current printer (null: the print was given up
    // while the print system did not answer, see GaveUp).
    virtual std::shared_ptr<QPrinter> NewPrinter() const;
    // Sets `printer` up for A4 and shows the printer set-up dialog: false when the user cancels,
    // or gives the print up while the print system does not answer. The chosen printer is kept as
    // the current one.
    virtual bool Setup(QPrinter& printer, QWidget* parent) = 0;
    // What a print on a queue of these printers is handed to.
    virtual PrintHandOff HandOff() const { return {}; }
    // The progress window in which a wait for the print system says the printer does not answer
    // and hears the cancel; none: a wait gives up once the hand-off's bound has passed.
    virtual void WaitIn(IProgress*) { }
    // True when the last question to the print system was given up before it answered: what it
    // gave stands for no answer, and a print that asked it prints nothing and says nothing.
    virtual bool GaveUp() const { return false; }
};

// The resolution of a preparation pass: the current printer's, or 300 dpi without a printer.
double PassResolution(const PrinterSeam& printers);
// The same of a printer described already (none: no printer).
double PassResolution(const std::optional<PrinterInfo>& current);

// A print queue as the system describes it for its current settings. Resolutions are texts as
// CUPS writes them ("600dpi", "600x1200dpi", "236dpcm").
struct QueueDescription
{
    bool Valid = true; // a printer object on the queue is valid
    bool ColorMode = false; // the queue prints in colour by default
    // The resolution chosen for the queue among its options (the user's or the administrator's
    // "printer-resolution" or "Resolution"); empty when none was chosen.
    QString ChosenResolution;
    // What the queue's driver gives by default (the queue's IPP "printer-resolution-default",
    // which CUPS takes from the default Resolution of the queue's PPD); empty when it names none.
    QString DriverResolution;
};

// The print queues of the system, behind one interface so that tests describe queues whose
// drivers give any resolution.
class PrintQueues
{
public:
    virtual ~PrintQueues() = default;

    virtual QStringList Names() const = 0;
    // The system's default queue; empty when none is set.
    virtual QString DefaultName() const = 0;
    // None when the system does not describe the queue.
    virtual std::optional<QueueDescription> Describe(const QString& name) const = 0;

    using JobOptions = std::vector<std::pair<QByteArray, QByteArray>>;
    // Hands the file to the queue (without its instance) as one job: the job's number, 0 when it
    // was not taken. Blocks for as long as the scheduler takes to answer, so it is called away
    // from the window's thread, and may be called from several threads at once. Queues that take
    // no jobs answer 0.
    virtual int Submit(
        const QByteArray& queue, const QString& file, const QByteArray& title, const JobOptions& options) const;
    // Withdraws a job taken after the print was given up, so that none of it prints.
    virtual void Withdraw(const QByteArray& queue, int job) const;
};

// The queues of CUPS: names and colour through the toolkit's print support, resolution through
// the CUPS API, which answers what the queue's driver gives.
class CupsQueues : public PrintQueues
{
public:
    QStringList Names() const override;
    QString DefaultName() const override;
    std::optional<QueueDescription> Describe(const QString& name) const override;
    int Submit(const QByteArray& queue, const QString& file, const QByteArray& title,
        const JobOptions& options) const override;
    void Withdraw(const QByteArray& queue, int job) const override;
};

// The whole dots per inch across of a resolution text; 0 when it names none.
double ParseResolution(const QString& text);

// The resolution a queue prints at for its current settings: the one chosen for it, else its
// driver's default, else kNoPrinterDpi. What the toolkit would make up (its high-resolution
// mode's 1200 dpi, or the screen's) plays no part: pages laid out finer than the printer prints
// only grow.
double QueueResolution(const QueueDescription& queue);

// The printers of the system, each at the resolution its queue's driver gives.
//
// The scheduler is asked only away from the window's thread, under the hand-off's bound
// (SchedulerWait): listing, describing and the toolkit's printer, which asks it as it is made and
// named. The set-up dialog asks it itself on the window's thread, so it is shown only right after
// the scheduler has answered.
class SystemPrinters : public PrinterSeam
{
public:
    SystemPrinters();
    explicit SystemPrinters(std::shared_ptr<const PrintQueues> queues,
        std::chrono::milliseconds silenceBound = PrintHandOff {}.SilenceBound);

    QStringList InstalledPrinters() const override;
    std::optional<PrinterInfo> CurrentPrinter() const override;
    // Made and named after the current printer away from the window's thread.
    std::shared_ptr<QPrinter> NewPrinter() const override;
    // The set-up dialog; on Ok the printer takes the chosen queue's resolution.
    bool Setup(QPrinter& printer, QWidget* parent) override;
    PrintHandOff HandOff() const override;
    void WaitIn(IProgress* progress) override { m_progress = progress; }
    bool GaveUp() const override { return m_gaveUp; }

    // The set-up dialog shown on the printer: true on Ok. By default the toolkit's.
    std::function<bool(QPrinter& printer, QWidget* parent)> Dialog;

private:
    // The answer of `ask` asked of the queues away from the window's thread; none when given up.
    template <typename Answer>
    std::optional<Answer> Ask(
        std::function<Answer(const PrintQueues&, const QString& chosen, const std::atomic<bool>& givenUp)> ask) const;

    std::shared_ptr<const PrintQueues> m_queues;
    std::chrono::milliseconds m_bound;
    IProgress* m_progress = nullptr;
    QString m_chosen;
    mutable bool m_gaveUp = false;
};

} // namespace gui
