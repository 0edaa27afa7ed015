#pragma once

class QAbstractScrollArea;
class QColor;
class QPainter;
class QRect;

// What the page grids of thumbnails and of trend rows share in their set-up and painting.

// A grid that scrolls by whole rows with its own bar: no frame, the vertical bar always shown and
// stepping one row, no horizontal bar, the keyboard focus taken by click and tab, the viewport
// painted opaque and following the pointer without a button held.
void SetUpRowGrid(QAbstractScrollArea& grid);

// Windows' Rectangle with a clear brush: the outline along the rectangle's edges in one colour;
// nothing for an empty rectangle.
void OutlineCell(QPainter& painter, const QRect& r, const QColor& color);
