#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <functional>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "bench/noprinters.h"
#include "core/datetime.h"
#include "core/progress.h"
#include "core/tempfolder.h"
#include "dialogs/common/progresswnd.h"
#include "foundation/appsettings.h"
#include "gui/report/printerseam.h"
#include "reports/engine/previewwnd.h"
#include "reports/engine/report.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "tools/ecgsynth/studyrun.h"
#include "bench/offscreenmain.h"

namespace {

using benchprint::NoPrinters;

// 10,000 segments of ECG-like strips: the size of a full-page disclosure.
QPicture Disclosure(QSize size)
{
    QPicture picture;
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    const int strips = 20;
    const int segments = 500;
    for (int strip = 0; strip < strips; ++strip) {
        const double baseline = (strip + 0.5) * size.height() / strips;
        QPointF previous(0, baseline);
        for (int i = 1; i <= segments; ++i) {
            const double phase = std::fmod(i * 0.05 + strip * 0.3, 1.0);
            const double spike = phase < 0.04 ? -20 * std::sin(phase / 0.04 * M_PI) : 3 * std::sin(phase * 2 * M_PI);
            const QPointF next(i * size.width() / double(segments), baseline + spike);
            painter.drawLine(previous, next);
            previous = next;
        }
    }
    painter.end();
    return picture;
}

// `pages` pages, each a disclosure picture over 40 rows of text.
class DisclosureReport : public TRootReport
{
public:
    DisclosureReport(const TReportEnvironment& environment, int pages)
        : TRootReport(environment)
    {
        gui::ReportBand& band = AddBand(gui::BandKind::Strings, QStringLiteral("pages"));
        band.Height = 2000;
        for (int i = 0; i < pages; ++i)
            band.Lines.push_back({ QString::number(i), {} });
        auto& image = band.Add<gui::ReportImage>();
        image.SetBounds(0, 0, 1900, 1100);
        image.PictureSize = QSize(1900, 1100);
        image.Picture = Disclosure(image.PictureSize);
        auto& rows = band.Add<gui::ReportMemo>();
        rows.SetBounds(0, 1150, 1900, 840);
        rows.Font.Points = 8;
        for (int row = 0; row < 40; ++row)
            rows.Lines.append(QStringLiteral("Строка %1: ЧСС 72 уд/мин, интервал RR 833 мс, ST −0,05 мВ").arg(row + 1));
    }
};

// The program's progress window, with a note of the longest time between two moves of its bars (or
// its showing and closing), from the export's start to its end.
class MovesWatch : public core::ForwardingProgress
{
public:
    explicit MovesWatch(TProgressWnd& window)
        : ForwardingProgress(&window)
    {
    }
    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override
    {
        mark();
        return ForwardingProgress::Report(step, done, total);
    }
    void BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor) override
    {
        mark();
        ForwardingProgress::BeginStep(text, share, divisor);
    }
    void SetStepProgress(std::int32_t value) override
    {
        mark();
        ForwardingProgress::SetStepProgress(value);
    }
    void Finish() override
    {
        mark();
        ForwardingProgress::Finish();
    }

    void Start() { m_last = std::chrono::steady_clock::now(); }
    void End() { mark(); }

    double LongestMs = 0;
    int Moves = 0;

private:
    void mark()
    {
        const auto now = std::chrono::steady_clock::now();
        LongestMs = std::max(LongestMs, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
        ++Moves;
    }
    std::chrono::steady_clock::time_point m_last;
};

// The longest time the event loop went without handling a timer due every 5 ms: how long a click
// on the window would wait.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { mark(); });
    }
    void Start()
    {
        m_last = std::chrono::steady_clock::now();
        m_timer.start();
    }
    void End()
    {
        mark();
        m_timer.stop();
    }

    double LongestMs = 0;
    double LongestAtMs = 0; // when the longest stretch began, from the start

private:
    void mark()
    {
        const auto now = std::chrono::steady_clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
        if (gap > LongestMs) {
            LongestMs = gap;
            LongestAtMs = std::chrono::duration<double, std::milli>(m_last - m_start).count();
        }
        if (!m_started) {
            m_start = m_last;
            m_started = true;
        }
        m_last = now;
    }
    QTimer m_timer;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_start, m_last;
};

