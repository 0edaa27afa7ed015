// The study comparison over a synthetic 24-hour three-lead recording (about 100,000 beats),
// analysed by the rhythm library and saved with its ST and QT libraries in place: reading the saved
// study back and counting it (LoadStudyResults, the target is about half a second), and every
// period column of the open study (the whole study, day, night and two extra intervals, with a
// fragment; the target is 50 ms for them all).
//
//   taskset -c 3 compare_bench

#include <string>

#include <benchmark/benchmark.h>

#include "bench/researchday.h"
#include "dialogs/studybase/compareresults.h"
#include "outside/intervo/intervo.h"
#include "outside/segmon/segmon.h"
#include "core/tempfolder.h"
#include "study/recordingjournal/journal.h"
#include "study/recognize/recognize.h"

namespace {

// The open study analysed as the program leaves it, and its file saved beside its signal.
struct Analysed
{
    TResearch* Study = nullptr;
    std::string Saved; // without extension
};

const Analysed& analysed()
{
    static const Analysed made = [] {
        benchday::ResearchDay& d = benchday::TheResearchDay();
        TResearch& s = *d.Study;
        s.Loaded = true;
        s.Results->StLibrary = &SegmonApi();
        s.Results->QtLibrary = &IntervoApi();
        s.SetSleepStart(core::EncodeTime(23, 0, 0, 0));
        s.SetSleepEnd(core::EncodeTime(7, 0, 0, 0));
        s.Journal->Intervals = { { core::EncodeTime(12, 0, 0, 0), core::EncodeTime(14, 0, 0, 0), 15 },
            { core::EncodeTime(2, 0, 0, 0), core::EncodeTime(4, 0, 0, 0), 15 } };
        const TAnalysisLibraries libraries = OurAnalysisLibraries();
        TRecognize& results = *s.Results;
        std::vector<const TRhythmSegment*> corrections;
        const TRhythmParams params = MakeRhythmParams(s, d.Defaults, corrections);
        results.ClearViolates(RhythmVersion);
        libraries.RhythmInitAnalysis(
            [&results](TRhythmEvent* e) {
                if (e->Kind == RhythmEventViolate)
                    results.Violates.AddAnalysisViolate(e->Record, true);
                else if (e->Kind == RhythmEventBaseRhythm)
                    results.Violates.AddBaseRhythm(e->Record);
            },
            &params);
        libraries.RhythmRunAnalysis(results.Complexes.Items(), results.Complexes.Count(), &params);
        results.FinishRhythmAnalysis(false);
        results.AnalyzeSt();
        results.AnalyzeQt();
        // The signal is day.ecg in the process's temporary folder; the study file goes beside it.
        const std::string saved = core::ProcessTempFolder().Path() + "/day";
        s.SaveStudyFile(saved, false);
        s.FileName = saved;
        return Analysed { &s, saved };
    }();
    return made;
}

void BM_LoadStudyResults(benchmark::State& state)
{
    const Analysed& a = analysed();
    benchday::ResearchDay& d = benchday::TheResearchDay();
    TCompareModel model(*a.Study, d.Defaults, d.Settings, OurAnalysisLibraries());
    for (auto _ : state) {
        TCompareResults record;
        model.LoadStudyResults(a.Saved, record);
        benchmark::DoNotOptimize(record.Ventricular.Beats);
    }
}
BENCHMARK(BM_LoadStudyResults)->Unit(benchmark::kMillisecond);

void BM_AllPeriodColumns(benchmark::State& state)
{
    const Analysed& a = analysed();
    benchday::ResearchDay& d = benchday::TheResearchDay();
    TCompareModel model(*a.Study, d.Defaults, d.Settings, OurAnalysisLibraries());
    for (auto _ : state) {
        const auto records = model.Fill({}, 250 * 3600, 250 * 7200);
        benchmark::DoNotOptimize(records.size());
    }
}
BENCHMARK(BM_AllPeriodColumns)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
