// Beat recognition of a 24-hour three-lead recording at 250 samples per second
// (21.6 million frames), through the library's entries as the program calls them.
//
//   recog_bench                       the benchmark
//   /usr/bin/time -v recog_bench --benchmark_filter=Day   time and peak memory of one day

#include <cstdint>

#include <benchmark/benchmark.h>

#include "outside/recog/recog.h"
#include "support/synthetic_ecg.h"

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
    TRecogSignalSection s;
    s.Samples = e.Samples.data();
    s.SamplesPerChannel = static_cast<std::int32_t>(e.Frames);
    s.Channels = static_cast<std::uint8_t>(e.Channels);
    s.AdcBits = static_cast<std::uint8_t>(e.AdcBits);
    TRecogParamSection p;
    p.First = 2500;
    p.Last = static_cast<std::int32_t>(e.Frames - 1);
    for (int ch = 0; ch < e.Channels; ++ch)
        p.ChannelFlags[ch] = RecogLeadGood;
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
