#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QString>

#include "foundation/colortable.h"
#include "render/surface.h"
#include "render/trend/trendpaint.h"
#include "study/signal/timebase.h"

class QPainter;
class QRect;

// One item of a graph as its owner delivers it.
struct TAtomItem
{
    int Value = 0; // 0 = no value
    TColor Color = render::kWindowTextColor;
    std::int32_t Sample = 0; // the item's sample in the study
};

namespace render {

// What the graph painter draws: indexed items whose values come from the OnValue callback, one
// column per item, over the owner's value range.
struct TGraphOptions
{
    using ValueFn = std::function<void(int index, void* data, TAtomItem& item)>;
    using IntervalFn = std::function<bool(int current, int& first, int& last)>;

    QImage Overlay; // drawn at the top right when not null
    std::uint8_t Kind = 1; // 0 curve through non-zero values, 1 bars from the bottom, 2 bars from a middle zero line
    ValueFn OnValue;
    IntervalFn OnInterval; // the shaded items around CurrentIndex
    const TTimeBase* Study = nullptr; // time base of the items' samples; null: day 0
    QString Title;
    int Count = 0;
    void* Data = nullptr; // passed to OnValue unchanged
    int RangeMin = 0;
    int RangeMax = 1000;
    int RefHigh = 0; // drawn only when they differ, each only when not 0; kind 2: they widen the range
    int RefLow = 0;
    bool DecimalLabels = false; // value labels in tenths (value / ValueScale) on both sides of the zero line
    double ValueScale = 100.0;
    int Scroll = 0; // index of the item in the plot's first column
    int CurrentIndex = 0; // item at the study's current position

    bool HasItems() const { return OnValue && Count > 0; }
    TAtomItem Item(int index) const;
};

// The graph's value scale over a plot area: the owner's range, widened by the references when
// they differ (see ComputeTrendScale).
TTrendScale GraphScale(const TPlotRect& plot, const TGraphOptions& options);

// Paints a graph into `target` of any device: the trend painter's frame, rotated value labels,
// caption box, overlay, shaded interval, dotted reference lines, and the items as bars or a
// curve; the x axis is labelled every "  00:00:00  " of width with the time of the item there.
// The layout is counted in pixels of a 96-dpi screen, scaled by the surface's PixelScale; one
// item a layout column. Nothing is drawn outside the target, and but the frame while OnValue is
// unassigned or Count is 0.
TPlotLayout PaintGraph(QPainter& painter, const QRect& target, const TSurface& surface, const TGraphOptions& options);

} // namespace render
