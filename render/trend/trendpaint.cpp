/*
 * Turns trend values into pixels and back, and paints the frame, grid, labels, captions and
 * columns of a trend graph. ComputeTrendScale fits a value range into the plot rectangle; the
 * resulting TTrendScale then serves drawing, the grid and hit testing alike, so a value is found
 * under the mouse where it was drawn. TTrendCanvas wraps the painter and saves its state for as
 * long as it lives, and TColumnPlot draws one series through it. Values can lie far outside the
 * visible range, so positions are calculated in wide types and clamped before they become int.
 */
#include "render/trend/trendpaint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>

#include "gui/paint/colormath.h"
#include "formats/signalview.h"
#include "gui/paint/drawutils.h"
#include "core/format.h"
#include "render/strip/ecgviewmath.h"

namespace render {

namespace {

int ClampToInt(std::int64_t v)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// The size is in pixels rather than points, so it does not depend on the device's resolution; the
// canvas scales it along with everything else.
QFont TrendFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// YScale is pixels per 100 values, and y grows downwards from ZeroY. With ZeroY 200, ValueBase 50
// and YScale 250, the value 90 lies 40 x 250 / 100 = 100 pixels up, at y 100. The division
// truncates towards zero.
int TTrendScale::ValueToY(std::int64_t value) const
{
    // 128-bit: a loop may probe values far outside the int range.
    const __int128 offset = (static_cast<__int128>(value) - ValueBase) * YScale / 100;
    const __int128 y = ZeroY - offset;
    return static_cast<int>(std::clamp<__int128>(y, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The inverse of ValueToY up to rounding: y 100 in a scale with ZeroY 200, ValueBase 50 and YScale
// 250 gives 100 x 100 / 250 + 50 = 90. The lower bound of 1 prevents a division by zero in a scale
// that was never computed.
int TTrendScale::YToValue(int y) const
{
    return ClampToInt((static_cast<std::int64_t>(ZeroY) - y) * 100 / std::max(YScale, 1) + ValueBase);
}

// Lets a loop over values start near the visible band instead of stepping through everything
// before it. The result is start plus a whole number of steps, so the lines keep their places.
// With ZeroY 1000, ValueBase 0, YScale 100, hi 300 and step 50 from 0, the target is 700 - 101 =
// 599, so 11 steps are skipped and the loop resumes at 550, still short of the band. A positive
// step uses only hi, a negative one only lo.
std::int64_t TTrendScale::SkipToBand(std::int64_t start, std::int64_t step, int lo, int hi) const
{
    const double scale = std::max(YScale, 1);
    if (step > 0 && ValueToY(start) > hi) {
        // First v with y(v) <= hi, one value early for the truncation of ValueToY.
        const double target = ValueBase + (static_cast<double>(ZeroY) - hi) * 100.0 / scale - 101.0;
        const double steps = std::floor((target - static_cast<double>(start)) / static_cast<double>(step));
        // The cap keeps the distance skipped within 9e15, which fits 64 bits and is still exact as
        // a double.
        if (steps > 0)
            return start + static_cast<std::int64_t>(std::min(steps, 9e15 / static_cast<double>(step))) * step;
    } else if (step < 0 && ValueToY(start) < lo) {
        const double target = ValueBase + (static_cast<double>(ZeroY) - lo) * 100.0 / scale + 101.0;
        const double steps = std::floor((static_cast<double>(start) - target) / static_cast<double>(-step));
        if (steps > 0)
            return start + static_cast<std::int64_t>(std::min(steps, 9e15 / static_cast<double>(-step))) * step;
    }
    return start;
}

TTrendScale ComputeTrendScale(const TPlotRect& plot, const TTrendRangeInput& in)
{
    TTrendScale s;
    // Signed columns grow both ways from the middle of the plot; curves and plain columns stand on
    // its bottom edge.
    s.ZeroY = in.Kind == 2 ? (plot.top + plot.bottom) / 2 : plot.bottom;
    std::int64_t mn = 0;
    std::int64_t mx = 0;
    if (in.Automatic) {
        // A curve whose values are all zero has no range at all (its start values would be the
        // int sentinels, whose difference overflows): nothing to scale.
        if (!in.HasValues)
            return s;
        mn = in.ValuesMin;
        mx = in.ValuesMax;
    } else {
        mn = in.FixedMin;
        mx = in.FixedMax;
    }
    if (in.Kind == 2) {
        if (in.RefsWiden) {
            mx = std::max<std::int64_t>(mx, in.RefHigh);
            mn = std::min<std::int64_t>(mn, in.RefLow);
        }
        // The larger side is mirrored, so zero stays in the middle: -30 .. 100 becomes -100 ..
        // 100.
        if (std::llabs(mn) >= std::llabs(mx))
            mx = -mn;
        else
            mn = -mx;
        // The scale below divides half the plot's height by the whole span, so the range is cut to
        // 6/10 to make up for it. For ±100 the span is 120; with 100 pixels above the zero line
        // YScale is 83, and the largest column takes 83 of them. RangeMin and RangeMax are
        // therefore smaller than the values themselves.
        mn = mn * 6 / 10;
        mx = mx * 6 / 10;
    }
    // A range without height would leave nothing to divide by. A constant curve of 70 gets 69 ..
    // 71, while plain columns widen only upwards, to 70 .. 71. Signed ranges so small that the cut
    // above truncated them to 0 also end here, as -1 .. 1.
    if (mx == mn) {
        mx += 1;
        if (in.Kind != 1)
            mn -= 1;
    }
    // Leaves room around the values: 50 .. 120 becomes 40 .. 144.
    if (in.WidenForBars && in.Kind != 2) {
        mx += mx * 2 / 10;
        mn -= mn * 2 / 10;
    }
    const std::int64_t span = mx - mn;
    std::int64_t scale = span != 0 ? (static_cast<std::int64_t>(s.ZeroY) - plot.top) * 100 / span : 0;
    // At least 1, because the grid divides by YScale; a very wide range then simply runs off the
    // plot.
    s.YScale = static_cast<int>(std::clamp<std::int64_t>(scale, 1, std::numeric_limits<int>::max()));
    s.RangeMin = ClampToInt(mn);
    s.RangeMax = ClampToInt(mx);
    // Only a curve starts at its minimum; columns are measured from 0, so that their length shows
    // the value.
    s.ValueBase = in.Kind == 0 ? s.RangeMin : 0;
    s.Valid = true;
    return s;
}

// Returns the smallest multiple of a tenth of the value scale that covers the room a label needs,
// so labels fall on round decimals. With a scale of 400 and room 95 the base is 40, three of them
// are needed, and the step is 120.
int DecimalLabelStep(double valueScale, int room)
{
    int base = static_cast<int>(std::trunc(std::clamp(valueScale * 0.1, 0.0, 1e9)));
    base = std::max(base, 1); // below 10 the classic step would never grow
    if (room <= base)
        return base;
    const std::int64_t steps = (static_cast<std::int64_t>(room) + base - 1) / base;
    return ClampToInt(steps * base);
}

// The number of hours between time labels, with one pixel column per interval of `period` samples.
// At 60 pixels per hour a text 35 wide gives 1 and one 130 wide gives 3; a text of exactly 60
// already gives 2, so labels do not touch. 0 means no labels can be placed: the period is not
// positive or an hour is narrower than a pixel.
int HourLabelStep(int period, int timeWidth)
{
    if (period <= 0)
        return 0;
    const int pixelsPerHour = 3600 * kSamplesPerSecond / period;
    if (pixelsPerHour <= 0)
        return 0;
    return std::max(timeWidth, 0) / pixelsPerHour + 1;
}

// Lets the mouse catch a value up to three columns away; the column itself wins, then the nearer
// side, and on a tie the later one. From 10, values at 8 and 12 give 12, but values at 9 and 12
// give 9. Without any in reach the result is -1.
int NearestValueIndex(int i, int count, const std::function<bool(int)>& nonZero)
{
    if (i < 0 || i >= count)
        return -1;
    if (nonZero(i))
        return i;
    int below = 0;
    for (int d = 1; d <= 3 && i - d >= 0; ++d) {
        if (nonZero(i - d)) {
            below = d;
            break;
        }
    }
    int above = 0;
    for (int d = 1; d <= 3 && i + d < count; ++d) {
        if (nonZero(i + d)) {
            above = d;
            break;
        }
    }
    if (above != 0 && (below == 0 || above <= below))
        return i + above;
    if (below != 0)
        return i - below;
    return -1;
}

// Tests the height only; the caller has already chosen the column. A curve is hit within 8 pixels
// of its point, a column anywhere along its length and up to 8 pixels past its end. Signed columns
// with a value of 0 or less are taken to hang below the zero line.
bool TrendHit(int kind, int value, int py, int y, int zeroY)
{
    py = std::clamp(py, INT_MIN / 2, INT_MAX / 2); // far-off values stay far off, without overflow
    switch (kind) {
    case 0:
        return std::abs(y - py) <= 8;
    case 2:
        if (value > 0)
            return y <= zeroY && y >= py - 8;
        return y >= zeroY && y <= py + 8;
    default:
        return y >= py - 8;
    }
}

TPlotRect TrendHintRect(int kind, int value, int px, int py, int zeroY, int plotBottom)
{
    px = std::clamp(px, INT_MIN / 2, INT_MAX / 2);
    py = std::clamp(py, INT_MIN / 2, INT_MAX / 2);
    switch (kind) {
    case 0:
        return { px - 8, py - 8, px + 8, py + 8 };
    case 2:
        if (value > 0)
            return { px - 3, py - 2, px + 4, zeroY + 2 };
        return { px - 3, zeroY - 2, px + 4, py + 3 };
    default:
        return { px - 3, py - 2, px + 4, plotBottom + 1 };
    }
}

// Both edges of the plot count as inside, and -1 stands for a column scrolled out of view. The
// test is done in 64 bits, before the cast.
int ColumnToX(const TPlotRect& plot, std::int64_t column, int scroll)
{
    const std::int64_t x = column + plot.left - scroll;
    if (x < plot.left || x > plot.right)
        return -1;
    return static_cast<int>(x);
}

// The scroll that puts a column in the middle. For a plot from 14 to 614 and column 1000 of 2000
// it is 14 + 1000 - 314 = 700, and ColumnToX then gives 314.
int CenteredScroll(const TPlotRect& plot, std::int64_t column, int count)
{
    std::int64_t scroll = static_cast<std::int64_t>(plot.left) + column - (plot.left + plot.right) / 2;
    scroll = std::min<std::int64_t>(scroll, static_cast<std::int64_t>(count) + plot.left - plot.right);
    // The limit at 0 must come last: a series shorter than the plot makes the upper limit
    // negative.
    scroll = std::max<std::int64_t>(scroll, 0);
    return static_cast<int>(scroll);
}

// On a miss `hint` is left as it was, so it may be read only after true. The column's x is not
// checked against the plot.
bool HitColumnValue(const TPlotRect& plot, const TTrendScale& scale, int kind, std::int64_t index, int scroll,
    int value, int y, TPlotRect& hint)
{
    const int px = static_cast<int>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(plot.left) + index - scroll, INT_MIN / 2, INT_MAX / 2));
    const int py = scale.ValueToY(value);
    if (!TrendHit(kind, value, py, y, scale.ZeroY))
        return false;
    hint = TrendHintRect(kind, value, px, py, scale.ZeroY, plot.bottom);
    return true;
}

// The divisor is applied before the value scale. A value of 123 with divisor 10 reads 12.3; in the
// decimal form 250 at scale 400 is 0.625 and reads 0.6.
QString ValueLabelText(int value, bool decimalForm, int divisor, double valueScale)
{
    double v = value;
    if (divisor >= 2)
        v /= divisor;
    if (decimalForm) {
        if (valueScale != 0)
            v /= valueScale;
        return QString::fromStdString(core::Format("%1.1f", v));
    }
    return QString::fromStdString(core::Format("%1.*f", divisor > 1 ? 1 : 0, v));
}

// The clip is set before the translation and scaling because `target` is in the caller's
// coordinates. From then on all drawing uses unscaled pixels from the target's corner: a target
// 1200 wide at PixelScale 2 has a width of 600.
TTrendCanvas::TTrendCanvas(QPainter& painter, const QRect& target, const TSurface& surface)
    : m_painter(painter)
    , m_colors(surface.Table())
{
    const double scale = surface.PixelScale > 0 ? surface.PixelScale : 1.0;
    m_width = detail::TruncInt(target.width() / scale);
    m_height = detail::TruncInt(target.height() / scale);
    m_painter.save();
    m_painter.setClipRect(target, Qt::IntersectClip);
    m_painter.translate(target.topLeft());
    if (scale != 1.0)
        m_painter.scale(scale, scale);
    m_painter.setFont(TrendFont());
}

// Draws in the painter's own coordinates: unlike the other constructor it sets no clip, scale or
// font, so text is measured and drawn in the font the painter already has.
TTrendCanvas::TTrendCanvas(QPainter& painter, int width, int height, const TColorTable& colors)
    : m_painter(painter)
    , m_colors(colors)
    , m_width(width)
    , m_height(height)
{
    m_painter.save();
}

// Matches the save in both constructors, so the painter must outlive the canvas and any save made
// on it in between must have been restored.
TTrendCanvas::~TTrendCanvas()
{
    m_painter.restore();
}

QColor TTrendCanvas::Entry(color::Entry entry) const
{
    return ToQColor(m_colors.Color(entry));
}

int TTrendCanvas::TextWidth(const QString& text) const
{
    return m_painter.fontMetrics().horizontalAdvance(text);
}

int TTrendCanvas::TextHeight() const
{
    return m_painter.fontMetrics().height();
}

// Right and bottom lie outside the rectangle, as in Fill. drawRect outlines one pixel more than
// the width it is given, hence the - 1: for 0 .. 10 it is given 9 and touches pixels 0 to 9.
void TTrendCanvas::Rectangle(const TPlotRect& r, const QColor& pen, const QColor& brush)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    m_painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), brush);
    m_painter.save();
    m_painter.setPen(QPen(pen, 0));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    m_painter.restore();
}

