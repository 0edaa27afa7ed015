/*
 * Connects the episode table and the statistics grid of the QT page to the episode data and to the
 * page's position. Fill copies rows and statistics from TQtEpisodes into the two grids and keeps
 * the statistics in m_details, which the mouse handlers of the statistics read later. Choosing a
 * table row moves the page to the episode's start, whereas a click in the statistics changes the
 * row under click emulation, so that the row's handler leaves the position alone. The page must
 * have built both grids before Connect, and Connect must run before Fill, which writes into cells
 * created there.
 */
#include "pages/qt/qtepisodestab.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTableWidget>

#include "core/format.h"
#include "dialogs/common/drawngrid.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "pages/qt/qtframe.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/episodegrid.h"

namespace {

// Row height in pixels of the statistics before it is fitted to the font.
constexpr int kQtDetailsRow = 12;
// Must stay the same text that TQtEpisodes::Details writes for a missing value, since the mouse
// handlers compare against it.
const char* const kQtDetailsNoValue = "—";
// The text before the bar is the short hint, here empty; the text after it is the long one.
const char* const kQtCycleHint = "|Щелкните мышью в таблице для перебора эпизодов динамики интервала QT";

bool qtSectionRow(int row)
{
    return row == TQtEpisodes::LongSectionRow || row == TQtEpisodes::ShortSectionRow;
}

} // namespace

TQtEpisodesTab::TQtEpisodesTab(TQtFrame& frame)
    : TQuantEpisodesTab(frame, TQtEpisodes::ReportColumn)
    , m_frame(frame)
    , m_episodes(frame.m_study)
{
}

void TQtEpisodesTab::Connect()
{
    connectGrid([this] { return m_episodes.Count(); }, false);
    // Qt drops this connection when the frame is destroyed, as the frame is its context object.
    QObject::connect(
        grid(), &QTableWidget::currentCellChanged, &m_frame, [this](int row) { EpisodeGridSelectCell(row); });
    auto* popup = new QMenu(&m_frame);
    popup->setObjectName(QStringLiteral("EpisodePopup"));
    const TEpisodeItems items = connectPopup(
        popup, QStringLiteral("Показать экстремум"), [this] { EpisodePopupGoMaxClick(); },
        [this](const QPoint& global) { EpisodePopupPopup(global); });
    EpisodePopupGoMax = items.GoTo;
    EpisodePopupReport = items.Report;

    SetUpDrawnGrid(DetailsGrid, kQtDetailsRow, [this](QPainter& painter, const QRect& cell, int row, int column) {
        const QPalette& colors = DetailsGrid->palette();
        // With the setting on, rows 1 to 5, the whole block of long episodes, get the navigator's
        // background; the mean and the short episodes keep the normal one.
        const bool picked = m_frame.m_context.Settings.PickCategory && row >= TQtEpisodes::LongSectionRow
            && row <= TQtEpisodes::MaxQtcRow;
        painter.fillRect(cell,
            picked ? ToQColor(m_frame.m_context.Colors.Color(color::NavigatorBackground))
                   : colors.color(QPalette::Base));
        // A row reads grey while its value (a section's: the next row's) is empty.
        const int valueRow = qtSectionRow(row) ? row + 1 : row;
        // For section row 1 this looks at the count in row 2. The dash is not empty, so a study
        // with beats but no episodes still reads in the normal colour; grey appears when Details
        // returned empty texts.
        const QTableWidgetItem* value = DetailsGrid->item(valueRow, 1);
        const bool empty = value == nullptr || value->text().isEmpty();
        painter.setPen(colors.color(empty ? QPalette::Disabled : QPalette::Active, QPalette::Text));
        painter.setFont(DetailsGrid->font());
        const QTableWidgetItem* item = DetailsGrid->item(row, column);
        const QString text = item != nullptr ? item->text() : QString();
        DrawTextInRect(painter, cell, text, column == 0 ? kAlignLeft : kAlignCenter);
    });
    // A section's caption has no value beside it and runs over both columns.
    DetailsGrid->setSpan(TQtEpisodes::LongSectionRow, 0, 1, 2);
    DetailsGrid->setSpan(TQtEpisodes::ShortSectionRow, 0, 1, 2);
    // The grid serves as a set of buttons: presses are handled by the hook below, so it needs
    // neither a selection nor the focus.
    DetailsGrid->setSelectionMode(QAbstractItemView::NoSelection);
    DetailsGrid->setFocusPolicy(Qt::NoFocus);
    DetailsGrid->resize(DetailsGrid->width(), TQtEpisodes::DetailRows * (kQtDetailsRow + 1) + 2);
    // The rows as tall as the console's font needs, the table as tall as its rows and the console,
    // which scrolls in the control column, as tall as the table.
    FitDrawnGridRowsInConsole(m_frame.DetailsPanel, DetailsGrid, kQtDetailsRow);
    // Without tracking, Qt reports moves only while a button is held, and no hint would appear on
    // hovering.
    DetailsGrid->setMouseTracking(true);
    // Fill calls setText on these cells without a null check, so each row needs its value item
    // from here on.
    for (int row = 0; row < TQtEpisodes::DetailRows; ++row)
        if (DetailsGrid->item(row, 1) == nullptr)
            DetailsGrid->setItem(row, 1, new QTableWidgetItem);
    // Hooked on the viewport because the events' positions are then in the coordinates that
    // indexAt expects.
    new TEventHook(DetailsGrid->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseMove)
            DetailsGridMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            DetailsGridMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        } else if (event->type() == QEvent::Leave)
            ShowWidgetHint(DetailsGrid->viewport(), QString());
        return false;
    });
}

