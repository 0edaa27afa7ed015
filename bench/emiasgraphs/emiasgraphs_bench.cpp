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
#include "study/hrv/vrslibrary.h"

namespace {

TJsonCreator& creator()
{
    static TJsonCreator* made = [] {
        auto* c = new TJsonCreator(benchday::TrendDay());
        c->Defaults = &benchday::TheResearchDay().Defaults;
        c->Settings = &benchday::TheResearchDay().Settings;
        c->VrsLibrary = &LinkedVrsLibrary();
        c->FragmentsType = "AdditionalInformation";
        return c;
    }();
    return *made;
}

// One graph of the document; the day is made before the timing.
template <class Draw> void BM_Graph(benchmark::State& state, Draw draw)
{
    TJsonCreator& c = creator();
    for (auto _ : state)
        benchmark::DoNotOptimize(draw(c));
}
BENCHMARK_CAPTURE(BM_Graph, PulseTrend, [](TJsonCreator& c) {
    return c.PulseTrendPicture();
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Graph, EventTrend, [](TJsonCreator& c) {
    return c.EventTrendPicture(256);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Graph, StTrend, [](TJsonCreator& c) {
    return c.StTrendPicture(1);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Graph, QtTrend, [](TJsonCreator& c) {
    return c.QtTrendPicture(2);
})->Unit(benchmark::kMillisecond);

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
