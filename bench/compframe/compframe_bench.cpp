// The complexes page over a synthetic 24-hour three-lead recording, at the clusters level: one
// hover of the navigation strip over the current cluster, about 104,000 beats in eight families
// (against the 5 ms a hover may take), one repaint of a screenful of cluster thumbnails with
// their counts (against the 16 ms of a frame), and the superimposition of that cluster filled and
// painted (against 200 ms). Runs offscreen.
//
//   taskset -c 3 compframe_bench

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/pageparts.h"
#include "bench/rawstudy.h"
#include "bench/synthday.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "pages/complexes/compframe.h"
#include "pages/complexes/compinfo.h"
#include "core/tempfolder.h"
#include "render/complex/imposeview.h"
#include "render/small/smallview.h"
#include "study/research/research.h"

namespace {

constexpr int kSmallClusters = 40; // of 50 beats each, so that the clusters fill a screen
constexpr int kFamilies = 8; // of the big cluster, in blocks of 1,000 beats in turn

struct Day : benchday::RawStudyDay
{
    benchday::SynthDay Synth;
};

Day& day()
{
    static Day* made = [] {
        auto* d = new Day;
        benchday::MakeSynthDay(d->Synth);
        d->Settings.CompCols = 6;
        const ecgsynth::StoredRecording& recording = d->Synth.Recording;
        const std::string path = core::ProcessTempFolder().Path() + "/compday.raw";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(recording.Samples.data()),
                static_cast<std::streamsize>(recording.Samples.size() * sizeof(std::int16_t)));
        benchday::OpenRawStudy(*d, path, recording.Channels, recording.AdcBits);
        TResearch& s = *d->Study;
        s.SetLead1Used(true);
        s.SetLead2Used(true);
        s.SetLead3Used(true);
        const int small = kSmallClusters * 50;
        for (std::size_t i = 0; i < d->Synth.Beats.size(); ++i) {
            TComplex c = d->Synth.Beats[i];
            const int n = static_cast<int>(i);
            c.Class = 'N';
            c.Cluster = static_cast<std::int16_t>(n < small ? 1 + n / 50 : 0);
            c.Family = static_cast<std::int16_t>(n < small ? 0 : (n / 1000) % kFamilies);
            s.Results->AppendComplex(c);
        }
        s.Results->EnsureSorted();
        s.Results->Clusters.Restore();
        return d;
    }();
    return *made;
}

// The page at the clusters of class N, the big cluster current, six whole rows of thumbnails.
std::unique_ptr<TCompFrame> openPage(Day& d)
{
    static benchday::PageParts parts;
    auto page = std::make_unique<TCompFrame>(parts.Context(*d.Study, d.Settings, ProcessSettingsStore()));
    page->Initialize();
    page->resize(1226, 700);
    page->show();
    page->RestoreLayout();
    page->Update();
    for (int height = 700; height < 1600 && page->CompGrid->VisibleRows() < 6; height += 4)
        page->resize(page->width(), height);
    QApplication::processEvents();
    return page;
}

void BM_StripHoverOverABigCluster(benchmark::State& state)
{
    Day& d = day();
    const auto page = openPage(d);
    TNavStripView* strip = page->NavPaint;
    const int width = strip->width();
    int x = 4;
    for (auto _ : state) {
        x = 4 + (x + 37) % (width - 8);
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), strip->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
    }
    std::size_t ticks = 0;
    for (const auto& sequence : strip->Strip().Sequences())
        ticks += sequence.size();
    state.counters["families"] = static_cast<double>(strip->Strip().Sequences().size());
    state.counters["complexes"] = static_cast<double>(ticks);
    state.counters["width"] = width;
}
BENCHMARK(BM_StripHoverOverABigCluster)->Unit(benchmark::kMillisecond);

void BM_RepaintScreenfulOfClusters(benchmark::State& state)
{
    Day& d = day();
    const auto page = openPage(d);
    benchgrid::RepaintVisibleCells(state, *page->CompGrid, [&page] { return page->CompThumb()->PaintCount(); });
    state.counters["clusters"] = page->Model().TotalCount();
}
BENCHMARK(BM_RepaintScreenfulOfClusters)->Unit(benchmark::kMillisecond);

// The information panel of the big cluster: its complexes gathered over the families, the
// representative taken out, and the whole paint (the list cut to "ImposeDepth" by shape, then
// drawn) into the panel.
void BM_FillAndPaintSuperimposition(benchmark::State& state)
{
    Day& d = day();
    const auto page = openPage(d);
    render::TImposeView& impose = *page->Impose();
    page->Model().ImpoPending = false;
    std::size_t complexes = 0;
    for (auto _ : state) {
        FillImposition(page->Model(), impose);
        complexes = impose.Complexes.size() + 1;
        page->ImpoPaint->repaint();
    }
    state.counters["complexes"] = static_cast<double>(complexes);
    state.counters["drawn"] = static_cast<double>(impose.Complexes.size());
}
BENCHMARK(BM_FillAndPaintSuperimposition)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
