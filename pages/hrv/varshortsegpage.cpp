// The short-segment variation sub-page: its charts, the period, criteria and range grids.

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
#include "pages/hrv/varcontrols.h"
#include "pages/hrv/vardistrib.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/varshortsegpage.h"
#include "study/research/research.h"
#include "widgets/controls/classicpaint.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/resizehook.h"

namespace {

constexpr int kVarietyRow = 17;
constexpr int kVarietyTallRow = 34;
constexpr int kVarGridPanelWidth = 334;
// Height of the strip with the period and criteria grids. They are made 2 pixels lower than this,
// which leaves a gap above the range grid.
constexpr int kVarietyTopHeight = 92;
// Index into the colour table, not a colour itself; it fills the criteria cells that drawGridCell
// picks out.
constexpr int kKeyCellColor = 3;
// The charts' lines and series.
constexpr int kChartLines = 1;
// These are colour table indices too. ApplyColors looks them up and replaces the fixed colours
// given to the series in buildView.
constexpr int kVkrmColor = 32;
constexpr int kPercColor = 33;
constexpr int kCritColor = 34;

// The draw callback supplies the cell contents, so a grid made here shows new data only after its
// viewport is repainted.
QTableWidget* varietyTable(QWidget* parent, int rows, int columns, const char* name, TDrawGridCell draw)
{
    QTableWidget* grid = VarRowsGrid(parent, rows, columns, kVarietyRow - 1, name, std::move(draw));
    grid->setFrameShape(QFrame::NoFrame);
    return grid;
}

// A bar series of the charts, `title` naming it for tests.
gui::TChartSeries& addBars(gui::TChart& chart, const char* title, TColor color)
{
    gui::TChartSeries& series = chart.AddSeries(gui::TSeriesKind::Bar);
    series.Title = QString::fromLatin1(title);
    series.Color = color;
    return series;
}

// The chart's title drawn over the walls before the series, in the colours of the moment.
void drawTitleBeforeSeries(gui::TChartWidget* widget, const TColorTable& colors)
{
    // The colour table is captured by reference and read at each drawing, so a changed colour
    // shows on the next repaint. The table must therefore outlive the widget.
    widget->Edit().OnBeforeDrawSeries = [widget, &colors](gui::TChartCanvas& canvas, const QRect& plot) {
        DrawVarChartTitle(widget->Chart(), canvas, plot, colors);
    };
}

} // namespace

// Both calculators are built from the base class's study, profile and periods before buildView
// runs, because the grids' drawing callbacks read from them. The view pointer is set last, since
// buildView is what creates the panel.
TVarShortSegPage::TVarShortSegPage(TVarFrame& frame)
    : TVarSubPage(frame)
    , m_shortSeg(m_study, m_profile, m_context.Vrs, m_periods)
    , m_criteria(m_study, m_profile, m_context.Vrs, m_periods)
{
    buildView(frame.FunctionPanel);
    m_view = VarietyPanel;
}

// Only the criteria are refreshed here; the charts and the range table are rebuilt by Recompute.
void TVarShortSegPage::PeriodChanged()
{
    FillReducedHrvCriteria();
}

void TVarShortSegPage::Enter(bool)
{
    m_frame.HystoEdit->setEnabled(false);
    m_frame.OnlyNNCheck->setEnabled(false);
}

std::optional<bool> TVarShortSegPage::Marks() const
{
    return m_frame.Controls().ShowShortSegValues;
}

// The flag is kept in the frame's controls, where Marks and Recompute read it, and is also handed
// to the calculator. Refilling the charts then applies it to both series without computing the
// segments again.
void TVarShortSegPage::SetMarks(bool shown)
{
    m_frame.Controls().ShowShortSegValues = shown;
    m_shortSeg.SetShowValues(shown);
    showShortSegmentCharts();
}

void TVarShortSegPage::PreparePopup(TVarPopup& popup, QWidget*, const QPoint&)
{
    popup.Marks->setVisible(true);
}

