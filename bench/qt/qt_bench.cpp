// The QT analysis of a 24-hour three-lead recording at 250 samples per second, through the
// library's entries in the order the program's AnalyzeQt calls them: QTInitialize, SetEcgMap, then
// FillQuant for every quantum of eight beats. The recording comes from the synthetic recording
// generator; the beats are its planned beats with the offsets the beat recognition gives such
// beats.
//
//   qt_bench                                   both benchmarks
//   qt_bench --benchmark_filter=FillImage      one averaged-complex picture with its marks
//
// Counters: beats, quanta, measured quanta.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "outside/intervo/intervo.h"
#include "bench/synthday.h"

namespace {

struct Day : benchday::SynthDay
{
    TQtInitialize Init;
};

const Day& day()
{
    return benchday::MadeDay<Day>([](Day& day) {
        // The built-in profile's settings.
        day.Init.Correlation = 85;
        day.Init.LeadUsed[0] = day.Init.LeadUsed[1] = day.Init.LeadUsed[2] = true;
        day.Init.LeadCount = 3;
        day.Init.MinComplexes = 2;
        day.Init.MinRr = 80;
    });
}

void BM_AnalyzeQt(benchmark::State& state)
{
    const Day& d = day();
    const TIntervoApi& qt = IntervoApi();
    const std::size_t count = d.Pointers.size() > 0 ? (d.Pointers.size() - 1) / 8 : 0;
    std::vector<QTQuant> quanta(count);
    for (auto _ : state) {
        qt.QTInitialize(&d.Init);
        qt.SetEcgMap(&d.Signal);
        for (std::size_t i = 0; i < count; ++i)
            qt.FillQuant(&quanta[i], d.Pointers.data() + 8 * i, 8, 0);
        benchmark::DoNotOptimize(quanta.data());
    }
    benchday::CountQuanta(state, d, quanta);
}
BENCHMARK(BM_AnalyzeQt)->Unit(benchmark::kMillisecond);

void BM_FillImage(benchmark::State& state)
{
    const Day& d = day();
    const TIntervoApi& qt = IntervoApi();
    qt.QTInitialize(&d.Init);
    qt.SetEcgMap(&d.Signal);
    const std::size_t q = d.Pointers.size() / 16 * 8; // a quantum in the middle of the day
    QTQuant quant;
    qt.FillQuant(&quant, d.Pointers.data() + q, 8, 0);
    TQtQuantPicture picture;
    for (auto _ : state) {
        qt.FillImage(&quant, d.Pointers.data() + q, 8, &picture, &d.Signal);
        benchmark::DoNotOptimize(picture);
    }
    state.counters["count"] = picture.Picture.Count;
    state.counters["qt"] = quant.Qt;
}
BENCHMARK(BM_FillImage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
