#pragma once

namespace render {

// The grid choice the paper-scale screen views (the ECG strip, the averaged complex) take from
// their owners: millimetre paper (type 2) is always drawn at 10 mm, so choosing it sets that step,
// and no other step can be set while it is chosen.
constexpr int kMillimetrePaperGrid = 2;
constexpr int kMillimetrePaperStep = 10;

// The step in mm a view draws when `millimetres` is asked under grid type `type`.
constexpr int ViewGridStep(int type, int millimetres)
{
    return type == kMillimetrePaperGrid ? kMillimetrePaperStep : millimetres;
}

// Chooses grid type `type` on a view that has GridType, SetGridStep and Rebuild: millimetre paper
// sets its step (which rebuilds); any other type keeps the step and rebuilds.
template <typename View> void SetViewGridType(View& view, int type)
{
    view.GridType = static_cast<decltype(view.GridType)>(type);
    if (type == kMillimetrePaperGrid)
        view.SetGridStep(kMillimetrePaperStep);
    else
        view.Rebuild();
}

} // namespace render
