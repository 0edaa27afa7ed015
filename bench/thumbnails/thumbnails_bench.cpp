// The complex review window over a synthetic 24-hour three-lead recording (about 100,000 beats):
// one repaint of a screenful of 36 thumbnails (six columns, six rows), each drawn by re-centring
// the window's one strip painter, against the 16 ms of a frame. Runs offscreen.
//
//   taskset -c 3 thumbnails_bench

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "dialogs/compviewwnd.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "pages/common/thumbgridview.h"
#include "platform/core/registry.h"
#include "platform/core/tempfolder.h"
#include "study/research/research.h"
#include "tools/ecgsynth/studywriter.h"
#include "tools/ecgsynth/synthesizer.h"

namespace {

struct Day
{
    TDefaults Defaults;
    TAppSettings Settings;
    std::unique_ptr<TResearch> Study;
    std::unique_ptr<core::RegistryHive> Hive;
    std::unique_ptr<TSettingsStore> Store;
};

Day& day()
{
    static Day* made = [] {
        auto* d = new Day;
        InitBuiltInProfile(d->Defaults);
        d->Settings.CompCols = 6;
        ecgsynth::SynthOptions o;
        o.Seconds = 24 * 3600;
        o.Leads = 3;
        o.AdcBits = 12;
        ecgsynth::StudyTarget target;
        target.EcgPath = core::ProcessTempFolder().Path() + "/day.ecg";
        target.Start.wYear = 2024;
        target.Start.wMonth = 3;
        target.Start.wDay = 5;
        target.Start.wHour = 9;
        std::string error;
        if (!ecgsynth::WriteSyntheticStudy(o, target, error))
            std::fprintf(stderr, "no synthetic recording: %s\n", error.c_str());
        const ecgsynth::Synthesizer synth(o); // the beats the recording holds
        d->Study = std::make_unique<TResearch>(d->Defaults, d->Settings, nullptr);
        TResearch& s = *d->Study;
        s.Signal->Open(target.EcgPath);
        s.Kind = StudyKindChest;
        s.SetStartTime(core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0));
        s.SetLead1Used(true);
        s.SetLead2Used(true);
        s.SetLead3Used(true);
        for (const ecgsynth::PlannedBeat& b : synth.Plan().Beats()) {
            TComplex c;
            c.Position = static_cast<std::int32_t>(b.Position);
            c.Class = b.Class == 'V' ? 'V' : b.Class == 'P' ? 'P' : 'N';
            c.QrsOnset = -12;
            c.QrsEnd = 14;
            c.TEnd = 90;
            s.Results->AppendComplex(c);
        }
        s.Results->EnsureSorted();
        s.Results->RecalcRR();
        d->Hive = std::make_unique<core::RegistryHive>(core::ProcessTempFolder().Path() + "/bench.reg");
        d->Store = std::make_unique<TSettingsStore>(*d->Hive);
        return d;
    }();
    return *made;
}

void BM_RepaintScreenfulOfThumbnails(benchmark::State& state)
{
    Day& d = day();
    TReviewContext context;
    context.Settings = &d.Settings;
    context.Store = d.Store.get();
    context.OwnerWidth = 1226;
    context.Screen = QSize(1920, 1080);
    TCompViewWnd wnd(*d.Study, nullptr, context);
    for (std::int32_t i = 0; i < d.Study->Results->Complexes.Count(); ++i)
        wnd.Complexes.push_back(d.Study->Results->Complexes[i]->Position);
    wnd.TargetPosition = wnd.Complexes[wnd.Complexes.size() / 2];
    wnd.show();
    // Six whole rows of thumbnails in the grid.
    for (int height = 300; height < 1200 && wnd.Grid->VisibleRows() < 6; ++height)
        wnd.resize(wnd.width(), height);
    benchgrid::RepaintVisibleCells(state, *wnd.Grid, [&wnd] { return wnd.Painter().PaintCount(); });
    state.counters["complexes"] = static_cast<double>(wnd.Complexes.size());
}
BENCHMARK(BM_RepaintScreenfulOfThumbnails)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
