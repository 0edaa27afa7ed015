#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

#include "gui/paint/drawutils.h"
#include "core/format.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"

// Charts set up as the pages and report forms set theirs up, for the picture and geometry tests,
// with the places where a colour must show.
namespace chartkit {

using namespace gui;

// A place in chart pixels and the colour it must have on every surface.
struct TSample
{
    QPoint At;
    QColor Color;
};

inline const TColor kNavy = RgbColor(0, 0, 128);
inline const TColor kRed = RgbColor(255, 0, 0);
inline const TColor kBlue = RgbColor(0, 0, 255);
inline const TColor kYellow = RgbColor(255, 255, 0);
inline const TColor kLime = RgbColor(0, 255, 0);
inline const TColor kGreen = RgbColor(0, 128, 0);
inline const TColor kBandColors[3] = { RgbColor(0, 160, 255), RgbColor(255, 200, 0), RgbColor(255, 80, 80) };

inline std::string PicturePath(const std::string& name)
{
    std::filesystem::create_directories("pictures");
    return (std::filesystem::path("pictures") / name).string();
}

// The chart title box of the pages' before-draw-series hooks: the first title line in an
// info-coloured box near the plot's top left.
inline void TitleBox(const TChart& chart, TChartCanvas& canvas, const QRect& plot)
{
    if (chart.Title.isEmpty() || chart.Title.front().isEmpty())
        return;
    const QString text = chart.Title.front();
    canvas.SetPenColor(RgbColor(128, 128, 128));
    canvas.SetBrushColor(clInfoBk);
    canvas.SetBrushStyle(Qt::SolidPattern);
    canvas.SetFont(TChartFont());
    canvas.SetFontColor(kBlue);
    const int x = chart.View3D ? 20 : plot.left() + 5;
    canvas.Rectangle(QRect(QPoint(x, 8), QPoint(x + canvas.TextWidth(text) + 6, canvas.TextHeight(text) + 12)));
    canvas.TextOut(x + 3, 10, text);
}

// The trend histogram: 10 ranges of heart rate from 60 to 100, bars of 80 % with marks, a
// manual bottom axis labelled with the ranges' middles, rotated left labels, the right axis's
// title alone, and the left maximum at 1.04 times the automatic one.
inline void SetUpHistogram(TChart& chart)
{
    chart.Margins = false;
    chart.Title = QStringList { QStringLiteral("Распределение выделенного показателя") };
    chart.OnBeforeDrawSeries = [&chart](TChartCanvas& canvas, const QRect& plot) { TitleBox(chart, canvas, plot); };
    TChartAxis& left = chart.LeftAxis();
    left.LabelsFormat = " ##0.##%  ";
    left.LabelsAngle = 90;
    TChartAxis& bottom = chart.BottomAxis();
    bottom.TicksVisible = false;
    bottom.SetMinMax(-0.5, 9.5);
    TChartAxis& right = chart.RightAxis();
    right.Title = QStringLiteral("Ось X - уд/мин     Ось Y - %");
    right.TitleAngle = 90;
    right.TitleFont = TChartFont::OfPoints(QStringLiteral("Arial"), 9);
    const double lo0 = 60, w = 4;
    chart.OnAxisLabel = [lo0, w](const TChartAxis& axis, double, QString& text) {
        if (axis.Id() != TAxisId::Bottom || axis.Range == TAxisRange::Automatic)
            return;
        double t = 0;
        if (!core::TryStrToFloat(text.toStdString(), t))
            t = 0;
        text = QString::fromStdString(core::Format("%1.*f", 1, lo0 + (t + 0.5) * w));
    };
    TChartSeries& bars = chart.AddSeries(TSeriesKind::Bar);
    bars.Color = RgbColor(0, 128, 128);
    bars.Bar.WidthPercent = 80;
    bars.ValueFormat = "###0.#%";
    bars.Marks.Visible = true;
    bars.HorizontalAxis = THorizontalAxes::Both;
    bars.VerticalAxis = TVerticalAxes::Both;
    for (const double percent : { 2.0, 5.5, 9.0, 14.5, 21.0, 17.25, 12.0, 8.0, 6.0, 3.5 })
        bars.Add(percent);
    left.SetMinMax(0, chart.AutomaticRange(TAxisId::Left).Maximum * 1.04);
}

// The short-segment criterion bars: a yellow series with a white brush and a lime pen, 50 %
// wide and 40 % to the right, behind the blue one; an after-values hook draws the lower
// criterion across each yellow bar in the bar pen's colour.
inline const double kUpper[8] = { 120, 110, 95, 80, 70, 60, 52, 45 };
inline const double kLower[8] = { 60, 55, 48, 40, 35, 30, 26, 22 };
inline const double kVkrm[8] = { 70, 90, 60, 45, 50, 30, 40, 20 };

inline void SetUpCriteria(TChart& chart)
{
    chart.Title = QStringList { QStringLiteral("Распределение ВКР") };
    chart.BarLayout = TBarLayout::Overlap;
    chart.BottomAxis().Increment = 1;
    chart.RightAxis().Title = QStringLiteral("ВКРМ, мс");
    chart.RightAxis().TitleAngle = 90;
    chart.OnBeforeDrawSeries = [&chart](TChartCanvas& canvas, const QRect& plot) { TitleBox(chart, canvas, plot); };
    TChartSeries& crit = chart.AddSeries(TSeriesKind::Bar);
    crit.Color = kYellow;
    crit.Bar.BrushColor = RgbColor(255, 255, 255);
    crit.Bar.Pen.Color = kLime;
    crit.Bar.WidthPercent = 50;
    crit.Bar.OffsetPercent = 40;
    TChartSeries& vkrm = chart.AddSeries(TSeriesKind::Bar);
    vkrm.Color = kBlue;
    vkrm.ValueFormat = "###0";
    for (int k = 0; k < 8; ++k) {
        crit.Add(kUpper[k]);
        vkrm.Add(kVkrm[k]);
    }
    crit.OnAfterValues = [&chart, &crit](TChartCanvas& canvas, const QRect&) {
        canvas.SetPenColor(crit.Bar.Pen.Color);
        const TChartAxis& axis = chart.VerticalAxisOf(crit);
        for (int k = 0; k < crit.Count(); ++k) {
            const int y = axis.ValueToPixel(kLower[k]);
            canvas.MoveTo(chart.BarLeft(crit, k), y);
            canvas.LineTo(chart.BarLeft(crit, k) + chart.BarWidth(crit) - 1, y);
        }
    };
    chart.LeftAxis().SetMinMax(0, chart.AutomaticRange(TAxisId::Left).Maximum * 1.04);
}

// Dashes along the stepped line, each a move to its first point and a line to its last; a
// dash still open at the end is not drawn.
inline void DashedLine(TChartCanvas& canvas, QPoint from, QPoint to, int dash, int gap)
{
    const QVector<QPoint> points = LineStepPoints(from.x(), from.y(), to.x(), to.y());
    int counter = 0;
    bool inDash = true;
    QPoint start = from;
    for (const QPoint& p : points) {
        ++counter;
        if (inDash && counter > dash) {
            canvas.MoveTo(start.x(), start.y());
            canvas.LineTo(p.x(), p.y());
            inDash = false;
            counter = 0;
        } else if (!inDash && counter > gap) {
            start = p;
            inDash = true;
            counter = 0;
        }
    }
}

// The correlation chart of the reports: radius-2 points without outline, a width-2 regression
// line, both series on both axes, a dotted (110, 110, 110) grid without ticks, the top axis
// hidden, the right axis's title alone, and the second regression line dashed by the after-draw
// hook between two converted points.
struct TCorrelation
{
    QPointF DashFrom;
    QPointF DashTo;
};

inline void SetUpCorrelation(TChart& chart, TCorrelation& line)
{
    chart.Margins = false;
    chart.Frame = false;
    const TChartFont font = TChartFont::OfHeight(QStringLiteral("Times New Roman"), 13);
    for (const TAxisId id : { TAxisId::Left, TAxisId::Bottom }) {
        TChartAxis& axis = chart.Axis(id);
        axis.LabelsFont = font;
        axis.Grid = TChartPen { RgbColor(110, 110, 110), 1, Qt::DotLine, true };
        axis.TicksVisible = false;
        axis.MinorTicksVisible = false;
        axis.Line.Color = RgbColor(192, 192, 192);
    }
    chart.LeftAxis().LabelsAngle = 90;
    chart.TopAxis().Visible = false;
    TChartAxis& right = chart.RightAxis();
    right.Title = QStringLiteral("Ось X - уд/мин    Ось Y - мВ");
    right.TitleAngle = 90;
    right.TitleFont = TChartFont::OfHeight(QStringLiteral("Times New Roman"), -11);
    right.Line.Color = RgbColor(192, 192, 192);

    TChartSeries& points = chart.AddSeries(TSeriesKind::Point);
    points.Color = kNavy;
    points.Line.Visible = false;
    points.Pointer.Form = TPointerStyle::Shape::Circle;
    points.Pointer.Radius = 2;
    points.Pointer.Outline = false;
    TChartSeries& regression = chart.AddSeries(TSeriesKind::Point);
    regression.Color = kRed;
    regression.Line.Width = 2;
    regression.Pointer.Visible = false;
    for (TChartSeries* s : { &points, &regression }) {
        s->HorizontalAxis = THorizontalAxes::Both;
        s->VerticalAxis = TVerticalAxes::Both;
    }
    // Heart rate against an ST shift, on a fixed pseudo-random walk.
    unsigned seed = 12345;
    const auto noise = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x7FFF) / 32767.0 - 0.5;
    };
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    const int n = 240;
    for (int i = 0; i < n; ++i) {
        const double x = 55 + 70 * (i % 60) / 60.0 + 8 * noise();
        const double y = -0.05 - 0.004 * (x - 55) + 0.08 * noise();
        points.AddXY(x, y);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
    }
    const double b1 = (n * sxy - sx * sy) / (n * sxx - sx * sx), a1 = (sy - b1 * sx) / n;
    const double b2 = (n * sxy - sx * sy) / (n * syy - sy * sy), a2 = (sx - b2 * sy) / n;
    regression.AddXY(points.MinX(), b1 * points.MinX() + a1);
    regression.AddXY(points.MaxX(), b1 * points.MaxX() + a1);
    line.DashFrom = QPointF(b2 * points.MinY() + a2, points.MinY());
    line.DashTo = QPointF(b2 * points.MaxY() + a2, points.MaxY());
    chart.OnAfterDraw = [&chart, &regression, line](TChartCanvas& canvas, const QRect&) {
        canvas.SetPenColor(kBlue);
        canvas.SetPenWidth(2);
        const TChartAxis& h = chart.HorizontalAxisOf(regression);
        const TChartAxis& v = chart.VerticalAxisOf(regression);
        DashedLine(canvas, QPoint(h.ValueToPixel(line.DashFrom.x()), v.ValueToPixel(line.DashFrom.y())),
            QPoint(h.ValueToPixel(line.DashTo.x()), v.ValueToPixel(line.DashTo.y())), 3, 4);
        canvas.SetPenWidth(1);
    };
}

