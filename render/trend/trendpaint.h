#pragma once

#include <cstdint>
#include <functional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>

#include "foundation/colortable.h"
#include "render/surface.h"

class QPainter;

// The layout shared by the trend painter (PaintTrend) and the graph painter (PaintGraph): plot
// rectangle, value range and scale, rotated value labels, caption boxes, the "nearest value
// within three columns" rule and the hit rule. Pure functions where the rule is arithmetic, so
// tests drive them by tables; the drawing ones take the painter they draw with.
namespace render {

// A rectangle with exclusive right and bottom edges, as the painters' algorithms count them.
struct TPlotRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    TPlotRect Deflated(int d) const { return { left + d, top + d, right - d, bottom - d }; }
    bool operator==(const TPlotRect&) const = default;
};

// The window-text system colour, the default pen of a series.
inline constexpr TColor kWindowTextColor = kSystemColorFlag | 8;

// The font of the trend and graph painters: "Arial" of an 11-pixel em (8 points on a 96-dpi
// canvas), normal weight.
QFont TrendFont();

// Value range and scale in force for one paint or hit test.
struct TTrendScale
{
    bool Valid = false; // false: nothing to scale (a curve without any value)
    int ZeroY = 0; // y of the value origin
    int RangeMin = 0;
    int RangeMax = 0;
    int ValueBase = 0; // value at ZeroY
    int YScale = 1; // pixels per 100 value units, at least 1

    // y of a value: ZeroY - (v - ValueBase) x YScale / 100, truncated toward zero, held in the
    // int range.
    int ValueToY(std::int64_t value) const;
    // The value at height y: (ZeroY - y) x 100 / YScale + ValueBase.
    int YToValue(int y) const;
    // For the label and grid loops v = start, start + step, ...: a later member of the sequence
    // (or start itself) from which on the loop may first meet a y in lo .. hi, so that the
    // members whose y lies beyond that band on the side the loop comes from (nothing of them
    // would show) need not be walked one by one. y falls as v grows.
    std::int64_t SkipToBand(std::int64_t start, std::int64_t step, int lo, int hi) const;
};

// Inputs of the range rule.
struct TTrendRangeInput
{
    int Kind = 1; // 0 curve, 1 bars from the bottom, 2 bars from a middle zero line
    bool Automatic = true; // the range comes from the values
    bool HasValues = false; // Automatic: at least one value took part
    int ValuesMin = 0; // Automatic: smallest and largest value taking part
    int ValuesMax = 0;
    int FixedMin = 0; // not Automatic: the range
    int FixedMax = 0;
    bool RefsWiden = true; // kind 2: RefHigh and RefLow widen the range
    int RefHigh = 0;
    int RefLow = 0;
    bool WidenForBars = false; // the series has minimum-maximum bars: 20 % more room
};

// The range rule: zero line (bottom for kinds 0 and 1, middle for kind 2); kind 2 widened by the
// references, made symmetric on the bound of larger magnitude (a tie goes to the minimum) and
// scaled by 6 / 10; an empty range widened by one (kind 1 only upward); the bars' 20 %; then the
// scale. An automatic range without any value gives an invalid scale: the caller draws the frame
// only. Arithmetic is done in 64 bits, so no input overflows.
TTrendScale ComputeTrendScale(const TPlotRect& plot, const TTrendRangeInput& in);

// The step of the kind-2 (decimal) labels: the first multiple of trunc(valueScale x 0.1) that is
// at least `room`. A value scale below 10 counts as a base step of 1.
int DecimalLabelStep(double valueScale, int room);

// The smallest k >= 1 with (900,000 / period) x k > timeWidth: hour labels appear on hours
// divisible by k. 0 when an hour is narrower than a pixel (period above 900,000): no labels.
int HourLabelStep(int period, int timeWidth);

// The index whose value is taken for a hit at column i of `count` values: i itself when its
// value is not zero, else the nearest non-zero value within 3 columns (i - 1 down to i - 3 and
// i + 1 up to i + 3, inside 0 .. count - 1); the nearer side wins, a tie goes to the later one.
// -1 when there is none.
int NearestValueIndex(int i, int count, const std::function<bool(int)>& nonZero);

