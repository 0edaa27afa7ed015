/*
 * Keeps the ST episode list, the table, the comment edit floating over it and the page's position
 * on the same episode. Choosing a row in either grid sets EpisodeRow, selects the row in the other
 * grid with signals blocked, and moves the page to the episode's start; Sync works the other way,
 * from the position to the rows. A comment runs from DeflexGridSelectCell, which records its
 * target and opens the edit, to FloatEditExit, which stores the text and refills the table.
 */
#include "pages/st/stepisodestab.h"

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
#include <QStyle>
#include <QTableWidget>

#include "dialogs/common/drawngrid.h"
#include "dialogs/common/floateditkeys.h"
#include "gui/hinttext.h"
#include "gui/paint/drawutils.h"
#include "gui/qtext.h"
#include "pages/st/stframe.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/episodegrid.h"
#include "widgets/pagepieces/quantpageparts.h"

namespace {

// Used both to draw the list and to count how many rows fill its height, so the two agree.
constexpr int kDeflexListRow = 12;

// Sets a grid's current row without announcing it, keeping its column.
void stSelectRowSilently(QTableWidget* grid, int row)
{
    if (row < 0 || row >= grid->rowCount() || row == grid->currentRow())
        return;
    // Without the blocker the grid's currentCellChanged would run the other selection handler,
    // which moves the page and may open the comment edit. A grid without a current cell reports
    // column -1, hence the maximum with 0.
    const QSignalBlocker quiet(grid);
    grid->setCurrentCell(row, std::max(grid->currentColumn(), 0));
    grid->viewport()->update();
}

} // namespace

TStEpisodesTab::TStEpisodesTab(TStFrame& frame)
    : TQuantEpisodesTab(frame, TStEpisodes::ReportColumn)
    , m_frame(frame)
    , m_episodes(frame.m_study)
{
}

void TStEpisodesTab::FitListColumns()
{
    // The times as wide as they need at the list's font; the kinds take what the times leave
    // beside the scroll bar, whether it shows yet or not: a list that fills up later must not push
    // them under it.
    DeflexList->setColumnWidth(0, CellWidthNeeded(DeflexList, QStringLiteral("00:00:00")));
    // The maximum viewport size leaves a scroll bar shown on demand out of account, so its width
    // is taken off here. A width of 180 with a 17 pixel bar and times 55 wide leaves 108 for the
    // kinds; a list too narrow gives 0.
    const int bar = DeflexList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DeflexList);
    DeflexList->setColumnWidth(
        1, std::max(DeflexList->maximumViewportSize().width() - bar - DeflexList->columnWidth(0), 0));
}

void TStEpisodesTab::Connect()
{
    connectGrid([this] { return m_episodes.Count(); }, true);
    QObject::connect(grid(), &QTableWidget::currentCellChanged, &m_frame,
        [this](int row, int column) { DeflexGridSelectCell(row, column); });
    // The edit is placed at computed coordinates, outside the grid's own cell layout, so scrolling
    // and column resizing must move it along.
    for (QScrollBar* bar : { grid()->verticalScrollBar(), grid()->horizontalScrollBar() })
        QObject::connect(bar, &QScrollBar::valueChanged, &m_frame, [this] { DeflexGridTopLeftChanged(); });
    QObject::connect(
        grid()->horizontalHeader(), &QHeaderView::sectionResized, &m_frame, [this] { DeflexGridTopLeftChanged(); });

    FloatEdit->setFrame(false);
    // A key press returns the key handler's answer, while a focus change is only observed and
    // returns false. Hiding the edit can itself raise a focus-out, so FloatEditExit has to cope
    // with being entered again.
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

    SetUpDrawnGrid(DeflexList, kDeflexListRow, [this](QPainter& painter, const QRect& cell, int row, int column) {
        const QPalette& colors = DeflexList->palette();
        // The count is read at each painting. Rows beyond it are filler that pads the list to its
        // height, and they are not highlighted even when one is current.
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
    // Without tracking, Qt sends mouse moves only while a button is held, and the hint would not
    // follow the pointer.
    DeflexList->setMouseTracking(true);
    QObject::connect(
        DeflexList, &QTableWidget::currentCellChanged, &m_frame, [this](int row) { DeflexListSelectCell(row); });
    new TEventHook(DeflexList->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseMove)
            DeflexListMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            ShowWidgetHint(DeflexList->viewport(), QString());
        return false;
    });

    DeflexPopup->addSeparator();
    const TEpisodeItems items = connectPopup(
        DeflexPopup, QStringLiteral("Показать максимум"), [this] { PopupGotoMaxClick(); },
        [this](const QPoint& global) { DeflexPopupPopup(global); });
    // Kept so that DeflexPopupPopup can set their states for the current episode when the menu
    // opens.
    PopupGotoMax = items.GoTo;
    PopupIshReport = items.Report;
}

