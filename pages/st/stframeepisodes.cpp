// The ST page's episodes: the compact list "Динамика ST" (DeflexList), the table "Значимая динамика
// ST" (EpisodeGrid) with its comments typed in place (FloatEdit) and report flags, its popup, and
// the selection of the episode under the current position.
#include "pages/st/stframe.h"

#include <algorithm>
#include <vector>

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include "dialogs/common/drawngrid.h"
#include "dialogs/common/floateditkeys.h"
#include "gui/hinttext.h"
#include "gui/paint/drawutils.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/episodegrid.h"

namespace {

// Keeps two views of the same episodes in step, the compact DeflexList and the full EpisodeGrid,
// and runs the comment editor and the popup over the grid. m_episodes supplies the data,
// EpisodeRow remembers the chosen index and m_commentTarget the episode whose comment is being
// edited. A choice in either view closes the editor, moves the other view silently and then moves
// the page's position. SyncEpisodeRow works the other way, from the position to both views.
// Signals are blocked on these programmatic moves, as otherwise the views would call each other's
// handlers.
constexpr int kDeflexListRow = 12;

QString stQs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Sets a grid's current row without announcing it, keeping its column.
void stSelectRowSilently(QTableWidget* grid, int row)
{
    if (row < 0 || row >= grid->rowCount() || row == grid->currentRow())
        return;
    // An announced change would run the grid's selection handler, which moves the page's position.
    const QSignalBlocker quiet(grid);
    // The current column is -1 while the grid has no current cell, and a cell with a negative
    // column cannot be made current, so column 0 steps in.
    grid->setCurrentCell(row, std::max(grid->currentColumn(), 0));
    grid->viewport()->update();
}

} // namespace

void TStFrame::buildEpisodeTab()
{
    SetUpEpisodeGrid(EpisodeGrid, TStEpisodes::ReportColumn, [this] { return m_episodes.Count(); });
    connect(EpisodeGrid, &QTableWidget::currentCellChanged, this,
        [this](int row, int column) { DeflexGridSelectCell(row, column); });
    new TEventHook(EpisodeGrid, [this](QEvent* event) {
        if (event->type() == QEvent::KeyPress)
            return DeflexGridKeyDown(static_cast<QKeyEvent*>(event));
        return false;
    });
    new TEventHook(EpisodeGrid->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress)
            return DeflexGridMouseDown(static_cast<QMouseEvent*>(event));
        if (event->type() == QEvent::Resize && m_episodes.Count() == 0)
            FillEpisodeGrid(); // the empty rows fill the new height
        return false;
    });
    // The editor is laid over a cell and does not scroll with it, so each scroll or column resize
    // has to place it anew.
    for (QScrollBar* bar : { EpisodeGrid->verticalScrollBar(), EpisodeGrid->horizontalScrollBar() })
        connect(bar, &QScrollBar::valueChanged, this, [this] { DeflexGridTopLeftChanged(); });
    connect(EpisodeGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { DeflexGridTopLeftChanged(); });

    FloatEdit->setFrame(false);
    new TEventHook(FloatEdit, [this](QEvent* event) {
        if (event->type() == QEvent::KeyPress)
            return FloatEditKeyDown(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusOut) {
            // Leaving for a popup menu or another window is not leaving the edit.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                FloatEditExit();
        }
        return false;
    });

    // The callback draws every cell itself. Rows past the last episode only fill the height: they
    // get the disabled text colour and no highlight, even when one of them is current.
    SetUpDrawnGrid(DeflexList, kDeflexListRow, [this](QPainter& painter, const QRect& cell, int row, int column) {
        const QPalette& colors = DeflexList->palette();
        const bool episode = row < m_episodes.Count();
        const bool selected = episode && row == DeflexList->currentRow();
        painter.fillRect(cell, colors.color(selected ? QPalette::Highlight : QPalette::Base));
        if (!episode)
            painter.setPen(colors.color(QPalette::Disabled, QPalette::Text));
        else
            painter.setPen(colors.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.setFont(DeflexList->font());
        const QTableWidgetItem* item = DeflexList->item(row, column);
        const QString text = item != nullptr ? item->text() : QString();
        DrawTextInRect(painter, cell, text, column == 0 ? kAlignRight : kAlignLeft);
    });
    DeflexList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking, Qt sends move events only while a button is held, and the hint would not
    // follow the pointer.
    DeflexList->setMouseTracking(true);
    connect(DeflexList, &QTableWidget::currentCellChanged, this, [this](int row) { DeflexListSelectCell(row); });
    new TEventHook(DeflexList->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseMove)
            DeflexListMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            ShowWidgetHint(DeflexList->viewport(), QString());
        return false;
    });

    DeflexPopup->addSeparator();
    PopupGotoMax = DeflexPopup->addAction(QStringLiteral("Показать максимум"));
    connect(PopupGotoMax, &QAction::triggered, this, [this] { PopupGotoMaxClick(); });
    PopupIshReport = DeflexPopup->addAction(QStringLiteral("Включить в отчет"));
    PopupIshReport->setCheckable(true);
    // QAction::triggered is not emitted by setChecked, so setting the mark when the popup opens
    // does not toggle the report flag.
    connect(PopupIshReport, &QAction::triggered, this, [this] { PopupIshReportClick(); });
}