void TTrendCanvas::Fill(const TPlotRect& r, const QColor& color)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    m_painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), color);
}

void TTrendCanvas::VerticalLine(int x, int y1, int y2, const QColor& color)
{
    // The end pixel is not drawn: a bar ending on the zero line leaves the line alone.
    SolidLine(x, y1, x, y2, color, 1);
}

void TTrendCanvas::SolidLine(int x1, int y1, int x2, int y2, const QColor& color, int width)
{
    DrawSolidLine(m_painter, x1, y1, x2, y2, color, width);
}

void TTrendCanvas::Frame(const TPlotRect& r, const QColor& color, int width)
{
    DrawSolidFrame(m_painter, r.left, r.top, r.right, r.bottom, color, width);
}

void TTrendCanvas::DottedLine(int x1, int y1, int x2, int y2, int step, const QColor& color, int width)
{
    DrawDottedLine(m_painter, x1, y1, x2, y2, step, color, width);
}

void TTrendCanvas::DottedHorizontal(int x1, int x2, int y, const QColor& color)
{
    DottedLine(x1, y, x2, y, 2, color, 1);
}

void TTrendCanvas::DottedVertical(int x, int y1, int y2, const QColor& color)
{
    DottedLine(x, y1, x, y2, 2, color, 1);
}

