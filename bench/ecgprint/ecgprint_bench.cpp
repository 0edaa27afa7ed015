// The report picture of the ECG strip (TEcgPrint) on a synthetic 24-hour recording of three leads
// and a pacemaker channel with paced beats, at 600 dpi: a three-lead strip of 190 x 60 mm and a
// full-page disclosure view of 190 x 270 mm, each rendered into its picture. Each must stay under
// 20 ms.
//
//   ecgprint_bench                                all measures
//   ecgprint_bench --benchmark_filter=Disclosure   one of them

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "render/strip/striptestkit.h"
#include "reports/pictures/ecgprint.h"
#include "bench/offscreenmain.h"

namespace {

// A day of signal with its true beats, built as the painters' tests build their studies.
striptest::Study& Day()
{
    static striptest::Study day([] {
        testsupport::SyntheticOptions options;
        options.Frames = 250LL * 86400;
        options.PacemakerChannel = true;
        options.Paced = true;
        options.AtrialPacing = true;
        return options;
    }());
    return day;
}

void Render(benchmark::State& state, bool disclosure)
{
    const render::TStripStudy view = Day().View();
    TEcgPrint picture;
    picture.Strip = &view;
    picture.Resolution = 600;
    picture.Disclosure = disclosure;
    picture.WidthMm = 190;
    picture.HeightMm = disclosure ? 270 : 60;
    picture.CenterSample = 250 * 43200 + 77;
    picture.Caption = QStringLiteral("Фрагмент 1");
    for (auto _ : state) {
        picture.Render();
        benchmark::DoNotOptimize(picture.Metafile.size());
    }
    state.counters["bytes"] = picture.Metafile.size();
}

void Strip(benchmark::State& state)
{
    Render(state, false);
}

void Disclosure(benchmark::State& state)
{
    Render(state, true);
}

} // namespace

BENCHMARK(Strip)->Unit(benchmark::kMillisecond);
BENCHMARK(Disclosure)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchday::RunOffscreen<QGuiApplication>(argc, argv);
}