void TQtEpisodesTab::Reset()
{
    // With signals on, the change of cell would run EpisodeGridSelectCell and move the page to the
    // first episode. That handler also repaints the table, hence the explicit update below.
    const QSignalBlocker quiet(grid());
    grid()->setCurrentCell(grid()->rowCount() > 0 ? 0 : -1, 0);
    grid()->viewport()->update();
}

// ---- the table -----------------------------------------------------------------------------------

void TQtEpisodesTab::Fill()
{
    const int episodes = m_episodes.Count();
    std::vector<TEpisodeGridRow> rows;
    rows.reserve(static_cast<std::size_t>(episodes));
    for (int index = 0; index < episodes; ++index) {
        TEpisodeGridRow row;
        for (const std::string& text : m_episodes.GridRow(index))
            row.Texts << QString::fromStdString(text);
        row.Included = m_episodes.At(index)->Included != 0;
        rows.push_back(std::move(row));
    }
    // Without episodes the table is filled with as many blank rows as the view is high. The grid's
    // row count can therefore exceed the episode count, and handlers must check a row against the
    // latter.
    const int count = episodes > 0 ? episodes : EpisodeRowsInHeight(m_frame.ViewPanel->height(), EpisodeGridRowHeight);
    FillEpisodeGridRows(grid(), TQtEpisodes::ReportColumn, rows, count);

    // Kept so that hints and clicks use the positions belonging to the values on show.
    m_details = m_episodes.Details();
    for (int row = 0; row < TQtEpisodes::DetailRows; ++row)
        DetailsGrid->item(row, 1)->setText(QString::fromStdString(m_details.Values[static_cast<std::size_t>(row)]));
    DetailsGrid->viewport()->update();
}

void TQtEpisodesTab::EpisodeGridSelectCell(int row)
{
    grid()->viewport()->update();
    // Blank filler rows and the -1 of no current cell move nothing, nor does a row chosen under
    // click emulation.
    if (row >= 0 && row < m_episodes.Count() && !IsClickEmulation())
        m_frame.SetPosition(m_episodes.At(row)->Start);
}

bool TQtEpisodesTab::toggleIncluded(int index)
{
    return m_episodes.ToggleReport(index);
}

void TQtEpisodesTab::EpisodePopupPopup(const QPoint& globalPos)
{
    // Has to come first: the lines below read the current row, which this click sets to the one
    // under the pointer.
    ClickAtPopupPoint(grid()->viewport(), globalPos);
    // Null on a blank row; both items then get false.
    const TQtEpisode* episode = m_episodes.At(grid()->currentRow());
    syncEpisodeItems(
        EpisodePopupGoMax, EpisodePopupReport, episode != nullptr, episode != nullptr && episode->Included != 0);
}

