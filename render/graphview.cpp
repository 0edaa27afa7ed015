/*
 * Draws a scrolling graph of indexed items, one item per pixel column, into an image buffer, and
 * finds the item under a point. Paint settles the plot rectangle first and the scale from it, then
 * lays interval, grid, labels, overlay, items and reference lines over each other. Centring, the
 * position column and the hit test work on the rectangle the last Paint left, so they need a Paint
 * after a change of size. Item values are not stored here: each use asks the owner's callback
 * again.
 */
#include "render/graphview.h"

#include <algorithm>
#include <cstdint>

#include <QFontMetrics>
#include <QPainter>

#include "foundation/ui/colormath.h"
#include "platform/core/format.h"

using render::TPlotRect;
using render::TTrendCanvas;

// The label font is measured once, here. The colour table is kept by reference and must outlive
// the view.
TAtomView::TAtomView(const TColorTable& colors)
    : m_colors(colors)
{
    const QFontMetrics metrics(render::TrendFont());
    TextHeight = metrics.height();
    TimeLabelWidth = metrics.horizontalAdvance(QStringLiteral("  00:00:00  "));
}

void TAtomView::SetSize(int width, int height)
{
    Buffer = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    Dirty = true;
}

void TAtomView::SetTitle(const QString& text)
{
    if (Title.compare(text, Qt::CaseInsensitive) == 0)
        return;
    Title = text;
    Dirty = true;
}

int TAtomView::PositionToX() const
{
    if (!HasItems())
        return -1;
    return render::ColumnToX(PlotRect, CurrentIndex, Scroll);
}

void TAtomView::CenterOnPosition()
{
    if (!HasItems())
        return;
    Scroll = render::CenteredScroll(PlotRect, CurrentIndex, Count);
}

TAtomItem TAtomView::Item(int index)
{
    TAtomItem item;
    OnValue(index, Data, item);
    return item;
}

// The range is the owner's, not taken from the values drawn. PlotRect must be set before the call,
// since the scale is fitted to it; the results are also copied to the public fields.
void TAtomView::ComputeScale()
{
    render::TTrendRangeInput in;
    in.Kind = Kind;
    in.Automatic = false;
    in.FixedMin = RangeMin;
    in.FixedMax = RangeMax;
    in.RefsWiden = RefHigh != RefLow;
    in.RefHigh = RefHigh;
    in.RefLow = RefLow;
    m_scale = render::ComputeTrendScale(PlotRect, in);
    ZeroY = m_scale.ZeroY;
    ValueBase = m_scale.ValueBase;
    YScale = m_scale.YScale;
}

void TAtomView::Paint()
{
    Dirty = false;
    if (Buffer.isNull())
        return;
    QPainter painter(&Buffer);
    painter.setFont(render::TrendFont());
    TTrendCanvas canvas(painter, m_colors);
    PlotRect = render::PaintTrendFrame(canvas, Buffer.width(), Buffer.height());
    if (!HasItems())
        return;
    // Items keep 3 pixels clear of the frame. Without items the method has already returned and
    // PlotRect stays the full frame.
    PlotRect = { PlotRect.left + 3, PlotRect.top + 3, PlotRect.right - 3, PlotRect.bottom - 3 };
    ComputeScale();

    if (OnInterval) {
        int first = 0;
        int last = 0;
        // The callback gives item indexes, turned here into columns: with left 40 and Scroll 100,
        // item 120 lies at x = 60. The sums are 64-bit so that a distant index cannot overflow.
        if (OnInterval(CurrentIndex, first, last))
            canvas.IntervalBand(PlotRect, static_cast<std::int64_t>(PlotRect.left) + first - Scroll,
                static_cast<std::int64_t>(PlotRect.left) + last - Scroll);
    }
    PaintValueGrid(canvas);
    PaintTimeLabels(canvas);
    if (!Overlay.isNull())
        painter.drawImage(Buffer.width() - Overlay.width() - 4, 4, Overlay);
    canvas.Caption(PlotRect, Title, true, false, Title);
    PaintItems(canvas);
    if (RefHigh != RefLow) {
        for (int level : { RefHigh, RefLow }) {
            // A level beyond the picture is clamped to row -1 or to the height, both just outside
            // the buffer, so its line does not show.
            if (level != 0)
                canvas.DottedHorizontal(PlotRect.left, PlotRect.right,
                    std::clamp(m_scale.ValueToY(level), -1, Buffer.height()), canvas.Entry(44));
        }
    }
    // Drawn a second time because the items may have covered the first caption.
    canvas.Caption(PlotRect, Title, false, false, Title);
}