void TStFrame::resetEpisodeSelection()
{
    EpisodeRow = 0;
    // The target goes before the editor is hidden: hiding a focused editor brings a focus-out and
    // with it FloatEditExit, which without a target stores nothing.
    m_commentTarget.reset();
    FloatEdit->hide();
    for (QTableWidget* grid : { EpisodeGrid, DeflexList }) {
        const QSignalBlocker quiet(grid);
        // An empty grid gets row -1, which means no current cell.
        grid->setCurrentCell(grid->rowCount() > 0 ? 0 : -1, 0);
        grid->viewport()->update();
    }
}

// ---- filling -------------------------------------------------------------------------------------

void TStFrame::refillBeforeTrends()
{
    const int episodes = m_episodes.Count();
    const int visible = EpisodeRowsInHeight(DeflexList->viewport()->height(), kDeflexListRow);
    const int rows = TStEpisodes::RowsToShow(episodes, visible);
    {
        // Changing the row count or the current cell would otherwise run DeflexListSelectCell and
        // move the page while the list is being filled.
        const QSignalBlocker quiet(DeflexList);
        // Read before the row count changes, since removing rows can move the current one.
        const int current = DeflexList->currentRow();
        DeflexList->setRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            const std::array<std::string, 2> texts = m_episodes.ListRow(row);
            for (int column = 0; column < 2; ++column) {
                QTableWidgetItem* item = DeflexList->item(row, column);
                // Items are reused between fills and created only for cells that have none;
                // setItem hands them over to the table.
                if (item == nullptr) {
                    item = new QTableWidgetItem;
                    DeflexList->setItem(row, column, item);
                }
                item->setText(stQs(texts[static_cast<std::size_t>(column)]));
            }
        }
        // Keeps the old row if it still exists. With 12 rows, 5 episodes and old row 7, keep is 7,
        // then drops to 4, and EpisodeRow follows. With no rows at all it is -1 and no cell is
        // made current.
        int keep = std::min(std::max(current, 0), rows - 1);
        if (episodes > 0 && keep >= episodes) {
            keep = episodes - 1;
            EpisodeRow = keep;
        }
        if (keep >= 0)
            DeflexList->setCurrentCell(keep, 0);
    }
    // The bar can appear only if some rows do not fit: 10 visible of 10 rows keep it off. The
    // columns are fitted afterwards, because a shown bar takes width from them.
    DeflexList->setVerticalScrollBarPolicy(visible < rows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    fitDeflexColumns();
    DeflexList->viewport()->update();
}

void TStFrame::FillEpisodeGrid()
{
    const int episodes = m_episodes.Count();
    std::vector<TEpisodeGridRow> rows;
    rows.reserve(static_cast<std::size_t>(episodes));
    for (int index = 0; index < episodes; ++index) {
        TEpisodeGridRow row;
        for (const std::string& text : m_episodes.GridRow(index, m_state.UnitsPerMv))
            row.Texts << stQs(text);
        row.Included = m_episodes.At(index)->Included != 0;
        rows.push_back(std::move(row));
    }
    // Without episodes the grid gets as many blank rows as its height holds, which is why the
    // viewport's resize hook calls this method again in that case.
    const int count
        = episodes > 0 ? episodes : EpisodeRowsInHeight(EpisodeGrid->viewport()->height(), EpisodeGridRowHeight);
    FillEpisodeGridRows(EpisodeGrid, TStEpisodes::ReportColumn, rows, count);
    // An editor whose episode went with a rebuild closes without storing.
    if (m_commentTarget && !m_episodes.StillThere(*m_commentTarget)) {
        // Same order as in resetEpisodeSelection, so that the focus-out caused by hiding finds no
        // target.
        m_commentTarget.reset();
        FloatEdit->hide();
    }
    // The refill may have moved the cell under an editor that stays open.
    if (FloatEdit->isVisible())
        placeFloatEdit();
}