// Whether a pointer at height y hits the value v drawn at (px, py): kind 0 within 8 pixels
// vertically; kind 1 unless more than 8 pixels above it; kind 2 between the zero line and 8
// pixels beyond the bar's end on the bar's side.
bool TrendHit(int kind, int value, int py, int y, int zeroY);

// The hint rectangle of a hit value drawn at (px, py).
TPlotRect TrendHintRect(int kind, int value, int px, int py, int zeroY, int plotBottom);

// The x of column `column` in a plot scrolled by `scroll` columns: plot.left + column - scroll;
// -1 when it lies outside plot.left .. plot.right.
int ColumnToX(const TPlotRect& plot, std::int64_t column, int scroll);

// The scroll that centres `column` in the plot, held in 0 .. count - plot width (0 when the
// columns are fewer than the plot is wide).
int CenteredScroll(const TPlotRect& plot, std::int64_t column, int count);

// The hit rule for the value drawn in column `index` of a plot scrolled by `scroll`: whether a
// pointer at height y hits it (TrendHit at the scale's zero line); on a hit `hint` gets its hint
// rectangle (TrendHintRect).
bool HitColumnValue(const TPlotRect& plot, const TTrendScale& scale, int kind, std::int64_t index, int scroll,
    int value, int y, TPlotRect& hint);

// Text of a value label: divided by the divisor when it is 2 or more; the decimal form is
// "%1.1f" of value / valueScale, else "%1.*f" with one decimal when the divisor is above 1.
QString ValueLabelText(int value, bool decimalForm, int divisor, double valueScale);

// What a trend or graph paint laid out, in the picture's layout pixels (the target's pixels on a
// screen): the plot area and the value scale, which the views keep for their probes.
struct TPlotLayout
{
    TPlotRect Plot; // the frame's inside when nothing was plotted
    bool Plotted = false; // there were values: Plot is the plot area, Scale its scale
    TTrendScale Scale; // invalid for a curve without any value
    int ColumnPeriod = 0; // trend: samples per column
};

// Drawing helpers shared by both painters. The canvas sets the painter up for one picture in a
// target rectangle of a device: clipped to the rectangle, its origin at the rectangle's top left,
// scaled by the surface's PixelScale (the trend layout is counted in pixels of a 96-dpi screen),
// with the trend font; the painter's state comes back when the canvas goes. Coordinates below are
// layout pixels.
class TTrendCanvas
{
public:
    TTrendCanvas(QPainter& painter, const QRect& target, const TSurface& surface);
    // A report picture's canvas: device pixels of a picture width x height at the painter's
    // origin, neither clipped nor scaled, the painter's font kept (the report draws the texts in
    // its own), colours from `colors`.
    TTrendCanvas(QPainter& painter, int width, int height, const TColorTable& colors);
    ~TTrendCanvas();
    TTrendCanvas(const TTrendCanvas&) = delete;
    TTrendCanvas& operator=(const TTrendCanvas&) = delete;

    QPainter& Painter() { return m_painter; }
    const TColorTable& Colors() const { return m_colors; }
    QColor Entry(color::Entry entry) const;
    int Width() const { return m_width; } // of the target, in layout pixels
    int Height() const { return m_height; }
    int TextWidth(const QString& text) const;
    int TextHeight() const; // of "0"

    // Windows-style rectangle: frame in `pen` along the edges, inside filled with `brush`.
    void Rectangle(const TPlotRect& r, const QColor& pen, const QColor& brush);
    void Fill(const TPlotRect& r, const QColor& color);
    // A one-pixel line from (x, y1) toward (x, y2), the end pixel excluded.
    void VerticalLine(int x, int y1, int y2, const QColor& color);
    // A solid line `width` pixels wide, the end point excluded; axis-parallel lines are filled
    // rectangles, the pen centred on the line (DrawSolidLine).
    void SolidLine(int x1, int y1, int x2, int y2, const QColor& color, int width);
    // A frame of solid lines `width` pixels wide centred on the rectangle's edges.
    void Frame(const TPlotRect& r, const QColor& color, int width);
    // A dotted line, a dot `width` pixels wide at the start and about every `step` pixels after it
    // (DrawDottedLine).
    void DottedLine(int x1, int y1, int x2, int y2, int step, const QColor& color, int width);
    void DottedHorizontal(int x1, int x2, int y, const QColor& color);
    void DottedVertical(int x, int y1, int y2, const QColor& color);
    // A dotted reference line across the plot at a value, held between just above the picture
    // and its bottom; nothing for the value 0.
    void ReferenceLine(const TPlotRect& plot, const TTrendScale& scale, int value, color::Entry entry);

