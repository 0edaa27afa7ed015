#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QRect>
#include <QString>

#include "gui/chartstyle.h"

// A series of a chart: its values and how they are drawn. One class serves the four kinds; the
// style fields of the other kinds are ignored.
namespace gui {

class TChartCanvas;

enum class TSeriesKind
{
    Bar, // one bar per index: Add(value) puts the value at x = its index
    Point, // (x, y) pairs drawn as pointers and/or joined by a line
    Area, // (x, y) pairs filled down to the bottom of the plot
};

enum class THorizontalAxes
{
    Bottom,
    Top,
    Both, // drawn against the bottom axis, counted in the ranges of both
};

enum class TVerticalAxes
{
    Left,
    Right,
    Both, // drawn against the left axis, counted in the ranges of both
};

enum class TPointOrder
{
    AscendingX, // a value added out of order moves before the first larger x (after equal ones)
    AsAdded,
};

// The colour of a value that has none of its own: the series' colour.
inline constexpr TColor kSeriesColor = 0x20000000u;

struct TChartValue
{
    double X = 0;
    double Y = 0;
    QString Label;
    TColor Color = kSeriesColor;
    bool Null = false; // a gap: neither drawn nor counted in ranges, minimum or maximum
};

struct TBarStyle
{
    int WidthPercent = 70; // of the space of one index (shared by side-by-side series)
    int OffsetPercent = 0; // of the bar's own width, to the right
    // Solid: the bar is filled with its value's colour. A pattern (Qt::Dense4Pattern, hatches):
    // the bar is filled with BrushColor and the pattern drawn over it in the value's colour.
    // Qt::NoBrush: not filled.
    Qt::BrushStyle BrushStyle = Qt::SolidPattern;
    TColor BrushColor = RgbColor(255, 255, 255);
    TChartPen Pen;
    bool Gradient = false; // from GradientColor at the top to the value's colour at the bottom
    TColor GradientColor = RgbColor(255, 255, 255);
};

struct TPointerStyle
{
    enum class Shape
    {
        Rectangle, // Width x Height pixels, centred
        Circle, // of Radius pixels
    };
    bool Visible = true;
    Shape Form = Shape::Rectangle;
    int Width = 5;
    int Height = 5;
    int Radius = 2;
    bool Outline = true;
    TColor OutlineColor = RgbColor(0, 0, 0);
    TColor Fill = kSeriesColor; // kSeriesColor: each value's colour
};

struct TLineStyle
{
    bool Visible = true;
    int Width = 1;
};

struct TAreaStyle
{
    // Vertical dividers from each point down to the bottom of the plot.
    bool LinesVisible = false;
    TChartPen LinesPen;
    TChartPen Outline; // along the top of the area
};

struct TMarksStyle
{
    bool Visible = false;
    TColor Background = clInfoBk;
    TChartFont Font;
    TChartPen Frame;
};

class TChartSeries
{
public:
    using DrawHook = std::function<void(TChartCanvas& canvas, const QRect& plot)>;

    explicit TChartSeries(TSeriesKind kind);

    TSeriesKind Kind() const { return m_kind; }

    QString Title;
    TColor Color = RgbColor(255, 0, 0);
    bool Visible = true;
    THorizontalAxes HorizontalAxis = THorizontalAxes::Bottom;
    TVerticalAxes VerticalAxis = TVerticalAxes::Left;
    std::string ValueFormat = "###0.###"; // of the marks (core::FormatFloat)

    TBarStyle Bar;
    TPointerStyle Pointer;
    TLineStyle Line;
    TAreaStyle Area;
    TMarksStyle Marks;

    // Around the drawing of this series' values; the canvas's pen, brush and font come back as
    // they were after each hook.
    DrawHook OnBeforeValues;
    DrawHook OnAfterValues;

    void Clear();
    // A bar series puts the value at x = its index; the other kinds at x = the count.
    int Add(double value, const QString& label = {}, TColor color = kSeriesColor);
    // Point and area series keep Order (a bar series takes x as given, in the order added).
    int AddXY(double x, double y, const QString& label = {}, TColor color = kSeriesColor);
    // A gap at the next index (bars) or after the last point.
    int AddNull();

    TPointOrder Order() const { return m_order; }
    void SetOrder(TPointOrder order); // re-sorts the values held when AscendingX

    int Count() const { return static_cast<int>(m_values.size()); }
    const std::vector<TChartValue>& Values() const { return Ordered(); }
    const TChartValue& Value(int index) const; // index in 0 .. Count() - 1
    double XValue(int index) const { return Value(index).X; }
    double YValue(int index) const { return Value(index).Y; }
    bool IsNull(int index) const { return Value(index).Null; }
    // How far a point series' pointer reaches from its value's pixel, the outline included; 0
    // for other kinds and hidden pointers.
    int PointerReach() const;
    // The value's own colour, or the series' colour.
    TColor ValueColor(int index) const;

    // Over the values that are not null; all 0 when there is none.
    bool HasValues() const { return Extremes().HasValues; }
    double MinX() const { return Extremes().MinX; }
    double MaxX() const { return Extremes().MaxX; }
    double MinY() const { return Extremes().MinY; }
    double MaxY() const { return Extremes().MaxY; }

private:
    struct TExtremes
    {
        bool HasValues = false;
        double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    };

    int Insert(TChartValue value);
    const std::vector<TChartValue>& Ordered() const;
    // Worked out on the first read after a change.
    const TExtremes& Extremes() const;

    TSeriesKind m_kind;
    TPointOrder m_order = TPointOrder::AscendingX;
    // Sorted on the first read after a value came out of order: one sort, not one move per value.
    mutable std::vector<TChartValue> m_values;
    mutable bool m_sorted = true;
    mutable bool m_extremesValid = false;
    mutable TExtremes m_extremes;
};

} // namespace gui
