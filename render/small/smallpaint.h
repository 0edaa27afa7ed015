#pragma once

#include <cstdint>

#include <QRect>

#include "render/small/smallgrid.h"

namespace render {

struct TStripStudy;
struct TSignalFrames;
struct TSurface;

// What the small strip shows and how.
struct TSmallStripOptions : small::TOptions
{
    std::int32_t Position = -1; // the sample at the centre; -1 no traces
    bool HollowQRS = true; // stretches between beats in the unmarked colour
    bool MarkComplex = true; // the extent of the beat at the centre shaded
    bool CenterLine = false; // a dotted line through the centre
};

// The layout of a small strip of `size` for the study: the leads drawn are those shown, used for
// analysis unless AllLeads, and in the signal. Each drawn lead has an equal band of the height,
// in lead order, its baseline at the band's middle. With a position, the traces of the samples
// shown are fitted to their bands: one gain for all leads, below 1 only where the widest trace at
// the chosen amplitude would not fit its band (2 rows free at each band edge), and each baseline
// moved the least that keeps its trace inside its band.
small::TLayout SmallStripLayout(
    const QSize& size, const TSmallStripOptions& options, const TStripStudy& study, const TSignalFrames& signal);

// A short ECG strip around options.Position painted into the target: the paper and its grid (the
// step follows the target's height, small::TScale), the extent of the beat at the centre shaded,
// the centre line, the overlay, up to three leads coloured by what lies under each stretch, and
// the corner labels. Only samples of the signal are read; a target less than 3 pixels high gets
// the background alone. Nothing is painted outside the target. True when the traces were drawn
// (a position and a signal), laid out as SmallStripLayout gives for the target's size.
bool PaintSmallStrip(QPainter& p, const QRect& target, const TSurface& surface, const TStripStudy& study,
    const TSmallStripOptions& options);

} // namespace render