    // The value label, upward-running text centred on y at the left edge, drawn only where it
    // fits: y >= w / 2 and y + w / 2 <= plot bottom + width of "-" + 1.
    void ValueLabel(const TPlotRect& plot, int y, const QString& text);

    // A caption box at the top of the plot: at the left, or at the right when `atRight`, where
    // it is left out when it would reach the left caption (`leftCaption`). Framed: a frame in
    // entry 1 filled with the tooltip colour; unframed: the text alone. Empty texts draw nothing.
    void Caption(const TPlotRect& plot, const QString& text, bool framed, bool atRight, const QString& leftCaption);

    // A text centred at x, its bottom 1 pixel above `bufferHeight`, in entry 2.
    void BottomLabel(int x, int bufferHeight, const QString& text);

    // The current interval's band from x1 to x2 (exclusive), held inside the plot's width and
    // reaching 2 pixels beyond its top and bottom, in entry 0 made 10 % lighter; nothing when
    // empty.
    void IntervalBand(const TPlotRect& plot, std::int64_t x1, std::int64_t x2);

    // An image at the top right corner, 4 pixels in from the edges, its alpha kept; nothing for
    // a null image.
    void Overlay(const QImage& image);

    // The grid of whole-number value labels: from rangeMin (less half a step unless it is 0) up
    // to rangeMax by steps of the room of the widest label, a dotted line inside the plot and a
    // label each, the label of rangeMax 2 pixels lower when the range is not empty. Labels are
    // divided by `divisor` (ValueLabelText); nothing above the buffer is walked.
    void IntegerValueGrid(const TPlotRect& plot, const TTrendScale& scale, int rangeMin, int rangeMax, int bufferHeight,
        int divisor, double valueScale);

    // The zero line of a middle-zero plot and its label (the value at the zero line in the
    // decimal form).
    void ZeroLine(const TPlotRect& plot, const TTrendScale& scale, double valueScale);

private:
    QPainter& m_painter;
    const TColorTable& m_colors;
    int m_width = 0;
    int m_height = 0;
};

// One value a column: bars from the zero line, combined with what is under them (the band, the
// grid) by the raster operation "not (source xor destination)" on a device that has raster
// operations, or a curve joining each value to the previous one unless broken between them. The painter's composition is put
// back when the plot goes.
class TColumnPlot
{
public:
    // `pen`: the curve's pen; its colour is set for every segment.
    TColumnPlot(TTrendCanvas& canvas, bool bars, int zeroY, const QPen& pen);
    ~TColumnPlot();
    TColumnPlot(const TColumnPlot&) = delete;
    TColumnPlot& operator=(const TColumnPlot&) = delete;

    void Add(int x, int y, const QColor& color);
    // The next value starts a new curve: the values between are not bridged.
    void Break() { m_havePrevious = false; }

private:
    TTrendCanvas& m_canvas;
    const bool m_bars;
    const int m_zeroY;
    QPen m_pen;
    bool m_havePrevious = false;
    QPoint m_previous;
};

// Sets the raster operation of the bars where the device has raster operations (a printer or a
// PDF draws the bars plainly); `on` false puts plain painting back.
void SetXorBars(QPainter& painter, bool on);

// Frame and label margins of both painters, drawn into a buffer of w x h: the whole buffer
// filled with entry 0 (framed in entry 1 unless entry 0 is the window colour or white), then the
// plot rectangle with room for the value labels (left) and time labels (bottom) drawn. Returns
// that rectangle.
TPlotRect PaintTrendFrame(TTrendCanvas& canvas, int width, int height);

// The frame of a picture without values over the canvas's target: nothing plotted, Plot the
// frame's inside.
TPlotLayout PaintEmptyPlot(TTrendCanvas& canvas);

} // namespace render