void TStFrame::PaintEpisodeRow(int row)
{
    RepaintEpisodeRow(EpisodeGrid, row);
}

// ---- the list "Динамика ST" ----------------------------------------------------------------------

void TStFrame::DeflexListSelectCell(int row)
{
    focusControl();
    if (row < 0 || row >= m_episodes.Count()) {
        // Rows without an episode cannot be chosen: the choice goes back.
        const int back = std::clamp(EpisodeRow, 0, std::max(m_episodes.Count() - 1, 0));
        const QSignalBlocker quiet(DeflexList);
        // With episodes present, the last valid choice returns, clamped to their range; without
        // them no cell is current. The blocked signal keeps this correction from entering the
        // handler again.
        DeflexList->setCurrentCell(m_episodes.Count() > 0 ? back : -1, 0);
        DeflexList->viewport()->update();
        return;
    }
    EpisodeRow = row;
    // Stores a pending comment under the episode it was opened for, not under the newly chosen
    // row, as the target was captured at opening.
    FloatEditExit();
    // The old row is noted before the selection moves, so that both it and the new one can be
    // repainted.
    const int old = EpisodeGrid->currentRow();
    stSelectRowSilently(EpisodeGrid, row);
    PaintEpisodeRow(old);
    PaintEpisodeRow(row);
    DeflexList->viewport()->update();
    // The move comes last, when EpisodeRow and both views already agree on the episode.
    SetPosition(m_episodes.At(row)->Start);
}

void TStFrame::DeflexListMouseMove(const QPoint& at)
{
    const QModelIndex index = DeflexList->indexAt(at);
    ShowWidgetHint(DeflexList->viewport(), stQs(m_episodes.ListHint(index.isValid() ? index.row() : -1)));
}

// ---- the table "Значимая динамика ST" ------------------------------------------------------------

void TStFrame::DeflexGridSelectCell(int row, int column)
{
    // Runs even when the new row holds no episode, so leaving the commented cell in any direction
    // stores the text.
    FloatEditExit();
    EpisodeGrid->viewport()->update();
    // An emulated click still changes the grid's current row, which the popup's commands read, but
    // it opens no editor and moves neither EpisodeRow nor the position.
    if (row < 0 || row >= m_episodes.Count() || IsClickEmulation())
        return;
    EpisodeRow = row;
    if (column == TStEpisodes::CommentColumn) {
        // The target must be set before placeFloatEdit, which does nothing without one.
        m_commentTarget = m_episodes.CommentTarget(row);
        FloatEdit->setText(stQs(m_episodes.At(row)->Comment));
        // Starts the edit as unmodified, so leaving it without typing stores nothing and does not
        // mark the study as changed.
        FloatEdit->setModified(false);
        placeFloatEdit();
        FloatEdit->show();
        FloatEdit->setFocus();
    }
    stSelectRowSilently(DeflexList, row);
    SetPosition(m_episodes.At(row)->Start);
}

void TStFrame::toggleEpisodeReport(int index)
{
    // A refused toggle leaves the grid as it is and announces no modification.
    if (!m_episodes.ToggleReport(index))
        return;
    FillEpisodeGrid();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

bool TStFrame::DeflexGridKeyDown(QKeyEvent* event)
{
    // Only a plain space is taken; with a modifier, or for any other key, the grid gets the event
    // as usual.
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier)
        return false;
    if (EpisodeGrid->currentColumn() == TStEpisodes::ReportColumn)
        toggleEpisodeReport(EpisodeGrid->currentRow());
    // Space counts as handled in every column, though it toggles the flag only in the report
    // column.
    return true;
}

