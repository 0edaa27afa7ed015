// The ECG findings graphs of the EMIAS document over the shared 24-hour trends day (about 100,000
// beats, an event at every ventricular beat, one ST and one QT quantum per eight beats): each
// trend alone, and the whole run of graph items with their PNG encoding. Offscreen.
//
//   emiasgraphs_bench

#include <benchmark/benchmark.h>

#include <QImage>

#include "bench/gridrepaint.h"
#include "bench/trendday.h"
#include "emias/jsoncreator.h"

namespace {

TJsonCreator& creator()
{
    static TJsonCreator* made = [] {
        auto* c = new TJsonCreator(benchday::TrendDay());
        c->Defaults = &benchday::TheResearchDay().Defaults;
        c->Settings = &benchday::TheResearchDay().Settings;
        c->FragmentsType = "AdditionalInformation";
        return c;
    }();
    return *made;
}

void BM_PulseTrend(benchmark::State& state)
{
    TJsonCreator& c = creator(); // the day is made before the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(c.PulseTrendPicture());
}
BENCHMARK(BM_PulseTrend)->Unit(benchmark::kMillisecond);

void BM_EventTrend(benchmark::State& state)
{
    TJsonCreator& c = creator(); // the day is made before the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(c.EventTrendPicture(256));
}
BENCHMARK(BM_EventTrend)->Unit(benchmark::kMillisecond);

void BM_StTrend(benchmark::State& state)
{
    TJsonCreator& c = creator(); // the day is made before the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(c.StTrendPicture(1));
}
BENCHMARK(BM_StTrend)->Unit(benchmark::kMillisecond);

void BM_QtTrend(benchmark::State& state)
{
    TJsonCreator& c = creator(); // the day is made before the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(c.QtTrendPicture(2));
}
BENCHMARK(BM_QtTrend)->Unit(benchmark::kMillisecond);

void BM_HolterGraphs(benchmark::State& state)
{
    TJsonCreator& c = creator(); // the day is made before the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(c.HolterGraphs());
}
BENCHMARK(BM_HolterGraphs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
