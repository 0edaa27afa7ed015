// The HRV page's base-rhythm table of a 24-hour study (about 100,000 beats at 70 a minute with
// 2,000 base-rhythm segments of five kinds and a gap of ten beats after every fourth segment),
// the row clicks that search the segments and the gaps, and the selection table over the whole
// day.
//
//   taskset -c 3 hrvstats_bench

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "pages/hrv/basestats.h"
#include "pages/hrv/selstats.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"

namespace {

constexpr std::int32_t kDaySamples = 24 * 3600 * 250;

struct BeatDay
{
    TComplexList Beats;
    TViolateLists Violates { Beats };

    BeatDay()
    {
        std::int32_t position = 100;
        std::int32_t i = 0;
        while (position < kDaySamples - 300) {
            auto beat = std::make_unique<TComplex>();
            const auto rr = static_cast<std::int16_t>(200 + (i * 37) % 31);
            beat->Position = position;
            beat->QrsOnset = -10;
            beat->QrsEnd = 12;
            beat->TEnd = 90;
            beat->Rr = i == 0 ? 0 : rr;
            beat->Class = i % 97 == 0 ? 'V' : 'N';
            Beats.Append(std::move(beat));
            position += rr;
            ++i;
        }
        const std::int32_t perSegment = Beats.Count() / 2000;
        for (std::int32_t s = 0; s < 2000; ++s) {
            const std::int32_t first = s * perSegment;
            const std::int32_t last = first + perSegment - 1 - (s % 4 == 3 ? 10 : 0);
            Violates.BaseRhythms.push_back(TViolate { formats::ComplexStart(*Beats[first]),
                formats::ComplexEnd(*Beats[last]), static_cast<std::int16_t>(s % 5) });
        }
    }
};

BeatDay& day()
{
    static BeatDay made;
    return made;
}

void BM_BaseRhythmTable(benchmark::State& state)
{
    BeatDay& d = day();
    for (auto _ : state) {
        TBaseRhythmTable table = UpdateBaseRhythmStats(d.Violates.BaseRhythms, d.Beats.Count(), kDaySamples, 20);
        benchmark::DoNotOptimize(table);
    }
    state.counters["beats"] = d.Beats.Count();
}
BENCHMARK(BM_BaseRhythmTable)->Unit(benchmark::kMillisecond);

// A click on a kind's row and on the row of the time without base rhythm, from the middle of the day.
void BM_BaseRhythmClicks(benchmark::State& state)
{
    BeatDay& d = day();
    const std::int32_t middle = kDaySamples / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BaseRhythmRowTarget(3, middle, d.Violates, d.Beats));
        benchmark::DoNotOptimize(BaseRhythmRowTarget(UndefinedRhythmKind, middle, d.Violates, d.Beats));
    }
}
BENCHMARK(BM_BaseRhythmClicks)->Unit(benchmark::kMillisecond);

// The whole day selected.
void BM_SelectionTable(benchmark::State& state)
{
    BeatDay& d = day();
    for (auto _ : state) {
        TSelectionRows rows = UpdateSelectionStats(d.Beats, d.Beats.Count() - 1, 0, 0);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SelectionTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
