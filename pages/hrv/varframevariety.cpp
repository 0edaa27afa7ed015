// The short-segment variation sub-page (its charts, the period, criteria and range grids) and the
// hourly ВКРМ and СВВР table.

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/common/drawngrid.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"
#include "gui/chartseries.h"
#include "gui/chartwidget.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "pages/hrv/varcharts.h"
#include "pages/hrv/varframe.h"
#include "study/research/research.h"
#include "widgets/controls/classicpaint.h"
#include "widgets/kit/controlutils.h"

namespace {

// Pixel sizes. A tall row is two plain rows high, 2 * 17 = 34, because text with a bar in it is
// drawn as an upper and a lower half.
constexpr int kVarietyRow = 17;
constexpr int kVarietyTallRow = 34;
constexpr int kVarGridPanelWidth = 334;
// Height of the band holding PeriodGrid and CriteryGrid. They are 90 high and VkrmGrid starts at
// 92, which leaves a gap of 2.
constexpr int kVarietyTopHeight = 92;
// This and kKeyCellColor are indexes into the colour table in m_context.Colors, not colour values.
constexpr int kVkrmHistogramColor = 32;
constexpr int kKeyCellColor = 3;
const QColor kSilverLine(192, 192, 192);

// The table becomes a child of parent, which deletes it. The draw callback paints the cells from
// the models, so no QTableWidgetItem is created here.
QTableWidget* varietyTable(QWidget* parent, int rows, int columns, const char* name, TDrawGridCell draw)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    SetUpDrawnGrid(grid, kVarietyRow - 1, std::move(draw));
    grid->setFrameShape(QFrame::NoFrame);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only a default: PeriodGrid and CriteryGrid turn the bar off after creation, and
    // VarGridPanelResize decides it for VkrmGrid.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

// The part of a "before|after" text on one side of the bar; the whole text has no bar.
QString beforeBar(const QString& text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? text : text.left(bar);
}

// Splits at the first bar, so "a|b|c" gives "b|c". Text without a bar comes back whole from both
// helpers, so callers that must not draw it twice test for the bar first.
QString afterBar(const QString& text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? text : text.mid(bar + 1);
}

void raisedCell(QPainter& painter, QRect rect, const QString& text, const QPalette& colors)
{
    painter.fillRect(rect, colors.color(QPalette::Button));
    Frame3D(painter, rect, colors.color(QPalette::Light), colors.color(QPalette::Dark), 1);
    painter.setPen(colors.color(QPalette::WindowText));
    DrawTextInRect(painter, rect, text, kAlignCenter);
}

} // namespace

