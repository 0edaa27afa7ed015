// The models of the rhythm trend report (TTrendReportModel), the episodes report (TEpisReportModel
// with every strip's texts) and the base-rhythm statistics (TBRStatModel with every hour row) over
// the synthetic 24-hour three-lead recording of bench/researchday.h (about 100,000 beats) with
// thousands of rhythm events and base-rhythm segments and a few dozen episodes added in code.
// Together they must stay under 0.3 s on one core.
//
//   taskset -c 3 rhythmreports_bench

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/researchday.h"
#include "foundation/profile.h"
#include "render/trend/trendpicture.h"
#include "reports/forms/rhythm/brstatmodel.h"
#include "reports/forms/rhythm/episreportmodel.h"
#include "reports/forms/rhythm/trendreportmodel.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/trenditems.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "study/hrv/vrslibrary.h"

namespace {

// Events every twenty beats over fifteen types, the physician's own among them; base-rhythm
// segments of about a minute over the fourteen kinds, with gaps; an episode every 200 events.
TResearch& rhythmDay()
{
    static TResearch& made = []() -> TResearch& {
        TResearch& study = *benchday::TheResearchDay().Study;
        TRecognize& results = *study.Results;
        results.Violates.Single.clear();
        results.Violates.Group.clear();
        const TComplexList& beats = results.Complexes;
        int event = 0;
        for (std::int32_t i = 10; i + 6 < beats.Count(); i += 20, ++event) {
            const std::int32_t start = beats[i]->Position;
            const auto type = static_cast<std::int16_t>(256 + event % 15);
            const std::int32_t end = type == 258 || type == 263 ? beats[i + 4]->Position : start;
            const TViolate record { start - 5, end + 5, type };
            if (type == 259 || type == 260 || type == 264 || type == 265 || type == 271 || type == 272)
                results.Violates.Group.push_back(record);
            else
                results.Violates.Single.push_back(record);
            if (event % 200 == 0)
                results.Episodes.Items.push_back(TEpisode { formats::ViolateMidpoint(record), type, {}, 1 });
        }
        int kind = 0;
        for (std::int32_t start = 0; start + 15000 < study.Signal->SampleCount; start += 16000, ++kind)
            results.Violates.BaseRhythms.push_back({ start, start + 14999, static_cast<std::int16_t>(kind % 14) });
        return study;
    }();
    return made;
}

void RhythmReportModels(benchmark::State& state)
{
    TResearch* study = &rhythmDay();
    const TRecognize& results = *study->Results;
    state.counters["beats"] = results.Complexes.Count();
    state.counters["events"] = static_cast<double>(results.Violates.Single.size() + results.Violates.Group.size());
    state.counters["segments"] = static_cast<double>(results.Violates.BaseRhythms.size());
    state.counters["episodes"] = static_cast<double>(results.Episodes.Items.size());
    TTrendReportModel trends;
    TEpisReportModel episodes;
    TBRStatModel rhythm;
    state.counters["columns"]
        = TTrendPageAveraging::Of(static_cast<std::int32_t>(study->Signal->SampleCount)).PointCount;
    for (auto _ : state) {
        trends.Build(*study, Defaults().CurrentProfile, LinkedVrsLibrary(), TTrendReportItems::AllTrends, true);
        episodes.Build(*study);
        std::size_t texts = 0;
        for (int row = 0; row < episodes.RowCount(); ++row)
            for (int side = 0; side < 2; ++side)
                texts += episodes.Strip(*study, row, side).Hrate.size();
        rhythm.Build(*study);
        for (int row = 0; row < static_cast<int>(rhythm.Rows().size()); ++row)
            texts += rhythm.RowTexts(*study, row).Duration.size();
        for (int hour = 0; hour < rhythm.HourCount(); ++hour)
            texts += rhythm.HourTexts(*study, hour).Shares[0].size();
        benchmark::DoNotOptimize(texts);
        benchmark::DoNotOptimize(trends.Series(0).Values.data());
    }
}

} // namespace

BENCHMARK(RhythmReportModels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
