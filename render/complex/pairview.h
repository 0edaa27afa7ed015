#pragma once

#include <cstdint>

#include <QString>

#include "render/complex/avgcomplexview.h"
#include "render/complex/pairpaint.h"

// The averaged-complex view of the ST page: the pair's options (render::TPairOptions: the
// reference beside or under the current quantum, the ST marking, the letter mark and the ST bars)
// painted by render::PaintPairParts over TQuantView's cached grid, plus the marking borders as
// draggable vertical lines. Geometry, grid, calibration, images and caliper are TQuantView's.
//
// Contract: the reference and the current quantum are the owner's and only read; without a
// reference the zero reference (flat lines) is shown and the point operations answer -1 / false.
// BrowseDepth is the number of neighbouring quanta on each side (the profile's ST depth), taken as
// 0..64.
class TPairView : public TQuantView, public render::TPairOptions
{
public:
    explicit TPairView(const render::TScreenInfo& screen = {}, const TColorTable* colors = nullptr);

    void PlaceOrigin() override; // the middle of the picture
    void Paint() override;

    void SetCaption(const QString& text);
    void SetHotPoint(std::int32_t offset, char letter);
    // Layout of a picture of width W: left is the x of the reference's origin sample.
    void GetSlots(int& left, int& width) const;
    // LeadAtY, and true only left of the bars (x < W x 3 / 4 - 10).
    bool LeadAt(int x, int y, int& distance, int& lead) const;
    // Index 0-3 of the shown point whose line is nearest to x (the first on a tie), within 3
    // pixels and between half a centimetre from the top and from the caption line; else -1.
    int PointAt(int x, int y) const;
    // x of point i; -1 without a reference.
    int GetPointPos(int i) const;
    // Moves point i to the sample under x, kept between its neighbours, inside the reference and
    // on its side of the origin (never 0). True when the point changed.
    bool MovePoint(int i, int x);

private:
    int ReferenceShift() const; // R: x offset of the reference against OriginX
};
