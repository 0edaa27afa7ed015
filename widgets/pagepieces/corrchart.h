#pragma once

#include <functional>

#include <QString>
#include <QStyledItemDelegate>

#include "render/graph/quantcorrelation.h"

class QTableWidget;
class TColorTable;

namespace gui {
class TChart;
}

// The correlation tab's chart and statistics grid, shared by the ST and QT pages.

// The chart's series by index: the scatter, the line of Y on X, the line of X on Y.
inline constexpr int CorrPointSeries = 0;
inline constexpr int CorrAxisXSeries = 1;
inline constexpr int CorrAxisYSeries = 2;

// The chart's fixed look and its three series: no margins, frame, legend or 3-D; value labels
// "###0.###" on the bottom and left axes (the left ones turned), none on the top and right axes;
// no ticks; dotted grids; the right axis carries the turned title of both axes (Arial, 11 pixels).
// The points are 1 x 1 rectangles without a line, the regression lines 2 pixels wide without
// points; every series is counted on both horizontal and both vertical axes.
void SetUpCorrChart(gui::TChart& chart);
// Colour-table entries: background 0, points 65, line of Y on X 66, of X on Y 67, label and
// title fonts 2, axis and grid lines 1.
void ApplyCorrChartColors(gui::TChart& chart, const TColorTable& colors);
// The correlation reports' look on the same chart: "Times New Roman" labels (13 pixels), grids
// grey (110, 110, 110), the top axis hidden, the points filled circles of radius 2 without an
// outline; the line of X on Y is not drawn as a series (the reports dash it over the chart), so
// its series is hidden.
void SetUpCorrReportChart(gui::TChart& chart);
// The reports' colours: points 65, line of Y on X 66 in colour printing, all black otherwise.
void ApplyCorrReportColors(gui::TChart& chart, const TColorTable& colors, bool colored);
// The result's points and, when its statistics are available, the two lines; `rightTitle` names
// both axes. An empty result empties the chart.
void FillCorrChart(gui::TChart& chart, const TCorrResult& result, const QString& rightTitle);

// Draws CorrGrid's cells: the heading raised, the section rows (grid rows 3, 6, 9, 12, 15 under
// the heading, whose column 0 holds the text) across both columns, labels and section texts at the
// left, values centred, grey while inactive, and beside the labels of the two equation rows a
// short line in the colour of their regression line.
class TCorrGridPainter : public QStyledItemDelegate
{
public:
    // `active`: whether the grid shows statistics; `colors` gives the lines' colours and the
    // highlight of rows 4-6, 10-12 and 16-18 when `pickCategory` is on.
    TCorrGridPainter(QTableWidget* grid, const TColorTable& colors, std::function<bool()> active, bool pickCategory);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static bool IsSectionRow(int row) { return row == 3 || row == 6 || row == 9 || row == 12 || row == 15; }

private:
    QTableWidget* m_grid;
    const TColorTable& m_colors;
    std::function<bool()> m_active;
    bool m_pickCategory;
};

// The grid takes the panel's height less 16 and its second column the rest of its width; shown
// only when taller than two rows and a pixel.
void CorrInfoPanelResize(QTableWidget* grid, int panelHeight);
