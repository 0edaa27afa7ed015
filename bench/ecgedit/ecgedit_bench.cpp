// The ECG page's editing commands over a selection of a synthetic 24-hour three-lead recording
// (about 100,000 beats): a ventricular trigeminy set and taken back as a supraventricular
// bigeminy (every selected complex retyped twice, an extrasystole event on every second or third
// complex), and the deletion of every event the selection touches. The argument is the selection's
// length in minutes; a whole day's selection shows whether the commands stay linear in the beats.
//
//   taskset -c 3 ecgedit_bench

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/researchday.h"
#include "pages/ecg/ecgedit.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

constexpr std::int32_t kMinute = 250 * 60;

void selectMinutes(TResearch& study, std::int64_t minutes)
{
    const std::int32_t from = 60 * kMinute;
    study.Selection->SelectInterval(from, from + static_cast<std::int32_t>(minutes) * kMinute - 1);
}

void BM_PatternOverSelection(benchmark::State& state)
{
    benchday::ResearchDay& d = benchday::TheResearchDay();
    int currentIndex = -1;
    TEcgEditModel edit(*d.Study, d.Settings, currentIndex);
    std::int64_t complexes = 0;
    for (auto _ : state) {
        selectMinutes(*d.Study, state.range(0));
        complexes = static_cast<std::int64_t>(d.Study->Selection->Complexes.size());
        edit.RhythmCommand(TRhythmItem::VpbTrig);
        selectMinutes(*d.Study, state.range(0));
        edit.RhythmCommand(TRhythmItem::SvpbBig);
    }
    state.counters["complexes"] = static_cast<double>(complexes);
    state.counters["events"] = static_cast<double>(d.Study->Results->Violates.Single.size());
}
BENCHMARK(BM_PatternOverSelection)->Arg(60)->Arg(24 * 60)->Unit(benchmark::kMillisecond);

void BM_DeleteEventsOverSelection(benchmark::State& state)
{
    benchday::ResearchDay& d = benchday::TheResearchDay();
    int currentIndex = -1;
    TEcgEditModel edit(*d.Study, d.Settings, currentIndex);
    std::int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        selectMinutes(*d.Study, state.range(0));
        edit.RhythmCommand(TRhythmItem::SvpbBig);
        events = static_cast<std::int64_t>(d.Study->Results->Violates.Single.size());
        selectMinutes(*d.Study, state.range(0));
        state.ResumeTiming();
        edit.RhythmCommand(TRhythmItem::DelVio);
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_DeleteEventsOverSelection)->Arg(60)->Arg(24 * 60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
