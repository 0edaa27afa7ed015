#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "foundation/colortable.h"
#include "render/trend/trendpaint.h"
#include "reports/pictures/printpicture.h"

// One bar of the rhythmogram strip.
struct TAtomBar
{
    int Value = 0; // bar height in value units; 0 draws no bar
    TColor Color = 0;
    std::int32_t Position = 0; // sample of the bar's moment, for the time labels
};

// The rhythmogram strip of a report: one bar per index from FirstIndex to LastIndex, value labels
// on the left (rotated), time labels under the plot, two caption boxes at the top.
//
// Contract (besides TPrintPicture's):
// - Bars are BarWidth = 2 pens wide side by side from the plot's left edge; Capacity tells how
//   many fit a width at the same resolution, so a strip cut by it fills the printed width.
// - In black and white a bar keeps its colour when that is a grey and is black otherwise.
// - Without OnBar only the frame is drawn. A bar above MaxValue is cut at the plot top.
class TAtomPrint : public TPrintPicture
{
public:
    using BarFn = std::function<void(int index, TAtomBar& bar)>;

    BarFn OnBar;
    int FirstIndex = 0;
    int LastIndex = 0;
    int MaxValue = 1000;
    render::TPlotRect PlotRect; // working fields of Render
    int BarWidth = 0;
    int TextHeightPx = 0;
    int TimeStep = 0;

    const QPicture& Render();
    // The bars that fit across a picture of `widthMm` at Resolution.
    int Capacity(double widthMm);

private:
    // Laid out here, drawn by the trend painter's canvas (frame, grid lines, bars) and
    // TPrintPicture's texts.
    void Paint(render::TTrendCanvas& canvas);
    QColor barColor(TColor color) const;
};