// The 3-D spectra: a front area with its dividers and 19 back slices, each coloured by the
// band of its frequency, depth percent 100 / 20; points 0.8 Hz / plot width apart.
inline constexpr int kBackSlices = 19;

inline TColor BandColor(double f)
{
    return f < 0.04 ? kBandColors[0] : f < 0.15 ? kBandColors[1] : kBandColors[2];
}

inline void SetUpSpectra(TChart& chart, const QSize& size)
{
    chart.Title = QStringList { QStringLiteral("Авторегрессионный анализ") };
    chart.View3D = true;
    chart.DepthPercent = 100 / (kBackSlices + 1);
    chart.LeftWall.Color = RgbColor(240, 240, 240);
    chart.BottomWall.Color = RgbColor(240, 240, 240);
    chart.BottomAxis().SetMinMax(0, 0.4);
    chart.BottomAxis().LabelsFormat = " ###0.00 ";
    chart.LeftAxis().SetMinMax(0, 1.02);
    chart.LeftAxis().Increment = 0.01;
    chart.RightAxis().Title = QStringLiteral("Ось X - Гц,    Ось Y - с2/Гц");
    chart.RightAxis().TitleAngle = 90;
    chart.OnBeforeDrawSeries = [&chart](TChartCanvas& canvas, const QRect& plot) { TitleBox(chart, canvas, plot); };
    for (int k = 0; k <= kBackSlices; ++k) {
        TChartSeries& s = chart.AddSeries(TSeriesKind::Area);
        s.Area.LinesVisible = true;
        s.Area.LinesPen.Color = RgbColor(128, 128, 128);
        s.Area.Outline.Color = RgbColor(192, 192, 192);
        s.Area.Outline.Visible = k == 0;
    }
    chart.LayOut(size);
    const double step = 0.8 / chart.PlotRect().width();
    for (int k = 0; k <= kBackSlices; ++k) {
        TChartSeries& s = chart.Series(k);
        const double lf = 0.09 + 0.01 * std::sin(k * 0.7), hf = 0.25 + 0.02 * std::cos(k * 0.5);
        for (double f = 0; f <= 0.4; f += step) {
            const double amplitude = 0.35 * std::exp(-f * 40) + 0.45 * std::exp(-std::pow((f - lf) / 0.02, 2))
                + 0.25 * std::exp(-std::pow((f - hf) / 0.04, 2));
            s.AddXY(f, amplitude, {}, BandColor(f));
        }
    }
}

} // namespace chartkit
