// The ST analysis of a 24-hour three-lead recording at 250 samples per second, through the
// library's entries in the order the program's AnalyzeSt calls them: StInitAnalysis, StDefineQuant
// for every quantum of eight beats, StFindAutoEtalon, StScanIshemia. The recording comes from
// the synthetic recording generator (a day with its ST episode); the beats are the generator's
// planned beats with the offsets the beat recognition gives such beats.
//
//   st_bench                                   both benchmarks
//   st_bench --benchmark_filter=MakePicture    one averaged-complex picture
//
// Counters: beats, quanta, quanta with averaged beats, episodes.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "outside/segmon/segmon.h"
#include "bench/synthday.h"

namespace {

struct Day : benchday::SynthDay
{
    TStParams Params;
};

const Day& day()
{
    return benchday::MadeDay<Day>([](Day& day) {
        day.Params.Signal = day.Signal;
        day.Params.ElevationThreshold = 40; // 0.1 mV
        day.Params.DepressionThreshold = -40;
        for (bool& c : day.Params.Correlation)
            c = false;
        day.Params.Correlation[StCorrLead1] = day.Params.Correlation[StCorrLead2] = true;
        day.Params.Correlation[StCorrLead3] = true;
    });
}

void countEvent(void* object, const TStEvent*)
{
    ++*static_cast<std::int64_t*>(object);
}

void BM_AnalyzeSt(benchmark::State& state)
{
    const Day& d = day();
    const TSegmonApi& st = SegmonApi();
    const std::size_t count = d.Pointers.size() / 8;
    std::vector<TStQuant> quanta(count);
    std::vector<TStQuant*> pointers;
    for (TStQuant& q : quanta)
        pointers.push_back(&q);
    std::int64_t episodes = 0;
    for (auto _ : state) {
        episodes = 0;
        st.StInitAnalysis(&d.Params, &countEvent, &episodes);
        for (std::size_t i = 0; i < count; ++i) {
            quanta[i] = TStQuant {};
            st.StDefineQuant(d.Pointers.data() + 8 * i, &quanta[i]);
        }
        const std::int32_t etalon = st.StFindAutoEtalon(pointers.data(), static_cast<std::int32_t>(count));
        TStQuant zero;
        zero.Position = -1;
        st.StScanIshemia(etalon >= 0 ? &quanta[static_cast<std::size_t>(etalon)] : &zero, pointers.data(),
            static_cast<std::int32_t>(count));
        benchmark::DoNotOptimize(quanta.data());
    }
    benchday::CountQuanta(state, d, quanta);
    state.counters["episodes"] = static_cast<double>(episodes);
}
BENCHMARK(BM_AnalyzeSt)->Unit(benchmark::kMillisecond);

void BM_StMakePicture(benchmark::State& state)
{
    const Day& d = day();
    const TSegmonApi& st = SegmonApi();
    st.StInitAnalysis(&d.Params, nullptr, nullptr);
    const std::size_t q = d.Pointers.size() / 16 * 8; // a quantum in the middle of the day
    TStQuant quant;
    st.StDefineQuant(d.Pointers.data() + q, &quant);
    TQuantPicture picture;
    for (auto _ : state) {
        st.StMakePicture(d.Pointers.data() + q, &quant, &picture, &d.Params.Signal);
        benchmark::DoNotOptimize(picture);
    }
    state.counters["count"] = picture.Count;
}
BENCHMARK(BM_StMakePicture)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