// A print queue whose driver gives `dpi` for its current settings, as CUPS describes it.
class QueueAt : public gui::PrintQueues
{
public:
    explicit QueueAt(int dpi)
        : m_dpi(dpi)
    {
    }
    QStringList Names() const override { return { QStringLiteral("PDF") }; }
    QString DefaultName() const override { return QStringLiteral("PDF"); }
    std::optional<gui::QueueDescription> Describe(const QString&) const override
    {
        gui::QueueDescription queue;
        queue.DriverResolution = QStringLiteral("%1dpi").arg(m_dpi);
        return queue;
    }

private:
    int m_dpi;
};

// The environment the program gives a run of its reports over `study` (none: a report built in
// code): its settings, defaults and linked variability library.
TReportEnvironment ProgramEnvironment(TResearch* study, TReportRunState& run)
{
    TReportEnvironment environment;
    environment.Study = study;
    environment.Run = &run;
    environment.Settings = &AppSettings();
    environment.Defaults = &Defaults();
    environment.Vrs = &LinkedVrsLibrary();
    return environment;
}

// Exports as `format` ("pdf", "rtf" or "odt") the report over `study` (none: a report built in
// code) with `options` (none: the forms a physician prints by default), `setUp` given the report
// before it runs, under the program's progress window, as the program's command does, and notes
// the longest stretch with the event loop starved ("starved_ms", beginning at "starved_at_ms" from
// the start), the longest without a move of the bars or their showing and closing
// ("longest_gap_ms") and the file's size ("file_mb"). With `queueDpi` a print queue whose driver
// gives that resolution is installed, with a negative one the system's own printers, else no
// printer. EXPORT_BENCH_KEEP names a folder that keeps the files written.
void ExportUnderTheWindow(benchmark::State& state, const std::string& format, TResearch* study,
    const TReportOptions* options, const std::function<void(TReport&)>& setUp = {}, int queueDpi = 0)
{
    TProgressWnd window;
    MovesWatch moves(window);
    TReportRunState run;
    TReportEnvironment environment = ProgramEnvironment(study, run);
    if (options != nullptr)
        environment.Options = options;
    environment.Progress = &moves;
    NoPrinters none;
    gui::SystemPrinters queue(std::make_shared<QueueAt>(queueDpi));
    gui::SystemPrinters system;
    gui::PrinterSeam& printers = queueDpi > 0 ? static_cast<gui::PrinterSeam&>(queue)
        : queueDpi < 0                        ? static_cast<gui::PrinterSeam&>(system)
                                              : none;
    TReportMessages messages;
    std::string error;
    messages.Error = [&](const QString& text) { error = text.toStdString(); };
    TReport report(environment, printers, messages);
    if (setUp)
        setUp(report);
    LoopWatch loop;
    const std::string file = "/tmp/export_bench_" + std::to_string(::getpid()) + "." + format;
    for (auto _ : state) {
        moves.Start();
        loop.Start();
        const bool written = format == "pdf" ? report.ExportPdf(file) : report.ExportRtf(file, format == "rtf" ? 1 : 2);
        loop.End();
        moves.End();
        if (!written)
            state.SkipWithError(error.empty() ? "the report could not be exported" : error.c_str());
    }
    state.counters["pages"] = run.TotalPages;
    state.counters["moves"] = moves.Moves;
    state.counters["longest_gap_ms"] = moves.LongestMs;
    state.counters["starved_ms"] = loop.LongestMs;
    state.counters["starved_at_ms"] = loop.LongestAtMs;
    state.counters["dpi"] = gui::PassResolution(printers);
    std::error_code error_size;
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file, error_size)) / 1e6;
    if (const char* keep = std::getenv("EXPORT_BENCH_KEEP"); keep != nullptr) {
        std::error_code ignored;
        std::filesystem::copy_file(file,
            std::filesystem::path(keep)
                / ((study != nullptr ? "day-" : "form-")
                    + (queueDpi > 0        ? std::to_string(queueDpi)
                            : queueDpi < 0 ? "system"
                                           : "none")
                    + "." + format),
            std::filesystem::copy_options::overwrite_existing, ignored);
    }
    std::remove(file.c_str());
}