void TVarShortSegPage::ApplyColors()
{
    for (gui::TChartWidget* chart : { VkrmChart, PercChart })
        ApplyVarChartColors(chart->Edit(), m_context.Colors);
    // Series are addressed by number: in this chart 0 is the criterion and 1 the variation, the
    // order in which buildView adds them. Changing that order would swap the colours here and the
    // data in showShortSegmentCharts.
    gui::TChart& vkrm = VkrmChart->Edit();
    vkrm.BottomAxis().LabelsFont.Color = clWindow;
    vkrm.Series(0).Color = m_context.Colors.Color(kCritColor);
    vkrm.Series(0).Bar.Pen.Color = m_context.Colors.Color(kChartLines);
    vkrm.Series(1).Color = m_context.Colors.Color(kVkrmColor);
    PercChart->Edit().Series(0).Color = m_context.Colors.Color(kPercColor);
}

void TVarShortSegPage::ChartsMouseMove(gui::TChartWidget* widget, const QPoint& at)
{
    // The criterion bars stand behind the variation's: the hint is the variation's.
    const gui::TChart& chart = widget->Chart();
    const gui::TChartSeries& series = chart.Series(widget == VkrmChart ? 1 : 0);
    // A negative index means that no bar is under the pointer; the hint then stays empty, which
    // clears the previous one.
    const int bar = VarChartBarAt(chart, series, at.x());
    QString hint;
    if (bar >= 0)
        hint = QString::fromStdString(
            TVarDistributions::ShortSegBarHint(m_profile, bar, series.Value(bar).Y, widget == PercChart));
    // The mouse moves many times over one bar, so the hint is set only when its text differs.
    if (hint != widget->Hint())
        widget->SetHint(hint);
}

