#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "foundation/colortable.h"
#include "render/trendpaint.h"
#include "study/research/timebase.h"

// One value series of a trend: a value per period of samples, 0 meaning "no value", optionally
// with a minimum and a maximum per value. Owned and filled by the trend's owner.
class TTrendDesc
{
public:
    explicit TTrendDesc(bool hasRange);

    bool Thick = false; // kind 0: the curve 2 pixels wide
    const bool HasRange; // Mins and Maxs are kept
    std::vector<int> Values; // Count entries; 0 = no value
    std::vector<int> Mins; // with HasRange: Count entries
    std::vector<int> Maxs;
    int RefHigh = 0; // dotted reference lines (entry 44) when not 0; kind 2: they widen the range
    int RefLow = 0;
    int RefMark = 0; // a further dotted level (entry 5) when not 0
    int FixedMin = 0; // fixed range; equal values: automatic
    int FixedMax = 0;
    int Period = 0; // samples per value; 0 or less: the study length / Count
    int Divisor = 1; // labels show value / Divisor, with one decimal when above 1
    std::uint8_t Kind = 1; // 0 curve through non-zero values, 1 bars from the bottom, 2 bars from a middle zero line
    TColor Color = render::kWindowTextColor;
    std::string Name; // caption when the view has no right caption

    int Count() const { return m_count; }
    // n entries per array (none for 0); zero-filled when the count changes.
    void SetCount(int n);
    // Zero-fills the arrays and empties the name.
    void Clear();

private:
    int m_count = 0;
};

// Draws a trend of one TTrendDesc over the time of a study into Buffer: value axis with rotated
// labels at the left, whole-hour marks and labels at the bottom, caption boxes, a shaded
// interval, reference lines and minimum-maximum bars. One painter may draw several series in
// turn (set Series, the size, Scroll and the captions, Paint, copy Buffer).
//
// The owner writes the public fields directly and sets Dirty; it paints when Dirty is set.
// Without a series or values the picture is the empty frame and the probes answer -1. Colours are
// read from the colour table at every paint.
class TTrendView
{
public:
    using IntervalFn = std::function<bool(std::int32_t position, std::int32_t& start, std::int32_t& end)>;
    // Called with a column's sample and a colour; may change the colour.
    using ColumnColorFn = std::function<bool(std::int32_t sample, TColor& color)>;

    explicit TTrendView(const TColorTable& colors = ColorTable());

    QImage Buffer; // the picture; the owner sizes it (SetSize)
    QImage Overlay; // drawn at the top right when not null; its alpha is kept
    TTrendDesc* Series = nullptr; // not owned
    const TTimeBase* Study = nullptr; // the study's time base; null: no study (24 hours from day 0)
    IntervalFn OnInterval;
    ColumnColorFn OnColumnColor;
    render::TPlotRect PlotRect; // plot area of the last paint or hit test
    QString LeftCaption;
    QString RightCaption;
    int Scroll = 0; // index of the value in the plot's first column
    std::int32_t Position = 0; // current sample of the study
    int ZeroY = 0;
    int TextHeight = 0; // of "0"
    int TimeWidth = 0; // of "00:00"
    int ColumnPeriod = 0; // samples per column, as last computed
    int RangeMax = 0;
    int RangeMin = 0;
    bool Dirty = true;
    int ValueBase = 0;
    int YScale = 1;
    double ValueScale = 100.0; // kind-2 labels show value / ValueScale

    // Sizes Buffer (RGB, 32 bits); Dirty = true.
    void SetSize(int width, int height);
    void SetLeftCaption(const QString& text);
    void SetRightCaption(const QString& text);
    int GetHeaderHeight() const { return TextHeight + 5; }
    // Samples per value: 2500 without values; the series' Period, or when that is 0 or less the
    // study length / Count rounded to a multiple of 250; 2500 when that is 0 or less.
    int GetPeriod() const;
    // Column of Position; -1 without series or values, or outside the plot.
    int PositionToX() const;
    // Scroll so that Position is in the middle, held in 0 .. left + Count - right.
    void CenterOnPosition();
    void Paint();

    struct THit
    {
        bool Hit = false;
        render::TPlotRect Hint;
        int Value = 0; // the value hit, or the value at the pointer's height
        std::int32_t Sample = -1;
    };
    // The value under a point: hit within 3 columns of a non-zero value (see TrendHit).
    THit HitTest(int x, int y);

private:
    bool HasValues() const;
    std::int32_t StudyLength() const;
    bool ComputeRange(); // false: nothing to scale
    void PaintHours(render::TTrendCanvas& canvas);
    void PaintValueGrid(render::TTrendCanvas& canvas);
    void PaintSeries(render::TTrendCanvas& canvas);
    void PaintCaptions(render::TTrendCanvas& canvas, bool framed);

    const TColorTable& m_colors;
    render::TTrendScale m_scale;
};
