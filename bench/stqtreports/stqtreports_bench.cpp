// The series of the ST trend report (the heart rate, the shift and slope of three leads) and of
// the QT trend report (the heart rate and all ten QT measures) over the synthetic 24-hour
// three-lead recording of bench/trendday.h (about 100,000 beats) with an ST and a QT quantum
// per eight beats (about 12,500 each), and the ST and QT episode tables with a few hundred
// episodes. The two trend fills together must stay under 20 ms on one core.

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/trendday.h"
#include "foundation/profile.h"
#include "render/trend/trendpicture.h"
#include "reports/forms/stqt/analysistrendmodel.h"
#include "reports/mechanics/episodetablemodel.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/hrv/vrslibrary.h"

namespace {

TResearch& quantumDay()
{
    // The shared trends day already holds the ST and QT quanta; the episode tables add episodes.
    static TResearch& made = []() -> TResearch& {
        TResearch& study = benchday::TrendDay();
        TRecognize& r = *study.Results;
        r.StEpisodes.clear();
        r.QtEpisodes.clear();
        for (std::int32_t i = 0; i + 7 < r.Complexes.Count(); i += 400) {
            const std::int32_t position = r.Complexes[i]->Position;
            auto e = std::make_unique<TIshemia>();
            e->Lead = (i / 400) % 3;
            e->Start = position;
            e->Length = 30000;
            e->Type = 1 + (i / 400) % 4;
            e->MaxPosition = position + 15000;
            e->MaxDeviation = -120;
            r.StEpisodes.push_back(std::move(e));
            auto q = std::make_unique<TQtEpisode>();
            q->Start = position;
            q->Duration = 30000;
            q->Kind = static_cast<std::uint8_t>((i / 400) % 2);
            q->ExtremumPos = position + 15000;
            r.QtEpisodes.push_back(std::move(q));
        }
        return study;
    }();
    return made;
}

void StQtTrendFills(benchmark::State& state)
{
    const TResearch& study = quantumDay();
    state.counters["st quanta"] = study.Results->StQuants.Count();
    state.counters["qt quanta"] = study.Results->QtQuants.Count();
    TStReportModel st;
    TQtTrendReportModel qt;
    for (auto _ : state) {
        st.Build(study, Defaults().CurrentProfile, LinkedVrsLibrary());
        qt.Build(study, Defaults().CurrentProfile, LinkedVrsLibrary(), 0, true);
        benchmark::DoNotOptimize(st.Series(1).Values.data());
        benchmark::DoNotOptimize(qt.Series(10).Values.data());
    }
}

void StQtEpisodeTables(benchmark::State& state)
{
    const TResearch& study = quantumDay();
    state.counters["st episodes"] = static_cast<double>(study.Results->StEpisodes.size());
    TIshemReportModel st;
    TQtEpisReportModel qt;
    for (auto _ : state) {
        st.Build(study);
        qt.Build(study);
        benchmark::DoNotOptimize(st.Load);
        benchmark::DoNotOptimize(qt.LongSum);
    }
}

} // namespace

BENCHMARK(StQtTrendFills)->Unit(benchmark::kMillisecond);
BENCHMARK(StQtEpisodeTables)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