// Builds the widget tree once: the charts' panel on the left takes the spare width, the grids'
// panel on the right has a fixed one. Inside the two panels nothing is managed by a layout; the
// resize hooks place the children. The series must be added in the order that the other methods
// use as indices.
void TVarShortSegPage::buildView(QWidget* functions)
{
    VarietyPanel = new QWidget(functions);
    VarietyPanel->setObjectName(QStringLiteral("VarietyPanel"));
    auto* panel = new QHBoxLayout(VarietyPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    VarSubPanel = new QWidget(VarietyPanel);
    VarSubPanel->setObjectName(QStringLiteral("VarSubPanel"));
    ArrangeOnResize(VarSubPanel, [this] { VarSubPanelResize(); });
    VkrmChart = new gui::TChartWidget(VarSubPanel);
    VkrmChart->setObjectName(QStringLiteral("VkrmChart"));
    PercChart = new gui::TChartWidget(VarSubPanel);
    PercChart->setObjectName(QStringLiteral("PercChart"));
    {
        gui::TChart& chart = VkrmChart->Edit();
        SetUpVarChart(chart, QStringLiteral("Распределение ВКР"), QStringLiteral("ВКРМ, мс"));
        // Both series share a place on the axis instead of standing side by side, so each
        // variation bar can be compared with the criterion behind it.
        chart.BarLayout = gui::TBarLayout::Overlap;
        gui::TChartSeries& crit = addBars(chart, "CritSeries", RgbColor(255, 255, 0));
        crit.Bar.BrushColor = RgbColor(255, 255, 255);
        crit.Bar.Pen.Color = RgbColor(0, 255, 0);
        crit.Bar.WidthPercent = 50;
        crit.Bar.OffsetPercent = 40;
        // The bar itself shows just the upper limit of the criterion; this hook adds the line for
        // the lower one once the values are drawn.
        crit.OnAfterValues
            = [this](gui::TChartCanvas& canvas, const QRect& plot) { CritSeriesAfterDrawValues(canvas, plot); };
        addBars(chart, "VkrmSeries", RgbColor(0, 0, 255)).ValueFormat = "###0";
    }
    {
        gui::TChart& chart = PercChart->Edit();
        SetUpVarChart(chart, QStringLiteral("Распределение RRM"), QStringLiteral("prs, %"));
        // One label per range: the labels number the ranges, which a label between them cannot.
        chart.BottomAxis().Increment = 1;
        addBars(chart, "PercSeries", RgbColor(0, 255, 0)).ValueFormat = "###0%";
        chart.OnAxisLabel = [](const gui::TChartAxis& axis, double value, QString& text) {
            PercChartGetAxisLabel(axis, value, text);
        };
    }
    for (gui::TChartWidget* chart : { VkrmChart, PercChart }) {
        drawTitleBeforeSeries(chart, m_context.Colors);
        chart->OnMouseMove = [this, chart](const QPoint& at) { ChartsMouseMove(chart, at); };
        chart->OnContextMenu = [this](const QPoint&, const QPoint& global) { m_frame.ExecPopup(nullptr, QPoint(), global); };
    }

    VarGridPanel = new QWidget(VarietyPanel);
    VarGridPanel->setObjectName(QStringLiteral("VarGridPanel"));
    VarGridPanel->setFixedWidth(kVarGridPanelWidth);
    ArrangeOnResize(VarGridPanel, [this] { VarGridPanelResize(); });
    // Takes the address of the member, not its value: the callback is made while the grid is still
    // being created and the member is still null. It is dereferenced at painting time, when the
    // member already points to the grid.
    const auto draw = [this](QTableWidget** grid) {
        return [this, grid](QPainter& painter, const QRect& cell, int row, int column) {
            drawGridCell(*grid, painter, cell, row, column);
        };
    };
    PeriodGrid = varietyTable(VarGridPanel, 2, 1, "PeriodGrid", draw(&PeriodGrid));
    // The second row is twice as tall because the period text may be split into two lines.
    PeriodGrid->setRowHeight(1, kVarietyTallRow);
    PeriodGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CriteryGrid = varietyTable(VarGridPanel, CriteriaRowCount, 1, "CriteryGrid", draw(&CriteryGrid));
    CriteryGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VkrmGrid = varietyTable(VarGridPanel, 1, VkrmGridColumns, "VkrmGrid", draw(&VkrmGrid));
    for (QTableWidget* grid : { PeriodGrid, CriteryGrid, VkrmGrid }) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The request gives a point in viewport coordinates, so it is mapped through the viewport
        // and not through the grid, whose origin may differ.
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
            m_frame.ExecPopup(nullptr, QPoint(), grid->viewport()->mapToGlobal(at));
        });
    }
    panel->addWidget(VarSubPanel, 1);
    panel->addWidget(VarGridPanel);
    VarietyPanel->hide();
}

// ---- reduced-HRV criteria and the short-segment sub-page ------------------------------------------

void TVarShortSegPage::FillReducedHrvCriteria()
{
    m_criteria.FillReducedHrvCriteria();
    CriteryGrid->setEnabled(m_criteria.Enabled());
    CriteryGrid->viewport()->update();
}

// The order matters: the calculator is rebuilt first, since everything after it reads its results.
// The row count is set before the grid panel is arranged, because the scroll bar and the width of
// column 1 depend on it. The repaints come at the end, when sizes and data agree.
void TVarShortSegPage::Recompute(bool clear)
{
    m_shortSeg.BuildShortSegmentPage(clear, m_frame.Controls().ShowShortSegValues);
    VkrmGrid->setRowCount(static_cast<int>(m_shortSeg.VkrmGrid().size()));
    showShortSegmentCharts();
    VarGridPanelResize();
    PeriodGrid->viewport()->update();
    VkrmGrid->viewport()->update();
    m_frame.UpdatePeriodHeader();
}

// Copies the calculator's current bars into the charts and computes nothing itself, so SetMarks
// can call it too. Each series is cleared first, otherwise a second call would append the bars
// again.
void TVarShortSegPage::showShortSegmentCharts()
{
    gui::TChart& vkrmChart = VkrmChart->Edit();
    gui::TChartSeries& crit = vkrmChart.Series(0);
    gui::TChartSeries& vkrm = vkrmChart.Series(1);
    crit.Clear();
    vkrm.Clear();
    // Just the upper limit becomes a bar value; the lower one stays in the calculator, and
    // CritSeriesAfterDrawValues reads it from there by the same index.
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
    // The axis limits come from the calculator and are set after the values, so they fit the bars
    // just added.
    LimitVarChartAxis(vkrmChart, m_shortSeg.VkrmAxisMaximum());
    LimitVarChartAxis(percChart, m_shortSeg.PercAxisMaximum());
}

