// The correlation tab's computation over the 12,500 quanta of a 24-hour study (100,000 beats),
// built in memory: heart rate against the mean RR and ST displacement against ST slope on the ST
// page, QT against QTc on the QT page. The tab recomputes on every axis change, so one run should
// stay well below a tenth of a second (target: 10 ms).
//
//   taskset -c 3 quantcorr_bench

#include <cstdint>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "render/graph/quantcorrelation.h"
#include "study/recognize/recognize.h"

namespace {

struct CorrDay
{
    CorrDay()
    {
        InitBuiltInProfile(Defaults);
        Results = std::make_unique<TRecognize>(nullptr, Defaults, Settings, nullptr);
        std::mt19937 random(17);
        std::uniform_int_distribution<int> rr(150, 260);
        std::int32_t position = 500;
        constexpr int beats = 100000;
        for (int i = 0; i < beats; ++i) {
            auto beat = std::make_unique<TComplex>();
            beat->Rr = static_cast<std::int16_t>(i == 0 ? 0 : rr(random));
            position += beat->Rr;
            beat->Position = position;
            beat->Class = 'N';
            Results->Complexes.Append(std::move(beat));
        }
        std::uniform_int_distribution<int> level(-60, 60);
        std::uniform_int_distribution<int> qt(80, 120);
        for (int k = 0; k < beats / 8; ++k) {
            const std::int32_t at = Results->Complexes[8 * k]->Position;
            auto st = std::make_unique<TStQuant>();
            st->Position = at;
            st->ComplexCount = 8;
            st->LongestRun = 8;
            st->ComplexMask = k % 5 == 0 ? 0b10110101u : 0xFFu;
            for (int lead = 0; lead < 3; ++lead) {
                st->Level1[lead] = level(random);
                st->Level2[lead] = level(random);
                st->Level3[lead] = level(random);
            }
            Results->StQuants.Append(std::move(st));
            auto q = std::make_unique<QTQuant>();
            q->Position = at;
            q->ComplexCount = 8;
            q->Qt = qt(random);
            q->Qtc = q->Qt * 10 + level(random);
            Results->QtQuants.Append(std::move(q));
        }
    }

    TDefaults Defaults;
    TAppSettings Settings;
    std::unique_ptr<TRecognize> Results;
};

CorrDay& theDay()
{
    static CorrDay day;
    return day;
}

void BM_ComputeCorrelation(benchmark::State& state)
{
    const TRecognize& r = *theDay().Results;
    const auto page = state.range(0) == 0 ? TCorrPage::St : TCorrPage::Qt;
    const int x = static_cast<int>(state.range(1));
    const int y = static_cast<int>(state.range(2));
    for (auto _ : state) {
        TCorrResult result = ComputeCorrelation(r, page, x, y, 100.0);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ComputeCorrelation)
    ->Args({ 0, 0, 1 }) // ST heart rate against mean RR
    ->Args({ 0, 2, 5 }) // ST displacement against slope
    ->Args({ 1, 2, 7 }) // QT against QTc
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