void TAtomView::PaintValueGrid(TTrendCanvas& canvas)
{
    const QColor pen = canvas.Entry(1);
    const int height = Buffer.height();
    if (DecimalLabels) {
        // The labels stand upright along the axis, so their width limits the step: 30 pixels at
        // YScale 50 give a room of 60.
        const int room = canvas.TextWidth(QStringLiteral("-0.0 ")) * 100 / YScale;
        const std::int64_t d = render::DecimalLabelStep(ValueScale, room);
        // Lines and labels beyond the buffer would not show: such values are skipped.
        for (std::int64_t v = m_scale.SkipToBand(d, d, 0, height); v < INT64_MAX - d; v += d) {
            // Rows go up as v grows, so the first one at the plot's top ends the loop, while rows
            // below the buffer are only passed over. The loop's bound keeps v += d from
            // overflowing.
            const int y = m_scale.ValueToY(v);
            if (y <= PlotRect.top)
                break;
            if (y > height)
                continue;
            canvas.DottedHorizontal(PlotRect.left, PlotRect.right, y, pen);
            canvas.ValueLabel(PlotRect, y, render::ValueLabelText(static_cast<int>(v), true, 1, ValueScale));
        }
        for (std::int64_t v = m_scale.SkipToBand(-d, -d, 0, height); v > INT64_MIN + d; v -= d) {
            const int y = m_scale.ValueToY(v);
            if (y >= PlotRect.bottom)
                break;
            if (y < 0)
                continue;
            canvas.DottedHorizontal(PlotRect.left, PlotRect.right, y, pen);
            canvas.ValueLabel(PlotRect, y, render::ValueLabelText(static_cast<int>(v), true, 1, ValueScale));
        }
        // Both loops start one step away from zero, so the zero line is drawn separately, solid
        // and labelled with ValueBase.
        canvas.Painter().fillRect(QRect(PlotRect.left, ZeroY, PlotRect.right - PlotRect.left, 1), pen);
        canvas.ValueLabel(PlotRect, ZeroY, render::ValueLabelText(ValueBase, false, 1, ValueScale));
        return;
    }
    canvas.IntegerValueGrid(PlotRect, m_scale, RangeMin, RangeMax, height, 1, ValueScale);
}

void TAtomView::PaintTimeLabels(TTrendCanvas& canvas)
{
    const TTimeBase none;
    const TTimeBase& study = Study != nullptr ? *Study : none;
    const QColor pen = canvas.Entry(1);
    // At least 1, since a step of 0 would never end the loop.
    const int step = std::max(TimeLabelWidth, 1);
    for (int x = PlotRect.left + TimeLabelWidth / 2; x < PlotRect.right; x += step) {
        const std::int64_t index = static_cast<std::int64_t>(x) - PlotRect.left + Scroll;
        if (index >= Count)
            break;
        if (index < 0)
            continue;
        canvas.DottedVertical(x, 0, PlotRect.bottom, pen);
        const TAtomItem item = Item(static_cast<int>(index));
        canvas.BottomLabel(
            x, Buffer.height(), QString::fromStdString(core::TimeToStr(SampleToDateTime(study, item.Sample))));
    }
}

void TAtomView::PaintItems(TTrendCanvas& canvas)
{
    QPainter& painter = canvas.Painter();
    const bool bars = Kind != 0;
    // In this mode a bar has its own colour on white (channel 20 hex: inverted DF, XOR FF, gives
    // 20), and what lies under it still shows through.
    if (bars)
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    bool havePrevious = false;
    QPoint previous;
    for (int x = PlotRect.left; x < PlotRect.right; ++x) {
        const std::int64_t index = static_cast<std::int64_t>(x) - PlotRect.left + Scroll;
        if (index >= Count)
            break;
        if (index < 0)
            continue;
        const TAtomItem item = Item(static_cast<int>(index));
        // An item without a value leaves previous alone, so a curve runs straight across the gap.
        if (item.Value == 0)
            continue;
        const int y = std::clamp(m_scale.ValueToY(item.Value), PlotRect.top, PlotRect.bottom);
        if (bars) {
            canvas.VerticalLine(x, y, ZeroY, ToQColor(item.Color));
            continue;
        }
        // Each segment has the colour of its right-hand item; a lone value draws nothing.
        if (havePrevious) {
            painter.setPen(QPen(ToQColor(item.Color), 0));
            painter.drawLine(previous, QPoint(x, y));
        }
        previous = QPoint(x, y);
        havePrevious = true;
    }
    // The caller goes on with the same painter, so the normal mode must be restored.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

TAtomView::THit TAtomView::HitTest(int x, int y)
{
    THit hit;
    if (!HasItems() || !PlotRect.Contains(x, y))
        return hit;
    // The owner may have changed the range since the last Paint.
    ComputeScale();
    const std::int64_t column = static_cast<std::int64_t>(Scroll) + x - PlotRect.left;
    if (column < 0 || column > Count - 1)
        return hit;
    int i = static_cast<int>(column);
    TAtomItem item = Item(i);
    hit.Sample = item.Sample;
    hit.Value = m_scale.YToValue(y);
    if (item.Value == 0) {
        // Over an empty column the nearest item with a value is tried. If that one is missed too,
        // the result keeps the sample under the mouse and the value at its height.
        i = render::NearestValueIndex(i, Count, [&](int k) { return Item(k).Value != 0; });
        if (i < 0)
            return hit;
        item = Item(i);
    }
    if (!render::HitColumnValue(PlotRect, m_scale, Kind, i, Scroll, item.Value, y, hit.Hint))
        return hit;
    hit.Hit = true;
    hit.Sample = item.Sample;
    hit.Value = item.Value;
    return hit;
}
