// The hourly ВКРМ and СВВР table.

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
#include "pages/hrv/varframe.h"
#include "pages/hrv/varhourlypage.h"
#include "study/research/research.h"
#include "widgets/controls/classicpaint.h"
#include "widgets/kit/controlutils.h"

namespace {

constexpr int kHourlyRow = 17;
// Twice the plain height, so that a cell in the top two rows can be cut at half height into two
// lines of text.
constexpr int kHourlyTallRow = 34;
const QColor kHourlySilverLine(192, 192, 192);

} // namespace

// The base is constructed before m_hourly, which is what lets the table be built from the
// inherited study, profile, settings and periods.
TVarHourlyPage::TVarHourlyPage(TVarFrame& frame)
    : TVarTableSubPage(frame)
    , m_hourly(m_study, m_profile, m_context.Vrs, m_periods)
{
    buildView(frame.FunctionPanel);
    setTableView(VarietyGrid);
    // The popup belongs to the frame, so the page is passed as the context object: Qt drops the
    // connection when the page is destroyed.
    connect(frame.Popup.Goto, &QAction::triggered, this, [this] { GotoClick(); });
}

void TVarHourlyPage::Initialize()
{
    m_gridWidths.Read(m_context.Store);
}

void TVarHourlyPage::SaveState()
{
    std::vector<std::int32_t> widths;
    for (int c = 0; c < VarietyGrid->columnCount(); ++c)
        widths.push_back(VarietyGrid->columnWidth(c));
    // The live widths are always collected, but the store is written only when TakeColumnWidths
    // returns true. The range count goes with them because the number of columns depends on it.
    if (m_gridWidths.TakeColumnWidths(widths, m_hourly.RangeCount()))
        m_gridWidths.Write(m_context.Store);
}

void TVarHourlyPage::ApplyColors()
{
    // Cells look up their colours each time they are drawn, so a repaint is enough and the table
    // need not be built again.
    VarietyGrid->viewport()->update();
}

void TVarHourlyPage::PreparePopup(TVarPopup& popup, QWidget*, const QPoint&)
{
    popup.Goto->setVisible(true);
    // The same test as in GotoClick: a negative target means the row has no place to go to. With
    // no current cell the row passed is -1.
    popup.Goto->setEnabled(m_hourly.GotoTarget(VarietyGrid->currentRow()) >= 0);
}

void TVarHourlyPage::buildView(QWidget* functions)
{
    // The grid starts without columns; Recompute sets their number once the table has been built.
    VarietyGrid = VarRowsGrid(functions, HourlyClearedRows, 0, kHourlyRow - 1, "VarietyGrid",
        [this](QPainter& painter, const QRect& cell, int row, int column) {
            VarietyGridDrawCell(painter, cell, row, column);
        });
    VarietyGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VarietyGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VarietyGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scroll area reports the menu position in viewport coordinates, so the viewport does
        // the mapping and not the grid.
        m_frame.ExecPopup(nullptr, QPoint(), VarietyGrid->viewport()->mapToGlobal(at));
    });
    VarietyGrid->hide();
}


// Builds the table first, then fits the grid to it: columns, spans, rows. The texts are not copied
// into grid items; VarietyGridDrawCell reads them from m_hourly, so the final repaint is what
// shows the new values.
void TVarHourlyPage::Recompute(bool clear)
{
    m_hourly.BuildHourlyTable(clear);
    const int columns = m_hourly.ColumnCount();
    const auto& rows = m_hourly.Rows();
    // Widths are laid out only when the number of columns changes. A recompute with the same
    // number keeps the widths the user has dragged.
    if (VarietyGrid->columnCount() != columns) {
        VarietyGrid->setColumnCount(columns);
        ApplyHourlyColumnWidths(VarietyGrid, m_gridWidths, m_hourly.RangeCount(), m_frame.FunctionPanel->width(),
            QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->size().width() : 1366);
    }
    // The old band across row 2 may cover a different number of columns, so spans are removed
    // before the new one is set.
    VarietyGrid->clearSpans();
    VarietyGrid->setRowCount(static_cast<int>(rows.size()));
    // Row 2 must exist before it can be given a span, and the tall rows come before it.
    if (VarietyGrid->rowCount() > 2) {
        VarietyGrid->setRowHeight(0, kHourlyTallRow);
        VarietyGrid->setRowHeight(1, kHourlyTallRow);
        VarietyGrid->setSpan(2, 0, 1, columns);
    }
    VarietyGrid->viewport()->update();
    m_frame.UpdatePeriodHeader();
}

