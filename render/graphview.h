#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QString>

#include "foundation/colortable.h"
#include "render/trendpaint.h"
#include "study/research/timebase.h"

// One item of a graph as its owner delivers it.
struct TAtomItem
{
    int Value = 0; // 0 = no value
    TColor Color = render::kWindowTextColor;
    std::int32_t Sample = 0; // the item's sample in the study
};

// A bar or curve graph of indexed items, one pixel column per item, whose values come from the
// owner's OnValue callback (the rhythmogram of the variability page: one bar per beat, coloured
// by class). The trend painter's layout: frame, rotated value labels, caption box, overlay,
// shaded interval, dotted reference lines and hit test; the x axis is labelled every
// TimeLabelWidth pixels with the time of the item there, and the value range is the owner's.
//
// The owner writes the public fields directly and sets Dirty when it changes one. Nothing is
// drawn but the frame while OnValue is unassigned or Count is 0.
class TAtomView
{
public:
    using ValueFn = std::function<void(int index, void* data, TAtomItem& item)>;
    using IntervalFn = std::function<bool(int current, int& first, int& last)>;

    explicit TAtomView(const TColorTable& colors = ColorTable());

    QImage Buffer; // the picture; sized by the owner (SetSize)
    QImage Overlay; // drawn at the top right when not null
    std::uint8_t Kind = 1; // 0 curve through non-zero values, 1 bars from the bottom, 2 bars from a middle zero line
    ValueFn OnValue;
    IntervalFn OnInterval;
    const TTimeBase* Study = nullptr; // time base of the items' samples; null: day 0
    render::TPlotRect PlotRect;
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
    int ZeroY = 0;
    int TextHeight = 0; // of "0"
    int TimeLabelWidth = 0; // of "  00:00:00  ": spacing of the time labels
    int ValueBase = 0;
    int YScale = 1;
    bool Dirty = true;

    void SetSize(int width, int height); // sizes Buffer; Dirty = true
    // Stores a title that differs from the current one other than in letter case; Dirty = true.
    void SetTitle(const QString& text);
    int GetHeaderHeight() const { return TextHeight + 5; }
    // Column of CurrentIndex; -1 without OnValue, without items, or outside the plot.
    int PositionToX() const;
    // Scroll so that CurrentIndex is in the middle, held in 0 .. Count + left - right.
    void CenterOnPosition();
    void Paint();

    struct THit
    {
        bool Hit = false;
        render::TPlotRect Hint;
        int Value = 0;
        std::int32_t Sample = -1;
    };
    THit HitTest(int x, int y);

    // The scale of the current range and references over the plot (RangeMin and RangeMax are
    // not changed).
    void ComputeScale();

private:
    bool HasItems() const { return OnValue && Count > 0; }
    TAtomItem Item(int index);
    void PaintValueGrid(render::TTrendCanvas& canvas);
    void PaintTimeLabels(render::TTrendCanvas& canvas);
    void PaintItems(render::TTrendCanvas& canvas);

    const TColorTable& m_colors;
    render::TTrendScale m_scale;
};
