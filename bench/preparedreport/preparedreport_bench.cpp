// Prepared-report files opened as the program opens them (ParsePreparedReport, every image
// decoded) and painted at the preview's resolution at 100 % (96 dpi), page by page:
// - Own: the program's report set of the synthetic 24-hour recording of bench/researchday.h with
//   a rhythmogram of the whole day, prepared at 600 dpi. Its counters are the largest load a page
//   of it asks (image pixels, path points, the weighed painting of its heaviest page and of each
//   part on any page) and the painting of the whole file, which the bounds of pagecommands.h and
//   preparedreport.h exceed by a wide margin.
// - AtTheBounds: files of one page each (a file's painting is bounded at two pages at their
//   bound), each page asking about what a page may at most, one family each: a page's worth of
//   image pixels (a PNG of zeros), a filled zigzag across the page, page-wide strokes under a
//   clip, a pixel stretched over the page, letters of 3,000 pixels, lines of a pen wider than a
//   pixel slanting across the page one by one, and lines zigzagging across the page. Each page must open at once and paint within about ten seconds (as printing does;
//   the preview stops each at its deadline), no single drawing of it in more than a quarter.
// - Refused: the hostile files of ten PNGs of zeros and of a clip path of 20,000 points, and every
//   input that once froze the preview (FrozePreviewFiles), which are refused before anything is
//   decoded or painted.
// - Preview: the inputs that pass every bound and once took seconds to paint
//   (PaintedUnderDeadlineFiles), shown by the preview at 100 %, fitted to its width and at 800 %:
//   "window ms" is the longest the window's thread spends on one repaint, "past deadline ms" how
//   far past its deadline the painting of the part in view ends, "whole" whether it ended.
// - Print: files printed as "Печать" prints a loaded report, to a PDF printer at 300 dpi: the
//   file at the bound of a file's painting (two pages of font changes, each at a page's bound),
//   and the same with a cancel once the first page is being drawn. "s per 1e9 work" is the time per thousand
//   million units of the file's weighed painting; "longest without progress ms" the longest the
//   progress went without a report; "stop ms" how long the print went on after the cancel.
//
//   preparedreport_bench

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include "bench/dayreport.h"
#include "bench/researchday.h"
#include "core/bytes.h"
#include "core/progress.h"
#include "gui/report/pagecommands.h"
#include "gui/report/pageimage.h"
#include "gui/report/pagepreview.h"
#include "gui/report/pageprint.h"
#include "gui/report/preparedreport.h"
#include "bench/noprinters.h"
#include "gui/report/printerseam.h"
#include "gui/report/reportunits.h"
#include "reports/engine/report.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "tests/gui/report/commandbytes.h"
#include "bench/offscreenmain.h"

