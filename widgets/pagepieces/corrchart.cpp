/*
 * Prepares, colours and fills a correlation chart of one point series and two regression-line
 * series, and paints the table that goes with it. A set-up function runs first, because it creates
 * the three series that the colouring and filling functions look up by fixed index. Colours and
 * data are then separate steps, repeatable for a new colour table or result. The report variant
 * starts from the general set-up and overrides parts of it. The grid painter reuses the regression
 * colours, so the table can serve as a key to the lines.
 */
#include "widgets/pagepieces/corrchart.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

#include "foundation/colortable.h"
#include "gui/chart.h"
#include "gui/paint/colormath.h"

void SetUpCorrChart(gui::TChart& chart)
{
    chart.Margins = false;
    chart.Frame = false;
    chart.View3D = false;
    const TColor silver = RgbColor(192, 192, 192);
    for (gui::TAxisId id : { gui::TAxisId::Left, gui::TAxisId::Bottom, gui::TAxisId::Right, gui::TAxisId::Top }) {
        gui::TChartAxis& axis = chart.Axis(id);
        // Labels and grid lines belong to the left and bottom axes only; the right and top axes
        // stay visible as plain lines.
        const bool labelled = id == gui::TAxisId::Left || id == gui::TAxisId::Bottom;
        axis.Visible = true;
        axis.SetAutomatic();
        axis.LabelsVisible = labelled;
        axis.LabelsFormat = "###0.###";
        axis.LabelsAngle = id == gui::TAxisId::Left ? 90 : 0;
        axis.GridVisible = labelled;
        axis.Grid = { silver, 1, Qt::DotLine, true };
        axis.Line.Color = silver;
        axis.TicksVisible = false;
        axis.MinorTicksVisible = false;
    }
    gui::TChartAxis& right = chart.RightAxis();
    right.TitleAngle = 90;
    right.TitleFont.Family = QStringLiteral("Arial");
    right.TitleFont.Height = -11;
    // Removing index 0 until none is left makes the set-up repeatable: a second call again ends
    // with exactly three series, though their earlier points are lost.
    while (chart.SeriesCount() > 0)
        chart.RemoveSeries(0);
    // The order of creation matters, since each series is later found by its index.
    for (int kind = 0; kind < 3; ++kind) {
        gui::TChartSeries& series = chart.AddSeries(gui::TSeriesKind::Point);
        series.HorizontalAxis = gui::THorizontalAxes::Both;
        series.VerticalAxis = gui::TVerticalAxes::Both;
        series.SetOrder(gui::TPointOrder::AscendingX);
        if (kind == CorrPointSeries) {
            series.Line.Visible = false;
            series.Pointer.Visible = true;
            series.Pointer.Form = gui::TPointerStyle::Shape::Rectangle;
            series.Pointer.Width = 1;
            series.Pointer.Height = 1;
            series.Pointer.Outline = false;
        } else {
            series.Line.Visible = true;
            series.Line.Width = 2;
            series.Pointer.Visible = false;
        }
    }
}

void ApplyCorrChartColors(gui::TChart& chart, const TColorTable& colors)
{
    chart.Background = colors.Color(color::Background);
    chart.BackWall.Color = colors.Color(color::Background);
    // Without the three series only the background, back wall and axes are coloured, so the call
    // is harmless before the set-up.
    if (chart.SeriesCount() == 3) {
        gui::TChartSeries& points = chart.Series(CorrPointSeries);
        points.Color = colors.Color(color::ScatterMark);
        points.Pointer.Fill = colors.Color(color::ScatterMark);
        points.Pointer.OutlineColor = colors.Color(color::ScatterMark);
        chart.Series(CorrAxisXSeries).Color = colors.Color(color::RegressionYOnX);
        chart.Series(CorrAxisYSeries).Color = colors.Color(color::RegressionXOnY);
    }
    for (gui::TAxisId id : { gui::TAxisId::Left, gui::TAxisId::Bottom, gui::TAxisId::Right, gui::TAxisId::Top }) {
        gui::TChartAxis& axis = chart.Axis(id);
        axis.LabelsFont.Color = colors.Color(color::Marks);
        axis.Line.Color = colors.Color(color::Divider);
        axis.Grid.Color = colors.Color(color::Divider);
    }
    chart.RightAxis().TitleFont.Color = colors.Color(color::Marks);
}

// The general set-up has to come first: run afterwards, it would recreate the series and put back
// the silver grid, the visible top axis and the Arial title.
void SetUpCorrReportChart(gui::TChart& chart)
{
    SetUpCorrChart(chart);
    const TColor grey = RgbColor(110, 110, 110);
    for (gui::TAxisId id : { gui::TAxisId::Left, gui::TAxisId::Bottom }) {
        gui::TChartAxis& axis = chart.Axis(id);
        axis.LabelsFont = gui::TChartFont::OfHeight(QStringLiteral("Times New Roman"), -13);
        axis.Grid.Color = grey;
    }
    chart.TopAxis().Visible = false;
    chart.RightAxis().TitleFont.Family = QStringLiteral("Times New Roman");
    gui::TChartSeries& points = chart.Series(CorrPointSeries);
    points.Pointer.Form = gui::TPointerStyle::Shape::Circle;
    points.Pointer.Radius = 2;
    points.Pointer.Outline = false;
    // The hidden series keeps its place, so the indices and the count of three that FillCorrChart
    // tests still hold.
    chart.Series(CorrAxisYSeries).Visible = false;
}