// `format` "pdf", "rtf" or "odt": the export of a hundred pages of one form.
void ExportHundredPages(benchmark::State& state, const std::string& format)
{
    TReportOptions options;
    for (bool TReportOptions::*page : { &TReportOptions::MainRepPage, &TReportOptions::VioTablePage,
             &TReportOptions::VioTrendPage, &TReportOptions::EpisodesPage, &TReportOptions::BaseStatPage,
             &TReportOptions::VrsLegacyPage, &TReportOptions::VrsVkrPage, &TReportOptions::StTrendPage,
             &TReportOptions::StTablePage, &TReportOptions::QtTrendPage, &TReportOptions::QtTablePage })
        options.*page = false;
    options.SummaryPage = true;
    ExportUnderTheWindow(state, format, nullptr, &options, [](TReport& report) {
        report.SetForm(TReport::FormCount - 1, std::make_unique<DisclosureReport>(report.Environment(), 100));
    });
}

BENCHMARK_CAPTURE(ExportHundredPages, Pdf, std::string("pdf"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ExportHundredPages, Rtf, std::string("rtf"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ExportHundredPages, Odt, std::string("odt"))->Unit(benchmark::kMillisecond)->Iterations(1);

// The synthetic day as the physician has it before printing: ecgsynth's usual day (24 hours, seed
// 1) opened as the program's study and put through the automatic analysis. Made once, on first use.
TResearch& AnalysedDay()
{
    static TResearch* day = [] {
        auto* study = new TResearch;
        std::string error;
        if (!ecgsynth::OpenSyntheticStudy(
                *study, ecgsynth::SynthOptions {}, core::ProcessTempFolder().Path(), "day", error))
            std::fprintf(stderr, "no synthetic day: %s\n", error.c_str());
        study->SetStartTime(core::EncodeDateTime(2024, 3, 4, 9, 0, 0, 0));
        ecgsynth::AnalyseStudy(*study);
        return study;
    }();
    return *day;
}

// `format` "pdf", "rtf" or "odt": the analysed synthetic day's report, the forms a physician prints
// by default.
void ExportDay(benchmark::State& state, const std::string& format)
{
    TResearch& study = AnalysedDay();
    state.counters["beats"] = study.Results->Complexes.Count();
    ExportUnderTheWindow(state, format, &study, nullptr);
}

// The day's report as PDF with a print queue whose driver gives `dpi`, as on a workstation with
// a printer (the PDF printer of CUPS gives 300 dpi).
void ExportDayWithQueue(benchmark::State& state, int dpi)
{
    TResearch& study = AnalysedDay();
    state.counters["beats"] = study.Results->Complexes.Count();
    ExportUnderTheWindow(state, "pdf", &study, nullptr, {}, dpi);
}

// The day's report as PDF with the system's own printers as the program asks CUPS for them:
// beside ExportDay/Pdf on a machine with a queue installed, what the queue costs a run.
void ExportDayWithSystemPrinters(benchmark::State& state)
{
    TResearch& study = AnalysedDay();
    state.counters["beats"] = study.Results->Complexes.Count();
    ExportUnderTheWindow(state, "pdf", &study, nullptr, {}, -1);
}

// The preview's build of the day's report (two passes under the hourglass, as "Предварительный
// просмотр" builds it), without a printer (0) or with the system's own printers (-1).
void PreviewDay(benchmark::State& state)
{
    TResearch& study = AnalysedDay();
    TReportRunState run;
    const TReportEnvironment environment = ProgramEnvironment(&study, run);
    NoPrinters none;
    gui::SystemPrinters system;
    gui::PrinterSeam& printers
        = state.range(0) < 0 ? static_cast<gui::PrinterSeam&>(system) : static_cast<gui::PrinterSeam&>(none);
    TReport report(environment, printers, TReportMessages {});
    TPreviewWnd window(environment, printers, TReportMessages {}, nullptr, TPreviewContext {});
    window.Report = &report.Composite;
    for (auto _ : state) {
        if (!window.BuildPreview(true))
            state.SkipWithError("the preview could not be built");
    }
    state.counters["pages"] = run.TotalPages;
    state.counters["dpi"] = window.Dpi();
}

BENCHMARK_CAPTURE(ExportDay, Pdf, std::string("pdf"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ExportDay, Rtf, std::string("rtf"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ExportDay, Odt, std::string("odt"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ExportDayWithQueue, Pdf300, 300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ExportDayWithQueue, Pdf1200, 1200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ExportDayWithSystemPrinters)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PreviewDay)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return benchday::RunOffscreen<QApplication>(argc, argv);
}
