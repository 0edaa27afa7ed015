#include "tools/st-eval/pictures.h"

#include "foundation/colortable.h"
#include "render/complex/avgcomplexview.h"
#include "render/complex/pairview.h"
#include "study/recognize/measures/quantpictures.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace steval {

bool WriteStPictures(const TResearch& study, const std::string& folder, const std::string& name, std::string& error)
{
    const TRecognize& r = *study.Results;
    if (r.StLibrary == nullptr || r.StEpisodes.empty()) {
        error = "no ST episode to draw";
        return false;
    }
    const std::int32_t current = r.StQuantIndexAt(r.StEpisodes.front()->MaxPosition);
    const std::int32_t etalon = r.StQuantIndexAt(r.StEtalon.Position);
    const TSignalView view = SignalViewOf(study.Signal.get());
    TQuantPicture currentPicture, etalonPicture;
    if (current < 0 || etalon < 0 || r.StEtalon.Position < 0
        || !MakeStQuantPicture(
            r.StLibrary->StMakePicture, r.Complexes, view, current, *r.StQuants[current], currentPicture)
        || !MakeStQuantPicture(r.StLibrary->StMakePicture, r.Complexes, view, etalon, r.StEtalon, etalonPicture)) {
        error = "no quantum or etalon to draw";
        return false;
    }
    TStBorders borders;
    r.StLibrary->StCalcBorders(
        r.Complexes.Items() + static_cast<std::ptrdiff_t>(current) * 8, r.StQuants[current], &borders, &view);

    const TColorTable colors;
    TPairView pair(render::TScreenInfo {}, &colors);
    pair.SetSize(1000, 560);
    pair.AdcBits = view.AdcBits;
    pair.LeadCount = std::clamp(view.Leads, 1, 3);
    pair.Quantum = &currentPicture;
    pair.QuantumPosition = r.StQuants[current]->Position;
    pair.Reference = &etalonPicture;
    pair.ReferencePosition = r.StEtalon.Position;
    pair.CaptionAnchor = 40;
    pair.Points = { borders.BaseLeft, borders.BaseRight, borders.StLeft, borders.StRight };
    pair.BrowseDepth = 16;
    for (int lead = 0; lead < pair.LeadCount; ++lead) {
        TStDeflex counts;
        if (current + 16 < r.StQuants.Count())
            r.StLibrary->StBrowseDepth(&r.StEtalon, r.StQuants.Items() + current, &counts, lead);
        pair.IschaemicElevation[static_cast<std::size_t>(lead)] = counts.IschaemicElevation;
        pair.SignificantElevation[static_cast<std::size_t>(lead)] = counts.SignificantElevation;
        pair.IschaemicDepression[static_cast<std::size_t>(lead)] = counts.IschaemicDepression;
        pair.SignificantDepression[static_cast<std::size_t>(lead)] = counts.SignificantDepression;
    }
    pair.Redraw();
    TQuantView single(render::TScreenInfo {}, &colors);
    single.SetSize(600, 560);
    single.AdcBits = view.AdcBits;
    single.LeadCount = pair.LeadCount;
    single.Quantum = &currentPicture;
    single.QuantumPosition = pair.QuantumPosition;
    single.Redraw();
    const std::string base = folder + "/" + name;
    if (!pair.Picture.save(QString::fromStdString(base + "-pair.png"))
        || !single.Picture.save(QString::fromStdString(base + "-quantum.png"))) {
        error = "cannot write " + base + "-*.png";
        return false;
    }
    return true;
}

} // namespace steval
