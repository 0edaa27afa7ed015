#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/noprinters.h"
#include "core/progress.h"
#include "foundation/appsettings.h"
#include "gui/report/printerseam.h"
#include "reports/engine/report.h"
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

// A progress window that notes the longest time the export went without moving its bar (and so
// without letting the window answer), from the window's first showing to the export's end.
class BarGapWatch : public IProgress
{
public:
    bool Report(std::int32_t, std::int64_t, std::int64_t) override { return false; }
    bool Visible() override { return m_shown; }
    void Open(const std::string&, std::uint8_t, std::int8_t) override { }
    void BeginStep(const std::string&, std::int32_t, std::int32_t) override
    {
        m_shown = true;
        mark();
    }
    void SetStepProgress(std::int32_t) override { mark(); }
    bool Cancelled() override { return false; }
    void Finish() override
    {
        if (m_shown)
            mark();
        m_shown = false;
    }

    // The export has ended.
    void End() { mark(); }

    double LongestMs = 0;

private:
    void mark()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_marked)
            LongestMs = std::max(LongestMs, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
        m_marked = true;
    }

    bool m_shown = false;
    bool m_marked = false;
    std::chrono::steady_clock::time_point m_last;
};

// `format` "pdf", "rtf" or "odt": the export of a hundred pages, and with a progress window the
// longest it went without moving the bar ("longest_gap_ms").
void ExportHundredPages(benchmark::State& state, const std::string& format)
{
    TReportRunState run;
    TReportOptions options;
    for (bool TReportOptions::*page : { &TReportOptions::MainRepPage, &TReportOptions::VioTablePage,
             &TReportOptions::VioTrendPage, &TReportOptions::EpisodesPage, &TReportOptions::BaseStatPage,
             &TReportOptions::VrsLegacyPage, &TReportOptions::VrsVkrPage, &TReportOptions::StTrendPage,
             &TReportOptions::StTablePage, &TReportOptions::QtTrendPage, &TReportOptions::QtTablePage })
        options.*page = false;
    options.SummaryPage = true;
    BarGapWatch window;
    TReportEnvironment environment;
    environment.Progress = &window;
    environment.Run = &run;
    environment.Options = &options;
    environment.Settings = &AppSettings();
    environment.Defaults = &Defaults();
    environment.Vrs = &LinkedVrsLibrary();
    NoPrinters printers;
    TReportMessages messages;
    std::string error;
    messages.Error = [&](const QString& text) { error = text.toStdString(); };
    TReport report(environment, printers, messages);
    report.SetForm(TReport::FormCount - 1, std::make_unique<DisclosureReport>(report.Environment(), 100));
    const std::string file = "/tmp/export_bench_" + std::to_string(::getpid()) + "." + format;
    for (auto _ : state) {
        const bool written = format == "pdf" ? report.ExportPdf(file) : report.ExportRtf(file, format == "rtf" ? 1 : 2);
        window.End();
        if (!written)
            state.SkipWithError(error.empty() ? "the report could not be exported" : error.c_str());
    }
    state.counters["pages"] = run.TotalPages;
    state.counters["longest_gap_ms"] = window.LongestMs;
    std::remove(file.c_str());
}

void BM_ExportHundredPagesAsPdf(benchmark::State& state)
{
    ExportHundredPages(state, "pdf");
}
BENCHMARK(BM_ExportHundredPagesAsPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportHundredPagesAsRtf(benchmark::State& state)
{
    ExportHundredPages(state, "rtf");
}
BENCHMARK(BM_ExportHundredPagesAsRtf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportHundredPagesAsOdt(benchmark::State& state)
{
    ExportHundredPages(state, "odt");
}
BENCHMARK(BM_ExportHundredPagesAsOdt)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return benchday::RunOffscreen<QApplication>(argc, argv);
}