// Creates both views as hidden children of functions and wires their drawing, mouse and menu
// handlers. The contents come later from BuildShortSegmentPage and BuildHourlyTable, which rely on
// the grids and on the series order set up here.
void TVarFrame::buildVarietyViews(QWidget* functions)
{
    VarietyPanel = new QWidget(functions);
    VarietyPanel->setObjectName(QStringLiteral("VarietyPanel"));
    auto* panel = new QHBoxLayout(VarietyPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    VarSubPanel = new QWidget(VarietyPanel);
    VarSubPanel->setObjectName(QStringLiteral("VarSubPanel"));
    // VarSubPanel has no layout of its own: VarSubPanelResize places the two charts by hand and
    // has to run again when the panel's size changes.
    VarSubPanel->installEventFilter(this);
    VkrmChart = new gui::TChartWidget(VarSubPanel);
    VkrmChart->setObjectName(QStringLiteral("VkrmChart"));
    PercChart = new gui::TChartWidget(VarSubPanel);
    PercChart->setObjectName(QStringLiteral("PercChart"));
    {
        gui::TChart& chart = VkrmChart->Edit();
        SetUpVarChart(chart, QStringLiteral("Распределение ВКР"), QStringLiteral("ВКРМ, мс"));
        chart.BarLayout = gui::TBarLayout::Overlap;
        // The order of the AddSeries calls matters: showShortSegmentCharts and
        // CritSeriesAfterDrawValues reach the criterion bars as Series(0), and the measured values
        // are Series(1).
        gui::TChartSeries& crit = chart.AddSeries(gui::TSeriesKind::Bar);
        crit.Title = QStringLiteral("CritSeries");
        crit.Color = RgbColor(255, 255, 0);
        crit.Bar.BrushColor = RgbColor(255, 255, 255);
        crit.Bar.Pen.Color = RgbColor(0, 255, 0);
        crit.Bar.WidthPercent = 50;
        crit.Bar.OffsetPercent = 40;
        // A bar carries only the upper limit of a criterion. The lower limit is added by this
        // handler once the bars are drawn.
        crit.OnAfterValues = [this](gui::TChartCanvas& canvas, const QRect& plot) { CritSeriesAfterDrawValues(canvas, plot); };
        gui::TChartSeries& vkrm = chart.AddSeries(gui::TSeriesKind::Bar);
        vkrm.Title = QStringLiteral("VkrmSeries");
        vkrm.Color = RgbColor(0, 0, 255);
        vkrm.ValueFormat = "###0";
        chart.OnBeforeDrawSeries = [this](gui::TChartCanvas& canvas, const QRect& plot) {
            DrawVarChartTitle(VkrmChart->Chart(), canvas, plot, m_context.Colors);
        };
    }
    {
        gui::TChart& chart = PercChart->Edit();
        SetUpVarChart(chart, QStringLiteral("Распределение RRM"), QStringLiteral("prs, %"));
        // One label per range: the labels number the ranges, which a label between them cannot.
        chart.BottomAxis().Increment = 1;
        gui::TChartSeries& perc = chart.AddSeries(gui::TSeriesKind::Bar);
        perc.Title = QStringLiteral("PercSeries");
        perc.Color = RgbColor(0, 255, 0);
        perc.ValueFormat = "###0%";
        chart.OnBeforeDrawSeries = [this](gui::TChartCanvas& canvas, const QRect& plot) {
            DrawVarChartTitle(PercChart->Chart(), canvas, plot, m_context.Colors);
        };
        // The lambda captures nothing, so PercChartGetAxisLabel must remain a static member.
        chart.OnAxisLabel = [](const gui::TChartAxis& axis, double value, QString& text) {
            PercChartGetAxisLabel(axis, value, text);
        };
    }
    for (gui::TChartWidget* chart : { VkrmChart, PercChart }) {
        // chart is captured by value. A reference to the loop variable would dangle once the loop
        // ends.
        chart->OnMouseMove = [this, chart](const QPoint& at) { ChartsMouseMove(chart, at); };
        chart->OnContextMenu = [this](const QPoint&, const QPoint& global) {
            // LegacyPopupPopup runs before exec so that it acts on the menu before it is shown.
            // The grids' handlers below keep the same order.
            LegacyPopupPopup();
            LegacyPopup->exec(global);
        };
    }

    VarGridPanel = new QWidget(VarietyPanel);
    VarGridPanel->setObjectName(QStringLiteral("VarGridPanel"));
    VarGridPanel->setFixedWidth(kVarGridPanelWidth);
    VarGridPanel->installEventFilter(this);
    // Takes the address of the member pointer, not its value: the callback is built before
    // varietyTable returns, when PeriodGrid and the others are not assigned yet. The pointer is
    // read at paint time, when it is valid.
    const auto draw = [this](QTableWidget** grid) {
        return [this, grid](QPainter& painter, const QRect& cell, int row, int column) {
            LegacyGridDrawCell(*grid, painter, cell, row, column);
        };
    };
    PeriodGrid = varietyTable(VarGridPanel, 2, 1, "PeriodGrid", draw(&PeriodGrid));
    // Row 1 holds the period as two lines, one per half of the row.
    PeriodGrid->setRowHeight(1, kVarietyTallRow);
    PeriodGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CriteryGrid = varietyTable(VarGridPanel, CriteriaRowCount, 1, "CriteryGrid", draw(&CriteryGrid));
    CriteryGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts with the header row alone. BuildShortSegmentPage sets the row count to match the
    // model.
    VkrmGrid = varietyTable(VarGridPanel, 1, VkrmGridColumns, "VkrmGrid", draw(&VkrmGrid));
    for (QTableWidget* grid : { PeriodGrid, CriteryGrid, VkrmGrid }) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
            LegacyPopupPopup();
            // An item view reports this position in viewport coordinates, so it is mapped through
            // the viewport and not through the grid.
            LegacyPopup->exec(grid->viewport()->mapToGlobal(at));
        });
    }
    // The charts take the width left over, since VarGridPanel is fixed at 334.
    panel->addWidget(VarSubPanel, 1);
    panel->addWidget(VarGridPanel);
    VarietyPanel->hide();

    // Starting with 0 columns makes the first BuildHourlyTable that yields columns see a changed
    // count and so apply the column widths.
    VarietyGrid = new QTableWidget(HourlyClearedRows, 0, functions);
    VarietyGrid->setObjectName(QStringLiteral("VarietyGrid"));
    SetUpDrawnGrid(VarietyGrid, kVarietyRow - 1, [this](QPainter& painter, const QRect& cell, int row, int column) {
        VarietyGridDrawCell(painter, cell, row, column);
    });
    VarietyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    VarietyGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VarietyGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VarietyGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VarietyGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        LegacyPopupPopup();
        LegacyPopup->exec(VarietyGrid->viewport()->mapToGlobal(at));
    });
    VarietyGrid->hide();
}

