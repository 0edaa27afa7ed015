/*
 * Builds the picture, message and two-column grid that form the top of a window, and paints the
 * grid's cells. MakeInfoPanel creates the three widgets and gets its grid from
 * MakeRecorderInfoGrid, which installs the delegate whose paint then draws each cell. Texts and
 * column widths are left to the caller.
 */
#include "recorder/recorderinfogrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>

#include "gui/paint/drawutils.h"

void TRecorderInfoCellPainter::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Colours come from the application's palette with the Active group named outright; the
    // selection and focus flags in the option are not consulted.
    const QPalette palette = QApplication::palette();
    painter->save();
    painter->fillRect(option.rect, palette.color(QPalette::Active, QPalette::Window));
    painter->setPen(palette.color(QPalette::Active, QPalette::WindowText));
    painter->setFont(option.font);
    DrawTextInRect(*painter, option.rect.adjusted(2, 0, -2, 0), index.data().toString(),
        index.column() == 0 ? kAlignLeft : kAlignCenter);
    painter->restore();
}

QTableWidget* MakeRecorderInfoGrid(QWidget* parent, const QString& name, int rows, int rowHeight, const QRect& rect)
{
    auto* grid = new QTableWidget(rows, 2, parent);
    grid->setObjectName(name);
    grid->setGeometry(rect);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The permitted minimum is set together with the default, as a style's own minimum can exceed
    // a row as low as 13 pixels.
    grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not own its delegate, so the grid is made its parent.
    grid->setItemDelegate(new TRecorderInfoCellPainter(grid));
    return grid;
}

void TRecorderInfoPanel::MakeInfoPanel(QWidget* window, QStyle::StandardPixmap icon, const QRect& textRect,
    int gridRows, int gridRowHeight, const QRect& gridRect)
{
    IcoImage = new QLabel(window);
    IcoImage->setObjectName(QStringLiteral("IcoImage"));
    IcoImage->setGeometry(12, 10, 32, 32);
    IcoImage->setPixmap(window->style()->standardIcon(icon).pixmap(32, 32));
    InfoLabel = new QLabel(window);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setGeometry(textRect);
    InfoLabel->setAlignment(Qt::AlignCenter);
    InfoLabel->setWordWrap(true);
    InfoGrid = MakeRecorderInfoGrid(window, QStringLiteral("InfoGrid"), gridRows, gridRowHeight, gridRect);
    InfoGrid->setEnabled(false);
}
