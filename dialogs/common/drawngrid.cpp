/*
 * Hands the painting of a table's cells to a callback, fits the rows to the font, and supplies the
 * drawing of heading and body cells that such a callback can use. A grid is set up first and
 * fitted once it has its font. Each row is one pixel taller than its content, and DrawGridCellBody
 * paints the grid line in that pixel.
 */
#include "dialogs/common/drawngrid.h"

#include <algorithm>

#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "widgets/controls/classicpaint.h"
#include "widgets/controls/collapsepanel.h"
#include "gui/paint/drawutils.h"

namespace {

class TCellPainter : public QStyledItemDelegate
{
public:
    TCellPainter(TDrawGridCell draw, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_draw(std::move(draw))
    {
    }

    // The painter is passed on without save and restore, so pen and brush set for one cell may
    // still be set for the next. The callback must set what it uses.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_draw(*painter, option.rect, index.row(), index.column());
    }

private:
    TDrawGridCell m_draw;
};

} // namespace

void SetUpDrawnGrid(QTableWidget* grid, int rowHeight, TDrawGridCell draw)
{
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight + kDrawnGridLine);
    grid->setShowGrid(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);
    grid->setItemDelegate(new TCellPainter(std::move(draw), grid));
}

int FitDrawnGridRows(QTableWidget* grid, int rowHeight)
{
    // With a rowHeight of 16 and a font 19 high the pitch is 19 + 1 = 20; five rows and a frame of
    // 1 then make the grid 5 * 20 + 2 = 102 high.
    const int pitch = std::max(rowHeight, grid->fontMetrics().height()) + kDrawnGridLine;
    grid->verticalHeader()->setDefaultSectionSize(pitch);
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowHeight(row, pitch);
    grid->resize(grid->width(), grid->rowCount() * pitch + 2 * grid->frameWidth());
    // Read back rather than computed, because resize keeps to the grid's minimum and maximum
    // height.
    return grid->height();
}

void FitDrawnGridRowsInConsole(TCollapsePanel* console, QTableWidget* grid, int rowHeight)
{
    // Taken before the fit changes the height. With y 10 and height 60 it is 70; a fitted height
    // of 75 gives grown = 75 + 10 - 70 = 5. The grid must be a direct child of the console, as its
    // y is compared with theirs.
    const int below = grid->y() + grid->height();
    const int grown = FitDrawnGridRows(grid, rowHeight) + grid->y() - below;
    for (QWidget* control : console->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control != grid && control->y() >= below)
            control->move(control->x(), control->y() + grown);
    console->SetExpandedHeight(console->ExpandedHeight() + grown);
}

void DrawGridHeading(QPainter& painter, const QRect& section, const QString& text, const QPalette& colors)
{
    QRect frame = section;
    painter.fillRect(frame, colors.color(QPalette::Button));
    Frame3D(painter, frame, colors.color(QPalette::Light), colors.color(QPalette::Dark), 1);
    painter.setPen(colors.color(QPalette::ButtonText));
    DrawTextInRect(painter, frame, text, kAlignCenter);
}

QRect DrawGridCellBody(QPainter& painter, const QRect& section, bool selected, bool currentRow, const QPalette& colors)
{
    const QRect cell = DrawnGridCell(section);
    const QColor line = colors.color(QPalette::Button);
    // For a section of 50 x 21 at 0, 0 the cell is 49 x 20, the lower line lies at y = 20 and the
    // right one at x = 49. Both run the section's full length and meet in the corner.
    painter.fillRect(QRect(section.x(), cell.bottom() + 1, section.width(), kDrawnGridLine), line);
    painter.fillRect(QRect(cell.right() + 1, section.y(), kDrawnGridLine, section.height()), line);
    QColor background = colors.color(QPalette::Base);
    if (selected)
        background = colors.color(QPalette::Highlight);
    else if (currentRow)
        background = kDrawnGridCurrentRow;
    painter.fillRect(cell, background);
    // Brush and pen are left set for the caller, who draws the cell's text next.
    painter.setBrush(background);
    painter.setPen(colors.color(selected ? QPalette::HighlightedText : QPalette::Text));
    return cell;
}
