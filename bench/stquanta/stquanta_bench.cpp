// The ST page's quantum view over a synthetic 24-hour three-lead recording (about 100,000 beats)
// with the real ST library: one UpdateQuantum of the current quantum in the 3-D view at browse
// depths 16 and 64 (127 neighbouring pictures, the depth counts, characters and dynamics), against
// the 10 ms of the player's fastest step, and the pair picture painted after it. Offscreen.
//
//   taskset -c 3 stquanta_bench

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/researchday.h"
#include "outside/segmon/segmon.h"
#include "pages/st/stmodel.h"
#include "pages/st/stquanta.h"
#include "render/complex/pairview.h"
#include "study/recognize/recognize.h"

namespace {

struct QuantDay
{
    TProfileV27 Profile;
    std::unique_ptr<TStPageState> State;
};

QuantDay& quantDay()
{
    static QuantDay* made = [] {
        benchday::ResearchDay& d = benchday::TheResearchDay();
        d.Study->Loaded = true;
        d.Settings.ShowDynST = true;
        TRecognize& r = *d.Study->Results;
        r.StLibrary = &SegmonApi();
        r.InvalidateSt();
        r.AnalyzeSt();
        auto* q = new QuantDay;
        q->Profile = d.Defaults.CurrentProfile;
        q->State = std::make_unique<TStPageState>(*d.Study, q->Profile);
        q->State->Update();
        return q;
    }();
    return *made;
}

void BM_StUpdateQuantum3D(benchmark::State& state)
{
    benchday::ResearchDay& d = benchday::TheResearchDay();
    QuantDay& q = quantDay();
    q.Profile.StDepth = static_cast<std::int32_t>(state.range(0));
    TStQuanta quanta(*d.Study, q.Profile, d.Settings, d.Parts.Colors, *q.State);
    TPairView view;
    view.SetSize(900, 520);
    view.ShowImages = true;
    const TRecognize& r = *d.Study->Results;
    const std::int32_t position = r.StQuants[r.StQuants.Count() / 2]->Position;
    const bool paint = state.range(1) != 0;
    for (auto _ : state) {
        quanta.Update(view, position, TStQuanta::CurrentTab);
        if (paint)
            view.Redraw();
        benchmark::DoNotOptimize(view.Images.data());
    }
    state.counters["images"] = static_cast<double>(view.Images.size());
    state.counters["quanta"] = r.StQuants.Count();
}
BENCHMARK(BM_StUpdateQuantum3D)->Args({ 16, 0 })->Args({ 64, 0 })->Args({ 64, 1 })->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
