/*
 * Lays a chart out for a target rectangle and paints it there, from the walls at the back to the
 * series in front. PaintChart sets the painter to chart pixels and lets the chart compute its
 * layout, and then a short-lived TChartDrawing reads that layout and draws walls, grids, axes and
 * series, with the chart's hooks run in between. The layout has to come first, since the plot
 * rectangle, depth, labels and value mapping are taken from it. Series share one path: values
 * become pixels through their two axes and are shifted by the series' offset in depth.
 */
#include "gui/chartpainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>

#include "gui/paint/colormath.h"
#include "core/format.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"

namespace gui {

namespace {

constexpr int kMinorTickLength = 2;
// Three ticks cut the distance between two labels into four equal parts.
constexpr int kMinorTicks = 3; // between two labels
constexpr int kMarkGap = 3; // between a bar's top and its mark
// Lines run through the centres of chart pixels, so that a 1-pixel line covers the same chart
// pixels on a screen (where the rasteriser rounds) and scaled up on paper (where it does not).
constexpr QPointF kCentre(0.5, 0.5);

// Moves a line given in whole pixels by half a pixel both ways, so (10, 20) becomes (10.5, 20.5).
QLineF Centred(const QLine& line)
{
    return QLineF(line).translated(kCentre);
}

void DrawCentredLines(QPainter& painter, const std::vector<QLine>& lines)
{
    std::vector<QLineF> centred;
    centred.reserve(lines.size());
    for (const QLine& line : lines)
        centred.push_back(Centred(line));
    painter.drawLines(centred.data(), static_cast<int>(centred.size()));
}

// Text centred in a box; turned 90 degrees (reading upwards) the box is tall and narrow.
void DrawBoxText(QPainter& painter, const QRectF& box, int angle, const QString& text)
{
    // An angle other than 90 is drawn unturned.
    if (angle != 90) {
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
        return;
    }
    painter.save();
    // With the origin at the box's centre the rotation leaves the centre in place. The text
    // rectangle then swaps the sides: a box 20 wide and 100 tall is filled by a rectangle 100 wide
    // and 20 tall, centred on the origin.
    painter.translate(box.center());
    painter.rotate(-90);
    painter.drawText(QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width()),
        Qt::AlignCenter | Qt::TextDontClip, text);
    painter.restore();
}

// One drawing pass over a chart that is already laid out. It keeps references to the painter and
// the chart, so both must outlive it, and it takes the plot rectangle and depth once, in the
// constructor.
class TChartDrawing
{
public:
    TChartDrawing(QPainter& painter, TChart& chart)
        : m_painter(painter)
        , m_chart(chart)
        , m_plot(chart.PlotRect())
        , m_depth(chart.Depth())
    {
    }

    // Paints back to front, as later steps cover earlier ones: the grids lie on the wall fills,
    // the wall edges over the grids, and the series over the axes.
    void Draw()
    {
        m_painter.fillRect(QRect(QPoint(0, 0), m_chart.Size()), ToQColor(m_chart.Background));
        DrawWalls();
        for (const TAxisId id : { TAxisId::Left, TAxisId::Bottom, TAxisId::Right, TAxisId::Top })
            DrawGrid(m_chart.Axis(id));
        DrawWallEdges();
        for (const TAxisId id : { TAxisId::Left, TAxisId::Bottom, TAxisId::Right, TAxisId::Top }) {
            // In 3-D the right and top axes stand at the back wall.
            const bool back = id == TAxisId::Right || id == TAxisId::Top;
            m_painter.save();
            // The shift goes right and up by the depth, the same as for the back wall, and the
            // save and restore around it keep it from the next axis.
            if (back)
                m_painter.translate(m_depth, -m_depth);
            DrawAxis(m_chart.Axis(id));
            m_painter.restore();
        }
        RunHook(m_chart.OnBeforeDrawSeries);
        const int count = m_chart.SeriesCount();
        for (int k = 0; k < count; ++k) {
            // In 3-D the series further back come first.
            const int index = m_chart.View3D ? count - 1 - k : k;
            TChartSeries& series = m_chart.Series(index);
            // A hidden series skips its two hooks as well, while a visible one without values
            // still runs them.
            if (!series.Visible)
                continue;
            RunHook(series.OnBeforeValues);
            DrawSeries(series, m_chart.SeriesOffset(index));
            RunHook(series.OnAfterValues);
        }
        RunHook(m_chart.OnAfterDraw);
    }

private:
    // Runs a hook, if one is set, from a fixed starting state: black pen, white brush, default
    // chart font. What was drawn before therefore has no influence on it, and the restore drops
    // whatever the hook changed in the painter. The hook gets the front plot rectangle, not one
    // shifted by a series' offset.
    void RunHook(const TChart::DrawHook& hook)
    {
        if (!hook)
            return;
        m_painter.save();
        // The square cap carries a line half a pixel past its end points, so that the end pixels
        // are covered too.
        m_painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        m_painter.setBrush(Qt::white);
        TChartCanvas canvas(m_painter);
        canvas.SetFont(TChartFont());
        hook(canvas, m_plot);
        m_painter.restore();
    }

