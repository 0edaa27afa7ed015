// The analysis results on a synthetic 24-hour three-lead recording (about 100,000 beats): the
// samples are rendered once into the private temp folder and mapped, the beats are the
// recording's own, as the recognition would deliver them.
//
//   recognize_bench                                   every measure
//   recognize_bench --benchmark_filter=Clusters       the clustering alone

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/plannedday.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/tempfolder.h"
#include "study/recognize/recognize.h"
#include "study/recognize/beats/similarsearch.h"
#include "study/signal/ecgsource.h"
#include "tools/ecgsynth/synthesizer.h"

namespace {

// Results is constructed from the address of Signal and from Defaults and Settings, so it stands
// last: members are destroyed in reverse order, and it goes before what it was given.
struct Day
{
    TEcgSource Signal;
    TDefaults Defaults;
    TAppSettings Settings;
    std::unique_ptr<TRecognize> Results;
};

Day& day()
{
    // Built on the first call and never deleted, so no destructor runs at exit. The benchmarks
    // share this one mutable study, and what one leaves in Results is what the next starts from.
    static Day* made = [] {
        auto* d = new Day;
        const ecgsynth::SynthOptions o = benchday::DayOptions();
        ecgsynth::Synthesizer synth(o);
        const std::string path = core::ProcessTempFolder().Path() + "/day.raw";
        {
            // The inner scope closes the stream, which flushes the last samples to disk before
            // OpenRaw opens the file.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            // One minute of frames per block; with three channels that is 60 * 250 * 3 = 45,000
            // values. Render returns the frames it made, so a short last block writes only its own
            // part, and zero ends the loop.
            std::vector<std::int16_t> block(static_cast<std::size_t>(60 * 250 * synth.Channels()));
            while (const std::int64_t n = synth.Render(block))
                out.write(reinterpret_cast<const char*>(block.data()),
                    static_cast<std::streamsize>(n * synth.Channels() * 2));
        }
        d->Signal.OpenRaw(path, synth.Channels(), false, 0, o.AdcBits);
        InitBuiltInProfile(d->Defaults);
        d->Results = std::make_unique<TRecognize>(&d->Signal, d->Defaults, d->Settings, nullptr);
        TRecognize& r = *d->Results;
        r.SetDescriptorLeads(true, true, true);
        for (const ecgsynth::PlannedBeat& b : synth.Plan().Beats()) {
            TComplex c;
            c.Position = static_cast<std::int32_t>(b.Position);
            // Classes other than 'V' and 'P' are entered as 'N'.
            c.Class = b.Class == 'V' ? 'V' : b.Class == 'P' ? 'P' : 'N';
            c.Cluster = -1;
            c.Family = -1;
            r.AppendComplex(c);
        }
        // Sorting comes first because an RR interval is the distance between neighbouring beats.
        r.EnsureSorted();
        r.RecalcRR();
        r.ResolveOverlaps();
        r.FixAllComplexes();
        return d;
    }();
    return *made;
}

void BM_BuildClustersWithDescriptors(benchmark::State& state)
{
    TRecognize& r = *day().Results;
    for (auto _ : state)
        r.BuildClusters();
    state.counters["beats"] = r.Complexes.Count();
    state.counters["clusters N"] = static_cast<double>(r.Clusters.Classes[0].size());
}
BENCHMARK(BM_BuildClustersWithDescriptors)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Clusters(benchmark::State& state)
{
    TRecognize& r = *day().Results;
    // One full build outside the timed loop, so that the loop measures Clusters.Build alone on
    // beats already prepared.
    r.BuildClusters();
    for (auto _ : state)
        r.Clusters.Build();
    state.counters["beats"] = r.Complexes.Count();
}
BENCHMARK(BM_Clusters)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreClusters(benchmark::State& state)
{
    TRecognize& r = *day().Results;
    r.BuildClusters();
    for (auto _ : state)
        r.RestoreClusters();
}
BENCHMARK(BM_RestoreClusters)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindComplexByPosition(benchmark::State& state)
{
    TRecognize& r = *day().Results;
    // The fixed seed gives the same sequence of positions in each run. The draw happens inside the
    // timed loop, so its small cost is part of the result.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> sample(0, static_cast<std::int32_t>(r.SignalLength() - 1));
    std::int64_t found = 0;
    for (auto _ : state)
        found += r.FindComplexIndex(sample(random)) >= 0;
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FindComplexByPosition);

void BM_InsertAndDeleteOneBeat(benchmark::State& state)
{
    TRecognize& r = *day().Results;
    r.BuildClusters();
    // A copy, not a reference, since the loop deletes the list's own beat and then inserts this
    // one in its place.
    const TComplex middle = *r.Complexes[r.Complexes.Count() / 2];
    for (auto _ : state) {
        r.DeleteComplex(r.Complexes.Count() / 2);
        r.InsertComplex(middle);
    }
}
BENCHMARK(BM_InsertAndDeleteOneBeat)->Unit(benchmark::kMicrosecond);

void BM_SimilarSearch(benchmark::State& state)
{
    TRecognize& r = *day().Results;
    r.BuildClusters();
    // Summed over all iterations, so it is not the number of matches of one search.
    std::int64_t matches = 0;
    for (auto _ : state) {
        // A new search is made in each iteration, so its construction is timed along with Run.
        TSimilarSearch search(r);
        search.Template = r.Complexes[r.Complexes.Count() / 3];
        search.OnFound = [&](std::int32_t) { ++matches; };
        search.Run();
    }
    benchmark::DoNotOptimize(matches);
}
BENCHMARK(BM_SimilarSearch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