// Needs the three series to exist already, as it does not test their count. Background and axes
// keep the colours they have.
void ApplyCorrReportColors(gui::TChart& chart, const TColorTable& colors, bool colored)
{
    const TColor black = RgbColor(0, 0, 0);
    gui::TChartSeries& points = chart.Series(CorrPointSeries);
    points.Color = colored ? colors.Color(color::ScatterMark) : black;
    points.Pointer.Fill = points.Color;
    points.Pointer.OutlineColor = points.Color;
    chart.Series(CorrAxisXSeries).Color = colored ? colors.Color(color::RegressionYOnX) : black;
    chart.Series(CorrAxisYSeries).Color = colored ? colors.Color(color::RegressionXOnY) : black;
}

void FillCorrChart(gui::TChart& chart, const TCorrResult& result, const QString& rightTitle)
{
    chart.RightAxis().Title = rightTitle;
    if (chart.SeriesCount() != 3)
        return;
    // Clearing comes before the validity test, so that lines of an earlier result do not remain
    // beside new points.
    for (int i = 0; i < 3; ++i)
        chart.Series(i).Clear();
    gui::TChartSeries& points = chart.Series(CorrPointSeries);
    for (const TCorrPoint& point : result.Points)
        points.AddXY(point.X, point.Y);
    // Without valid statistics the points are still shown, but both lines stay empty.
    if (!result.Stats.Valid)
        return;
    for (const TCorrPoint& end : result.LineYX)
        chart.Series(CorrAxisXSeries).AddXY(end.X, end.Y);
    for (const TCorrPoint& end : result.LineXY)
        chart.Series(CorrAxisYSeries).AddXY(end.X, end.Y);
}

TCorrGridPainter::TCorrGridPainter(
    QTableWidget* grid, const TColorTable& colors, std::function<bool()> active, bool pickCategory)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
    , m_colors(colors)
    , m_active(std::move(active))
    , m_pickCategory(pickCategory)
{
}

// Draws the whole cell itself without calling the base class, so selection and focus marks do not
// appear. A section row is painted as one cell across columns 0 and 1.
void TCorrGridPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row(); // the grid's rows under the heading: row r here is row r + 1 of the table
    const int column = index.column();
    const QPalette& palette = m_grid->palette();
    const bool active = m_active && m_active();
    QRect rect = option.rect;
    const bool section = IsSectionRow(row);
    if (section && column == 1)
        return; // drawn with column 0
    // QRect's right edge is inclusive, hence the 1 taken off: column 1 at x 120 and 80 wide gives
    // 199.
    if (section)
        rect.setRight(m_grid->columnViewportPosition(1) + m_grid->columnWidth(1) - 1);
    const int tableRow = row + 1;
    // In grid rows, counted from 0, these are 3 to 5, 9 to 11 and 15 to 17.
    const bool picked = m_pickCategory
        && ((tableRow >= 4 && tableRow <= 6) || (tableRow >= 10 && tableRow <= 12) || (tableRow >= 16 && tableRow <= 18));
    painter->save();
    painter->fillRect(
        rect, picked ? ToQColor(m_colors.Color(color::NavigatorBackground)) : palette.color(QPalette::Base));
    painter->setPen(palette.color(active ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter->setFont(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(option.font);
    const bool atLeft = section || column == 0;
    const QRect textRect = atLeft ? rect.adjusted(1, 0, 0, 0) : rect;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, textRect.width());
    painter->setClipRect(rect);
    painter->drawText(textRect, Qt::AlignVCenter | (atLeft ? Qt::AlignLeft : Qt::AlignHCenter), shown);
    // A line sample follows the text in grid rows 4 and 5. With the cell at x 0 and a text 50
    // pixels wide it runs from 58 to 78; the clip set above cuts whatever passes the cell's edge.
    if (active && column == 0 && (tableRow == 5 || tableRow == 6)) {
        const int from = rect.left() + metrics.horizontalAdvance(text) + 8;
        const int y = rect.top() + rect.height() / 2;
        painter->setPen(
            QPen(ToQColor(m_colors.Color(tableRow == 5 ? color::RegressionYOnX : color::RegressionXOnY)), 2));
        painter->drawLine(from, y, from + 20, y);
    }
    painter->restore();
}

// Column 1 takes the width that column 0 leaves, less one pixel: a viewport of 300 and a first
// column of 180 give 119. Both sizes are held at 0 or more for very small panels.
void CorrInfoPanelResize(QTableWidget* grid, int panelHeight)
{
    const int height = panelHeight - 16;
    grid->setFixedHeight(std::max(height, 0));
    const int client = grid->viewport()->width();
    grid->setColumnWidth(1, std::max(client - grid->columnWidth(0) - 1, 0));
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    // The grid shows only when more than two rows and a pixel fit: with 20-pixel rows a panel of
    // 58 leaves 42 and shows it, while 57 leaves 41 and hides it.
    grid->setVisible(height > 2 * rowHeight + 1);
}