void TStEpisodesTab::Reset()
{
    EpisodeRow = 0;
    // The target goes before the edit is hidden: if hiding raises a focus-out, FloatEditExit finds
    // no target and drops the text instead of storing it.
    m_commentTarget.reset();
    FloatEdit->hide();
    for (QTableWidget* grid : { grid(), DeflexList }) {
        const QSignalBlocker quiet(grid);
        // Row -1 means no current cell, for a grid without rows.
        grid->setCurrentCell(grid->rowCount() > 0 ? 0 : -1, 0);
        grid->viewport()->update();
    }
}

// ---- filling -------------------------------------------------------------------------------------

void TStEpisodesTab::RefillList()
{
    const int episodes = m_episodes.Count();
    const int visible = EpisodeRowsInHeight(DeflexList->viewport()->height(), kDeflexListRow);
    const int rows = TStEpisodes::RowsToShow(episodes, visible);
    {
        // Changing the row count can move the current cell, which would otherwise run
        // DeflexListSelectCell and move the page during a refill. For the same reason the current
        // row is read before the count changes.
        const QSignalBlocker quiet(DeflexList);
        const int current = DeflexList->currentRow();
        DeflexList->setRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            // Filler rows get empty texts here, which also wipes what an earlier, longer list left
            // in reused items.
            const std::array<std::string, 2> texts = m_episodes.ListRow(row);
            for (int column = 0; column < 2; ++column) {
                QTableWidgetItem* item = DeflexList->item(row, column);
                if (item == nullptr) {
                    item = new QTableWidgetItem;
                    DeflexList->setItem(row, column, item);
                }
                item->setText(gui::Qs(texts[static_cast<std::size_t>(column)]));
            }
        }
        // With 10 rows, 5 episodes and row 7 current, the choice falls back to row 4 and
        // EpisodeRow follows. Without episodes a filler row may stay current; with no rows at all
        // the result is -1 and no cell is set.
        int keep = std::min(std::max(current, 0), rows - 1);
        if (episodes > 0 && keep >= episodes) {
            keep = episodes - 1;
            EpisodeRow = keep;
        }
        if (keep >= 0)
            DeflexList->setCurrentCell(keep, 0);
    }
    DeflexList->setVerticalScrollBarPolicy(visible < rows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    FitListColumns();
    DeflexList->viewport()->update();
}

void TStEpisodesTab::Fill()
{
    const int episodes = m_episodes.Count();
    std::vector<TEpisodeGridRow> rows;
    rows.reserve(static_cast<std::size_t>(episodes));
    for (int index = 0; index < episodes; ++index) {
        TEpisodeGridRow row;
        for (const std::string& text : m_episodes.GridRow(index, m_frame.State().UnitsPerMv))
            row.Texts << gui::Qs(text);
        // The flag travels beside the texts because GridRow leaves the report column empty.
        row.Included = m_episodes.At(index)->Included != 0;
        rows.push_back(std::move(row));
    }
    // Unlike the list, the table is padded only when it has no episodes; otherwise it has one row
    // per episode.
    const int count = episodes > 0 ? episodes : EpisodeRowsInHeight(grid()->viewport()->height(), EpisodeGridRowHeight);
    FillEpisodeGridRows(grid(), TStEpisodes::ReportColumn, rows, count);
    // An editor whose episode went with a rebuild closes without storing.
    if (m_commentTarget && !m_episodes.StillThere(*m_commentTarget)) {
        m_commentTarget.reset();
        FloatEdit->hide();
    }
    if (FloatEdit->isVisible())
        placeFloatEdit();
}

// ---- the list "Динамика ST" ----------------------------------------------------------------------

void TStEpisodesTab::DeflexListSelectCell(int row)
{
    m_frame.focusControl();
    if (row < 0 || row >= m_episodes.Count()) {
        // Rows without an episode cannot be chosen: the choice goes back.
        const int back = std::clamp(EpisodeRow, 0, std::max(m_episodes.Count() - 1, 0));
        // Blocked because putting the row back would enter this handler again. An EpisodeRow of 6
        // with 4 episodes left goes back to 3; with none, no cell is current.
        const QSignalBlocker quiet(DeflexList);
        DeflexList->setCurrentCell(m_episodes.Count() > 0 ? back : -1, 0);
        DeflexList->viewport()->update();
        return;
    }
    EpisodeRow = row;
    // A pending comment is stored before the table's row moves. This may refill the table, so its
    // current row is read afterwards.
    FloatEditExit();
    const int old = grid()->currentRow();
    stSelectRowSilently(grid(), row);
    PaintEpisodeRow(old);
    PaintEpisodeRow(row);
    DeflexList->viewport()->update();
    // Comes last, so that whatever reacts to the move finds EpisodeRow and both grids already in
    // step.
    m_frame.SetPosition(m_episodes.At(row)->Start);
}

void TStEpisodesTab::DeflexListMouseMove(const QPoint& at)
{
    const QModelIndex index = DeflexList->indexAt(at);
    // A point off the rows is passed as -1; that and filler rows give an empty hint.
    ShowWidgetHint(DeflexList->viewport(), gui::Qs(m_episodes.ListHint(index.isValid() ? index.row() : -1)));
}

