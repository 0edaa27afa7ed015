/*
 * Shows a column of equal-height trend rows, some held at the top and the rest scrolled by whole
 * rows. The scroll bar's value is the number of rows scrolled past, and TopRow, RowRect and RowAt
 * derive all positions from it, the fixed rows and the row height. Whatever changes one of these
 * or the viewport's height must therefore call updateScrollBar. User selection goes through
 * selectByUser, which asks and tells the page; SetCurrentRow does neither. Painting goes through
 * PaintRows into a back buffer, where the page can call PaintTrendRows.
 */
#include "widgets/pagepieces/viotrendgrid.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "gui/paint/drawutils.h"
#include "widgets/pagepieces/gridpaint.h"

TVioTrendGrid::TVioTrendGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    SetUpRowGrid(*this);
}

void TVioTrendGrid::SetRowObjects(std::vector<int> objects)
{
    m_objects = std::move(objects);
    // A shorter list can leave both the fixed rows and the current row past the end. Row 0 always
    // exists, so the upper bound is never below 1.
    m_fixedRows = std::clamp(m_fixedRows, 1, RowCount());
    if (m_currentRow >= RowCount())
        m_currentRow = RowCount() - 1;
    updateScrollBar();
    viewport()->update();
}

int TVioTrendGrid::RowObject(int row) const
{
    return row >= 1 && row < RowCount() ? m_objects[static_cast<std::size_t>(row - 1)] : -1;
}

void TVioTrendGrid::SetDefaultRowHeight(int height)
{
    // The height is a divisor in rowsThatFit and RowAt, so it must not reach 0.
    m_rowHeight = std::max(height, 1);
    updateScrollBar();
    viewport()->update();
}

void TVioTrendGrid::SetColumnWidth(int width)
{
    m_columnWidth = std::max(width, 0);
    viewport()->update();
}

void TVioTrendGrid::SetFixedRows(int rows)
{
    m_fixedRows = std::clamp(rows, 1, RowCount());
    updateScrollBar();
    viewport()->update();
}

void TVioTrendGrid::SetCurrentRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    m_currentRow = row;
    makeVisible(row);
    viewport()->update();
}

int TVioTrendGrid::TopRow() const
{
    return m_fixedRows + verticalScrollBar()->value();
}

int TVioTrendGrid::fixedHeight() const
{
    // Row 0 counts one pixel: with two fixed rows of 90 the scrolled part starts at 1 + 90 = 91.
    return 1 + (m_fixedRows - 1) * m_rowHeight;
}

int TVioTrendGrid::rowsThatFit() const
{
    // Counts whole rows only: a viewport 300 high with 91 fixed gives 209 / 90 = 2. The minimum of
    // 1 keeps scrolling possible in a tiny viewport.
    return std::max((viewport()->height() - fixedHeight()) / m_rowHeight, 1);
}

QRect TVioTrendGrid::RowRect(int row) const
{
    if (row < 0 || row >= RowCount())
        return {};
    if (row == 0)
        return QRect(0, 0, m_columnWidth, 1);
    int y = 0;
    if (row < m_fixedRows) {
        y = 1 + (row - 1) * m_rowHeight;
    } else {
        if (row < TopRow())
            return {};
        y = fixedHeight() + (row - TopRow()) * m_rowHeight;
    }
    // A row cut off by the lower edge still gets its full height; only one starting below the edge
    // counts as not shown.
    if (y >= viewport()->height())
        return {};
    return QRect(0, y, m_columnWidth, m_rowHeight);
}

int TVioTrendGrid::RowAt(int y) const
{
    if (y < 0)
        return -1;
    if (y < 1)
        return 0;
    if (y < fixedHeight())
        return 1 + (y - 1) / m_rowHeight;
    // With TopRow 4, fixed height 91 and row height 90, y = 200 gives 4 + 109 / 90 = row 5.
    const int row = TopRow() + (y - fixedHeight()) / m_rowHeight;
    return row < RowCount() ? row : -1;
}

void TVioTrendGrid::updateScrollBar()
{
    const int scrolled = RowCount() - m_fixedRows;
    QScrollBar* bar = verticalScrollBar();
    // Stops with the last row in view: 10 rows, 2 fixed and 2 that fit give a maximum of 6, so the
    // top row is 8 and rows 8 and 9 show.
    bar->setRange(0, std::max(scrolled - rowsThatFit(), 0));
    bar->setPageStep(rowsThatFit());
}

void TVioTrendGrid::makeVisible(int row)
{
    if (row < m_fixedRows)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int index = row - m_fixedRows;
    if (index < bar->value())
        bar->setValue(index);
    else if (index >= bar->value() + rowsThatFit())
        bar->setValue(index - rowsThatFit() + 1);
}

void TVioTrendGrid::selectByUser(int row)
{
    // Pressing the current row again is not reported. The arrow keys rely on this range check at
    // both ends.
    if (row < 1 || row >= RowCount() || row == m_currentRow)
        return;
    if (CanSelect && !CanSelect(row))
        return;
    // Set before makeVisible, since scrolling can call OnTopLeftChanged at once, and the page then
    // already sees the new current row.
    m_currentRow = row;
    makeVisible(row);
    viewport()->update();
    if (OnSelected)
        OnSelected(row);
}

