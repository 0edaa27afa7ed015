#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class TSummaryGrid;

// The colours the summary grid is drawn in.
struct TSummaryColors
{
    QColor Window = QColor(255, 255, 255);
    QColor Text = QColor(0, 0, 0);
    QColor GrayText = QColor(128, 128, 128);
    QColor Highlight = QColor(255, 255, 225); // entry 3 of the colour table
    QColor Face = QColor(212, 208, 200); // button face behind a heading
    QColor Light = QColor(255, 255, 255); // button highlight: the raised frame's top and left
    QColor Shadow = QColor(128, 128, 128); // button shadow: its bottom and right
    QColor Line = QColor(192, 192, 192); // the grid lines
};

// Where the rows and columns of the grid lie: columns 0 and 1 of fixed widths, column 2 the rest,
// rows of one height, each cell followed by a one-pixel grid line.
struct TSummaryGeometry
{
    int Widths[3] = { 148, 36, 100 };
    int RowHeight = 12;
    int FirstRow = 0; // the row at the top (scrolled)

    int ColumnLeft(int column) const;
    int RowTop(int row) const;
    QRect CellRect(int column, int row) const;
    // The column and row at a point; -1 outside.
    int ColumnAt(int x) const;
    int RowAt(int y) const;
};

// Draws the visible rows of the grid into `target`: a merged block once, over the cells it spans,
// with the text of its top-left cell; headings raised on the button face; highlighted cells on the
// highlight colour; texts shortened with a trailing ellipsis, centred or one pixel from the left.
void PaintSummaryGrid(QPainter& painter, const QRect& target, const TSummaryGrid& grid,
    const TSummaryGeometry& geometry, const TSummaryColors& colors, bool enabled);

// The block a merged cell belongs to: from its top-left cell across and down over the cells of
// the same identifier; the cell alone without an identifier.
QRect SummaryBlock(const TSummaryGrid& grid, int column, int row);

// The grid of the conclusion page over a TSummaryGrid it does not own: a vertical scroll bar only
// when the rows do not fit, column 2 taking the width the first two leave, hints of the value
// texts that do not fit their column.
class TSummaryGridView : public QAbstractScrollArea
{
public:
    explicit TSummaryGridView(const TSummaryGrid& grid, QWidget* parent = nullptr);

    void SetColumnWidths(int column0, int column1);
    void SetColors(const TSummaryColors& colors);
    const TSummaryGeometry& Geometry() const { return m_geometry; }
    // The rows changed: the scroll range and column 2 follow.
    void Relayout();
    // The hint over a point of the viewport: the text of a value cell (row 1 on, column 1 or 2)
    // that is wider than its column, followed by "|"; empty elsewhere.
    QString HintAt(const QPoint& at) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    const TSummaryGrid& m_grid;
    TSummaryGeometry m_geometry;
    TSummaryColors m_colors;
};
