#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "gui/chartaxis.h"
#include "gui/chartseries.h"
#include "gui/chartstyle.h"

// The chart model: background, walls, four axes, the series, the draw hooks, and the layout that
// maps values to chart pixels. Pages set it up and fill it; PaintChart (chartpainter.h) draws it
// on any surface, and the pages' hit tests ask it for pixels of the last layout.
//
// Everything is in chart pixels (1/96 inch), with (0, 0) at the chart's top-left corner, on
// every surface. A layout happens on every paint and can be asked for without painting
// (LayOut), for example to size the points of a spectrum by the plot's width.
namespace gui {

class TChartCanvas;

enum class TBarLayout
{
    SideBySide, // the bar series share the space of an index, in series order from the left
    Overlap, // every bar series stands at the same x (later series drawn over earlier ones)
};

struct TChartWall
{
    TColor Color = RgbColor(255, 255, 255);
    TChartPen Pen;
};

struct TValueRange
{
    double Minimum = 0;
    double Maximum = 1;
};

class TChart
{
public:
    using DrawHook = std::function<void(TChartCanvas& canvas, const QRect& plot)>;
    // May replace the text of the label at `value`. Called while laying out, for every label of
    // every step tried and on every layout: it must give the same text for the same arguments.
    using LabelHook = std::function<void(const TChartAxis& axis, double value, QString& text)>;

    // The space around everything when margins are on.
    static constexpr int kMargin = 8;
    // The chart's whole depth in 3-D, as a share of the front plot's width.
    static constexpr double kDepthShare = 0.15;
    // Across an axis, outwards from its line: ticks, a gap, the labels, a gap, the title.
    static constexpr int kTickLength = 4;
    static constexpr int kLabelGap = 2;
    static constexpr int kTitleGap = 3;

    TChart();
    TChart(const TChart&) = delete;
    TChart& operator=(const TChart&) = delete;

    TColor Background = clWindow;
    TChartWall BackWall;
    TChartWall LeftWall; // drawn in 3-D only
    TChartWall BottomWall; // drawn in 3-D only
    bool Frame = true; // the back wall's pen round the plot
    bool Margins = true;
    QStringList Title; // not drawn by the chart; kept for the hooks
    TBarLayout BarLayout = TBarLayout::SideBySide;

    // 3-D: series 0 stands in front and each later series one depth slot further back, drawn
    // from back to front; a slot is DepthPercent of the chart's whole depth. The left and bottom
    // axes stay at the front plane, the right and top axes and the grid go to the back wall, and
    // the left and bottom walls join the two planes.
    //
    // Series values are clipped to the plot of their plane (pointers kept whole); marks and the
    // hooks may draw anywhere on the chart. The right and top axes start visible without
    // labels, grid or ticks (their line and title show), the left and bottom ones with all.
    bool View3D = false;
    int DepthPercent = 100;

    // In drawing order: after background, walls, grid and axes; then per series its own
    // OnBeforeValues and OnAfterValues; OnAfterDraw last. Each gets the front plot rectangle.
    DrawHook OnBeforeDrawSeries;
    DrawHook OnAfterDraw;
    LabelHook OnAxisLabel;

    TChartAxis& Axis(TAxisId id) { return m_axes[static_cast<size_t>(id)]; }
    const TChartAxis& Axis(TAxisId id) const { return m_axes[static_cast<size_t>(id)]; }
    TChartAxis& LeftAxis() { return Axis(TAxisId::Left); }
    TChartAxis& BottomAxis() { return Axis(TAxisId::Bottom); }
    TChartAxis& RightAxis() { return Axis(TAxisId::Right); }
    TChartAxis& TopAxis() { return Axis(TAxisId::Top); }
    const TChartAxis& LeftAxis() const { return Axis(TAxisId::Left); }
    const TChartAxis& BottomAxis() const { return Axis(TAxisId::Bottom); }
    const TChartAxis& RightAxis() const { return Axis(TAxisId::Right); }
    const TChartAxis& TopAxis() const { return Axis(TAxisId::Top); }

    // Series are owned by the chart; a reference stays valid until the series is removed.
    TChartSeries& AddSeries(TSeriesKind kind);
    void RemoveSeries(int index);
    int SeriesCount() const { return static_cast<int>(m_series.size()); }
    TChartSeries& Series(int index) { return *m_series[static_cast<size_t>(index)]; }
    const TChartSeries& Series(int index) const { return *m_series[static_cast<size_t>(index)]; }
    int IndexOf(const TChartSeries& series) const; // -1 when not of this chart

    // The automatic range of an axis: the values of the visible series attached to it (bars
    // from 0 and half an index beyond the first and last, pointers kept whole by the last
    // layout's axis length), {0, 1} without values, one wider when all values are equal.
    TValueRange AutomaticRange(TAxisId id) const;

    // Lays the chart out in a rectangle of `size` chart pixels: ranges, labels, plot.
    void LayOut(const QSize& size);

    // Of the last layout.
    QSize Size() const { return m_size; }
    QRect PlotRect() const { return m_plot; } // the front plane
    int PlotHeight() const { return m_plot.height(); }
    int Depth() const { return m_depth; } // the whole depth in 3-D, 0 in 2-D
    // The shift of a series' plane: (k x slot, -k x slot) for series k in 3-D.
    QPoint SeriesOffset(int seriesIndex) const;
    // The axes a series is drawn against: bottom or top, left or right.
    const TChartAxis& HorizontalAxisOf(const TChartSeries& series) const;
    const TChartAxis& VerticalAxisOf(const TChartSeries& series) const;
    // Value i of a series in chart pixels (its plane's shift included).
    QPoint PointPixel(const TChartSeries& series, int index) const;
    // A bar's left edge and the bar width in chart pixels (the plane's shift included).
    int BarLeft(const TChartSeries& series, int index) const;
    int BarWidth(const TChartSeries& series) const;

private:
    TValueRange RangeFor(const TChartAxis& axis) const;
    void PlaceAxis(TChartAxis& axis, const QRect& plot);
    void PlaceLabels(TChartAxis& axis) const;
    QRect PlotWithin(const QRect& outer);
    int BarSlot(const TChartSeries& series, int* lanes) const;

    std::array<TChartAxis, 4> m_axes;
    std::vector<std::unique_ptr<TChartSeries>> m_series;
    QSize m_size;
    QRect m_plot;
    int m_depth = 0;
};

// The extent of an axis's labels across the axis (width of a vertical axis's labels turned 0
// degrees, text height otherwise) and along it.
double LabelAcross(const TChartAxis& axis, const QString& text);
double LabelAlong(const TChartAxis& axis, const QString& text);
// The extent of the axis's title across the axis.
double TitleAcross(const TChartAxis& axis);

} // namespace gui