// ---- the table "Значимая динамика ST" ------------------------------------------------------------

void TStEpisodesTab::DeflexGridSelectCell(int row, int column)
{
    // Must run before a new target is recorded, since it stores the old edit's text by
    // m_commentTarget and then clears it.
    FloatEditExit();
    grid()->viewport()->update();
    // During an emulated click the row still becomes current, but no edit opens and the page stays
    // where it is.
    if (row < 0 || row >= m_episodes.Count() || IsClickEmulation())
        return;
    EpisodeRow = row;
    if (column == TStEpisodes::CommentColumn) {
        m_commentTarget = m_episodes.CommentTarget(row);
        FloatEdit->setText(gui::Qs(m_episodes.At(row)->Comment));
        // Marks the loaded text as untouched, so leaving without typing stores nothing. The edit
        // is then placed before it is shown, and appears directly over its cell.
        FloatEdit->setModified(false);
        placeFloatEdit();
        FloatEdit->show();
        FloatEdit->setFocus();
    }
    // The silence matters here: DeflexListSelectCell would call FloatEditExit and close the edit
    // just opened.
    stSelectRowSilently(DeflexList, row);
    m_frame.SetPosition(m_episodes.At(row)->Start);
}

bool TStEpisodesTab::toggleIncluded(int index)
{
    return m_episodes.ToggleReport(index);
}

void TStEpisodesTab::DeflexGridTopLeftChanged()
{
    if (FloatEdit->isVisible())
        placeFloatEdit();
}

void TStEpisodesTab::placeFloatEdit()
{
    if (!m_commentTarget)
        return;
    // The target's row is used, not the grid's current row, because the edit belongs to the
    // episode it was opened for.
    const QRect cell = grid()->visualRect(grid()->model()->index(m_commentTarget->Index, TStEpisodes::CommentColumn));
    // The cell without its grid line, grown by a pixel on every side.
    FloatEdit->setGeometry(cell.adjusted(-1, -1, 0, 0));
}

// ---- the comment editor --------------------------------------------------------------------------

void TStEpisodesTab::FloatEditExit()
{
    // The target is taken and cleared before anything else. If hiding the edit brings a focus-out,
    // the nested call finds no target and stores nothing, so one edit is stored once.
    const std::optional<TStEpisodes::TCommentTarget> target = m_commentTarget;
    m_commentTarget.reset();
    const bool modified = FloatEdit->isModified();
    const QString text = FloatEdit->text();
    FloatEdit->setModified(false);
    if (FloatEdit->isVisible())
        FloatEdit->hide();
    if (!target || !modified || !m_episodes.StoreComment(*target, text.toStdString()))
        return;
    // Reached only after a successful store. The refill reads the comment back, so the cell shows
    // what was kept when the text was cut.
    Fill();
    m_frame.notifyModified();
}

bool TStEpisodesTab::FloatEditKeyDown(QKeyEvent* event)
{
    // The leading :: picks the free function, as the plain name would find this method. Rows are
    // passed counting from 1: in a table of 5 rows the last one goes in as 5, equal to the row
    // count.
    return ::FloatEditKeyDown(
        *event, *FloatEdit, *grid(), grid()->currentRow() + 1, grid()->rowCount(), [this] { FloatEditExit(); });
}

// ---- the popup and the position -----------------------------------------------------------------

void TStEpisodesTab::DeflexPopupPopup(const QPoint& globalPos)
{
    // Comes first because the item states below depend on the current row, which a click can move.
    ClickAtPopupPoint(grid()->viewport(), globalPos);
    const TRecognize& results = *m_frame.m_study.Results;
    PopupDeflexEtal->setEnabled(results.StQuants.Count() > 0 && results.StEtalonMode != 0);
    const TIshemia* episode = m_episodes.At(grid()->currentRow());
    // A filler row or no current row gives a null episode, and both states become false without
    // reading its flag.
    syncEpisodeItems(PopupGotoMax, PopupIshReport, episode != nullptr, episode != nullptr && episode->Included != 0);
}

void TStEpisodesTab::PopupGotoMaxClick()
{
    if (const TIshemia* episode = m_episodes.At(grid()->currentRow()))
        m_frame.SetPosition(episode->MaxPosition);
}

void TStEpisodesTab::Sync()
{
    // Between episodes the index is -1 and both grids keep their last choice.
    const int index = m_episodes.EpisodeAt(m_frame.Position());
    if (index < 0)
        return;
    EpisodeRow = index;
    const int old = grid()->currentRow();
    if (old != index) {
        // Selecting silently keeps the position where it is: the handlers would send a page
        // standing inside an episode back to its start.
        stSelectRowSilently(grid(), index);
        PaintEpisodeRow(old);
        PaintEpisodeRow(index);
    }
    // Done even when the table was already on the row, since the list may stand on another one.
    stSelectRowSilently(DeflexList, index);
}