void TQtEpisodesTab::EpisodePopupGoMaxClick()
{
    // Goes to the extremum, while choosing the row itself goes to the start.
    if (const TQtEpisode* episode = m_episodes.At(grid()->currentRow()))
        m_frame.SetPosition(episode->ExtremumPos);
}

// ---- the statistics ------------------------------------------------------------------------------

void TQtEpisodesTab::selectQuietly(int index)
{
    // Takes the -1 of a failed search as well, so callers pass search results unchecked.
    if (index < 0 || index >= grid()->rowCount() || index == grid()->currentRow())
        return;
    // Under an emulated click the table's row moves, the position stays.
    SetClickEmulation(true);
    // Keeps the current column; it is -1 while no cell is current, and column 0 is used then.
    grid()->setCurrentCell(index, std::max(grid()->currentColumn(), 0));
    // The cell's handler has already run inside setCurrentCell, so the flag can be cleared at
    // once; left set, it would keep later real clicks from moving the page.
    SetClickEmulation(false);
}

void TQtEpisodesTab::DetailsGridMouseMove(const QPoint& at)
{
    const QModelIndex index = DetailsGrid->indexAt(at);
    const int row = index.isValid() ? index.row() : -1;
    QString hint;
    // The rows that answer a click by cycling, captions and counts alike; the condition matches
    // the one in DetailsGridMouseDown.
    if ((row == TQtEpisodes::LongSectionRow || row == TQtEpisodes::LongCountRow || row == TQtEpisodes::ShortSectionRow
            || row == TQtEpisodes::ShortCountRow)
        && m_episodes.Count() > 0) {
        hint = QString::fromUtf8(kQtCycleHint);
    } else if (row == TQtEpisodes::MaxQtcRow || row == TQtEpisodes::MinQtcRow) {
        const std::int32_t position
            = row == TQtEpisodes::MaxQtcRow ? m_details.MaxQtcPosition : m_details.MinQtcPosition;
        // Position 0 stands for no extremum, as TDetails starts with it.
        if (position > 0 && m_details.Values[static_cast<std::size_t>(row)] != kQtDetailsNoValue)
            hint = QString::fromStdString(
                       core::FormatDateTime("ddddd tt", SampleToDateTime(m_frame.m_study.TimeBase(), position)))
                + QLatin1Char('|');
    }
    // An empty text for the other rows takes away the hint of the row just left.
    ShowWidgetHint(DetailsGrid->viewport(), hint);
}

void TQtEpisodesTab::DetailsGridMouseDown(const QPoint& at)
{
    const QModelIndex index = DetailsGrid->indexAt(at);
    const int row = index.isValid() ? index.row() : -1;
    const bool longs = row == TQtEpisodes::LongSectionRow || row == TQtEpisodes::LongCountRow;
    const bool shorts = row == TQtEpisodes::ShortSectionRow || row == TQtEpisodes::ShortCountRow;
    if ((longs || shorts) && m_episodes.Count() > 0) {
        // Steps on from the table's current row, so repeated clicks walk through the included
        // episodes of the kind and wrap round. The page's position stays where it is.
        selectQuietly(m_episodes.NextIncluded(grid()->currentRow(), longs));
    } else if (row == TQtEpisodes::MaxQtcRow || row == TQtEpisodes::MinQtcRow) {
        const std::int32_t position
            = row == TQtEpisodes::MaxQtcRow ? m_details.MaxQtcPosition : m_details.MinQtcPosition;
        if (position > 0 && m_details.Values[static_cast<std::size_t>(row)] != kQtDetailsNoValue) {
            // The row is chosen quietly first; an ordinary choice would send the page to the
            // episode's start instead of its extremum.
            selectQuietly(m_episodes.WithExtremumAt(position));
            m_frame.SetPosition(position);
        }
    }
    // Done for every left press, also one outside the rows, since the grid itself takes no focus.
    m_frame.focusControl();
}