namespace {

using benchprint::NoPrinters;
using namespace gui::testing;

// The report set of the day with a rhythmogram of the whole day, prepared at 600 dpi, as a file.
const std::vector<uint8_t>& OwnReport()
{
    static const std::vector<uint8_t> bytes = [] {
        benchday::ResearchDay& day = benchday::TheResearchDay();
        benchday::DayReport state(day);
        state.Environment.Defaults = &day.Defaults;
        NoPrinters printers;
        TReport report(state.Environment, printers, TReportMessages {});
        report.Composite.Prepare(600);
        return gui::PreparedReportBytes(report.Composite.Pages());
    }();
    return bytes;
}

// A path command (or a clip path command with its operation).
void Path(core::ByteWriter& w, const std::vector<QPointF>& points, int clipOperation = -1)
{
    if (clipOperation >= 0) {
        w.u8(9);
        w.u8(static_cast<uint8_t>(clipOperation));
    } else {
        w.u8(20);
    }
    PathFields(w, points);
}

std::vector<QPointF> Zigzag(int points)
{
    return gui::testing::Zigzag(points, 2480, 3500);
}

void SolidBrush(core::ByteWriter& w)
{
    w.u8(2);
    BrushFields(w, Qt::SolidPattern, 0xFF802020u);
}

// The largest `n` up to `most` whose page `build(n)` is within the bounds of a page.
template<class Build> int LargestSoundCount(Build build, int most)
{
    int low = 1;
    int high = most;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (gui::CheckPageCommands(build(middle)).Sound())
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// That page.
template<class Build> std::vector<uint8_t> LargestSound(Build build, int most)
{
    return build(LargestSoundCount(build, most));
}

// One file of one page per family, each page the most a page of that family may ask. One file
// each, since a file's painting is bounded at two pages at their bound.
struct BoundFile {
    std::string Name;
    std::vector<uint8_t> File;
};

const std::vector<BoundFile>& AtTheBounds()
{
    static const std::vector<BoundFile> files = [] {
        const int side = static_cast<int>(std::sqrt(static_cast<double>(gui::PageMaxImagePixels)));
        QImage zeros(side, side, QImage::Format_Grayscale8);
        zeros.fill(0);
        std::vector<uint8_t> images;
        core::ByteWriter w(images);
        ImageCommand(w, PngBytes(zeros), { 2480, 3500 }, zeros.size());
        const std::vector<std::pair<std::string, std::vector<uint8_t>>> pages {
            { "image-of-zeros", images },
            { "filled-zigzag", LargestSound([](int n) { return FilledZigzagPage(n); }, 16384) },
            { "clipped-wide-strokes",
                [] {
                    // The clip of the most points one drawing may ask for, then as many strokes under it.
                    const int clip = LargestSoundCount([](int n) { return ClippedWideStrokesPage(n, 1); }, 4096);
                    return LargestSound([clip](int n) { return ClippedWideStrokesPage(clip, n); }, 100000);
                }() },
            { "stretched-pixel",
                LargestSound(
                    [](int n) { return StretchedPixelPage(static_cast<std::size_t>(n) * 64, false); }, 1 << 14) },
            { "large-letters",
                LargestSound([](int n) { return LargeLetterPage(static_cast<std::size_t>(n) * 22, 3000); }, 1 << 16) },
            { "slanting-wide-lines",
                LargestSound([](int n) { return SlantingWideLinesPage(static_cast<std::size_t>(n) * 64); }, 1 << 14) },
            { "zigzag-lines",
                LargestSound(
                    [](int n) {
                        std::vector<uint8_t> lines;
                        core::ByteWriter l(lines);
                        Path(l, Zigzag(n));
                        return lines;
                    },
                    static_cast<int>(gui::PageMaxPathPoints)) },
        };
        std::vector<BoundFile> out;
        for (const auto& [name, page] : pages)
            out.push_back({ name, PreparedFileOf({ page }) });
        return out;
    }();
    return files;
}

// The file read as the program reads it; false, with the benchmark skipped and told why, when it is
// refused.
bool ParseOrSkip(benchmark::State& state, const std::vector<uint8_t>& file, gui::PageStore& pages)
{
    gui::PreparedReportFault fault;
    if (gui::ParsePreparedReport(file, pages, &fault))
        return true;
    state.SkipWithError(("the file was refused: " + gui::PreparedReportFaultText(fault)).c_str());
    return false;
}

void Open(benchmark::State& state, const std::vector<uint8_t>& file)
{
    gui::PageStore pages;
    for (auto _ : state) {
        gui::PageStore read;
        if (!ParseOrSkip(state, file, read))
            return;
        pages = std::move(read);
    }
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["pages"] = pages.PageCount();
}

void OpenAndPaint(benchmark::State& state, const std::vector<uint8_t>& file)
{
    gui::PageLoad most;
    int64_t heaviest = 0;
    int64_t total = 0;
    for (auto _ : state) {
        gui::PageStore pages;
        if (!ParseOrSkip(state, file, pages))
            return;
        most = {};
        heaviest = 0;
        total = 0;
        for (int i = 0; i < pages.PageCount(); ++i) {
            const QImage image = gui::RenderPageImage(pages.Page(i), gui::kDesignDpi);
            benchmark::DoNotOptimize(image.constBits());
            const gui::PageLoad& load = pages.Page(i).Commands->Load();
            most.ImagePixels = std::max(most.ImagePixels, load.ImagePixels);
            most.PathPoints = std::max(most.PathPoints, load.PathPoints);
            for (std::size_t part = 0; part < gui::PaintPartCount; ++part)
                most.Painting[part] = std::max(most.Painting[part], load.Painting[part]);
            heaviest = std::max(heaviest, load.PaintWork());
            total += load.PaintWork();
        }
        state.counters["pages"] = pages.PageCount();
    }
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["most image pixels"] = static_cast<double>(most.ImagePixels);
    state.counters["most path points"] = static_cast<double>(most.PathPoints);
    state.counters["heaviest page work"] = static_cast<double>(heaviest);
    state.counters["file work"] = static_cast<double>(total);
    static constexpr std::array<const char*, gui::PaintPartCount> Parts { "most lines work", "most fills work",
        "most clips work", "most images work", "most texts work" };
    for (std::size_t part = 0; part < gui::PaintPartCount; ++part)
        state.counters[Parts[part]] = static_cast<double>(most.Painting[part]);
}

void OwnOpen(benchmark::State& state)
{
    Open(state, OwnReport());
}
void OwnOpenAndPaint(benchmark::State& state)
{
    OpenAndPaint(state, OwnReport());
}
void RegisterAtTheBounds()
{
    for (const BoundFile& bound : AtTheBounds()) {
        benchmark::RegisterBenchmark(("AtTheBoundsOpen/" + bound.Name).c_str(),
            [&bound](benchmark::State& state) { Open(state, bound.File); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("AtTheBoundsOpenAndPaint/" + bound.Name).c_str(),
            [&bound](benchmark::State& state) { OpenAndPaint(state, bound.File); })
            ->Unit(benchmark::kMillisecond);
    }
}

void Refused(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        gui::PageStore pages;
        if (gui::ParsePreparedReport(file, pages))
            state.SkipWithError("the file was taken");
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}

void RefusedTenImagesOfZeros(benchmark::State& state)
{
    static const std::vector<uint8_t> file = [] {
        QImage zeros(4096, 8192, QImage::Format_Grayscale8);
        zeros.fill(0);
        std::vector<uint8_t> page;
        core::ByteWriter w(page);
        ImageCommand(w, PngBytes(zeros), { 2480, 3500 }, zeros.size());
        return PreparedFileOf(std::vector<std::vector<uint8_t>>(10, page));
    }();
    Refused(state, file);
}

void RefusedClipPathOf20000Points(benchmark::State& state)
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> page;
        core::ByteWriter w(page);
        SolidBrush(w);
        Path(w, Zigzag(20000), Qt::IntersectClip);
        Path(w, { { 0, 0 }, { 2480, 0 }, { 2480, 3500 }, { 0, 3500 }, { 0, 0 } });
        return PreparedFileOf({ page });
    }();
    Refused(state, file);
}

// Each input that froze the preview, refused as the program opens it.
void RegisterFrozePreview()
{
    static const std::vector<FrozePreview> inputs = FrozePreviewFiles();
    for (const FrozePreview& input : inputs)
        benchmark::RegisterBenchmark(("Refused/" + input.Name).c_str(),
            [&input](benchmark::State& state) { Refused(state, input.File); })
            ->Unit(benchmark::kMillisecond);
}

// A page read from a file shown by the preview at `zoom` per cent (0: fitted to its width) in a
// view of the preview window's size on a 1366 x 768 screen.
void Preview(benchmark::State& state, const std::vector<uint8_t>& file, int zoom)
{
    using Clock = std::chrono::steady_clock;
    gui::PageStore pages;
    if (!ParseOrSkip(state, file, pages))
        return;
    gui::PagePreview preview;
    preview.resize(1366 - 16, 768 - 120);
    preview.show();
    double window = 0;
    double past = 0;
    bool whole = true;
    QObject::connect(&preview, &gui::PagePreview::PagePainted, [&whole](bool w) { whole = whole && w; });
    for (auto _ : state) {
        preview.SetPages(nullptr);
        preview.SetPages(&pages);
        if (zoom > 0)
            preview.SetZoom(zoom);
        else
            preview.ZoomToWidth();
        const Clock::time_point start = Clock::now();
        preview.viewport()->grab();
        window = std::max(window, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!preview.Painting()) {
            state.SkipWithError("the page was not painted away from the window");
            return;
        }
        QEventLoop loop;
        QObject::connect(&preview, &gui::PagePreview::PagePainted, &loop, &QEventLoop::quit);
        loop.exec();
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        past = std::max(past, took - std::chrono::duration<double, std::milli>(gui::PageReplayDeadline).count());
    }
    state.counters["zoom"] = preview.Zoom();
    state.counters["window ms"] = window;
    state.counters["past deadline ms"] = std::max(past, 0.0);
    state.counters["whole"] = whole ? 1 : 0;
}

void RegisterPreview()
{
    static const std::vector<FrozePreview> inputs = PaintedUnderDeadlineFiles();
    for (const FrozePreview& input : inputs)
        for (const auto& [zoom, name] : { std::pair(100, "100"), std::pair(0, "width"), std::pair(800, "800") })
            benchmark::RegisterBenchmark(("Preview/" + input.Name + "/" + name).c_str(),
                [&input, zoom = zoom](benchmark::State& state) { Preview(state, input.File, zoom); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
}

// A file at the bound of a file's painting: two pages of font changes, each the most a page may
// hold.
const std::vector<uint8_t>& FontChangesAtTheBound()
{
    static const std::vector<uint8_t> bytes = [] {
        const std::vector<uint8_t> page = LargestSound(
            [](int n) { return FontChangePerLetterPage(static_cast<std::size_t>(n) * FontChangeBytes); }, 1 << 16);
        return PreparedFileOf({ page, page });
    }();
    return bytes;
}

// A progress that answers a cancel from its first report on, once `cancelAt` reports were made
// (never when negative), and notes the longest time between two reports.
class PrintWatch : public core::ForwardingProgress
{
public:
    using Clock = std::chrono::steady_clock;
    explicit PrintWatch(int cancelAt)
        : ForwardingProgress(nullptr)
        , m_cancelAt(cancelAt)
    {
    }
    void SetStepProgress(std::int32_t) override
    {
        const Clock::time_point now = Clock::now();
        Longest = std::max(Longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
        if (m_cancelAt >= 0 && ++m_reports > m_cancelAt && !m_cancelled) {
            m_cancelled = true;
            CancelledAt = now;
        }
    }
    bool Cancelled() override { return m_cancelled; }
    void Start() { m_last = Clock::now(); }

    double Longest = 0;
    Clock::time_point CancelledAt;

private:
    int m_cancelAt;
    int m_reports = 0;
    bool m_cancelled = false;
    Clock::time_point m_last;
};

// `file` printed to a PDF printer at 300 dpi; with `cancelAt` not negative, cancelled at that
// report of the progress.
void Print(benchmark::State& state, const std::vector<uint8_t>& file, int cancelAt)
{
    using Clock = std::chrono::steady_clock;
    gui::PageStore pages;
    if (!ParseOrSkip(state, file, pages))
        return;
    int64_t work = 0;
    for (int i = 0; i < pages.PageCount(); ++i)
        work += pages.Page(i).Commands->Load().PaintWork();
    QTemporaryDir folder;
    double seconds = 0;
    double stop = 0;
    double longest = 0;
    bool printed = false;
    for (auto _ : state) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("print.pdf")));
        printer.setResolution(300);
        printer.setFullPage(true);
        PrintWatch watch(cancelAt);
        watch.Start();
        const Clock::time_point start = Clock::now();
        const gui::PrintResult result = gui::PrintPageStore(pages, printer, &watch);
        const Clock::time_point end = Clock::now();
        seconds = std::chrono::duration<double>(end - start).count();
        longest = watch.Longest;
        if (cancelAt >= 0)
            stop = std::chrono::duration<double, std::milli>(end - watch.CancelledAt).count();
        printed = result.Outcome == gui::PrintOutcome::Printed;
        state.counters["pages drawn"] = result.PagesDrawn;
    }
    state.counters["pages"] = pages.PageCount();
    state.counters["file work"] = static_cast<double>(work);
    state.counters["s per 1e9 work"] = work > 0 ? seconds * 1e9 / static_cast<double>(work) : 0;
    state.counters["longest without progress ms"] = longest;
    state.counters["printed"] = printed ? 1 : 0;
    state.counters["file left"] = QFile::exists(folder.filePath(QStringLiteral("print.pdf"))) ? 1 : 0;
    if (cancelAt >= 0)
        state.counters["stop ms"] = stop;
}

void RegisterPrint()
{
    const auto add = [](const char* name, const std::vector<uint8_t>& (*file)(), int cancelAt) {
        benchmark::RegisterBenchmark(
            name, [file, cancelAt](benchmark::State& state) { Print(state, file(), cancelAt); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    };
    add("Print/font-changes-at-the-file-bound", &FontChangesAtTheBound, -1);
    add("Print/font-changes-at-the-file-bound/cancelled", &FontChangesAtTheBound, 3);
}

} // namespace

BENCHMARK(OwnOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(OwnOpenAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(RefusedTenImagesOfZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(RefusedClipPathOf20000Points)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RegisterAtTheBounds();
    RegisterFrozePreview();
    RegisterPreview();
    RegisterPrint();
    return benchday::RunOffscreen<QApplication>(argc, argv);
}