    // The parallelogram between the plot's left edge and the same edge moved right and up by the
    // depth. With depth 10, a corner at (50, 200) has its back corner at (60, 190).
    QPolygon LeftWall() const
    {
        const QPoint d(m_depth, -m_depth);
        return QPolygon({ m_plot.bottomLeft(), m_plot.topLeft(), m_plot.topLeft() + d, m_plot.bottomLeft() + d });
    }

    QPolygon BottomWall() const
    {
        const QPoint d(m_depth, -m_depth);
        return QPolygon(
            { m_plot.bottomLeft(), m_plot.bottomRight(), m_plot.bottomRight() + d, m_plot.bottomLeft() + d });
    }

    // The plot rectangle moved to the far end of the depth; with depth 0 it is the plot itself.
    QRect BackWall() const { return m_plot.translated(m_depth, -m_depth); }

    // Fills only. The outlines wait for DrawWallEdges, as the grid lines drawn in between would
    // otherwise cross them.
    void DrawWalls()
    {
        m_painter.fillRect(BackWall(), ToQColor(m_chart.BackWall.Color));
        if (!m_chart.View3D)
            return;
        // Without this drawPolygon would outline the walls with whatever pen the painter holds.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(ToQColor(m_chart.LeftWall.Color));
        m_painter.drawPolygon(LeftWall());
        m_painter.setBrush(ToQColor(m_chart.BottomWall.Color));
        m_painter.drawPolygon(BottomWall());
    }