// Draws one cell straight from the table. Row 0 is the header, row 1 a two-line summary, row 2 a
// raised band across the grid, and rows from 3 on can show the selection. With n ranges, columns 2
// to n + 1 hold the ranges, n + 2 the histogram and n + 4 a text with its own colour; for n = 5
// these are 2 to 6, 7 and 9.
void TVarHourlyPage::VarietyGridDrawCell(QPainter& painter, const QRect& cell, int row, int column)
{
    const QPalette& colors = VarietyGrid->palette();
    const auto& rows = m_hourly.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    const THourlyRow& line = rows[static_cast<std::size_t>(row)];
    // Objects is read at the same index further down, so a row has to carry it at the same length
    // as Cells.
    if (column < 0 || column >= static_cast<int>(line.Cells.size()))
        return;
    const std::size_t at = static_cast<std::size_t>(column);
    const QString text = QString::fromStdString(line.Cells[at]);
    painter.save();
    painter.setFont(VarietyGrid->font());
    const int n = m_hourly.RangeCount();
    // Only the range columns of the header row can be marked as one group.
    const auto grouped = [&](int c) { return c >= 2 && c < n + 2 && line.Objects[static_cast<std::size_t>(c)] == 1; };
    if (row == 0) {
        // Each cell of a run finds the whole run for itself. With columns 3, 4 and 5 marked,
        // painting column 4 walks back to 3 and on to 5. The walks end because grouped is false
        // outside the range columns.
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
            // The upper half is drawn at the width of the whole run but clipped to this cell, so
            // each cell paints its own slice. The slices join only if the cells of a run hold the
            // same text before the bar.
            painter.setClipRect(cell);
            VarRaisedCell(painter, QRect(left - 1, cell.top() - 1, right - left + 1, half + 1), VarBeforeBar(text), colors);
            VarRaisedCell(painter, QRect(cell.left() - 1, cell.top() + half, cell.width() + 1, cell.height() - half),
                VarAfterBar(text), colors);
        } else {
            VarRaisedCell(painter, cell.adjusted(-1, -1, 0, 0), VarAfterBar(text), colors);
        }
        painter.restore();
        return;
    }
    if (row == 2) {
        VarRaisedCell(painter, cell.adjusted(-1, -1, 0, 0), VarBeforeBar(text), colors);
        painter.restore();
        return;
    }
    const bool selected = VarietyGrid->selectionModel() != nullptr && row == VarietyGrid->currentRow() && row > 2;
    QColor back = colors.color(QPalette::Base);
    if (row == 1)
        back = m_context.Settings.PickCategory ? ToQColor(m_context.Colors.Color(color::NavigatorBackground)) : back;
    if (selected)
        back = colors.color(QPalette::Highlight);
    painter.fillRect(cell, back);
    if (row == 1) {
        painter.setPen(kHourlySilverLine);
        painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    QColor pen = colors.color(QPalette::Text);
    // The selection wins over the cell's own colour, so the text keeps its contrast with the
    // highlight. Otherwise Objects in column n + 4 is read as a colour, not as a mark.
    if (selected)
        pen = colors.color(QPalette::HighlightedText);
    else if (column == n + 4)
        pen = ToQColor(static_cast<TColor>(line.Objects[at]));
    painter.setPen(pen);
    if (column == n + 2) {
        // A zero object means there are no values to show; n zeros are passed instead, so the
        // histogram still gets one value per range.
        const std::vector<std::int32_t> values = line.Objects[at] != 0 ? MiniHistogramValues(line, n)
                                                                       : std::vector<std::int32_t>(static_cast<std::size_t>(n), 0);
        DrawMiniHistogram(painter, cell.adjusted(3, 3, -3, -3), values,
            selected ? colors.color(QPalette::HighlightedText)
                     : ToQColor(m_context.Colors.Color(color::ShortSegmentVariation)));
    } else if (text.contains(QLatin1Char('|'))) {
        // The lower half takes the odd pixel: a height of 17 gives 8 and 9, a height of 34 gives
        // 17 and 17.
        const int half = cell.height() / 2;
        const QRect upper(cell.left(), cell.top(), cell.width(), half);
        const QRect lower(cell.left(), cell.top() + half, cell.width(), cell.height() - half);
        DrawTextInRect(painter, upper, VarBeforeBar(text), kAlignCenter);
        if (column != 0) {
            // The inner save and restore keep the silver pen from reaching the lower text, which
            // needs the pen chosen above.
            painter.save();
            painter.setPen(kHourlySilverLine);
            painter.drawLine(cell.left(), cell.top() + half, cell.right(), cell.top() + half);
            painter.restore();
        }
        DrawTextInRect(painter, lower, VarAfterBar(text), kAlignCenter);
    } else {
        DrawTextInRect(painter, cell, text, kAlignCenter);
    }
    painter.restore();
}

void TVarHourlyPage::GotoClick()
{
    const std::int64_t target = m_hourly.GotoTarget(VarietyGrid->currentRow());
    if (target >= 0)
        m_frame.SetPosition(static_cast<std::int32_t>(target));
}

