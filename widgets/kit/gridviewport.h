#pragma once

#include <QSize>

class QTableWidget;

// The size the grid's viewport has at the grid's present size. A grid resized while hidden lays
// its viewport out only as it shows, so until then its viewport keeps the size it had before;
// what is sized from the viewport (a column stretched to fill it, the rows it shows) takes this.
QSize GridViewportSize(const QTableWidget* grid);
