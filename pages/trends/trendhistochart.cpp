/*
 * Puts a TTrendHistogram on a generic chart: fixed appearance, bars, axis limits, overlays and the
 * search for the bar under the mouse. SetUp comes first, since it creates the single bar series
 * that Show fills without checking for it; Show is then called after each new Build. Titles,
 * "Неприменимо" and axis labels are produced by callbacks while the chart is drawn, so they follow
 * the current state of the chart and histogram.
 */
#include "pages/trends/trendhistochart.h"

#include <cstdlib>

#include <QPainter>

#include "gui/paint/colormath.h"
#include "pages/trends/trendhisto.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"
#include "widgets/pagepieces/chartcolors.h"

namespace trendchart {

namespace {

constexpr TColor kSilver = RgbColor(192, 192, 192);

void DrawOverlays(gui::TChart& chart, gui::TChartCanvas& canvas, const QRect& plot, const TColorTable& colors)
{
    // The pen and brush are put back at the end, because the series are drawn on the same canvas
    // after this callback.
    const QPen pen = canvas.Pen();
    const QBrush brush = canvas.Brush();
    // The axis title set by Show carries the "…" of a kind without a histogram, so this needs no
    // access to the histogram itself.
    if (chart.RightAxis().Title.contains(QStringLiteral("…"))) {
        QRect lower = plot;
        // The text is centred in roughly the lowest fifth of the plot: a height of 200 gives a
        // band starting 40 pixels above the bottom.
        lower.setTop(plot.bottom() - plot.height() / 5);
        QPainter& painter = canvas.Painter();
        painter.save();
        painter.setFont(gui::TChartFont::OfPoints(QStringLiteral("Arial"), 8).ToQFont());
        painter.setPen(ToQColor(kSilver));
        painter.setBrush(Qt::NoBrush);
        painter.drawText(lower, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Неприменимо"));
        painter.restore();
    }
    const QString title = chart.Title.isEmpty() ? QString() : FitTitle(canvas, chart.Title.first(), plot.width());
    if (!title.isEmpty()) {
        const int x = plot.left() + (chart.View3D ? 28 : 5);
        const int w = canvas.TextWidth(title);
        const int h = canvas.TextHeight(title);
        canvas.SetPenColor(colors.Color(color::Divider));
        canvas.SetBrush(QBrush(ToQColor(clInfoBk)));
        canvas.Rectangle(QRect(x, 8, w + 6, h + 4));
        canvas.SetBrushStyle(Qt::NoBrush);
        canvas.SetFontColor(colors.Color(color::Marks));
        canvas.TextOut(x + 3, 10, title);
    }
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
}

// Call this after the bars have been added, because without marks the upper limit is taken from
// the chart's automatic range. It adds 4 percent of headroom, so a highest bar of 50 gives an axis
// up to 52. With marks only the minimum is set here.
void LimitLeftAxis(gui::TChart& chart, bool marks)
{
    gui::TChartAxis& left = chart.LeftAxis();
    if (marks) {
        left.SetManualMinimum(0);
        return;
    }
    left.SetManualMinimum(0);
    const double m = chart.AutomaticRange(gui::TAxisId::Left).Maximum;
    left.SetMinMax(0, m + m * 0.04);
}

} // namespace

QString FitTitle(const gui::TChartCanvas& canvas, const QString& title, int plotWidth)
{
    QString text = title;
    // Each pass drops the old "…" and one more character, then adds "…" again: "abcd" becomes
    // "abc…", then "ab…". The 12 pixels cover the left offset of 5 and the 6 pixels of frame
    // padding used by DrawOverlays in a flat chart.
    while (!text.isEmpty() && canvas.TextWidth(text) >= plotWidth - 12) {
        if (text.endsWith(QStringLiteral("…")))
            text.chop(1);
        // Stops at a single character, which is returned without "…" even if it is still too wide;
        // otherwise the loop would go on for ever in a very narrow plot.
        if (text.size() < 2)
            break;
        text.chop(1);
        text += QStringLiteral("…");
    }
    return text;
}

void SetUp(gui::TChart& chart, const TTrendHistogram& histogram, const TColorTable& colors)
{
    chart.Margins = false;
    chart.View3D = false;
    chart.Title = QStringList { QStringLiteral("Распределение выделенного показателя") };
    chart.Background = clWindow;
    gui::TChartAxis& left = chart.LeftAxis();
    left.LabelsFormat = " ##0.##%  ";
    left.LabelsAngle = 90;
    left.SetManualMinimum(0);
    gui::TChartAxis& bottom = chart.BottomAxis();
    bottom.SetAutomatic();
    bottom.TicksVisible = false;
    bottom.MinorTicksVisible = false;
    bottom.Increment = 1;
    gui::TChartAxis& right = chart.RightAxis();
    right.LabelsVisible = false;
    right.TitleAngle = 90;
    right.TitleFont = gui::TChartFont::OfPoints(QStringLiteral("Arial"), 8);
    right.Title = QStringLiteral("Нет значений");
    // A repeated call keeps the existing series. The other functions address series 0, so a second
    // one would stay unused.
    if (chart.SeriesCount() == 0) {
        gui::TChartSeries& bars = chart.AddSeries(gui::TSeriesKind::Bar);
        bars.Title = QStringLiteral("Распределение RR");
        bars.ValueFormat = "###0.#%";
        bars.Bar.WidthPercent = 80;
        bars.Marks.Background = clInfoBk;
        bars.HorizontalAxis = gui::THorizontalAxes::Both;
        bars.VerticalAxis = gui::TVerticalAxes::Both;
    }
    // Both callbacks capture by reference: the histogram, the colour table and the chart must live
    // as long as the chart can be drawn. Without laid-out bars the chart's own label text is left
    // as it is.
    chart.OnAxisLabel = [&histogram](const gui::TChartAxis& axis, double value, QString& text) {
        if (axis.Id() == gui::TAxisId::Bottom && histogram.Manual())
            text = histogram.BottomLabel(value);
    };
    chart.OnBeforeDrawSeries = [&chart, &colors](gui::TChartCanvas& canvas, const QRect& plot) {
        DrawOverlays(chart, canvas, plot, colors);
    };
    // Runs last because the bar colour is set only when the series already exists. It can also be
    // called alone after the colour table changes.
    ApplyColors(chart, colors);
}

void ApplyColors(gui::TChart& chart, const TColorTable& colors)
{
    const TColor back = colors.Color(color::Background);
    const TColor lines = colors.Color(color::Divider);
    const TColor text = colors.Color(color::Marks);
    ApplyPageChartColors(chart, back, lines, text);
    if (chart.SeriesCount() > 0)
        chart.Series(0).Color = colors.Color(color::RrDistribution);
}

void Show(gui::TChart& chart, const TTrendHistogram& histogram, bool marks)
{
    gui::TChartSeries& bars = chart.Series(0);
    bars.Clear();
    bars.Marks.Visible = marks;
    chart.RightAxis().Title = histogram.AxisTitle();
    chart.BottomAxis().SetAutomatic();
    chart.LeftAxis().SetManualMinimum(0);
    if (histogram.Manual()) {
        // Bar i is centred on i, so half a unit is added at each end: 10 bars need an axis from
        // -0.5 to 9.5 to show the outer bars whole.
        chart.BottomAxis().SetMinMax(-0.5, static_cast<double>(histogram.Bars().size()) - 0.5);
        for (double bar : histogram.Bars())
            bars.Add(bar);
    }
    // Has to follow the loop above, since the limit depends on the new bar heights.
    LimitLeftAxis(chart, marks);
}

void SetMarks(gui::TChart& chart, bool marks)
{
    if (chart.SeriesCount() == 0)
        return;
    chart.Series(0).Marks.Visible = marks;
    // Switching marks changes the rule for the upper limit, so the axis is set again along with
    // the visibility.
    LimitLeftAxis(chart, marks);
}

int BarAt(const gui::TChart& chart, const QPoint& at, TReach reach)
{
    if (chart.SeriesCount() == 0)
        return -1;
    const gui::TChartSeries& bars = chart.Series(0);
    const int w = chart.BarWidth(bars);
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < bars.Count(); ++i) {
        // Measures from the pointer to the middle of the bar, horizontally only, so a point above
        // a low bar still finds it. On a tie the bar with the lower index stays.
        const int distance = std::abs(at.x() - chart.BarLeft(bars, i) - w / 2);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0)
        return -1;
    // For bars 20 pixels wide, Hint accepts a distance below 20, Enable up to and including 10,
    // and the remaining case below 10. Hint therefore also answers in the gaps beside a bar.
    const bool near = reach == TReach::Hint ? bestDistance < w
        : reach == TReach::Enable           ? bestDistance <= w / 2
                                            : bestDistance < w / 2;
    return near ? best : -1;
}

} // namespace trendchart
