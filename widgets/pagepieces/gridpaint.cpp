/*
 * Prepares scroll areas that paint their own rows, and outlines cells.
 */
#include "widgets/pagepieces/gridpaint.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>

void SetUpRowGrid(QAbstractScrollArea& grid)
{
    grid.setFrameShape(QFrame::NoFrame);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background, so the grid's painting must cover every pixel.
    grid.viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    grid.viewport()->setMouseTracking(true);
    grid.verticalScrollBar()->setSingleStep(1);
}

void OutlineCell(QPainter& painter, const QRect& r, const QColor& color)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel past the given size: 9 x 9 outlines 10 x 10.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}