// ---- reduced-HRV criteria and the short-segment sub-page ------------------------------------------

void TVarFrame::FillReducedHrvCriteria()
{
    // The model is evaluated first because Enabled() and the rows painted afterwards come from it.
    // A disabled CriteryGrid is drawn in grey by drawVarietyGridCell.
    m_criteria.FillReducedHrvCriteria();
    CriteryGrid->setEnabled(m_criteria.Enabled());
    CriteryGrid->viewport()->update();
}

void TVarFrame::BuildShortSegmentPage(bool clear)
{
    // The model must be rebuilt before anything below, since the row count, the bars and the cell
    // texts are all read from it.
    m_shortSeg.BuildShortSegmentPage(clear, m_controls.ShowShortSegValues);
    VkrmGrid->setRowCount(static_cast<int>(m_shortSeg.VkrmGrid().size()));
    showShortSegmentCharts();
    // Needs the new row count: it compares the rows with the visible height to choose the scroll
    // bar, and that changes the width left for column 1.
    VarGridPanelResize();
    PeriodGrid->viewport()->update();
    VkrmGrid->viewport()->update();
    UpdatePeriodHeader();
}

void TVarFrame::showShortSegmentCharts()
{
    // Copies the bars from m_shortSeg into the charts without recalculating them, so
    // MarkCheckClick can call it just to switch the value marks. The series are cleared first,
    // otherwise repeated calls would append to the old bars.
    gui::TChart& vkrmChart = VkrmChart->Edit();
    gui::TChartSeries& crit = vkrmChart.Series(0);
    gui::TChartSeries& vkrm = vkrmChart.Series(1);
    crit.Clear();
    vkrm.Clear();
    for (const TCriterionBar& bar : m_shortSeg.CritBars())
        crit.Add(bar.Upper);
    for (double value : m_shortSeg.VkrmBars())
        vkrm.Add(value);
    gui::TChart& percChart = PercChart->Edit();
    gui::TChartSeries& perc = percChart.Series(0);
    perc.Clear();
    for (double value : m_shortSeg.PercBars())
        perc.Add(value);
    vkrm.Marks.Visible = m_shortSeg.MarksVisible();
    perc.Marks.Visible = m_shortSeg.MarksVisible();
    LimitVarChartAxis(vkrmChart, m_shortSeg.VkrmAxisMaximum());
    LimitVarChartAxis(percChart, m_shortSeg.PercAxisMaximum());
}

