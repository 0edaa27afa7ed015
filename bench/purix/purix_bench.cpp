// The baseline filter's cost: a 24-hour three-lead recording goes through it as the signal store
// runs it (priming, one put and one pop a frame, flush). The samples come from ten minutes of a
// synthetic recording, used over and over; the filter's work does not depend on them.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "outside/purix/purix.h"
#include "tools/ecgsynth/synthesizer.h"

namespace {

std::vector<std::int16_t> tenMinutes()
{
    ecgsynth::SynthOptions o;
    o.Seconds = 600;
    ecgsynth::Synthesizer s(o);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(s.Frames() * s.Channels()));
    s.Render(samples);
    return samples;
}

void BM_FilterDayOfThreeLeads(benchmark::State& state)
{
    const std::vector<std::int16_t> source = tenMinutes();
    const std::int64_t sourceFrames = static_cast<std::int64_t>(source.size()) / 3;
    const std::int64_t frames = 24LL * 3600 * 250;
    std::int64_t sum = 0;
    for (auto _ : state) {
        PurixFilter filter;
        BBInitStruct init;
        init.Leads = 3;
        init.AdcBits = 12;
        InitFilter(filter, init);
        SamplesPull pull;
        auto put = [&](std::int64_t n) {
            const std::int16_t* f = &source[static_cast<std::size_t>((n % sourceFrames) * 3)];
            pull.Samples[0] = f[0];
            pull.Samples[1] = f[1];
            pull.Samples[2] = f[2];
            FilterPutSample(filter, pull);
        };
        for (std::int64_t n = 0; n < PurixDelay; ++n)
            put(n);
        for (std::int64_t n = PurixDelay; n < frames; ++n) {
            put(n);
            FilterPopSample(filter, pull);
            sum += pull.Samples[0];
        }
        while (FilterPopSample(filter, pull))
            sum += pull.Samples[1];
    }
    benchmark::DoNotOptimize(sum);
    state.counters["frames/s"]
        = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FilterDayOfThreeLeads)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