// Draws a horizontal line across each criterion bar at its lower limit. Bar i of the series and
// element i of the calculator's list describe the same range, as showShortSegmentCharts adds them
// in that order.
void TVarShortSegPage::CritSeriesAfterDrawValues(gui::TChartCanvas& canvas, const QRect&)
{
    const gui::TChart& chart = VkrmChart->Chart();
    const gui::TChartSeries& crit = chart.Series(0);
    const std::vector<TCriterionBar>& bars = m_shortSeg.CritBars();
    // The canvas is shared with the rest of the chart's drawing, so its pen is saved here and put
    // back after the loop.
    const QPen pen = canvas.Pen();
    canvas.SetPenColor(crit.Bar.Pen.Color);
    const gui::TChartAxis& axis = chart.VerticalAxisOf(crit);
    const int width = chart.BarWidth(crit);
    // Bounded by both counts, because a repaint may come when the calculator has a new list and
    // the series still holds the old one.
    for (int i = 0; i < crit.Count() && i < static_cast<int>(bars.size()); ++i) {
        const int left = chart.BarLeft(crit, i);
        const int y = axis.ValueToPixel(bars[static_cast<std::size_t>(i)].Lower);
        canvas.MoveTo(left, y);
        canvas.LineTo(left + width, y);
    }
    canvas.SetPen(pen);
}

// Turns the zero-based bar index on the bottom axis into a range number that starts at 1: "0"
// becomes "1" and "4" becomes "5". Other axes keep their text.
void TVarShortSegPage::PercChartGetAxisLabel(const gui::TChartAxis& axis, double value, QString& text)
{
    if (axis.Id() != gui::TAxisId::Bottom)
        return;
    bool number = false;
    const int index = text.toInt(&number);
    (void)value;
    // Text that is not a whole number counts as index 0 and so gives "1".
    text = QString::number((number ? index : 0) + 1);
}

void TVarShortSegPage::VarSubPanelResize()
{
    const int height = VarSubPanel->height();
    const int text = QFontMetrics(VkrmChart->font()).height();
    // The lower chart gets about one text line more than the upper. With a height of 400 and a
    // text height of 16, the upper chart has 192 pixels and the lower 208. A very low panel gives
    // 0, not a negative height.
    const int upper = std::max(height / 2 - text / 2, 0);
    VkrmChart->setGeometry(0, 0, VarSubPanel->width(), upper);
    PercChart->setGeometry(0, upper, VarSubPanel->width(), std::max(height - upper, 0));
}

