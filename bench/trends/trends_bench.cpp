// The trends page's computation over a synthetic 24-hour three-lead recording at 12 bits (about
// 100,000 beats) with every kind selected and offered: an extrasystole event at every ventricular
// beat and an event of every rhythm kind every hour, one ST and one QT quantum per
// eight beats, and a blood-pressure measurement every 15 minutes. One computation at one-minute
// averaging (1,440 intervals) with the linked variability library: one whole-study run and one run
// per interval, and at automatic averaging over 600 pixels. The page over the same day: one
// repaint of its grid (a screenful of graphs through the one painter), a click on an event
// graph's column without an event in it (the sample-by-sample search over the whole column), and
// the histogram of the heart rate over 100 ranges.
//
//   taskset -c 3 trends_bench

#include <algorithm>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include <QComboBox>

#include "bench/gridrepaint.h"
#include "bench/researchday.h"
#include "bench/trendday.h"
#include "pages/trends/trendframe.h"
#include "pages/trends/trendgridview.h"
#include "pages/trends/trendhisto.h"
#include "pages/trends/trendmodel.h"
#include "pages/trends/trendpage.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"

namespace {

void Compute(benchmark::State& state, TTrendAveraging averaging)
{
    TResearch& study = benchday::TrendDay();
    TTrendModel model(study, LinkedVrsLibrary());
    model.FindAvailableKinds();
    int shown = 0;
    for (int kind = 0; kind < TrendKindCount; ++kind)
        shown += model.KindShown(kind) ? 1 : 0;
    for (auto _ : state) {
        model.ComputeTrends(averaging, 0, benchday::TheResearchDay().Defaults.CurrentProfile);
        benchmark::DoNotOptimize(model.Series(0).Values.data());
    }
    state.counters["intervals"] = model.GetTrendCount();
    state.counters["kinds"] = shown;
    state.counters["beats"] = study.Results->Complexes.Count();
}

void BM_TrendsOneMinute(benchmark::State& state)
{
    Compute(state, { TTrendAveraging::OneMinute, 120, 0 });
}
BENCHMARK(BM_TrendsOneMinute)->Unit(benchmark::kMillisecond);

void BM_TrendsAutomatic600(benchmark::State& state)
{
    Compute(state, { TTrendAveraging::Automatic, 120, 600 });
}
BENCHMARK(BM_TrendsAutomatic600)->Unit(benchmark::kMillisecond);

// The page at one-minute averaging over the day, laid out at 1100 x 640.
TTrendFrame& Page()
{
    static TTrendFrame* made = [] {
        auto* page = new TTrendFrame(benchday::TheResearchDay().Context(&benchday::TrendDay()), nullptr);
        page->Initialize();
        page->Params.MeanCombo->setCurrentIndex(TTrendAveraging::OneMinute);
        page->resize(1100, 640);
        page->show();
        QApplication::processEvents();
        page->SetActive(true);
        page->Update();
        return page;
    }();
    return *made;
}

void BM_TrendPageRepaint(benchmark::State& state)
{
    TTrendFrame& page = Page();
    for (auto _ : state) {
        page.TrendGrid->Invalidate();
        benchmark::DoNotOptimize(page.TrendGrid->Picture().constBits());
    }
    state.counters["rows"] = static_cast<double>(page.Grid().Shown(page.TrendGrid->viewport()->height()).size());
}
BENCHMARK(BM_TrendPageRepaint)->Unit(benchmark::kMillisecond);

void BM_TrendEventColumnClick(benchmark::State& state)
{
    const TViolateLists& events = benchday::TrendDay().Results->Violates;
    const int kind = EventTypeToKind(formats::ViolatePause);
    for (auto _ : state)
        benchmark::DoNotOptimize(TrendClickTarget(events, kind, 6 * 900000, 15000));
}
BENCHMARK(BM_TrendEventColumnClick)->Unit(benchmark::kMicrosecond);

void BM_TrendHistogram(benchmark::State& state)
{
    TTrendModel& model = Page().Model();
    TTrendHistogram histogram;
    for (auto _ : state) {
        histogram.Build(0, true, model.Series(0), model.ValueScale(), 100);
        benchmark::DoNotOptimize(histogram.Bars().data());
    }
    state.counters["intervals"] = model.Series(0).Count();
}
BENCHMARK(BM_TrendHistogram)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
