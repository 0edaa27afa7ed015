// Prints a small report on one of the program's three ways against the system's print scheduler
// (CUPS_SERVER names it), stopping the scheduler (SIGSTOP to its process) before "Печать" or as
// the set-up dialog closes and resuming it after a hold, and says the longest time the window's
// thread went without coming round, when "Принтер не отвечает" showed, and how the print ended.
//     print-stall --path preview|menu|loaded --stop live|before|dialog|accept --hold S [--cancel] --cupsd PID
//     print-stall --stop start --hold S --cupsd PID     (the printer check of the program's start)
// The toolkit's set-up dialog is accepted as shown; with --cancel the window's "Отмена" is pressed
// once it says the printer does not answer.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QPrintDialog>
#include <QTimer>

#include "dialogs/common/progresswnd.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "gui/report/compositereport.h"
#include "gui/report/printerseam.h"
#include "reports/engine/previewwnd.h"
#include "reports/engine/report.h"
#include "reports/engine/rootreport.h"
#include "study/hrv/vrslibrary.h"
#include "widgets/kit/messagewnd.h"

namespace {

using Clock = std::chrono::steady_clock;

class RowsForm : public TRootReport
{
public:
    explicit RowsForm(const TReportEnvironment& environment)
        : TRootReport(environment)
    {
        gui::ReportBand& band = AddBand(gui::BandKind::Strings, QStringLiteral("rows"));
        band.Height = 400;
        for (int i = 0; i < 60; ++i)
            band.Lines.push_back({ QStringLiteral("Строка %1").arg(i + 1), {} });
    }
};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string path = "preview";
    std::string stop = "live";
    double hold = 15;
    bool cancel = false;
    pid_t cupsd = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--path" && i + 1 < argc)
            path = argv[++i];
        else if (arg == "--stop" && i + 1 < argc)
            stop = argv[++i];
        else if (arg == "--hold" && i + 1 < argc)
            hold = std::stod(argv[++i]);
        else if (arg == "--cupsd" && i + 1 < argc)
            cupsd = static_cast<pid_t>(std::stol(argv[++i]));
        else if (arg == "--cancel")
            cancel = true;
    }

    TProgressWnd progress;
    SetProgressWnd(&progress);
    gui::SystemPrinters printers;
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment;
    environment.Run = &run;
    environment.Options = &options;
    environment.Progress = &progress;
    environment.Printers = &printers;
    environment.Settings = &AppSettings();
    environment.Defaults = &Defaults();
    environment.Vrs = &LinkedVrsLibrary();
    std::vector<std::unique_ptr<TRootReport>> forms;
    for (int i = 0; i < 3; ++i)
        forms.push_back(std::make_unique<RowsForm>(environment));
    gui::CompositeReport composite;
    composite.AddReports = [&](gui::CompositeReport& c) {
        for (auto& form : forms)
            c.Add(*form);
        run.Cancelled = false;
        run.FormCount = static_cast<int>(forms.size());
    };
    TReportMessages messages;
    std::vector<QString> said;
    messages.Error = [&](const QString& text) { said.push_back(text); };

    // The scheduler resumes `hold` seconds after it was stopped, from a thread of its own: the
    // window's thread may be the one held.
    Clock::time_point stopped {};
    std::thread resume;
    const auto stopScheduler = [&] {
        if (cupsd <= 0 || stopped != Clock::time_point {})
            return;
        kill(cupsd, SIGSTOP);
        stopped = Clock::now();
        resume = std::thread([cupsd, hold] {
            std::this_thread::sleep_for(std::chrono::duration<double>(hold));
            kill(cupsd, SIGCONT);
        });
    };

    // The window's thread comes round every 5 ms when it answers.
    Clock::time_point last = Clock::now();
    double longest = 0;
    bool measuring = false;
    double toldAfter = -1;
    bool cancelled = false;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (measuring)
            longest = std::max(longest, Seconds(now - last));
        last = now;
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            // "accept": the scheduler stops before the toolkit's dialog takes its Ok (which asks
            // it on this thread); "dialog": right after, as the dialog closes.
            if (stop == "accept")
                stopScheduler();
            dialog->accept();
            if (stop == "dialog")
                stopScheduler();
            return;
        }
        if (toldAfter < 0 && progress.isVisible()
            && progress.PartLabel->text().startsWith(QStringLiteral("Принтер не отвечает"))) {
            toldAfter = stopped != Clock::time_point {} ? Seconds(now - stopped) : 0;
            if (cancel) {
                cancelled = true;
                // The window's question is answered by this timer, which must not be inside its
                // own call then.
                QTimer::singleShot(0, &progress, [&progress] { progress.close(); });
            }
            return;
        }
        if (auto* box = qobject_cast<TMessageWnd*>(QApplication::activeModalWidget()))
            box->done(kMrYes);
    });
    beat.start();

    if (stop == "start") {
        // The program's start: the printer check on a scheduler silent from before it.
        stopScheduler();
        const Clock::time_point started = Clock::now();
        last = started;
        measuring = true;
        const bool runsOn = CheckReportPrinter(printers, messages);
        const double took = Seconds(Clock::now() - started);
        measuring = false;
        resume.join();
        std::printf("stop=start hold=%.0f longest_gap=%.2fs took=%.1fs runs_on=%d gave_up=%d load=%s\n", hold, longest,
            took, runsOn ? 1 : 0, printers.GaveUp() ? 1 : 0, LoadAverage().c_str());
        return 0;
    }

    std::unique_ptr<TPreviewWnd> window;
    if (path != "menu") {
        window = std::make_unique<TPreviewWnd>(environment, printers, messages, nullptr, TPreviewContext {});
        if (path == "loaded") {
            composite.Prepare(300);
            window->SetLoadedPages(composite.Pages());
        } else {
            window->Report = &composite;
        }
        window->show();
        window->TimerTimer();
    }
    QApplication::processEvents();
    if (stop == "before")
        stopScheduler();
    const Clock::time_point started = Clock::now();
    last = started;
    measuring = true;
    bool printed = false;
    if (path == "menu") {
        printed = PrintComposite(composite, environment, printers, messages, QStringLiteral("print-stall"));
    } else {
        window->findChild<QAction*>(QStringLiteral("PrintButton"))->trigger();
        printed = !printers.GaveUp() && said.empty();
    }
    const double took = Seconds(Clock::now() - started);
    QApplication::processEvents();
    measuring = false;
    if (resume.joinable())
        resume.join();
    std::printf("path=%s stop=%s hold=%.0f cancel=%d longest_gap=%.2fs told_after=%.1fs took=%.1fs printed=%d "
                "cancelled=%d messages=%zu%s load=%s\n",
        path.c_str(), stop.c_str(), hold, cancel ? 1 : 0, longest, toldAfter, took, printed ? 1 : 0, cancelled ? 1 : 0,
        said.size(), said.empty() ? "" : qPrintable(QStringLiteral(" first=\"%1\"").arg(said.front())),
        LoadAverage().c_str());
    return 0;
}
