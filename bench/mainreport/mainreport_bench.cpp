// The main results page's model (MainReportTexts) over a study of 24 hours built in code: about
// 100,000 beats with artefacts and paced beats, and thousands of rhythm events (extrasystoles,
// couplets, runs, group events, pauses). Must stay under 0.1 s.
//
//   mainreport_bench

#include <memory>

#include <benchmark/benchmark.h>

#include "reports/forms/main/mainreportmodel.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

std::unique_ptr<TResearch> dayStudy()
{
    auto study = std::make_unique<TResearch>();
    study->Kind = 0x1;
    study->PacingType = 22;
    study->StartTime = core::EncodeDateTime(2026, 3, 1, 9, 0, 0, 0);
    study->SleepStart = core::EncodeTime(23, 0, 0, 0);
    study->SleepEnd = core::EncodeTime(7, 0, 0, 0);
    study->Signal->Channels = 3;
    study->Signal->SampleCount = 250LL * 86400;
    TRecognize& results = *study->Results;
    std::uint32_t seed = 7;
    std::int32_t position = 100;
    for (int i = 0; position < study->Signal->SampleCount - 400; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::int16_t rr = static_cast<std::int16_t>(180 + (seed >> 24) % 60);
        auto beat = std::make_unique<TComplex>();
        beat->Position = position;
        beat->Rr = rr;
        beat->QrsOnset = -10;
        beat->QrsEnd = 12;
        beat->Class = i % 997 == 0 ? 'A' : (i % 50 == 0 ? 'P' : (i % 37 == 0 ? 'V' : 'N'));
        if (beat->Class == 'P') {
            beat->VentricularSpike = -8;
            beat->AtrialSpike = i % 100 == 0 ? -48 : 0;
        }
        results.Complexes.Append(std::move(beat));
        position += rr;
    }
    // Events every few hundred beats: singles, couplets, runs of five, group events and pauses.
    const TComplexList& beats = results.Complexes;
    for (std::int32_t i = 10; i + 6 < beats.Count(); i += 20) {
        const std::int32_t start = beats[i]->Position;
        const std::int16_t type = static_cast<std::int16_t>(256 + (i / 20) % 11);
        const std::int32_t end = type == 258 || type == 263 ? beats[i + 4]->Position : start;
        TViolate event { start - 5, end + 5, type };
        if (type == 259 || type == 260 || type == 264 || type == 265)
            results.Violates.Group.push_back(event);
        else
            results.Violates.Single.push_back(event);
    }
    return study;
}

void MainReport(benchmark::State& state)
{
    const std::unique_ptr<TResearch> study = dayStudy();
    state.counters["beats"] = study->Results->Complexes.Count();
    state.counters["events"]
        = static_cast<double>(study->Results->Violates.Single.size() + study->Results->Violates.Group.size());
    for (auto _ : state) {
        const TMainReportTexts texts = MainReportTexts(*study, false);
        benchmark::DoNotOptimize(texts.Hrate.size());
    }
}

} // namespace

BENCHMARK(MainReport)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
