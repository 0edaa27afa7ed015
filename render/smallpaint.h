#pragma once

#include <array>
#include <cstdint>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include "render/smallgrid.h"

namespace render {

struct TStripStudy;
struct TSignalFrames;
struct TSurface;

// What the small strip shows and how.
struct TSmallStripOptions
{
    std::int32_t Position = -1; // the sample at the centre; -1 no traces
    int Speed = 500; // tenths of mm/s
    int Amplitude = 10; // mm/mV
    std::array<bool, 3> Shown { true, true, true }; // leads 1-3
    bool AllLeads = false; // every lead shown, not only those used for analysis
    bool HollowQRS = true; // stretches between beats in the unmarked colour
    bool MarkComplex = true; // the extent of the beat at the centre shaded
    bool CenterLine = false; // a dotted line through the centre
    bool LabelFront = false; // labels boxed over the traces, else plain under them
    std::array<QString, 4> Labels; // 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right
    QImage Overlay; // drawn at (4, 4) with its transparency (small::TransparentOverlay)
    QFont Font;
};

// The layout of a small strip of `size` for the study: the scale, the leads drawn (shown, used for
// analysis unless AllLeads, and in the signal), their baselines and the ADC zero.
struct TSmallStripLayout
{
    small::TScale Scale;
    std::array<bool, 3> Drawn {};
    std::array<int, 3> Baselines {};
    std::int32_t AdcZero = 511;

    static TSmallStripLayout Of(
        const QSize& size, const TSmallStripOptions& options, const TStripStudy& study, const TSignalFrames& signal);
};

// A short ECG strip around options.Position painted into the target: the paper and its grid (the
// step follows the target's height, small::TScale), the extent of the beat at the centre shaded,
// the centre line, the overlay, up to three leads coloured by what lies under each stretch, and
// the corner labels. Only samples of the signal are read; a target less than 3 pixels high gets
// the background alone. Nothing is painted outside the target. True when the traces were drawn
// (a position and a signal), laid out as TSmallStripLayout::Of gives for the target's size.
bool PaintSmallStrip(QPainter& p, const QRect& target, const TSurface& surface, const TStripStudy& study,
    const TSmallStripOptions& options);

} // namespace render