void TVarFrame::CritSeriesAfterDrawValues(gui::TChartCanvas& canvas, const QRect&)
{
    // Draws a horizontal line across each criterion bar at its lower limit. With Lower 20 and
    // Upper 50 the bar reaches 50 and the line crosses it at 20.
    const gui::TChart& chart = VkrmChart->Chart();
    const gui::TChartSeries& crit = chart.Series(0);
    const std::vector<TCriterionBar>& bars = m_shortSeg.CritBars();
    // The canvas pen is put back at the end, so the colour set here does not leak into later
    // drawing.
    const QPen pen = canvas.Pen();
    canvas.SetPenColor(crit.Bar.Pen.Color);
    const gui::TChartAxis& axis = chart.VerticalAxisOf(crit);
    const int width = chart.BarWidth(crit);
    // Bounded by both the series and the model, so a repaint while their sizes differ cannot index
    // past the end of bars.
    for (int i = 0; i < crit.Count() && i < static_cast<int>(bars.size()); ++i) {
        const int left = chart.BarLeft(crit, i);
        const int y = axis.ValueToPixel(bars[static_cast<std::size_t>(i)].Lower);
        canvas.MoveTo(left, y);
        canvas.LineTo(left + width, y);
    }
    canvas.SetPen(pen);
}

void TVarFrame::PercChartGetAxisLabel(const gui::TChartAxis& axis, double value, QString& text)
{
    // The vertical axis keeps its percent labels. Only the bottom axis is renumbered.
    if (axis.Id() != gui::TAxisId::Bottom)
        return;
    bool number = false;
    // text arrives holding the default label, a bar index from 0, and leaves as a number from 1:
    // "0" becomes "1" and "4" becomes "5". A label that is not a whole number, such as "0.5",
    // fails to parse and also becomes "1", which is why the axis increment is fixed at 1.
    const int index = text.toInt(&number);
    (void)value;
    text = QString::number((number ? index : 0) + 1);
}

void TVarFrame::VarSubPanelResize()
{
    const int height = VarSubPanel->height();
    const int text = QFontMetrics(VkrmChart->font()).height();
    // The upper chart gives up half a text line to the lower one. At height 400 with a 16 pixel
    // font, the upper gets 200 - 8 = 192 and the lower 208. The clamps keep both heights from
    // going negative in a tiny panel.
    const int upper = std::max(height / 2 - text / 2, 0);
    VkrmChart->setGeometry(0, 0, VarSubPanel->width(), upper);
    PercChart->setGeometry(0, upper, VarSubPanel->width(), std::max(height - upper, 0));
}