bool TStFrame::DeflexGridMouseDown(QMouseEvent* event)
{
    // The emulated click has to reach the grid, since making the row current is its whole purpose.
    if (IsClickEmulation())
        return false;
    // The popup's own click makes the row current; the user's right button only opens it.
    if (event->button() == Qt::RightButton)
        return true;
    if (event->button() == Qt::LeftButton) {
        // A negative row means that the click missed the check boxes. Either way the left click
        // goes on to the grid and selects the cell.
        const int row = EpisodeCheckRowAt(EpisodeGrid, TStEpisodes::ReportColumn, event->position().toPoint());
        if (row >= 0)
            toggleEpisodeReport(row);
    }
    return false;
}

void TStFrame::DeflexGridTopLeftChanged()
{
    if (FloatEdit->isVisible())
        placeFloatEdit();
}

void TStFrame::placeFloatEdit()
{
    if (!m_commentTarget)
        return;
    // For a cell at 100,40 of 80 by 16 pixels the editor gets 99,39 and 81 by 17.
    const QRect cell = EpisodeGrid->visualRect(EpisodeGrid->model()->index(m_commentTarget->Index, TStEpisodes::CommentColumn));
    // The cell without its grid line, grown by a pixel on every side.
    FloatEdit->setGeometry(cell.adjusted(-1, -1, 0, 0));
}

// ---- the comment editor --------------------------------------------------------------------------

void TStFrame::FloatEditExit()
{
    // Everything is read and the target cleared before hide(), because hiding takes the focus away
    // and re-enters this method through the focus-out hook. The inner call then finds no target
    // and returns without storing the comment twice.
    const std::optional<TStEpisodes::TCommentTarget> target = m_commentTarget;
    m_commentTarget.reset();
    const bool modified = FloatEdit->isModified();
    const QString text = FloatEdit->text();
    FloatEdit->setModified(false);
    if (FloatEdit->isVisible())
        FloatEdit->hide();
    // Three things must hold before the grid is refilled and the change announced: an editor was
    // open, its text was edited, and StoreComment accepted it.
    if (!target || !modified || !m_episodes.StoreComment(*target, text.toStdString()))
        return;
    FillEpisodeGrid();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

bool TStFrame::FloatEditKeyDown(QKeyEvent* event)
{
    // The row is passed counted from one: grid row 0 goes in as 1, the last row as rowCount. The
    // leading :: selects the free function over this method.
    return ::FloatEditKeyDown(*event, *FloatEdit, *EpisodeGrid, EpisodeGrid->currentRow() + 1, EpisodeGrid->rowCount(),
        [this] { FloatEditExit(); });
}

// ---- the popup and the position -----------------------------------------------------------------

void TStFrame::DeflexPopupPopup(const QPoint& globalPos)
{
    // This must come first: it makes the row under the pointer current, and the lines below, like
    // the commands themselves, work on the current row.
    ClickAtPopupPoint(EpisodeGrid->viewport(), globalPos);
    const TRecognize& results = *m_study.Results;
    PopupDeflexEtal->setEnabled(results.StQuants.Count() > 0 && results.StEtalonMode != 0);
    const TIshemia* episode = m_episodes.At(EpisodeGrid->currentRow());
    PopupGotoMax->setEnabled(episode != nullptr);
    PopupIshReport->setEnabled(episode != nullptr);
    PopupIshReport->setChecked(episode != nullptr && episode->Included != 0);
}

void TStFrame::PopupGotoMaxClick()
{
    // Moves to the episode's maximum, while choosing a row in either view moves to its start.
    if (const TIshemia* episode = m_episodes.At(EpisodeGrid->currentRow()))
        SetPosition(episode->MaxPosition);
}

void TStFrame::PopupIshReportClick()
{
    toggleEpisodeReport(EpisodeGrid->currentRow());
}

void TStFrame::SyncEpisodeRow()
{
    const int index = m_episodes.EpisodeAt(Position());
    // Between episodes the last choice stays as it was.
    if (index < 0)
        return;
    EpisodeRow = index;
    const int old = EpisodeGrid->currentRow();
    if (old != index) {
        stSelectRowSilently(EpisodeGrid, index);
        PaintEpisodeRow(old);
        PaintEpisodeRow(index);
    }
    // Done even when the grid already stood on the row, as the list may differ. Both moves are
    // silent, so the position that led here is not changed to the episode's start.
    stSelectRowSilently(DeflexList, index);
}
