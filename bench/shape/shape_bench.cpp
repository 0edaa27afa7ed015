// The shape-matching library over a synthetic 24-hour three-lead study (about 100,000 beats):
// the study's signal file is written by the program's writer and mapped as the program maps it,
// the beats are the recording's own, as the recognition would deliver them. One iteration is one
// search of the ECG page: the signal and the beat list handed over, then the query.
//
//   shape_bench                                   every measure
//   shape_bench --benchmark_filter=Query          the searches alone

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/plannedday.h"
#include "outside/vantarfix/matcher.h"
#include "core/tempfolder.h"
#include "study/signal/ecgsource.h"
#include "tools/ecgsynth/studywriter.h"
#include "tools/ecgsynth/synthesizer.h"

namespace {

struct Day
{
    TEcgSource Signal;
    std::vector<TComplex> Beats;
    std::vector<TComplex*> List;
    TCorrectionSignal Correction;
};

Day& day()
{
    static Day* made = [] {
        auto* d = new Day;
        const ecgsynth::SynthOptions o = benchday::DayOptions();
        ecgsynth::StudyTarget target;
        target.EcgPath = core::ProcessTempFolder().Path() + "/day.ecg";
        target.Start = { 2024, 3, 0, 11, 9, 0, 0, 0 }; // from 9 in the morning
        std::string error;
        if (!ecgsynth::WriteSyntheticStudy(o, target, error) || !d->Signal.Open(target.EcgPath)) {
            std::fprintf(stderr, "the study cannot be made: %s (signal status %d)\n", error.c_str(), d->Signal.Status);
            std::exit(1);
        }
        const ecgsynth::Synthesizer plan(o);
        for (const ecgsynth::PlannedBeat& b : plan.Plan().Beats()) {
            d->Beats.push_back(benchday::PlannedComplex(b, 14));
        }
        for (TComplex& c : d->Beats)
            d->List.push_back(&c);
        d->Correction.Samples = d->Signal.Data;
        d->Correction.SampleCount = static_cast<std::int32_t>(d->Signal.SampleCount);
        d->Correction.Channels = d->Signal.Channels;
        d->Correction.Leads.Count = 3;
        for (std::uint8_t l = 0; l < 3; ++l)
            d->Correction.Leads.Leads[l] = l;
        return d;
    }();
    return *made;
}

// A beat of the class in the middle of the day.
std::int32_t templateOf(char cls)
{
    const Day& d = day();
    std::vector<std::int32_t> of;
    for (const TComplex& c : d.Beats)
        if (c.Class == cls)
            of.push_back(c.Position);
    return of.empty() ? d.Beats[d.Beats.size() / 2].Position : of[of.size() / 2];
}

// Arguments: template class (0 normal, 1 ventricular), query mode (2 beats and fragments, 1 beats).
void BM_ShapeQuery(benchmark::State& state)
{
    Day& d = day();
    const std::int32_t at = templateOf(state.range(0) == 0 ? 'N' : 'V');
    TCorrectionQuery query;
    query.Mode = static_cast<std::int32_t>(state.range(1));
    vantarfix::Matcher matcher;
    std::size_t found = 0;
    for (auto _ : state) {
        matcher.Init(&d.Correction);
        matcher.Synchronize(d.List.data(), static_cast<std::int32_t>(d.List.size()));
        matcher.Query(at, &query);
        found = matcher.Results().size();
    }
    std::size_t fragments = 0;
    for (const TCorrectionResult& r : matcher.Results())
        fragments += r.IsComplex == 0;
    state.counters["beats"] = static_cast<double>(d.Beats.size());
    state.counters["results"] = static_cast<double>(found);
    state.counters["fragments"] = static_cast<double>(fragments);
}
BENCHMARK(BM_ShapeQuery)
    ->ArgNames({ "ventricular", "mode" })
    ->Args({ 0, 2 })
    ->Args({ 1, 2 })
    ->Args({ 0, 1 })
    ->Unit(benchmark::kMillisecond);

void BM_SynchronizeLists(benchmark::State& state)
{
    Day& d = day();
    vantarfix::Matcher matcher;
    for (auto _ : state)
        matcher.Synchronize(d.List.data(), static_cast<std::int32_t>(d.List.size()));
    state.counters["beats"] = static_cast<double>(d.Beats.size());
}
BENCHMARK(BM_SynchronizeLists)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
