// Prepared-report files opened as the program opens them (ParsePreparedReport, every image
// decoded) and painted at the preview's resolution at 100 % (96 dpi), page by page:
// - Own: the program's report set of the synthetic 24-hour recording of bench/researchday.h with
//   a rhythmogram of the whole day, prepared at 600 dpi. Its counters are the largest load a page
//   of it asks (image pixels, path points, clip points), which the bounds of pagecommands.h
//   exceed by a wide margin.
// - AtTheBounds: a file of 1 MiB built in code whose four pages each ask what a page may at most:
//   a page's worth of image pixels (a PNG of zeros), a clip path of the most points a page may
//   set over twenty fills, a filled path zigzagging across the whole page with the most points a
//   page may fill, and lines zigzagging across it with the bytes left.
//   It must open and paint in under a second.
// - Refused: the hostile files of ten PNGs of zeros and of a clip path of 20,000 points, which
//   are refused before anything is decoded or painted.
//
//   preparedreport_bench

#include <cmath>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include "bench/dayreport.h"
#include "bench/researchday.h"
#include "core/bytes.h"
#include "gui/report/pagecommands.h"
#include "gui/report/pageimage.h"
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

const std::vector<uint8_t>& AtTheBounds()
{
    static const std::vector<uint8_t> bytes = [] {
        constexpr int Pages = 4;
        constexpr std::size_t Total = 1u << 20;
        const int side = static_cast<int>(std::sqrt(static_cast<double>(gui::PageMaxImagePixels)));
        QImage zeros(side, side, QImage::Format_Grayscale8);
        zeros.fill(0);
        const std::vector<uint8_t> png = PngBytes(zeros);
        std::vector<uint8_t> page;
        core::ByteWriter w(page);
        ImageCommand(w, png, { 2480, 3500 }, zeros.size());
        SolidBrush(w);
        Path(w, Zigzag(static_cast<int>(gui::PageMaxClipPoints)), Qt::IntersectClip);
        const std::vector<QPointF> rect { { 0, 0 }, { 2480, 0 }, { 2480, 3500 }, { 0, 3500 }, { 0, 0 } };
        for (int i = 0; i < 20; ++i)
            Path(w, rect);
        w.u8(8); // clip off
        w.u8(0);
        Path(w, Zigzag(static_cast<int>(gui::PageMaxFillPoints - 20 * rect.size())));
        w.u8(2); // no brush: the rest is lines
        BrushFields(w, Qt::NoBrush, 0);
        const std::size_t perPage = (Total - 16 - 8) / Pages - 28;
        if (page.size() + 10 < perPage)
            Path(w, Zigzag(static_cast<int>((perPage - page.size() - 10) / 17)));
        return PreparedFileOf(std::vector<std::vector<uint8_t>>(Pages, page));
    }();
    return bytes;
}

void Open(benchmark::State& state, const std::vector<uint8_t>& file)
{
    gui::PageStore pages;
    for (auto _ : state) {
        gui::PageStore read;
        if (!gui::ParsePreparedReport(file, read)) {
            state.SkipWithError("the file was refused");
            return;
        }
        pages = std::move(read);
    }
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["pages"] = pages.PageCount();
}

void OpenAndPaint(benchmark::State& state, const std::vector<uint8_t>& file)
{
    gui::PageLoad most;
    for (auto _ : state) {
        gui::PageStore pages;
        if (!gui::ParsePreparedReport(file, pages)) {
            state.SkipWithError("the file was refused");
            return;
        }
        for (int i = 0; i < pages.PageCount(); ++i) {
            const QImage image = gui::RenderPageImage(pages.Page(i), gui::kDesignDpi);
            benchmark::DoNotOptimize(image.constBits());
            const gui::PageLoad& load = pages.Page(i).Commands->Load();
            most.ImagePixels = std::max(most.ImagePixels, load.ImagePixels);
            most.PathPoints = std::max(most.PathPoints, load.PathPoints);
            most.FillPoints = std::max(most.FillPoints, load.FillPoints);
            most.ClipPoints = std::max(most.ClipPoints, load.ClipPoints);
            most.ClippedPoints = std::max(most.ClippedPoints, load.ClippedPoints);
        }
        state.counters["pages"] = pages.PageCount();
    }
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["most image pixels"] = static_cast<double>(most.ImagePixels);
    state.counters["most path points"] = static_cast<double>(most.PathPoints);
    state.counters["most fill points"] = static_cast<double>(most.FillPoints);
    state.counters["most clip points"] = static_cast<double>(most.ClipPoints);
    state.counters["most clipped points"] = static_cast<double>(most.ClippedPoints);
}

void OwnOpen(benchmark::State& state)
{
    Open(state, OwnReport());
}
void OwnOpenAndPaint(benchmark::State& state)
{
    OpenAndPaint(state, OwnReport());
}
void AtTheBoundsOpen(benchmark::State& state)
{
    Open(state, AtTheBounds());
}
void AtTheBoundsOpenAndPaint(benchmark::State& state)
{
    OpenAndPaint(state, AtTheBounds());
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

} // namespace

BENCHMARK(OwnOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(OwnOpenAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(AtTheBoundsOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(AtTheBoundsOpenAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(RefusedTenImagesOfZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(RefusedClipPathOf20000Points)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchday::RunOffscreen<QApplication>(argc, argv);
}