    void DrawWallEdges()
    {
        if (!m_chart.Frame)
            return;
        m_painter.setBrush(Qt::NoBrush);
        m_painter.setPen(m_chart.BackWall.Pen.ToQPen());
        // Half a pixel inwards on each side puts the outline on the centres of the wall's
        // outermost pixels.
        m_painter.drawRect(QRectF(BackWall()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (!m_chart.View3D)
            return;
        m_painter.setPen(m_chart.LeftWall.Pen.ToQPen());
        m_painter.drawPolygon(QPolygonF(LeftWall()).translated(kCentre));
        m_painter.setPen(m_chart.BottomWall.Pen.ToQPen());
        m_painter.drawPolygon(QPolygonF(BottomWall()).translated(kCentre));
    }

    // Draws a line on the back wall for each label and, when there is depth, a short one joining
    // it to the front edge over the bottom or left wall. For a bottom axis with a label at pixel
    // 100, the plot's bottom at 200 and depth 10, the back line stands at x = 110 and the joining
    // line runs from (100, 200) to (110, 190).
    void DrawGrid(const TChartAxis& axis)
    {
        if (!axis.Visible || !axis.GridVisible || axis.Labels().empty())
            return;
        m_painter.setPen(axis.Grid.ToQPen());
        const QPoint d(m_depth, -m_depth);
        std::vector<QLine> lines;
        for (const TAxisLabel& label : axis.Labels()) {
            if (axis.IsHorizontal()) {
                const QPoint top(label.Pixel, m_plot.top()), bottom(label.Pixel, m_plot.bottom());
                lines.emplace_back(top + d, bottom + d);
                if (m_depth > 0)
                    lines.emplace_back(bottom, bottom + d);
            } else {
                const QPoint left(m_plot.left(), label.Pixel), right(m_plot.right(), label.Pixel);
                lines.emplace_back(left + d, right + d);
                if (m_depth > 0)
                    lines.emplace_back(left, left + d);
            }
        }
        DrawCentredLines(m_painter, lines);
    }

    // Draws one axis from its line outwards: minor ticks, ticks, labels, title. The four sides
    // share the code by working with a position along the axis and a distance across it.
    void DrawAxis(const TChartAxis& axis)
    {
        if (!axis.Visible)
            return;
        const bool horizontal = axis.IsHorizontal();
        // The axis line, and the direction away from the plot.
        int at = 0, outward = 0;
        switch (axis.Id()) {
        case TAxisId::Left:
            at = m_plot.left();
            outward = -1;
            break;
        case TAxisId::Right:
            at = m_plot.right();
            outward = 1;
            break;
        case TAxisId::Bottom:
            at = m_plot.bottom();
            outward = 1;
            break;
        case TAxisId::Top:
            at = m_plot.top();
            outward = -1;
            break;
        }
        // Turns (along, across) into a chart point. On a left axis at x = 50, a distance of 2
        // gives x = 48; on a right axis there it gives 52.
        const auto point = [&](int along, int across) {
            return horizontal ? QPoint(along, at + outward * across) : QPoint(at + outward * across, along);
        };
        m_painter.setPen(axis.Line.ToQPen());
        m_painter.drawLine(Centred(QLine(point(axis.StartPixel(), 0), point(axis.EndPixel(), 0))));

        const auto& labels = axis.Labels();
        // Minor ticks stand only between two labels, so one label gives none, and neither do the
        // stretches before the first and after the last.
        if (axis.MinorTicksVisible && labels.size() > 1) {
            m_painter.setPen(QPen(ToQColor(axis.MinorTicksColor), 1));
            std::vector<QLine> ticks;
            for (size_t i = 1; i < labels.size(); ++i)
                for (int m = 1; m <= kMinorTicks; ++m) {
                    // Between labels 0 and 10 the values are 2.5, 5 and 7.5. Each goes through the
                    // axis's own mapping and is rounded to a pixel by itself, so that the rounding
                    // does not add up.
                    const double value
                        = labels[i - 1].Value + (labels[i].Value - labels[i - 1].Value) * m / (kMinorTicks + 1);
                    const int pixel = axis.ValueToPixel(value);
                    // Ticks begin at distance 1, which leaves the pixel of the axis line in the
                    // line's own colour.
                    ticks.emplace_back(point(pixel, 1), point(pixel, kMinorTickLength));
                }
            DrawCentredLines(m_painter, ticks);
        }
        // The distance from the axis line used up so far. Each visible part adds its own extent,
        // so hidden ticks or labels let the parts outside them move inwards.
        int across = 0;
        if (axis.TicksVisible) {
            m_painter.setPen(QPen(ToQColor(axis.TicksColor), 1));
            std::vector<QLine> ticks;
            for (const TAxisLabel& label : labels)
                ticks.emplace_back(point(label.Pixel, 1), point(label.Pixel, TChart::kTickLength));
            DrawCentredLines(m_painter, ticks);
            across = TChart::kTickLength;
        }
        if (axis.LabelsVisible && !labels.empty()) {
            across += TChart::kLabelGap;
            m_painter.setFont(axis.LabelsFont.ToQFont());
            m_painter.setPen(ToQColor(axis.LabelsFont.Color));
            for (const TAxisLabel& label : labels) {
                const double width = LabelAcross(axis, label.Text);
                const double length = LabelAlong(axis, label.Text);
                // The box is centred on the label's pixel by taking half the text's length along
                // the axis off it.
                DrawBoxText(m_painter, Box(axis, at, outward, label.Pixel - length / 2, length, across, width),
                    axis.LabelsAngle, label.Text);
            }
            // The widest label of the layout counts here, not the last one drawn, so the title
            // clears them all.
            across += axis.LabelsAcross();
        }
        if (!axis.Title.isEmpty()) {
            across += TChart::kTitleGap;
            const double width = TitleAcross(axis);
            // The title's box spans the whole side of the plot, which centres the title on the
            // plot whatever its length.
            const double start = horizontal ? m_plot.left() : m_plot.top();
            const double length = horizontal ? m_plot.width() : m_plot.height();
            m_painter.setFont(axis.TitleFont.ToQFont());
            m_painter.setPen(ToQColor(axis.TitleFont.Color));
            DrawBoxText(m_painter, Box(axis, at, outward, start, length, across, width), axis.TitleAngle, axis.Title);
        }
    }

    // A box beside the axis line `at`: from `along` for `length` along the axis, from `across`
    // away from the line for `width`.
    static QRectF Box(
        const TChartAxis& axis, int at, int outward, double along, double length, double across, double width)
    {
        // Both branches leave `across` pixels free beside the line. With the line at 100, across 6
        // and width 20, the box starts at 107 on the outer right and leaves 101 to 106; on the
        // left it covers 74 to 93 and leaves 94 to 99.
        const double near = outward > 0 ? at + 1 + across : at - across - width;
        return axis.IsHorizontal() ? QRectF(along, near, length, width) : QRectF(near, along, width, length);
    }

    // Draws the values of one series, clipped to the plot at the series' depth, with the painter's
    // state restored afterwards.
    void DrawSeries(const TChartSeries& series, const QPoint& offset)
    {
        if (series.Count() == 0)
            return;
        m_painter.save();
        const int reach = series.PointerReach();
        // The clip is wider than the plot by the pointer's reach, so that a pointer centred on the
        // plot's edge is not cut in half. Intersecting keeps the clip set by PaintChart in force.
        m_painter.setClipRect(
            m_plot.translated(offset).adjusted(-reach, -reach, reach + 1, reach + 1), Qt::IntersectClip);
        switch (series.Kind()) {
        case TSeriesKind::Bar:
            DrawBars(series, offset);
            break;
        case TSeriesKind::Point:
            DrawPoints(series, offset);
            break;
        case TSeriesKind::Area:
            DrawArea(series, offset);
            break;
        }
        m_painter.restore();
        // Marks come after the restore has lifted the series' clip, since the mark of a bar that
        // reaches the plot's top stands above the plot. Being drawn after the whole series, they
        // are not covered by its bars either.
        if (series.Kind() == TSeriesKind::Bar && series.Marks.Visible)
            DrawMarks(series, offset);
    }

    // The pixels of the values, with the value's index; nulls left out.
    struct TPixel
    {
        QPointF Point;
        // The position in the series, not in the pixel list: a jump in it is how DrawRuns and
        // DrawArea notice that a null was left out.
        int Index;
    };

    // The coordinates are whole chart pixels, as ValueToPixel rounds; a caller that draws lines
    // adds kCentre itself.
    std::vector<TPixel> Pixels(const TChartSeries& series, const QPoint& offset) const
    {
        const TChartAxis& h = m_chart.HorizontalAxisOf(series);
        const TChartAxis& v = m_chart.VerticalAxisOf(series);
        std::vector<TPixel> pixels;
        pixels.reserve(static_cast<size_t>(series.Count()));
        const auto& values = series.Values();
        for (size_t i = 0; i < values.size(); ++i)
            if (!values[i].Null)
                pixels.push_back(TPixel {
                    QPointF(h.ValueToPixel(values[i].X) + offset.x(), v.ValueToPixel(values[i].Y) + offset.y()),
                    static_cast<int>(i) });
        return pixels;
    }

    // The bottom of the plot under a series' plane.
    int Base(const TChartSeries& series, const QPoint& offset) const
    {
        return m_chart.VerticalAxisOf(series).StartPixel() + offset.y();
    }

    // Draws each bar between the pixel of zero and the pixel of its value, upwards or downwards.
    // Null values leave their place empty, and the clip of DrawSeries cuts what reaches beyond the
    // plot.
    void DrawBars(const TChartSeries& series, const QPoint& offset)
    {
        const TChartAxis& v = m_chart.VerticalAxisOf(series);
        const TBarStyle& style = series.Bar;
        const int width = m_chart.BarWidth(series);
        // Bars stand on zero, or on the nearest edge of the plot when zero is out of range: on an
        // axis from 10 to 50 they start at the bottom. Pixels grow downwards, so EndPixel (the
        // top) is the lower bound of the clamp.
        const int zero = std::clamp(v.ValueToPixel(0), v.EndPixel(), v.StartPixel()) + offset.y();
        const QPen pen = style.Pen.ToQPen();
        for (int i = 0; i < series.Count(); ++i) {
            if (series.IsNull(i))
                continue;
            const int left = m_chart.BarLeft(series, i);
            const int top = v.ValueToPixel(series.YValue(i)) + offset.y();
            // A QRect made from two corners includes both, hence the - 1 on the right. A value of
            // zero still gives a bar one pixel high.
            const QRect bar(QPoint(left, std::min(top, zero)), QPoint(left + width - 1, std::max(top, zero)));
            const QColor color = ToQColor(series.ValueColor(i));
            // A gradient takes precedence over the brush style. It runs from GradientColor at the
            // upper edge to the value's colour at the lower one, so in a negative bar
            // GradientColor is at the zero line.
            if (style.Gradient) {
                QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
                gradient.setColorAt(0, ToQColor(style.GradientColor));
                gradient.setColorAt(1, color);
                m_painter.fillRect(bar, gradient);
            } else if (style.BrushStyle == Qt::SolidPattern) {
                m_painter.fillRect(bar, color);
            } else if (style.BrushStyle != Qt::NoBrush) {
                // A pattern brush paints just its strokes in the value's colour, so BrushColor is
                // laid down first to fill the gaps.
                m_painter.fillRect(bar, ToQColor(style.BrushColor));
                m_painter.fillRect(bar, QBrush(color, style.BrushStyle));
            }
            if (pen.style() != Qt::NoPen) {
                m_painter.setPen(pen);
                m_painter.setBrush(Qt::NoBrush);
                m_painter.drawRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
    }

    // Writes each bar's value in a framed box beyond the bar's end: above it for zero and positive
    // values, below it for negative ones.
    void DrawMarks(const TChartSeries& series, const QPoint& offset)
    {
        const TChartAxis& v = m_chart.VerticalAxisOf(series);
        const QFont font = series.Marks.Font.ToQFont();
        const QFontMetricsF metrics = ChartMetrics(font);
        m_painter.setFont(font);
        const int width = m_chart.BarWidth(series);
        for (int i = 0; i < series.Count(); ++i) {
            if (series.IsNull(i))
                continue;
            const QString text = QString::fromStdString(core::FormatFloat(series.ValueFormat, series.YValue(i)));
            // The text size is rounded up to whole pixels and then padded by 2 on the left and
            // right and 1 above and below: a text 21.3 wide gets a box of 26.
            const double w = std::ceil(metrics.horizontalAdvance(text)) + 4;
            const double h = std::ceil(metrics.height()) + 2;
            const double centre = m_chart.BarLeft(series, i) + width / 2.0;
            const int top = v.ValueToPixel(series.YValue(i)) + offset.y();
            // Both cases leave kMarkGap free pixels. For a bar end at 100 and a box 15 high, the
            // box above covers 82 to 96 and leaves 97 to 99, and the box below starts at 104 and
            // leaves 101 to 103.
            const QRectF box = series.YValue(i) >= 0 ? QRectF(centre - w / 2, top - kMarkGap - h, w, h)
                                                     : QRectF(centre - w / 2, top + kMarkGap + 1, w, h);
            m_painter.fillRect(box, ToQColor(series.Marks.Background));
            m_painter.setPen(series.Marks.Frame.ToQPen());
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
            m_painter.setPen(ToQColor(series.Marks.Font.Color));
            m_painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
        }
    }

    // Draws the connecting line first and the pointers over it. The line has the series' colour
    // throughout, while pointers can take a colour for each value.
    void DrawPoints(const TChartSeries& series, const QPoint& offset)
    {
        const int reach = series.PointerReach();
        const std::vector<TPixel> pixels = Pixels(series, offset);
        if (series.Line.Visible && pixels.size() > 1) {
            m_painter.setPen(QPen(
                ToQColor(series.Color), std::max(series.Line.Width, 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            DrawRuns(pixels);
        }
        const TPointerStyle& pointer = series.Pointer;
        if (!pointer.Visible)
            return;
        const bool circle = pointer.Form == TPointerStyle::Shape::Circle;
        // A cloud has 100,000 pointers in a few colours: they go to the painter colour by colour,
        // in the order the colours first appear, and single pixels as points.
        const bool dots = !circle && !pointer.Outline && pointer.Width == 1 && pointer.Height == 1;
        // A plain vector searched in sequence, which suits a few colours and keeps the order of
        // their first appearance.
        std::vector<std::pair<TColor, std::vector<QRectF>>> byColor;
        // Points into an element of byColor. Adding a colour can move the elements, so the pointer
        // is fetched anew at that moment and must not be kept across an emplace_back.
        std::vector<QRectF>* shapes = nullptr;
        TColor current = 0;
        // With an outline the shape shrinks by half a pixel on each side, so that the pen runs
        // through the centres of its outer pixels and adds nothing to its size.
        const double inset = pointer.Outline ? 0.5 : 0;
        for (const TPixel& p : pixels) {
            const TColor color = pointer.Fill == kSeriesColor ? series.ValueColor(p.Index) : pointer.Fill;
            // Neighbouring values often share a colour, and the search is then skipped. The null
            // test covers the first value, whose colour could equal the initial 0.
            if (shapes == nullptr || color != current) {
                const auto known = std::find_if(
                    byColor.begin(), byColor.end(), [color](const auto& entry) { return entry.first == color; });
                shapes = known != byColor.end() ? &known->second
                                                : &byColor.emplace_back(color, std::vector<QRectF>()).second;
                current = color;
            }
            const double x = p.Point.x(), y = p.Point.y();
            // A circle is centred on the pixel's centre: at x = 10 with Radius 3 it spans 7.5 to
            // 13.5.
            if (circle)
                shapes->emplace_back(
                    x + 0.5 - pointer.Radius, y + 0.5 - pointer.Radius, 2.0 * pointer.Radius, 2.0 * pointer.Radius);
            else
                shapes->push_back(QRectF(x - pointer.Width / 2, y - pointer.Height / 2, pointer.Width, pointer.Height)
                                      .adjusted(inset, inset, -inset, -inset));
        }
        for (const auto& [color, list] : byColor) {
            if (dots) {
                // A square pen of one chart pixel through each pixel's centre.
                const QColor pen = ToQColor(color);
                m_painter.setPen(QPen(pen, 1, Qt::SolidLine, Qt::SquareCap));
                // A cloud of every beat of three days puts thousands into one pixel. An opaque
                // pixel is the same drawn once, and those off the plot are clipped away, so each
                // pixel of the plot is drawn once: what the page holds stays within the plot's
                // pixels, however long the recording.
                const QRect area = m_plot.translated(offset).adjusted(-reach, -reach, reach + 1, reach + 1);
                // Translucent dots are left out of this, as they grow denser where they overlap
                // and each one counts.
                const bool once = pen.alpha() == 255 && !area.isEmpty();
                // One flag for each pixel of the area, row by row. The area has to cover the clip
                // set in DrawSeries, or dots that should be visible would be dropped.
                std::vector<bool> drawn(once ? static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()) : 0);
                std::vector<QPointF> centres;
                centres.reserve(list.size());
                for (const QRectF& r : list) {
                    if (once) {
                        // Rounded down before the cast, which alone would cut towards zero and
                        // move -0.5 into pixel 0.
                        const int x = static_cast<int>(std::floor(r.left())) - area.left();
                        const int y = static_cast<int>(std::floor(r.top())) - area.top();
                        // This test has to come before the index is formed, since a negative
                        // coordinate would turn into a huge size_t.
                        if (x < 0 || y < 0 || x >= area.width() || y >= area.height())
                            continue;
                        // In an area 200 wide, x = 5 and y = 3 give flag 605.
                        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(area.width()) + static_cast<size_t>(x);
                        if (drawn[at])
                            continue;
                        drawn[at] = true;
                    }
                    centres.push_back(r.topLeft() + kCentre);
                }
                m_painter.drawPoints(centres.data(), static_cast<int>(centres.size()));
                continue;
            }
            m_painter.setPen(pointer.Outline ? QPen(ToQColor(pointer.OutlineColor), 1) : QPen(Qt::NoPen));
            m_painter.setBrush(ToQColor(color));
            if (circle)
                for (const QRectF& r : list)
                    m_painter.drawEllipse(r);
            else
                m_painter.drawRects(list.data(), static_cast<int>(list.size()));
        }
    }

    // A polyline through the pixels with the painter's pen, broken at the gaps.
    void DrawRuns(const std::vector<TPixel>& pixels)
    {
        std::vector<QPointF> run;
        run.reserve(pixels.size());
        int previous = -2;
        const auto flush = [&] {
            // A value with gaps on both sides has nothing to be joined to and draws no line; it
            // shows through its pointer, if that is visible.
            if (run.size() > 1)
                m_painter.drawPolyline(run.data(), static_cast<int>(run.size()));
            run.clear();
        };
        for (const TPixel& p : pixels) {
            if (p.Index != previous + 1)
                flush();
            run.push_back(p.Point + kCentre);
            previous = p.Index;
        }
        // The last run has no gap after it to end it.
        flush();
    }

    // Fills the surface between the values and the bottom of the plot, then adds the optional
    // lines down from each value and the outline on top.
    void DrawArea(const TChartSeries& series, const QPoint& offset)
    {
        const std::vector<TPixel> pixels = Pixels(series, offset);
        const double base = Base(series, offset);
        m_painter.setPen(Qt::NoPen);
        // Segment i -> i + 1 takes the colour of point i; segments of one colour make one polygon.
        QPolygonF polygon;
        TColor current = 0;
        const auto flush = [&] {
            // Closes the shape by going down to the base under the last point and back to the base
            // under the first, then paints it in `current`.
            if (polygon.size() > 1) {
                polygon << QPointF(polygon.back().x(), base) << QPointF(polygon.front().x(), base);
                m_painter.setBrush(ToQColor(current));
                m_painter.drawPolygon(polygon);
            }
            polygon.clear();
        };
        // Written as i + 1 < size because size() - 1 would wrap round on an empty list. If points
        // 0 and 1 are red and point 2 is blue, the red polygon covers points 0 to 2 and the blue
        // one starts again at point 2; the last point's colour is not used.
        for (size_t i = 0; i + 1 < pixels.size(); ++i) {
            const TPixel& a = pixels[i];
            const TPixel& b = pixels[i + 1];
            const TColor color = series.ValueColor(a.Index);
            // The flush must precede the change of `current`, as the finished polygon is painted
            // with the old colour.
            if (b.Index != a.Index + 1 || color != current)
                flush();
            // Across a null there is no segment, so the fill stops at a and begins again at b.
            if (b.Index != a.Index + 1)
                continue;
            current = color;
            if (polygon.isEmpty())
                polygon << a.Point;
            polygon << b.Point;
        }
        flush();
        if (series.Area.LinesVisible && series.Area.LinesPen.Visible) {
            m_painter.setPen(series.Area.LinesPen.ToQPen());
            std::vector<QLineF> lines;
            lines.reserve(pixels.size());
            for (const TPixel& p : pixels)
                lines.emplace_back(p.Point + kCentre, QPointF(p.Point.x(), base) + kCentre);
            m_painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
        // The outline follows the values only, not the sides or the base, and breaks at nulls like
        // the fill.
        if (series.Area.Outline.Visible && pixels.size() > 1) {
            m_painter.setPen(series.Area.Outline.ToQPen());
            DrawRuns(pixels);
        }
    }

    QPainter& m_painter;
    TChart& m_chart;
    // Copies from the layout, whereas the axes are read live: a new layout during the drawing
    // would leave the two out of step.
    const QRect m_plot;
    const int m_depth;
};

} // namespace

// Paints the chart into `target`, given in the painter's coordinates, and puts the painter's state
// back. The chart keeps the layout made here, so its axes afterwards map values for the target
// painted last.
void PaintChart(QPainter& painter, const QRect& target, double dpi, TChart& chart)
{
    // Written as a negation so that a NaN dpi is turned away along with zero and negative ones.
    if (target.isEmpty() || !(dpi > 0))
        return;
    // Target pixels per chart pixel. At twice kChartDpi the scale is 2, and a target of 800 x 600
    // is laid out as 400 x 300 chart pixels.
    const double scale = dpi / kChartDpi;
    chart.LayOut(QSize(
        static_cast<int>(std::lround(target.width() / scale)), static_cast<int>(std::lround(target.height() / scale))));
    painter.save();
    // Set before the transform, as `target` is in the caller's coordinates; a clip the caller
    // already has is kept and narrowed. It also cuts what rounding adds: 801 pixels at scale 2
    // become 401 chart pixels, which reach to 802.
    painter.setClipRect(target, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // Translating before scaling keeps the target's corner in unscaled coordinates.
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // From here on coordinates are chart pixels, and this clip holds everything, hooks included,
    // to the chart's own area.
    painter.setClipRect(QRect(QPoint(0, 0), chart.Size()), Qt::IntersectClip);
    TChartDrawing(painter, chart).Draw();
    painter.restore();
}

} // namespace gui