void TVarFrame::VarGridPanelResize()
{
    const int width = VarGridPanel->width();
    const int periodWidth = width / 2;
    PeriodGrid->setGeometry(0, 0, periodWidth, kVarietyTopHeight - 2);
    // Takes the remainder instead of a second half, so an odd width leaves no uncovered pixel.
    CriteryGrid->setGeometry(periodWidth, 0, width - periodWidth, kVarietyTopHeight - 2);
    StretchGridColumn(PeriodGrid, 0);
    StretchGridColumn(CriteryGrid, 0);
    const int vkrmHeight = VarGridPanel->height() - kVarietyTopHeight;
    VkrmGrid->setGeometry(0, kVarietyTopHeight, width, std::max(vkrmHeight, 0));
    const int row = VkrmGrid->verticalHeader()->defaultSectionSize();
    // Hidden unless there is room for more than two rows. With 16 pixel rows it needs more than 33
    // pixels.
    VkrmGrid->setVisible(vkrmHeight > 2 * row + 1);
    // Column 1 is the elastic one. Its 0 is a placeholder that the loop skips, and the real width
    // is set last.
    const std::array<int, VkrmGridColumns> widths = { 20, 0, 52, 52, 40, 40 };
    for (int c = 0; c < VkrmGridColumns; ++c)
        if (c != 1)
            VkrmGrid->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    // The scroll bar is decided by whole visible rows: a viewport 320 high with 16 pixel rows
    // shows 20, so a 21st row turns it on. This has to come before the width of column 1, because
    // the bar narrows the viewport.
    VkrmGrid->setVerticalScrollBarPolicy(
        VkrmGrid->viewport()->height() / row < VkrmGrid->rowCount() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The numbers repeat the fixed widths above and must change with them. They sum to 204, plus 5
    // spare pixels, so a viewport 334 wide leaves 125 for this column.
    VkrmGrid->setColumnWidth(1, std::max(VkrmGrid->viewport()->width() - 20 - 52 - 52 - 40 - 40 - 5, 0));
}

// The cells of the short-segment grids: the period in two centred lines, the criteria as two
// columns, the range table centred.
void TVarFrame::drawVarietyGridCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column)
{
    // One routine serves three grids and tells them apart by pointer. A cell with no matching
    // model row keeps empty text and is still painted as background.
    const QPalette& colors = grid->palette();
    QString text;
    bool key = false;
    if (grid == PeriodGrid) {
        text = row == 0 ? QStringLiteral("Период времени") : QString::fromStdString(m_shortSeg.PeriodText());
    } else if (grid == CriteryGrid) {
        const auto& rows = m_criteria.Rows();
        if (row >= 0 && row < static_cast<int>(rows.size()))
            text = QString::fromStdString(rows[static_cast<std::size_t>(row)]);
        // Rows 1 to 3 match Counts() entries 0 to 2, so row 2 is a key cell when Counts()[1] is
        // above zero and the criteria are enabled.
        key = row >= 1 && row <= 3 && m_criteria.Enabled()
            && m_criteria.Counts()[static_cast<std::size_t>(row - 1)] > 0;
    } else if (grid == VkrmGrid) {
        const auto& rows = m_shortSeg.VkrmGrid();
        if (row >= 0 && row < static_cast<int>(rows.size()) && column >= 0 && column < VkrmGridColumns)
            text = QString::fromStdString(rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
    }
    // Row 0 is the header of each of these grids and returns early, so neither the key colour nor
    // the grey text applies to it.
    if (row == 0) {
        raisedCell(painter, cell.adjusted(column > 0 ? 0 : -1, -1, 1, 1), text, colors);
        return;
    }
    const bool pick = m_context.Settings.PickCategory && key;
    painter.fillRect(cell, pick ? ToQColor(m_context.Colors.Color(kKeyCellColor)) : colors.color(QPalette::Base));
    const bool grey = !grid->isEnabled() || (grid == PeriodGrid && text.isEmpty());
    painter.setPen(colors.color(grey ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    painter.setFont(grid->font());
    const bool split = text.contains(QLatin1Char('|'));
    if (grid == PeriodGrid && split) {
        // The lower part takes cell.height() - half, so the odd pixel of an uneven height is not
        // lost.
        const int half = cell.height() / 2;
        DrawTextInRect(painter, QRect(cell.left(), cell.top(), cell.width(), half), beforeBar(text), kAlignCenter);
        DrawTextInRect(painter, QRect(cell.left(), cell.top() + half, cell.width(), cell.height() - half), afterBar(text),
            kAlignCenter);
    } else if (grid == CriteryGrid && split) {
        // The first column is 45 wide from offset 13, so the second starts at 13 + 45 = 58.
        // Changing one number means changing the others.
        DrawTextInRect(painter, QRect(cell.left() + 13, cell.top(), 45, cell.height()), beforeBar(text), kAlignLeft);
        DrawTextInRect(painter, QRect(cell.left() + 58, cell.top(), std::max(cell.width() - 58, 0), cell.height()),
            afterBar(text), kAlignLeft);
    } else {
        DrawTextInRect(painter, cell, text, kAlignCenter);
    }
}

// ---- the hourly table ----------------------------------------------------------------------------

void TVarFrame::BuildHourlyTable(bool clear)
{
    // The model is rebuilt first, and the grid then takes its column count, row count and spans
    // from it.
    m_hourly.BuildHourlyTable(clear);
    const int columns = m_hourly.ColumnCount();
    const auto& rows = m_hourly.Rows();
    // Widths are applied only when the number of columns changes, so a rebuild with the same
    // columns leaves the current widths alone. 1366 stands in for the screen width when there is
    // no primary screen.
    if (VarietyGrid->columnCount() != columns) {
        VarietyGrid->setColumnCount(columns);
        ApplyHourlyColumnWidths(VarietyGrid, m_gridWidths, m_hourly.RangeCount(), FunctionPanel->width(),
            QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->size().width() : 1366);
    }
    // Old spans must go before the new one is set, because the span on row 2 was made for the
    // previous column count.
    VarietyGrid->clearSpans();
    VarietyGrid->setRowCount(static_cast<int>(rows.size()));
    // Rows 0 and 1 are tall for their two-part texts, and row 2 is one title cell across the whole
    // table. The check guarantees that row 2 exists.
    if (VarietyGrid->rowCount() > 2) {
        VarietyGrid->setRowHeight(0, kVarietyTallRow);
        VarietyGrid->setRowHeight(1, kVarietyTallRow);
        VarietyGrid->setSpan(2, 0, 1, columns);
    }
    VarietyGrid->viewport()->update();
    UpdatePeriodHeader();
}

void TVarFrame::VarietyGridDrawCell(QPainter& painter, const QRect& cell, int row, int column)
{
    // With n ranges, columns 2 to n + 1 are the ranges, n + 2 is the small histogram and n + 4 has
    // its own text colour. For n = 5 that is 2 to 6, 7 and 9.
    const QPalette& colors = VarietyGrid->palette();
    const auto& rows = m_hourly.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    // The meaning of line.Objects depends on the cell: a group mark in the range columns of row 0,
    // a flag for having a histogram in column n + 2, and a text colour in column n + 4.
    const THourlyRow& line = rows[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(line.Cells.size()))
        return;
    const std::size_t at = static_cast<std::size_t>(column);
    const QString text = QString::fromStdString(line.Cells[at]);
    // Both bounds checks return before this save. Each later exit must restore, or the painter
    // state would carry over to the next cell.
    painter.save();
    painter.setFont(VarietyGrid->font());
    const int n = m_hourly.RangeCount();
    // Only the range columns of the header row can be marked as one group.
    const auto grouped = [&](int c) { return c >= 2 && c < n + 2 && line.Objects[static_cast<std::size_t>(c)] == 1; };
    if (row == 0) {
        if (grouped(column)) {
            // A grouped header: the run of marked cells shares one raised upper half.
            int first = column;
            int last = column;
            while (grouped(first - 1))
                --first;
            while (grouped(last + 1))
                ++last;
            const int left = VarietyGrid->columnViewportPosition(first);
            const int right = VarietyGrid->columnViewportPosition(last) + VarietyGrid->columnWidth(last);
            const int half = cell.height() / 2;
            // Each cell draws the upper half at the width of the whole run and is clipped to its
            // own slice, so the slices join into one caption. This works only if all cells of the
            // run have the same text before the bar.
            painter.setClipRect(cell);
            raisedCell(painter, QRect(left - 1, cell.top() - 1, right - left + 1, half + 1), beforeBar(text), colors);
            raisedCell(painter, QRect(cell.left() - 1, cell.top() + half, cell.width() + 1, cell.height() - half),
                afterBar(text), colors);
        } else {
            raisedCell(painter, cell.adjusted(-1, -1, 0, 0), afterBar(text), colors);
        }
        painter.restore();
        return;
    }
    if (row == 2) {
        raisedCell(painter, cell.adjusted(-1, -1, 0, 0), beforeBar(text), colors);
        painter.restore();
        return;
    }
    // Selection follows the current row, and rows 0 to 2 are never highlighted because they are
    // headings and the key row.
    const bool selected = VarietyGrid->selectionModel() != nullptr && row == VarietyGrid->currentRow() && row > 2;
    QColor back = colors.color(QPalette::Base);
    if (row == 1)
        back = m_context.Settings.PickCategory ? ToQColor(m_context.Colors.Color(kKeyCellColor)) : back;
    // Tested after the key colour, so the highlight has the last word on the background.
    if (selected)
        back = colors.color(QPalette::Highlight);
    painter.fillRect(cell, back);
    if (row == 1) {
        painter.setPen(kSilverLine);
        painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    // A selected row overrides the colour stored for column n + 4, so its text stays readable on
    // the highlight.
    QColor pen = colors.color(QPalette::Text);
    if (selected)
        pen = colors.color(QPalette::HighlightedText);
    else if (column == n + 4)
        pen = ToQColor(static_cast<TColor>(line.Objects[at]));
    painter.setPen(pen);
    if (column == n + 2) {
        // A zero flag gives n zeros in place of values, so the histogram still gets one entry per
        // range.
        const std::vector<std::int32_t> values = line.Objects[at] != 0 ? MiniHistogramValues(line, n)
                                                                       : std::vector<std::int32_t>(static_cast<std::size_t>(n), 0);
        DrawMiniHistogram(painter, cell.adjusted(3, 3, -3, -3), values,
            selected ? colors.color(QPalette::HighlightedText) : ToQColor(m_context.Colors.Color(kVkrmHistogramColor)));
    } else if (text.contains(QLatin1Char('|'))) {
        const int half = cell.height() / 2;
        const QRect upper(cell.left(), cell.top(), cell.width(), half);
        const QRect lower(cell.left(), cell.top() + half, cell.width(), cell.height() - half);
        DrawTextInRect(painter, upper, beforeBar(text), kAlignCenter);
        // Column 0 gets both lines of text without the divider. The inner save keeps the silver
        // pen from being used for the lower text.
        if (column != 0) {
            painter.save();
            painter.setPen(kSilverLine);
            painter.drawLine(cell.left(), cell.top() + half, cell.right(), cell.top() + half);
            painter.restore();
        }
        DrawTextInRect(painter, lower, afterBar(text), kAlignCenter);
    } else {
        DrawTextInRect(painter, cell, text, kAlignCenter);
    }
    painter.restore();
}

void TVarFrame::LegacyPopupGotoClick()
{
    // currentRow() is -1 when no cell is current, and it is passed on as is. A negative target
    // means there is nowhere to go, and the position stays unchanged.
    const std::int64_t target = m_hourly.GotoTarget(VarietyGrid->currentRow());
    if (target >= 0)
        SetPosition(static_cast<std::int32_t>(target));
}

void TVarFrame::MarkCheckClick()
{
    // One check box serves several sub-pages, so the index decides which setting it changes. On
    // other sub-pages a click does nothing.
    if (SubPageIndex == 2) {
        m_controls.ShowShortSegValues = MarkCheck->isChecked();
        // The model must get the new state before the charts are refreshed, because they read
        // MarksVisible() from it. The copy in m_controls is what the next BuildShortSegmentPage
        // passes on.
        m_shortSeg.SetShowValues(m_controls.ShowShortSegValues);
        showShortSegmentCharts();
    } else if (SubPageIndex == 4 || SubPageIndex == 5) {
        m_controls.ShowDistribValues = MarkCheck->isChecked();
        ShowDistribMarks();
    }
}
