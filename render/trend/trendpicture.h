#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "foundation/colortable.h"
#include "render/surface.h"
#include "render/trend/trendpaint.h"
#include "study/signal/timebase.h"

class QPainter;
class QRect;

// One value series of a trend: a value per period of samples, 0 meaning "no value", optionally
// with a minimum and a maximum per value. Owned and filled by the trend's owner.
class TTrendDesc
{
public:
    explicit TTrendDesc(bool hasRange);

    bool Thick = false; // kind 0: the curve 2 pixels wide
    // Kind 0: a value left out breaks the curve instead of being bridged; the variability trends,
    // whose values left out are stretches without a measured interval (fibrillation, pacing).
    bool Gaps = false;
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

namespace render {

// What the trend painter draws: one series over the time of a study, scrolled by whole columns.
struct TTrendOptions
{
    using IntervalFn = std::function<bool(std::int32_t position, std::int32_t& start, std::int32_t& end)>;
    // Called with a column's sample and a colour; may change the colour.
    using ColumnColorFn = std::function<bool(std::int32_t sample, TColor& color)>;

    QImage Overlay; // drawn at the top right when not null; its alpha is kept
    const TTrendDesc* Series = nullptr; // not owned; null: the empty frame
    const TTimeBase* Study = nullptr; // the study's time base; null: no study (24 hours from day 0)
    IntervalFn OnInterval; // the shaded interval around Position
    ColumnColorFn OnColumnColor;
    QString LeftCaption;
    QString RightCaption; // empty: the series' name
    int Scroll = 0; // index of the value in the plot's first column
    std::int32_t Position = 0; // current sample of the study
    double ValueScale = 100.0; // kind-2 labels show value / ValueScale
};

// Whether the series has values to plot (its arrays cover its count).
bool HasTrendValues(const TTrendDesc* series);

// Samples per value: 2500 without values; the series' Period, or when that is 0 or less the
// study length / Count rounded to whole seconds (multiples of 250); 2500 when that is 0 or less.
int TrendPeriod(const TTrendDesc* series, const TTimeBase* study);

// The series' value scale over a plot area (see ComputeTrendScale): its fixed range, or the range
// of its values (of the non-zero ones for a curve). `barRoom` false leaves out the 20 % for the
// minimum-maximum bars (the report pictures have none).
TTrendScale TrendSeriesScale(const TPlotRect& plot, const TTrendDesc& series, bool barRoom = true);

// The columns of a series in a report's trend picture, in device pixels: column j at
// plot.left + columnWidth / 2 + j x columnWidth as far as the plot reaches, each `columnWidth`
// wide. Under them the minimum-maximum band (the series' colour at 40 % on white); then bars from
// the scale's zero line, whose overlap with the band shows the not-xor of the two colours (what
// the screen's raster operation leaves, drawn plainly so that every device shows it), or for a
// curve one line `2 x pen` wide through the non-zero values. Values are held inside the plot;
// not `colored`: black.
void PaintPaperColumns(TTrendCanvas& canvas, const TPlotRect& plot, const TTrendScale& scale, const TTrendDesc& series,
    int columnWidth, int pen, bool colored);

// Paints a trend into `target` of any device: the frame with the value axis and its rotated
// labels at the left, whole-hour marks and labels at the bottom, caption boxes, the shaded
// interval, reference lines and minimum-maximum bars. The layout is counted in pixels of a
// 96-dpi screen, scaled by the surface's PixelScale; one value a layout column. Nothing is drawn
// outside the target. Without a series or values the picture is the empty frame.
TPlotLayout PaintTrend(QPainter& painter, const QRect& target, const TSurface& surface, const TTrendOptions& options);

} // namespace render