void TTrendCanvas::ReferenceLine(const TPlotRect& plot, const TTrendScale& scale, int value, color::Entry entry)
{
    // A value of 0 means that there is no line. The clamp puts lines that are out of range just
    // outside the canvas, instead of passing on huge coordinates.
    if (value != 0)
        DottedHorizontal(plot.left, plot.right, std::clamp(scale.ValueToY(value), -1, m_height), Entry(entry));
}

void TTrendCanvas::ValueLabel(const TPlotRect& plot, int y, const QString& text)
{
    const int w = TextWidth(text);
    // The label is turned upright, so its width runs along y, centred on it. One that would stick
    // out above the canvas, or more than about a dash's width below the plot, is left out whole.
    if (y < w / 2
        || static_cast<std::int64_t>(y) + w / 2
            > static_cast<std::int64_t>(plot.bottom) + TextWidth(QStringLiteral("-")) + 1)
        return;
    m_painter.save();
    m_painter.setPen(Entry(color::Marks));
    // Moving the origin to the label's lower end before turning makes the text read upwards from y
    // + w / 2 to y - w / 2.
    m_painter.translate(0, y + w / 2);
    m_painter.rotate(-90);
    m_painter.drawText(0, m_painter.fontMetrics().ascent(), text);
    m_painter.restore();
}