// Places the period and criteria grids side by side at the top and the range grid under them.
// Recompute calls it as well as the resize hook, since a new row count can switch the scroll bar.
void TVarShortSegPage::VarGridPanelResize()
{
    const int width = VarGridPanel->width();
    const int periodWidth = width / 2;
    PeriodGrid->setGeometry(0, 0, periodWidth, kVarietyTopHeight - 2);
    // The right grid takes the remainder, so an odd width loses no pixel; a width of 334 gives 167
    // to each.
    CriteryGrid->setGeometry(periodWidth, 0, width - periodWidth, kVarietyTopHeight - 2);
    StretchGridColumn(PeriodGrid, 0);
    StretchGridColumn(CriteryGrid, 0);
    const int vkrmHeight = VarGridPanel->height() - kVarietyTopHeight;
    VkrmGrid->setGeometry(0, kVarietyTopHeight, width, std::max(vkrmHeight, 0));
    const int row = VkrmGrid->verticalHeader()->defaultSectionSize();
    // The range grid is shown only when there is room for more than two rows and a pixel: with
    // 16-pixel rows, from 34 pixels up.
    VkrmGrid->setVisible(vkrmHeight > 2 * row + 1);
    // The 0 stands for column 1, which the loop skips and which gets the remaining width below.
    const std::array<int, VkrmGridColumns> widths = { 20, 0, 52, 52, 40, 40 };
    for (int c = 0; c < VkrmGridColumns; ++c)
        if (c != 1)
            VkrmGrid->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    // Decided before column 1 is measured, because a visible scroll bar narrows the viewport. The
    // division counts the rows that fit whole.
    VkrmGrid->setVerticalScrollBarPolicy(
        VkrmGrid->viewport()->height() / row < VkrmGrid->rowCount() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The other columns take 204 pixels and 5 more are held back, so a viewport of 334 leaves 125
    // for this one. The subtracted numbers must follow the table of widths above.
    VkrmGrid->setColumnWidth(1, std::max(VkrmGrid->viewport()->width() - 20 - 52 - 52 - 40 - 40 - 5, 0));
}

// The cells of the short-segment grids: the period in two centred lines, the criteria as two
// columns, the range table centred.
void TVarShortSegPage::drawGridCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column)
{
    const QPalette& colors = grid->palette();
    QString text;
    bool key = false;
    if (grid == PeriodGrid) {
        text = row == 0 ? QStringLiteral("Период времени") : QString::fromStdString(m_shortSeg.PeriodText());
    } else if (grid == CriteryGrid) {
        const auto& rows = m_criteria.Rows();
        if (row >= 0 && row < static_cast<int>(rows.size()))
            text = QString::fromStdString(rows[static_cast<std::size_t>(row)]);
        // Rows 1 to 3 match counts 0 to 2. A cell is marked when its count is above zero; a
        // missing count is taken as 0 and leaves it plain.
        key = row >= 1 && row <= 3 && m_criteria.Enabled()
            && m_criteria.Counts()[static_cast<std::size_t>(row - 1)].value_or(0) > 0;
    } else if (grid == VkrmGrid) {
        const auto& rows = m_shortSeg.VkrmGrid();
        if (row >= 0 && row < static_cast<int>(rows.size()) && column >= 0 && column < VkrmGridColumns)
            text = QString::fromStdString(rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
    }
    // Row 0 is the heading in all three grids and is painted raised, without the marking and
    // greying below.
    if (row == 0) {
        VarRaisedCell(painter, cell.adjusted(column > 0 ? 0 : -1, -1, 1, 1), text, colors);
        return;
    }
    const bool pick = m_context.Settings.PickCategory && key;
    painter.fillRect(cell, pick ? ToQColor(m_context.Colors.Color(kKeyCellColor)) : colors.color(QPalette::Base));
    // An empty period is greyed even though its grid stays enabled.
    const bool grey = !grid->isEnabled() || (grid == PeriodGrid && text.isEmpty());
    painter.setPen(colors.color(grey ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    painter.setFont(grid->font());
    // A bar in the text separates its two parts: upper and lower line for the period, left and
    // right column for a criterion. Text without one is centred whole.
    const bool split = text.contains(QLatin1Char('|'));
    if (grid == PeriodGrid && split) {
        const int half = cell.height() / 2;
        DrawTextInRect(painter, QRect(cell.left(), cell.top(), cell.width(), half), VarBeforeBar(text), kAlignCenter);
        // The lower line takes the rest of the height, so a cell 33 pixels high is split into 16
        // and 17.
        DrawTextInRect(painter, QRect(cell.left(), cell.top() + half, cell.width(), cell.height() - half), VarAfterBar(text),
            kAlignCenter);
    } else if (grid == CriteryGrid && split) {
        // The first part starts 13 pixels in and is 45 wide, so the second begins at 58; these
        // three numbers must change together.
        DrawTextInRect(painter, QRect(cell.left() + 13, cell.top(), 45, cell.height()), VarBeforeBar(text), kAlignLeft);
        DrawTextInRect(painter, QRect(cell.left() + 58, cell.top(), std::max(cell.width() - 58, 0), cell.height()),
            VarAfterBar(text), kAlignLeft);
    } else {
        DrawTextInRect(painter, cell, text, kAlignCenter);
    }
}

