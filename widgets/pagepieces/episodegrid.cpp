/*
 * Turns a plain QTableWidget into an episode table with its own header and cell painting, fills it
 * and hit-tests its check images. SetUpEpisodeGrid comes first, once the columns, titles and
 * widths are in place, because it reads them back from the table. FillEpisodeGridRows then stores
 * texts and flags in the items, and the cell painter reads them at paint time together with the
 * episode count from the closure. A section is one pixel larger than its cell each way, and
 * painting, row height and hit-testing all count that pixel alike.
 */
#include "widgets/pagepieces/episodegrid.h"

#include <algorithm>

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "gui/paint/drawutils.h"
#include "widgets/controls/checktree.h"
#include "widgets/controls/classicpaint.h"
#include "widgets/pagepieces/quantepisodes.h"

namespace {

constexpr int kEpisodeGridLine = 1;
// Holds a row's Included flag. The fill writes it in every column, the painter reads it in the
// report column.
constexpr int kEpisodeFlagRole = Qt::UserRole;

class TEpisodeHeader : public QHeaderView
{
public:
    explicit TEpisodeHeader(QTableWidget* grid)
        : QHeaderView(Qt::Horizontal, grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Interactive);
        // Without this the style's own minimum would limit how narrow a column can be.
        setMinimumSectionSize(1);
        setFixedHeight(EpisodeGridRowHeight + kEpisodeGridLine);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        const QPalette& colors = palette();
        QRect frame = rect;
        painter->fillRect(frame, colors.color(QPalette::Button));
        Frame3D(*painter, frame, colors.color(QPalette::Light), colors.color(QPalette::Dark), 1);
        painter->setPen(colors.color(QPalette::ButtonText));
        painter->setFont(font());
        const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
        DrawTextInRect(*painter, frame, text, kAlignCenter);
    }
};

class TEpisodeCellPainter : public QStyledItemDelegate
{
public:
    TEpisodeCellPainter(QTableWidget* grid, int reportColumn, std::function<int()> episodes)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
        , m_reportColumn(reportColumn)
        , m_episodes(std::move(episodes))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect section = option.rect;
        // The last pixel column and row of the section are kept for the grid lines: a section of
        // 50 x 18 leaves a cell of 49 x 17.
        const QRect cell = section.adjusted(0, 0, -kEpisodeGridLine, -kEpisodeGridLine);
        const QPalette& colors = m_grid->palette();
        painter->save();
        const QColor line = colors.color(QPalette::Button);
        // These two strips are the table's grid, since SetUpEpisodeGrid turns Qt's own off.
        painter->fillRect(QRect(section.x(), cell.bottom() + 1, section.width(), kEpisodeGridLine), line);
        painter->fillRect(QRect(cell.right() + 1, section.y(), kEpisodeGridLine, section.height()), line);

        const int row = index.row();
        const bool current = row == m_grid->currentRow();
        const bool focused = current && index.column() == m_grid->currentColumn() && m_grid->hasFocus();
        // The count is asked at each paint, so a changed number of episodes shows at the next
        // repaint without a refill.
        const bool episode = row < m_episodes();
        QColor background = colors.color(QPalette::Base);
        if (focused)
            background = colors.color(QPalette::Highlight);
        else if (current)
            background = EpisodeCurrentRowColor;
        painter->fillRect(cell, background);
        // The focused cell keeps the highlighted text colour even in a row without an episode;
        // elsewhere such a row takes the disabled one.
        if (focused)
            painter->setPen(colors.color(QPalette::HighlightedText));
        else
            painter->setPen(colors.color(episode ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter->setFont(m_grid->font());
        if (index.column() == m_reportColumn) {
            // EpisodeCheckRowAt uses the same function on the same reduced cell, so the area that
            // answers a click is the image drawn here.
            const QRect check = EpisodeCheckRect(cell);
            DrawCheckImage(*painter, check.topLeft(),
                EpisodeCheckImageOf(episode, index.data(kEpisodeFlagRole).toBool()));
        } else {
            DrawTextInRect(*painter, cell, index.data(Qt::DisplayRole).toString(), kAlignCenter);
        }
        painter->restore();
    }

private:
    QTableWidget* m_grid;
    int m_reportColumn;
    std::function<int()> m_episodes;
};

} // namespace

