// The synthetic recording generator: a 24-hour three-lead recording made in one-minute blocks,
// as the tool writes it (the plan, then every sample), without the file.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "tools/ecgsynth/synthesizer.h"

namespace {

void BM_SynthesizeDayOfThreeLeads(benchmark::State& state)
{
    ecgsynth::SynthOptions o;
    o.Seconds = 24 * 3600;
    o.PacemakerChannel = state.range(0) != 0;
    o.Paced = o.PacemakerChannel;
    std::int64_t sum = 0;
    for (auto _ : state) {
        ecgsynth::Synthesizer s(o);
        std::vector<std::int16_t> block(static_cast<std::size_t>(60 * 250 * s.Channels()));
        while (const std::int64_t n = s.Render(block))
            sum += block[static_cast<std::size_t>(n - 1)];
    }
    benchmark::DoNotOptimize(sum);
    state.counters["frames/s"] = benchmark::Counter(24.0 * 3600 * 250, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SynthesizeDayOfThreeLeads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
