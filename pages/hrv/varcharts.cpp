/*
 * Gives the variability charts their common look and behaviour: axis layout, page colours, a boxed
 * title drawn by hand, the search for the bar under the pointer and the limit of the left axis.
 * The functions keep no state of their own and work on the chart they are given. The left axis
 * starts at 0 both after the set-up and after each change of its limit, so bar heights stay
 * comparable with their values.
 */
#include "pages/hrv/varcharts.h"

#include <cstdlib>

#include "foundation/colortable.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"
#include "gui/chartseries.h"
#include "gui/paint/colormath.h"
#include "widgets/pagepieces/chartcolors.h"

void SetUpVarChart(gui::TChart& chart, const QString& title, const QString& rightCaption)
{
    chart.Margins = false;
    chart.View3D = false;
    chart.Title = QStringList { title };
    gui::TChartAxis& left = chart.LeftAxis();
    left.LabelsAngle = 90;
    left.SetManualMinimum(0);
    chart.BottomAxis().SetAutomatic();
    chart.BottomAxis().MinorTicksVisible = false;
    gui::TChartAxis& right = chart.RightAxis();
    right.LabelsVisible = false;
    right.TitleAngle = 90;
    right.TitleFont = gui::TChartFont::OfPoints(QStringLiteral("Arial"), 8);
    right.Title = rightCaption;
}

void ApplyVarChartColors(gui::TChart& chart, const TColorTable& colors)
{
    const TColor back = colors.Color(color::Background);
    const TColor lines = colors.Color(color::Divider);
    const TColor text = colors.Color(color::Marks);
    ApplyPageChartColors(chart, back, lines, text);
    // The right and top axes' labels too, should a chart show them.
    chart.RightAxis().LabelsFont.Color = text;
    chart.TopAxis().LabelsFont.Color = text;
}

void DrawVarChartTitle(const gui::TChart& chart, gui::TChartCanvas& canvas, const QRect& plot, const TColorTable& colors)
{
    if (chart.Title.isEmpty() || chart.Title.first().isEmpty())
        return;
    // The pen and brush are kept here and put back at the end, so later drawing on the same canvas
    // does not inherit the title's.
    const QPen pen = canvas.Pen();
    const QBrush brush = canvas.Brush();
    const QString& title = chart.Title.first();
    const int x = chart.View3D ? 20 : plot.left() + 5;
    canvas.SetPenColor(colors.Color(color::Divider));
    canvas.SetBrush(QBrush(ToQColor(clInfoBk)));
    // The box is measured from the text and 6 pixels wider; with the text starting 3 pixels in,
    // both sides get an equal margin.
    canvas.Rectangle(QRect(QPoint(x, 8), QPoint(x + canvas.TextWidth(title) + 6, canvas.TextHeight(title) + 12)));
    canvas.SetBrushStyle(Qt::NoBrush);
    canvas.SetFontColor(colors.Color(color::Marks));
    canvas.TextOut(x + 3, 10, title);
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
}

// Finds the bar whose centre is nearest to x, the earlier one on a tie, and accepts it only within
// the given share of the bar's width. For a width of 20, a reach of 50 accepts distances below 10
// pixels, the bar itself, and 100 those below 20. An empty series or a width of 0 gives -1.
int VarChartBarAt(const gui::TChart& chart, const gui::TChartSeries& series, int x, int reachPercent)
{
    const int width = chart.BarWidth(series);
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < series.Count(); ++i) {
        const int distance = std::abs(x - chart.BarLeft(series, i) - width / 2);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // Both sides are scaled by 100 rather than divided, so narrow bars lose nothing to integer
    // rounding.
    return best >= 0 && bestDistance * 100 < width * reachPercent ? best : -1;
}

void LimitVarChartAxis(gui::TChart& chart, std::optional<double> maximum)
{
    gui::TChartAxis& left = chart.LeftAxis();
    if (maximum)
        left.SetMinMax(0, *maximum);
    else
        left.SetManualMinimum(0);
}