void SetUpEpisodeGrid(QTableWidget* grid, int reportColumn, std::function<int()> episodes)
{
    // A column without a header item gets an empty title, where Qt would show the column's number.
    QStringList titles;
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QTableWidgetItem* title = grid->horizontalHeaderItem(column);
        titles << (title != nullptr ? title->text() : QString());
    }
    // The widths live in the header that is about to be replaced, so they are read first and set
    // again on the new one.
    std::vector<int> widths;
    for (int column = 0; column < grid->columnCount(); ++column)
        widths.push_back(grid->columnWidth(column));
    grid->setHorizontalHeader(new TEpisodeHeader(grid));
    grid->setHorizontalHeaderLabels(titles);
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    grid->verticalHeader()->hide();
    // The style's minimum could be more than the 17 + 1 = 18 pixels wanted for a row, so it is
    // lowered first.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(EpisodeGridRowHeight + kEpisodeGridLine);
    grid->setShowGrid(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setMouseTracking(true);
    // setItemDelegate takes no ownership; the painter is deleted with the grid because the grid is
    // its parent.
    grid->setItemDelegate(new TEpisodeCellPainter(grid, reportColumn, std::move(episodes)));
    // The current row changes its colours with the focus.
    new TEventHook(grid, [grid](QEvent* event) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            grid->viewport()->update();
        // False lets the event go on to the table.
        return false;
    });
}

void FillEpisodeGridRows(QTableWidget* grid, int reportColumn, const std::vector<TEpisodeGridRow>& rows, int rowCount)
{
    // Only the table's own signals are held back, until the function returns; its model still
    // tells the view what changed.
    const QSignalBlocker quiet(grid);
    // Both are read before setRowCount, which may remove the current row. They are -1 when no cell
    // is current, which becomes 0 below.
    const int current = grid->currentRow();
    const int currentColumn = grid->currentColumn();
    grid->setRowCount(std::max(rowCount, 0));
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Rows beyond `rows` are blanked and their flag cleared, so nothing stays from an earlier
        // fill: 3 rows with a `rowCount` of 5 leave rows 3 and 4 empty. With a smaller `rowCount`
        // the surplus rows are dropped.
        const bool filled = static_cast<std::size_t>(row) < rows.size();
        const TEpisodeGridRow* texts = filled ? &rows[static_cast<std::size_t>(row)] : nullptr;
        for (int column = 0; column < grid->columnCount(); ++column) {
            QTableWidgetItem* item = grid->item(row, column);
            // Items are made once and reused by later fills; setItem hands them to the table.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                grid->setItem(row, column, item);
            }
            // A row may bring fewer texts than there are columns; the remaining cells are emptied.
            const bool hasText = texts != nullptr && column < texts->Texts.size() && column != reportColumn;
            item->setText(hasText ? texts->Texts[column] : QString());
            item->setData(kEpisodeFlagRole, texts != nullptr && texts->Included);
        }
    }
    // A refill keeps the current cell where it still exists; a table filled for the first time
    // starts on its first row.
    if (current < grid->rowCount())
        grid->setCurrentCell(std::max(current, 0), std::max(currentColumn, 0));
    grid->viewport()->update();
}

int EpisodeRowsInHeight(int height, int rowHeight)
{
    // A partly visible row does not count: 100 pixels at a row height of 17 give 100 / 18 = 5. A
    // negative height gives 0.
    return std::max(height, 0) / (rowHeight + kEpisodeGridLine);
}

QRect EpisodeCheckRect(const QRect& cell)
{
    const int left = cell.left() + (cell.width() - CheckImageSize) / 2;
    const int top = cell.top() + (cell.height() - CheckImageSize) / 2 + 1;
    return { left, top, CheckImageSize, CheckImageSize };
}

int EpisodeCheckRowAt(const QTableWidget* grid, int reportColumn, const QPoint& at)
{
    const QModelIndex index = grid->indexAt(at);
    if (!index.isValid() || index.column() != reportColumn)
        return -1;
    // visualRect gives the whole section, so the grid line is taken off as in the painter.
    const QRect cell = grid->visualRect(index).adjusted(0, 0, -kEpisodeGridLine, -kEpisodeGridLine);
    return EpisodeCheckRect(cell).contains(at) ? index.row() : -1;
}

void RepaintEpisodeRow(QTableWidget* grid, int row)
{
    if (row < 0 || row >= grid->rowCount())
        return;
    const QRect first = grid->visualRect(grid->model()->index(row, 0));
    // Column 0 gives only the row's top and height; the update spans the viewport's full width,
    // which covers the cells of the other columns too.
    grid->viewport()->update(QRect(0, first.top(), grid->viewport()->width(), first.height()));
}

TEventHook::TEventHook(QObject* watched, std::function<bool(QEvent* event)> handler)
    : QObject(watched)
    , m_handler(std::move(handler))
{
    watched->installEventFilter(this);
}

bool TEventHook::eventFilter(QObject*, QEvent* event)
{
    // The watched object is not passed on; a handler that needs it captures it, as the one in
    // SetUpEpisodeGrid does.
    return m_handler(event);
}
