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

#include "abpm/bpdevicerecord.h"
#include "bench/gridrepaint.h"
#include "bench/researchday.h"
#include "pages/trends/trendframe.h"
#include "pages/trends/trendgridview.h"
#include "pages/trends/trendhisto.h"
#include "pages/trends/trendmodel.h"
#include "pages/trends/trendpage.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"

namespace {

void AddPressure(TResearch& study, int minutes, int step)
{
    TBpDeviceRecord record;
    record.Minutes = minutes;
    record.Flags = TBpDeviceRecord::FlagOscillometric | (1 << 2);
    record.Osc.Sbp = static_cast<std::uint16_t>(115 + step % 20);
    record.Osc.Dbp = static_cast<std::uint16_t>(75 + step % 10);
    record.Osc.Map = static_cast<std::uint16_t>(90 + step % 12);
    record.Osc.Pulse = static_cast<std::uint16_t>(60 + step % 15);
    study.Pressure->AddDeviceMeasurement(record);
}

TResearch& Day()
{
    static TResearch* made = [] {
        benchday::ResearchDay& d = benchday::TheResearchDay();
        TResearch& s = *d.Study;
        s.Loaded = true;
        TRecognize& r = *s.Results;
        benchday::MarkVentricularEvents(r);
        for (std::int32_t i = 0; i < r.Complexes.Count(); ++i) {
            const TComplex& beat = *r.Complexes[i];
            if (i % 8 == 0) {
                auto st = std::make_unique<TStQuant>();
                st->Position = beat.Position;
                st->ComplexCount = 8;
                st->LongestRun = static_cast<std::uint16_t>(1 + i % 7);
                st->ComplexMask = 0xFF;
                for (int l = 0; l < 3; ++l) {
                    st->Level1[l] = 40 + i % 50;
                    st->Level2[l] = 20;
                    st->Level3[l] = 10 + l;
                }
                r.StQuants.Append(std::move(st));
                auto qt = std::make_unique<QTQuant>();
                qt->Position = beat.Position;
                qt->ComplexCount = 8;
                qt->LongestRun = static_cast<std::uint16_t>(1 + i % 7);
                qt->Qt = 95 + i % 10;
                qt->Jt = 70;
                qt->QtM = 85;
                qt->RtM = 75;
                qt->Qtc = 1000 + i % 80;
                qt->Jtc = 760;
                qt->QtMc = 900;
                qt->RtMc = 800;
                r.QtQuants.Append(std::move(qt));
            }
        }
        // Every hour one event of each rhythm kind, in the list its type belongs to.
        for (int hour = 0; hour < 24; ++hour)
            for (int kind = 2; kind <= 19; ++kind) {
                const int type = KindToEventType(kind);
                const std::int32_t at = hour * 900000 + 50000 + 10000 * kind;
                const TViolate event { at, at + 5000, static_cast<std::int16_t>(type) };
                if (type >= formats::ViolateTachycardia)
                    r.Violates.TachyBrady.push_back(event);
                else if ((kind >= 5 && kind <= 7) || (kind >= 11 && kind <= 13))
                    r.Violates.Group.push_back(event);
                else
                    r.Violates.Single.push_back(event);
            }
        for (auto* list : { &r.Violates.Single, &r.Violates.Group, &r.Violates.TachyBrady })
            std::sort(
                list->begin(), list->end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
        r.StQuantsDirty = 0;
        r.StEpisodesDirty = 0;
        r.QtDirty = 0;
        r.StElevationThreshold = 10;
        r.StDepressionThreshold = -10;
        for (int step = 0; step < 96; ++step)
            AddPressure(s, 9 * 60 + 15 * step, step);
        for (int kind = 0; kind < TrendKindCount; ++kind)
            s.Report->Sum.SelectTrend(kind, true);
        return &s;
    }();
    return *made;
}

void Compute(benchmark::State& state, TTrendAveraging averaging)
{
    TResearch& study = Day();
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
        TTrendFrame::TOptions options;
        options.Profile = &benchday::TheResearchDay().Defaults.CurrentProfile;
        auto* page = new TTrendFrame(benchday::TheResearchDay().Context(&Day()), nullptr, options);
        page->Initialize();
        page->MeanCombo->setCurrentIndex(TTrendAveraging::OneMinute);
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
    const TViolateLists& events = Day().Results->Violates;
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
