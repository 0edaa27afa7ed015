// The ECG page over a synthetic 24-hour three-lead recording (about 100,000 beats): one pointer
// move over the strip, with the complex lookup, the highlight and the candidate-peak search,
// against the 1 ms a move may take. The strip shows the middle of the day; the pointer walks
// across it, over complexes and over the gaps between them. Runs offscreen.
//
//   taskset -c 3 ecgpage_bench

#include <cstdint>
#include <memory>

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/researchday.h"
#include "pages/ecg/ecgframe.h"
#include "render/strip/ecgview.h"
#include "study/research/research.h"

namespace {

std::unique_ptr<TEcgFrame> openPage(benchday::ResearchDay& d)
{
    auto page = std::make_unique<TEcgFrame>(d.Context());
    page->Initialize();
    page->ResetLeadChecks();
    page->resize(1226, 500);
    page->show();
    page->RestoreLayout();
    page->Update();
    page->SetPosition(static_cast<std::int32_t>(d.Study->Signal->SampleCount / 2));
    QApplication::processEvents();
    return page;
}

// The pointer walks along lead 1's trace, so that the candidate search finds peaks as well as
// complexes, as a physician's pointer would.
void BM_PointerMove(benchmark::State& state)
{
    benchday::ResearchDay& d = benchday::TheResearchDay();
    const auto page = openPage(d);
    QWidget* strip = page->EcgPaint;
    const render::TEcgView& view = *page->StripPainter();
    const render::TSignalFrames signal(d.Study->Signal.get());
    const int width = view.Width;
    int x = 4;
    std::int64_t complexes = 0, candidates = 0, moves = 0;
    for (auto _ : state) {
        x = 4 + (x + 7) % (width - 8);
        const std::int32_t s = view.XToSample(x);
        const int y = view.LeadValueToY(signal.Value(s, 0), 0) + (x % 11) - 5;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), strip->mapToGlobal(QPointF(x, y)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
        complexes += page->Highlighted() && !page->Pointer()->Candidate ? 1 : 0;
        candidates += page->Highlighted() && page->Pointer()->Candidate ? 1 : 0;
        ++moves;
    }
    state.counters["complexes"] = d.Study->Results->Complexes.Count();
    const double all = moves != 0 ? double(moves) : 1.0;
    state.counters["on complex %"] = 100.0 * double(complexes) / all;
    state.counters["on peak %"] = 100.0 * double(candidates) / all;
    state.counters["width"] = width;
}
BENCHMARK(BM_PointerMove)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
