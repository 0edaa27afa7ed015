/*
 * Sets up a two-column table that only shows text, paints its cells itself, and builds the common
 * frame of the dialogs that hold it. Row colours live in a vector sized once from the row count,
 * and the painter reads them through RowColor at each paint. The constructor gives each cell an
 * item, so SetTitles and SetValues write without a null test. BevelBox and Grid stay null until
 * makeDetailsFrame has run.
 */
#include "dialogs/common/detailsgrid.h"

#include <algorithm>

#include <QDialog>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "widgets/controls/bevelbox.h"

#include "gui/paint/drawutils.h"

class TDetailsGrid::TCellPainter : public QStyledItemDelegate
{
public:
    explicit TCellPainter(TDetailsGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    // The base class is not called, so of an item's data only its text shows; fonts, colours or
    // icons set on items have no effect.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->fillRect(option.rect, m_grid->RowColor(index.row()));
        painter->setPen(option.palette.color(QPalette::Active, QPalette::WindowText));
        const QRect rect = index.column() == 0 ? option.rect.adjusted(1, 0, 0, 0) : option.rect;
        DrawTextInRect(*painter, rect, index.data().toString(),
            (index.column() == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        painter->restore();
    }

private:
    TDetailsGrid* m_grid;
};

TDetailsGrid::TDetailsGrid(int rows, int rowHeight, QWidget* parent)
    : QTableWidget(rows, 2, parent)
    , m_colors(static_cast<std::size_t>(rows), palette().color(QPalette::Base))
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Lowered before the row height is set, since the style's own minimum could keep the rows
    // taller than rowHeight.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(true);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A view does not own its delegate; the grid, passed as parent, deletes it.
    setItemDelegate(new TCellPainter(this));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 2; ++column)
            setItem(row, column, new QTableWidgetItem());
}

void TDetailsGrid::SetColumn0Width(int width, int spare)
{
    // Needs the grid's final width, so set the geometry first. A grid 300 wide with a frame of 1,
    // width 120 and spare 4 gives column 1 300 - 2 - 120 - 4 = 174.
    setColumnWidth(0, width);
    // The client width from the frame, since the viewport takes its size only when first shown.
    setColumnWidth(1, std::max(0, this->width() - 2 * frameWidth() - width - spare));
}

void TDetailsGrid::SetTitles(const QStringList& titles)
{
    // Surplus titles are ignored, and rows without a title keep the text they had.
    for (int row = 0; row < rowCount() && row < titles.size(); ++row)
        item(row, 0)->setText(titles[row]);
}

void TDetailsGrid::SetValues(const QStringList& values)
{
    for (int row = 0; row < rowCount() && row < values.size(); ++row)
        item(row, 1)->setText(values[row]);
}

void TDetailsGrid::SetRowColor(int row, const QColor& color)
{
    // A row outside the table changes nothing; RowColor answers such a row with an invalid colour.
    if (row >= 0 && row < static_cast<int>(m_colors.size()))
        m_colors[static_cast<std::size_t>(row)] = color;
    viewport()->update();
}

QString TDetailsGrid::Text(int column, int row) const
{
    // item() takes the row first, the reverse of this method's own parameters.
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

QColor TDetailsGrid::RowColor(int row) const
{
    return row >= 0 && row < static_cast<int>(m_colors.size()) ? m_colors[static_cast<std::size_t>(row)] : QColor();
}

void TDetailsWnd::makeDetailsFrame(
    const QString& caption, const QRect& box, int rows, int rowHeight, const QRect& grid, const QRect& close)
{
    BevelBox = new TBevelBox(caption, this);
    BevelBox->setGeometry(box);
    QFont bold = font();
    bold.setBold(true);
    BevelBox->setFont(bold);
    Grid = new TDetailsGrid(rows, rowHeight, BevelBox);
    QFont plain = font();
    plain.setBold(false); // set outright, or the grid would take the box's bold
    Grid->setFont(plain);
    Grid->setGeometry(grid);
    ButtonCancel = new QPushButton(QStringLiteral("Закрыть"), this);
    ButtonCancel->setGeometry(close);
    ButtonCancel->setDefault(true);
    // 2 is neither Rejected (0) nor Accepted (1), so the dialog's result tells this button from
    // both.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
}
