// Beat recognition of a 24-hour three-lead recording at 250 samples per second
// (21.6 million frames), through the library's entries as the program calls them.
//
//   recog_bench                       the benchmark
//   /usr/bin/time -v recog_bench --benchmark_filter=Day   time and peak memory of one day

#include <cstdint>

#include <benchmark/benchmark.h>

#include "outside/recog/recog.h"
#include "support/synthetic_ecg.h"
#include "support/recogsections.h"

namespace {

const testsupport::SyntheticEcg& day()
{
    static const testsupport::SyntheticEcg signal = [] {
        testsupport::SyntheticOptions o;
        o.Frames = std::int64_t { 250 } * 60 * 60 * 24;
        o.Leads = 3;
        o.AdcBits = 12;
        o.HeartRate = 72;
        o.RrJitter = 0.08;
        o.PvcEvery = 40;
        o.NoiseMv = 0.03;
        o.WanderMv = 0.3;
        return testsupport::MakeSyntheticEcg(o);
    }();
    return signal;
}

std::int64_t analyse(const testsupport::SyntheticEcg& e)
{
    const TRecogSignalSection s = testsupport::RecogSignalSection(e.Samples.data(), e.Frames, e.Channels, e.AdcBits);
    const TRecogParamSection p = testsupport::RecogGoodLeads(e.Frames, e.Channels, 2500);
    std::int64_t beats = 0;
    RecogAddDataSection(&s, sizeof s, RecogSectionSignal);
    RecogAddDataSection(&p, sizeof p, RecogSectionParams);
    RecogRunAnalysis([&](TRecogEvent* event, TRecogComplexList*) {
        if (event->Kind == RecogEventNewComplex)
            ++beats;
        return true;
    });
    return beats;
}

void Day(benchmark::State& state)
{
    const testsupport::SyntheticEcg& e = day();
    std::int64_t beats = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(beats = analyse(e));
    state.counters["beats"] = static_cast<double>(beats);
    state.counters["true_beats"] = static_cast<double>(e.Beats.size());
    state.SetItemsProcessed(state.iterations() * e.Frames);
}
BENCHMARK(Day)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