void TTrendCanvas::Caption(
    const TPlotRect& plot, const QString& text, bool framed, bool atRight, const QString& leftCaption)
{
    if (text.isEmpty())
        return;
    const int w = TextWidth(text);
    TPlotRect box;
    if (atRight) {
        box.right = plot.right - 2;
        box.left = box.right - w - 6;
        const int leftEnd = leftCaption.isEmpty() ? plot.left + 2 : plot.left + TextWidth(leftCaption) + 8;
        // The caption on the right gives way when it would run into the one on the left, which is
        // only measured here and not drawn.
        if (leftEnd >= box.left)
            return;
    } else {
        box.left = plot.left + 2;
        box.right = box.left + w + 6;
    }
    box.top = 4;
    box.bottom = 4 + TextHeight() + 4;
    const TPlotRect inner { box.left + 1, box.top + 1, box.right - 1, box.bottom - 1 };
    if (framed)
        Rectangle(box, Entry(color::Divider), ToQColor(clInfoBk));
    m_painter.save();
    m_painter.setClipRect(
        QRect(inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top), Qt::IntersectClip);
    m_painter.setPen(Entry(color::Marks));
    m_painter.drawText(inner.left + 2, inner.top + 1 + m_painter.fontMetrics().ascent(), text);
    m_painter.restore();
}

