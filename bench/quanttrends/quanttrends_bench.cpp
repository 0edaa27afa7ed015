// The trend series of the ST and QT pages (ComputeTrends without the grid) over a synthetic
// 24-hour three-lead recording (about 100,000 beats) with one ST and one QT quantum per eight
// beats, laid in place as the analyses would leave them, at every averaging: by quanta, one and
// two minutes, automatic over a 1200-pixel plot and 10 seconds. Offscreen.
//
//   quanttrends_bench

#include <array>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/trendday.h"
#include "pages/qt/qttrends.h"
#include "pages/quanttrends.h"
#include "pages/st/sttrends.h"
#include "render/trend/trendpicture.h"
#include "study/recognize/recognize.h"
#include "widgets/pagepieces/quantpages.h"
#include "study/hrv/vrslibrary.h"

namespace {

// The shared trends day: one ST and one QT quantum per eight beats, laid in place as the analyses
// would leave them.
TResearch& quantDay()
{
    return benchday::TrendDay();
}

template <typename Trends>
void computeAt(benchmark::State& state)
{
    TResearch& study = quantDay();
    const TProfileV27& profile = benchday::TheResearchDay().Defaults.CurrentProfile;
    std::array<std::unique_ptr<TTrendDesc>, Trends::Count> owned;
    typename Trends::TSeries series {};
    for (std::size_t k = 0; k < owned.size(); ++k) {
        owned[k] = std::make_unique<TTrendDesc>(false);
        series[k] = owned[k].get();
    }
    const TTrendAveraging averaging = QuantTrendAveraging(static_cast<int>(state.range(0)), 10, 1200, 0);
    const Trends trends(study, profile, LinkedVrsLibrary());
    for (auto _ : state) {
        const auto counts = trends.ComputeTrends(series, averaging);
        benchmark::DoNotOptimize(counts.data());
    }
    state.counters["columns"] = owned[0]->Count();
    state.counters["beats"] = study.Results->Complexes.Count();
    state.counters["quanta"] = study.Results->StQuants.Count();
}

void BM_StComputeTrends(benchmark::State& state)
{
    computeAt<TStTrends>(state);
}
BENCHMARK(BM_StComputeTrends)->DenseRange(qmByQuanta, qmCustom)->Unit(benchmark::kMillisecond);

void BM_QtComputeTrends(benchmark::State& state)
{
    computeAt<TQtTrends>(state);
}
BENCHMARK(BM_QtComputeTrends)->DenseRange(qmByQuanta, qmCustom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
