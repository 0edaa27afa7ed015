#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "formats/quantpicture.h"
#include "foundation/colortable.h"
#include "render/complex/avgcomplexpaint.h"
#include "render/surface.h"

class QPainter;
class QRect;

namespace render {

// What the pair picture of the ST page shows besides the averaged complex's options: the
// reference quantum ("Эталон") beside (or under) the current one, the four borders of the ST
// marking, an optional letter mark, and per lead two bars counting ST dynamics over the
// neighbouring quanta ("Элевация", "Депрессия"). The reference is the owner's and only read;
// without one the zero reference (flat lines) is shown.
struct TPairOptions
{
    const TQuantPicture* Reference = nullptr; // null: the zero reference
    TColor ReferenceColor = kWindowTextColor;
    std::int32_t ReferencePosition = -1; // sample of the reference in the study; negative: no time
    std::array<std::int32_t, 3> IschaemicElevation {}; // per lead, drawn in entry 46
    std::array<std::int32_t, 3> SignificantElevation {}; // per lead, entry 45
    std::array<std::int32_t, 3> IschaemicDepression {};
    std::array<std::int32_t, 3> SignificantDepression {};
    std::int32_t CaptionAnchor = 0; // captions start at sample anchor - 20 (sample 0 when 0)
    std::array<std::int32_t, 4> Points {}; // marking borders, offsets from the reference's origin; 0 = not shown
    std::int32_t LetterOffset = -1; // sample offset of the letter mark from the origin
    char Letter = 0; // 0: no letter mark
    QString Caption; // box in the top left corner
    bool Superimpose = false; // current quantum over the reference instead of beside it
    int BrowseDepth = 0; // neighbouring quanta on each side, taken as 0..64
};

// Layout of a pair picture: `left` is the x of the reference's origin sample and `width` the
// width of one slot, by the speed: up to 500 a quarter of the picture each; up to 750 from 20 %
// less 10 screen pixels, 30 % wide; above, from 15 % and 10 screen pixels, 34 % wide.
void PairSlots(const TQuantGeometry& geometry, int& left, int& width);

// The x offset of the reference's origin sample against the geometry's OriginX (half a slot and
// half a centimetre further right when superimposed).
int PairReferenceShift(const TQuantGeometry& geometry, bool superimpose);

// The y range of the marking lines: half a centimetre from the top down to half a centimetre
// above the caption line.
int PairMarkingTop(const TQuantGeometry& geometry);
int PairMarkingBottom(const TQuantGeometry& geometry);

// The zero reference in place of a missing one: a line along every lead's baseline from x,
// `length` pixels long, in entry 43 (on paper two thin lines wide, in black and white black).
void PairZeroReference(TQuantPainter& parts, int x, int length);

// The pair over a painted grid: the reference and current quanta with their captions, the
// marking, the images, the ST bars, the calibration, the caption box and the caliper. Nothing at
// all without a reference and a current quantum.
void PaintPairParts(TQuantPainter& parts, const TPairOptions& pair);

// Paints the pair picture into `target` of any device at the surface's paper scale (the origin
// in the middle of the target): grid, then PaintPairParts. Nothing is drawn outside the target.
void PaintPair(QPainter& painter, const QRect& target, const TSurface& surface, const TQuantOptions& options,
    const TPairOptions& pair);

} // namespace render