void TTrendCanvas::BottomLabel(int x, int bufferHeight, const QString& text)
{
    const int w = TextWidth(text);
    const int top = bufferHeight - 1 - TextHeight();
    m_painter.save();
    m_painter.setPen(Entry(color::Marks));
    m_painter.drawText(x - w / 2, top + m_painter.fontMetrics().ascent(), text);
    m_painter.restore();
}

void TTrendCanvas::IntervalBand(const TPlotRect& plot, std::int64_t x1, std::int64_t x2)
{
    // Cutting the band to the plot in 64 bits first makes the casts to int below harmless for
    // intervals far off screen.
    x1 = std::max<std::int64_t>(x1, plot.left);
    x2 = std::min<std::int64_t>(x2, plot.right);
    if (x1 < x2)
        Fill({ static_cast<int>(x1), plot.top - 2, static_cast<int>(x2), plot.bottom + 2 },
            ToQColor(AdjustLuminance(m_colors.Color(color::Background), 10)));
}

void TTrendCanvas::Overlay(const QImage& image)
{
    if (!image.isNull())
        m_painter.drawImage(m_width - image.width() - 4, 4, image);
}

void TTrendCanvas::IntegerValueGrid(const TPlotRect& plot, const TTrendScale& scale, int rangeMin, int rangeMax,
    int bufferHeight, int divisor, double valueScale)
{
    const QColor pen = Entry(color::Divider);
    const QString widest = QString::number(rangeMax) + QStringLiteral("    ");
    // The step between lines is the range of values the widest label covers, since labels run
    // along the axis; the added blanks keep them apart. A label 40 pixels long at YScale 250 gives
    // 40 x 100 / 250 = 16. The minimum of 1 keeps the loop moving, and YScale must not be 0.
    const std::int64_t c = std::max(TextWidth(widest) * 100 / scale.YScale, 1);
    // Starts half a step below the minimum, so with 60 and a step of 16 the lines are at 52, 68,
    // 84 and so on.
    const std::int64_t first = rangeMin == 0 ? 0 : static_cast<std::int64_t>(rangeMin) - c / 2;
    for (std::int64_t v = scale.SkipToBand(first, c, 0, bufferHeight); v <= rangeMax; v += c) {
        const int y = scale.ValueToY(v);
        if (y < 0)
            break; // nothing above the buffer shows
        if (y > plot.top && y < plot.bottom)
            DottedHorizontal(plot.left, plot.right, y, pen);
        // A label exactly at the top of the range moves down 2 pixels; its grid line does not.
        const int labelY = (v == rangeMax && rangeMin < rangeMax) ? y + 2 : y;
        ValueLabel(plot, labelY, ValueLabelText(static_cast<int>(v), false, divisor, valueScale));
    }
}