void TVioTrendGrid::paintEvent(QPaintEvent*)
{
    if (m_buffer.size() != viewport()->size())
        m_buffer = QImage(viewport()->size(), QImage::Format_RGB32);
    m_buffer.fill(palette().color(QPalette::Button));
    if (PaintRows) {
        // The inner scope ends this painter before the buffer is copied to the viewport.
        QPainter rows(&m_buffer);
        PaintRows(rows);
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, m_buffer);
}

void TVioTrendGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void TVioTrendGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() == Qt::LeftButton)
        selectByUser(RowAt(event->position().toPoint().y()));
    if (OnMouseDown)
        OnMouseDown(event);
}

void TVioTrendGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
}

void TVioTrendGrid::keyPressEvent(QKeyEvent* event)
{
    // The page sees the key first and can keep it from the grid.
    if (OnKeyDown && OnKeyDown(event))
        return;
    int row = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        row = m_currentRow - 1;
        break;
    case Qt::Key_Down:
        row = m_currentRow + 1;
        break;
    case Qt::Key_Home:
        row = m_fixedRows;
        break;
    case Qt::Key_End:
        row = RowCount() - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    selectByUser(row);
}

void TVioTrendGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (OnContextMenu)
        OnContextMenu(event->globalPos());
}

// The base class is not called, so no pixels are shifted; the whole viewport is repainted, which
// keeps the fixed rows in place.
void TVioTrendGrid::scrollContentsBy(int, int)
{
    if (OnTopLeftChanged)
        OnTopLeftChanged();
    viewport()->update();
}

int TVioTrendGrid::HeartRateFixedRows(bool fixHeartRate, int rowCount)
{
    return fixHeartRate && rowCount > 2 ? 2 : 1;
}

void TVioTrendGrid::ShowRows(std::vector<int> objects, bool fixHeartRate)
{
    // The objects go first because SetFixedRows clamps to the new row count. With no objects, the
    // min below keeps the current row at 0.
    SetRowObjects(std::move(objects));
    SetFixedRows(HeartRateFixedRows(fixHeartRate, RowCount()));
    if (CurrentRow() < FixedRows())
        SetCurrentRow(std::min(FixedRows(), RowCount() - 1));
}

void TVioTrendGrid::FixHeartRate(bool fixHeartRate)
{
    const int fixed = HeartRateFixedRows(fixHeartRate, RowCount());
    SetFixedRows(fixed);
    const int current = CurrentRow();
    if (current < fixed && current + 1 < RowCount())
        SetCurrentRow(current + 1);
}

QPoint TVioTrendGrid::PointInPicture(const QPoint& at, const QRect& cell)
{
    return { at.x() - cell.left() - 3, at.y() - cell.top() - 2 };
}

QRect TVioTrendGrid::HitRect(const render::TBufferedPicture::THit& hit, const QRect& cell)
{
    const int left = cell.left() + 3;
    const int top = cell.top() + 2;
    // This QRect constructor includes its second corner, hence the - 1: a hint from 10 to 20 in a
    // cell at 0 covers 13 to 22, ten pixels.
    return QRect(
        QPoint(hit.Hint.left + left, hit.Hint.top + top), QPoint(hit.Hint.right + left - 1, hit.Hint.bottom + top - 1));
}

void TVioTrendGrid::PaintTrendRows(QPainter& painter, const TTrendRowLook& look,
    const std::function<TTrendRowPicture(int object, const QRect& cell)>& draw, const QRect* hint) const
{
    struct TLine
    {
        int X;
        int Y1;
        int Y2;
    };
    // Position lines are kept until all rows are drawn, because they can reach into neighbouring
    // cells, which a later row would paint over.
    std::vector<TLine> lines;
    for (int row = 0; row < RowCount(); ++row) {
        const QRect cell = RowRect(row);
        if (cell.isEmpty())
            continue;
        const TTrendRowPicture shown = row == 0 ? TTrendRowPicture {} : draw(RowObject(row), cell);
        if (shown.Picture == nullptr) {
            if (look.Blank.isValid())
                painter.fillRect(cell, look.Blank);
            continue;
        }
        painter.drawImage(cell.left() + 3, cell.top() + 2, *shown.Picture);
        QRect frame = cell;
        if (look.WideFrame) {
            OutlineCell(painter, frame, look.Window);
            frame.adjust(1, 0, -1, 0);
        } else {
            frame.adjust(0, 0, -1, 0);
        }
        OutlineCell(painter, frame, look.Window);
        frame.adjust(1, 1, -1, -1);
        const int x = shown.PositionX;
        if (row == m_currentRow) {
            if (x >= 0)
                lines.push_back({ cell.left() + x + 3, cell.top(), cell.bottom() + 1 });
            // Each ring lies one pixel inside the last, over the picture's edge.
            for (int k = 0; k < 3; ++k, frame.adjust(1, 1, -1, -1))
                OutlineCell(painter, frame, look.Highlight);
        } else {
            OutlineCell(painter, frame, look.Window);
            if (x >= 0)
                lines.push_back({ cell.left() + x + 3, cell.top() - 1, cell.bottom() + 2 });
            if (row == look.DividerRow)
                DrawLineColored(painter, 0, cell.bottom(), viewport()->width(), cell.bottom(), look.Divider);
        }
    }
    for (const TLine& line : lines)
        NotXorVerticalLine(painter, line.X, line.Y1, line.Y2, look.Highlight);
    // Drawn last, so that it combines with the finished pixels.
    if (hint != nullptr)
        XorFocusRect(painter, *hint);
}
