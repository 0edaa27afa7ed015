// The navigator page over a 24-hour study of 100,000 beats (paced and artefact ones among them),
// 10,000 rhythm events of every row's type, 600 base-rhythm segments, 40 ST episodes and 20
// patient labels: one rebuild of its 22 strips with their pixel maps and statistics (the target
// is 50 ms), and one paint of the event grid, which copies the strips and must recompute none.
// The signal is a sparse file of zeros: the strips read only its length. Runs offscreen.
//
//   taskset -c 3 nav_bench

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/pageparts.h"
#include "bench/rawstudy.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "pages/navigator/navframe.h"
#include "pages/navigator/navgrid.h"
#include "pages/navigator/navrows.h"
#include "pages/navigator/navstrips.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/research/research.h"

namespace {

constexpr std::int32_t kDay = 24 * 3600 * 250;
constexpr std::int32_t kBeats = 100'000;
constexpr std::int32_t kEvents = 10'000;

using Day = benchday::RawStudyDay;

Day& day()
{
    static Day* made = [] {
        auto* d = new Day;
        const std::string path = core::ProcessTempFolder().Path() + "/day.raw";
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (f != nullptr)
                std::fclose(f);
        }
        std::filesystem::resize_file(path, std::uintmax_t { kDay } * 2);
        if (!benchday::OpenRawStudy(*d, path, 1, 12))
            std::fprintf(stderr, "the signal could not be mapped\n");
        TResearch& s = *d->Study;
        const std::int32_t rr = kDay / kBeats;
        for (std::int32_t i = 0; i < kBeats; ++i) {
            TComplex c;
            c.Position = 100 + i * rr + (i % 7) * 3;
            c.Class = i % 50 == 0 ? 'P' : i % 97 == 0 ? 'A' : i % 13 == 0 ? 'V' : 'N';
            c.QrsOnset = -12;
            c.QrsEnd = 14;
            c.TEnd = 90;
            s.Results->AppendComplex(c);
        }
        s.Results->EnsureSorted();
        s.Results->RecalcRR();
        TViolateLists& v = s.Results->Violates;
        for (std::int32_t j = 0; j < kEvents; ++j) {
            const std::int32_t type = NavRowType(1 + j % 18);
            const std::int32_t at = 1000 + static_cast<std::int32_t>(std::int64_t { j } * (kDay - 2000) / kEvents);
            const TViolate event { at, at + 60, static_cast<std::int16_t>(type) };
            (type == 512 || type == 513 ? v.TachyBrady
                    : type == 259 || type == 260 || type == 264 || type == 265 || type == 271 || type == 272 ? v.Group
                                                                                                             : v.Single)
                .push_back(event);
        }
        for (std::int32_t k = 0; k < 600; ++k)
            v.BaseRhythms.push_back({ k * (kDay / 600), (k + 1) * (kDay / 600) - 1, static_cast<std::int16_t>(k % 6) });
        for (std::int32_t l = 0; l < 40; ++l) {
            auto e = std::make_unique<TIshemia>();
            e->Start = l * (kDay / 40);
            e->Length = 250 * 90;
            e->MaxPosition = e->Start + 250 * 30;
            e->MaxDeviation = 40 + l;
            s.Results->StEpisodes.push_back(std::move(e));
        }
        for (std::int32_t n = 0; n < 20; ++n)
            s.Journal->Labels.push_back({ "метка", n * (kDay / 20) + 500 });
        return d;
    }();
    return *made;
}

void BM_NavRebuildDay(benchmark::State& state)
{
    TResearch& study = *day().Study;
    TNavStrips strips(study);
    strips.SetGeometry(232, 50, 800, 17);
    const TColorTable colors;
    for (auto _ : state)
        strips.Rebuild(colors);
    state.counters["complexes"] = strips.Counters().ComplexCount;
    std::int32_t events = 0;
    for (int row = 1; row <= 18; ++row)
        events += strips.RowCount(row);
    state.counters["events"] = events;
    state.counters["paced"] = strips.RowCount(NavPacedRow);
}
BENCHMARK(BM_NavRebuildDay)->Unit(benchmark::kMillisecond);

void BM_NavPaintEventGrid(benchmark::State& state)
{
    TResearch& study = *day().Study;
    benchday::PageParts parts;
    TNavFrame frame(parts.Context(study, day().Settings, ProcessSettingsStore()));
    frame.resize(1100, 480);
    frame.Initialize();
    frame.show();
    QApplication::processEvents();
    frame.SetActive(true);
    frame.Update();
    frame.SetPosition(kDay / 3);
    QImage target(frame.EventGrid->viewport()->size(), QImage::Format_RGB32);
    const int before = frame.Strips().RebuildCount();
    for (auto _ : state) {
        QPainter painter(&target);
        frame.EventGrid->viewport()->render(&painter);
    }
    state.counters["rebuilds"] = frame.Strips().RebuildCount() - before;
}
BENCHMARK(BM_NavPaintEventGrid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
