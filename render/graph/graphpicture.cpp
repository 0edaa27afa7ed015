/*
 * Draws a graph of indexed items, one item per pixel column, with its grid, labels, title and
 * reference lines. PaintGraph sets up the canvas and either draws an empty plot or hands over to a
 * painter object that lives for one picture. That painter first fixes the plot rectangle and the
 * scale, which the later steps read, and then lays the parts over one another, so the order of the
 * calls decides what covers what. Item values are fetched from the owner's callback while
 * painting. The scale is computed in a function of its own, which a view can call to match pointer
 * positions to the picture.
 */
#include "render/graph/graphpicture.h"

#include <algorithm>
#include <cstdint>

#include <QPainter>

#include "gui/paint/colormath.h"
#include "core/format.h"

namespace render {

namespace {

// Holds the canvas and the options by reference, so both must outlive it. m_plot and m_scale have
// no meaning until Paint has set them.
class TGraphPainter
{
public:
    TGraphPainter(TTrendCanvas& canvas, const TGraphOptions& options)
        : m_canvas(canvas)
        , m_options(options)
    {
    }

    TPlotLayout Paint();

private:
    void PaintValueGrid();
    void PaintTimeLabels();
    void PaintItems();

    TTrendCanvas& m_canvas;
    const TGraphOptions& m_options;
    TPlotRect m_plot;
    TTrendScale m_scale;
};

TPlotLayout TGraphPainter::Paint()
{
    m_plot = PaintTrendFrame(m_canvas, m_canvas.Width(), m_canvas.Height()).Deflated(3);
    m_scale = GraphScale(m_plot, m_options);
    const int scroll = m_options.Scroll;
    if (m_options.OnInterval) {
        int first = 0;
        int last = 0;
        if (m_options.OnInterval(m_options.CurrentIndex, first, last))
            m_canvas.IntervalBand(m_plot, static_cast<std::int64_t>(m_plot.left) + first - scroll,
                static_cast<std::int64_t>(m_plot.left) + last - scroll);
    }
    PaintValueGrid();
    PaintTimeLabels();
    m_canvas.Overlay(m_options.Overlay);
    // Called again after the items with the first flag cleared: what this call paints lies under
    // the items, what the second paints lies over them.
    m_canvas.Caption(m_plot, m_options.Title, true, false, m_options.Title);
    PaintItems();
    // Equal references mean that there are none. Drawn after the items, the lines stay visible
    // across the bars.
    if (m_options.RefHigh != m_options.RefLow) {
        m_canvas.ReferenceLine(m_plot, m_scale, m_options.RefHigh, color::StThreshold);
        m_canvas.ReferenceLine(m_plot, m_scale, m_options.RefLow, color::StThreshold);
    }
    m_canvas.Caption(m_plot, m_options.Title, false, false, m_options.Title);
    TPlotLayout laid;
    laid.Plot = m_plot;
    laid.Plotted = true;
    laid.Scale = m_scale;
    return laid;
}

// Integer labels are left to the canvas. Decimal labels are walked outwards from zero, once up and
// once down, and the zero line is drawn on its own at the end.
void TGraphPainter::PaintValueGrid()
{
    const double valueScale = m_options.ValueScale;
    const int height = m_canvas.Height();
    if (!m_options.DecimalLabels) {
        m_canvas.IntegerValueGrid(m_plot, m_scale, m_options.RangeMin, m_options.RangeMax, height, 1, valueScale);
        return;
    }
    const QColor pen = m_canvas.Entry(color::Divider);
    // The labels are rotated, so a text's width is the height it needs. Pixels * 100 / YScale
    // turns that into values: 30 pixels at a YScale of 50 need 60.
    const int room = m_canvas.TextWidth(QStringLiteral("-0.0 ")) * 100 / m_scale.YScale;
    const std::int64_t d = DecimalLabelStep(valueScale, room);
    // Lines and labels beyond the buffer would not show: such values are skipped.
    for (std::int64_t v = m_scale.SkipToBand(d, d, 0, height); v < INT64_MAX - d; v += d) {
        const int y = m_scale.ValueToY(v);
        if (y <= m_plot.top)
            break;
        if (y > height)
            continue;
        m_canvas.DottedHorizontal(m_plot.left, m_plot.right, y, pen);
        m_canvas.ValueLabel(m_plot, y, ValueLabelText(static_cast<int>(v), true, 1, valueScale));
    }
    for (std::int64_t v = m_scale.SkipToBand(-d, -d, 0, height); v > INT64_MIN + d; v -= d) {
        const int y = m_scale.ValueToY(v);
        if (y >= m_plot.bottom)
            break;
        if (y < 0)
            continue;
        m_canvas.DottedHorizontal(m_plot.left, m_plot.right, y, pen);
        m_canvas.ValueLabel(m_plot, y, ValueLabelText(static_cast<int>(v), true, 1, valueScale));
    }
    m_canvas.ZeroLine(m_plot, m_scale, valueScale);
}

void TGraphPainter::PaintTimeLabels()
{
    const TTimeBase none;
    const TTimeBase& study = m_options.Study != nullptr ? *m_options.Study : none;
    const QColor pen = m_canvas.Entry(color::Divider);
    const int labelWidth = m_canvas.TextWidth(QStringLiteral("  00:00:00  "));
    // At least 1, since a step of 0 would never end the loop.
    const int step = std::max(labelWidth, 1);
    for (int x = m_plot.left + labelWidth / 2; x < m_plot.right; x += step) {
        // With left 40 and a label width of 70 the first label stands at 75; at scroll 100 it
        // shows the time of item 135.
        const std::int64_t index = static_cast<std::int64_t>(x) - m_plot.left + m_options.Scroll;
        // The index grows with x, so past the last item nothing more can follow; a negative one
        // only means that the items begin further right.
        if (index >= m_options.Count)
            break;
        if (index < 0)
            continue;
        m_canvas.DottedVertical(x, 0, m_plot.bottom, pen);
        const TAtomItem item = m_options.Item(static_cast<int>(index));
        m_canvas.BottomLabel(
            x, m_canvas.Height(), QString::fromStdString(core::TimeToStr(SampleToDateTime(study, item.Sample))));
    }
}

void TGraphPainter::PaintItems()
{
    TColumnPlot plot(m_canvas, m_options.Kind != 0, m_scale.ZeroY, QPen(Qt::black, 0));
    for (int x = m_plot.left; x < m_plot.right; ++x) {
        const std::int64_t index = static_cast<std::int64_t>(x) - m_plot.left + m_options.Scroll;
        if (index >= m_options.Count)
            break;
        if (index < 0)
            continue;
        const TAtomItem item = m_options.Item(static_cast<int>(index));
        // 0 stands for no value and leaves the column out. Values outside the range are held at
        // the plot's edge.
        if (item.Value != 0)
            plot.Add(x, std::clamp(m_scale.ValueToY(item.Value), m_plot.top, m_plot.bottom), ToQColor(item.Color));
    }
}

} // namespace

// Calls OnValue unchecked, and an unassigned std::function throws; test HasItems first. Fields the
// callback does not set keep their defaults, so an untouched item has no value.
TAtomItem TGraphOptions::Item(int index) const
{
    TAtomItem item;
    OnValue(index, Data, item);
    return item;
}

TTrendScale GraphScale(const TPlotRect& plot, const TGraphOptions& options)
{
    TTrendRangeInput in;
    in.Kind = options.Kind;
    in.Automatic = false;
    in.FixedMin = options.RangeMin;
    in.FixedMax = options.RangeMax;
    in.RefsWiden = options.RefHigh != options.RefLow;
    in.RefHigh = options.RefHigh;
    in.RefLow = options.RefLow;
    return ComputeTrendScale(plot, in);
}

TPlotLayout PaintGraph(QPainter& painter, const QRect& target, const TSurface& surface, const TGraphOptions& options)
{
    TTrendCanvas canvas(painter, target, surface);
    // The painter fetches items without testing the callback, so this check must come first.
    if (!options.HasItems())
        return PaintEmptyPlot(canvas);
    return TGraphPainter(canvas, options).Paint();
}

} // namespace render