void TTrendCanvas::ZeroLine(const TPlotRect& plot, const TTrendScale& scale, double valueScale)
{
    m_painter.fillRect(QRect(plot.left, scale.ZeroY, plot.right - plot.left, 1), Entry(color::Divider));
    // The line stands for ValueBase, which is the range's minimum for a curve and 0 for columns.
    ValueLabel(plot, scale.ZeroY, ValueLabelText(scale.ValueBase, false, 1, valueScale));
}

// In this mode a bar on white shows in its own colour, and drawing it a second time brings back
// what was there. Paint engines without raster operations keep their current mode, so bars are
// then painted plainly.
void SetXorBars(QPainter& painter, bool on)
{
    if (!on)
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    else if (painter.paintEngine() != nullptr && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
}

// Changes the painter's mode for the whole life of the object, so anything else drawn meanwhile is
// affected too. The destructor returns to normal painting, but antialiasing stays off until the
// canvas restores the painter.
TColumnPlot::TColumnPlot(TTrendCanvas& canvas, bool bars, int zeroY, const QPen& pen)
    : m_canvas(canvas)
    , m_bars(bars)
    , m_zeroY(zeroY)
    , m_pen(pen)
{
    QPainter& painter = canvas.Painter();
    SetXorBars(painter, bars);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

TColumnPlot::~TColumnPlot()
{
    SetXorBars(m_canvas.Painter(), false);
}

void TColumnPlot::Add(int x, int y, const QColor& color)
{
    // Bars stand alone and may come in any order. Curve points are joined in the order of the
    // calls, so they must come sorted by x, and a first point draws nothing by itself.
    if (m_bars) {
        m_canvas.VerticalLine(x, y, m_zeroY, color);
        return;
    }
    // The curve bridges values left out unless broken: the previous value is joined to this one.
    if (m_havePrevious) {
        m_pen.setColor(color);
        m_canvas.Painter().setPen(m_pen);
        m_canvas.Painter().drawLine(m_previous, QPoint(x, y));
    }
    m_previous = QPoint(x, y);
    m_havePrevious = true;
}

TPlotRect PaintTrendFrame(TTrendCanvas& canvas, int width, int height)
{
    TPlotRect plot { 0, 0, width, height };
    // The window colour resolves to white, so one test covers "clWindow or white".
    const QColor back = canvas.Entry(color::Background);
    if (back.rgb() == QColor(Qt::white).rgb())
        canvas.Fill(plot, back);
    else
        canvas.Rectangle(plot, canvas.Entry(color::Divider), back);
    // The strip on the left takes the upright value labels, the one at the bottom the time labels;
    // both are as thick as a line of text, so the font must be set before this call.
    plot.left += canvas.TextHeight() - 1;
    plot.bottom -= canvas.TextHeight();
    canvas.Rectangle(plot, canvas.Entry(color::Divider), back);
    return plot;
}

// Only the plot rectangle of the layout is filled in; its other members keep their defaults.
TPlotLayout PaintEmptyPlot(TTrendCanvas& canvas)
{
    TPlotLayout laid;
    laid.Plot = PaintTrendFrame(canvas, canvas.Width(), canvas.Height());
    return laid;
}

} // namespace render
