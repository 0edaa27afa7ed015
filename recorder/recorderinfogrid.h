#pragma once

#include <QStyle>
#include <QStyledItemDelegate>

class QLabel;
class QTableWidget;

// The cells of the recorder windows' information grids: window text on the window colour,
// vertically centred and shortened to fit; titles (column 0) left, values centred. The grids are
// disabled, display only, so the palette's disabled look is not wanted.
class TRecorderInfoCellPainter final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A recorder window's two-column information grid named `name`, of `rows` rows `rowHeight` high,
// at `rect`: no headers, no scroll bars, its cells painted by TRecorderInfoCellPainter. The
// caller sets the column widths.
QTableWidget* MakeRecorderInfoGrid(QWidget* parent, const QString& name, int rows, int rowHeight, const QRect& rect);

// The top of a recorder window that shows what a recorder holds: the style's message icon (32 x 32
// at 12, 10), the information text, centred and wrapped, and under them the information grid,
// disabled, display only. The window makes them with MakeInfoPanel and sets the grid's columns.
struct TRecorderInfoPanel
{
    QLabel* IcoImage = nullptr;
    QLabel* InfoLabel = nullptr;
    QTableWidget* InfoGrid = nullptr;

    void MakeInfoPanel(QWidget* window, QStyle::StandardPixmap icon, const QRect& textRect, int gridRows,
        int gridRowHeight, const QRect& gridRect);
};
