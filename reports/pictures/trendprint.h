#pragma once

#include <cstdint>

#include <QString>

#include "render/trend/trendpaint.h"
#include "reports/pictures/printpicture.h"

class TTrendDesc;

// A trend series of a report, or the hour scale under it (ScaleOnly): one column per value over
// the study's time, value labels on the left (rotated), two caption boxes at the top. The scale
// rule, the label steps and texts are the trend painter's (render/trend/trendpaint.h) without its room
// for minimum-maximum bars.
//
// Contract (besides TPrintPicture's):
// - Series is the caller's and only read; a value of 0 is a column without data. Without a series
//   or with an empty one only the frame is drawn (the scale picture draws nothing); a curve
//   (kind 0) with no non-zero value too.
// - Columns: the value count rounded up to a multiple of 708 (TrendColumns); ColumnWidth =
//   WidthPx / columns, at least 1. A column of kinds 1 and 2 over its range band shows the
//   not-xor of the two colours where they overlap (render::PaintPaperColumns).
// - Value labels stand at least their own length and a gap apart: the step grows until they do.
// - Hours: a grid line at every whole hour of the study; the scale picture labels the hours of
//   day divisible by the label period (render::HourLabelStep), none when an hour is narrower
//   than a pixel.
class TTrendPrint : public TPrintPicture
{
public:
    const TTrendDesc* Series = nullptr;
    bool ScaleOnly = false;
    int LabelStep = 0; // not 0: the kind 0 and 1 label step rounded to the nearest multiple of it
    double LabelDivisor = 100.0; // kind 2 labels show value / LabelDivisor

    // Working fields of Render.
    render::TPlotRect PlotRect;
    // The part of the plot the values are scaled to: below the caption boxes, so that no value
    // is drawn under them (a fixed range's values beyond it are held at its edge).
    render::TPlotRect ValuesRect;
    int ColumnWidth = 1;
    int TextHeightPx = 0;
    int HourLabelWidth = 0;
    int SamplesPerPixel = 1;

    const QPicture& Render();
    // The value scale of the last picture that had values to scale.
    const render::TTrendScale& Scale() const { return m_scale; }

    // Columns of a trend of `count` values: the count rounded up to a multiple of 708, at least
    // 708.
    static int TrendColumns(int count);

private:
    // The picture is laid out here and drawn by the trend painter's canvas (frame, grid lines,
    // columns) and TPrintPicture's texts.
    void Paint(render::TTrendCanvas& canvas);
    void PaintTimeScale();
    // Walks the whole hours of the study over the plot: `visit`(x, sample of the hour).
    template <typename Visit> void WalkHours(Visit visit);
    int ValueToY(std::int64_t value) const;
    // A dotted grid line: black dots a pen wide every 3 pens.
    void GridLine(render::TTrendCanvas& canvas, int x1, int y1, int x2, int y2);
    void PaintDecimalLabels(render::TTrendCanvas& canvas);
    void PaintIntegerLabels(render::TTrendCanvas& canvas);

    render::TTrendScale m_scale;
};
