/*
 * Shows the episode kinds in a grid drawn from the model's working copy and turns clicks, keys and
 * buttons into calls on that model. The constructor builds the controls, then FormCreate loads the
 * model and fills the grid. Edits go to the model first; FillGrid then copies its texts into the
 * cells and asks for a repaint. Counts are typed in one shared number editor, which cellEntered
 * opens over the current cell and editExited hides and stores. The model's current row and column
 * mirror the grid's, and Ok passes the working copy on through the model.
 */
#include "dialogs/analysis/episodesetupwnd.h"

#include <QAbstractEventDispatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/checktree.h"
#include "widgets/controls/classicpaint.h"
#include "widgets/controls/numericedit.h"
#include "dialogs/common/drawngrid.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "widgets/kit/controlutils.h"
#include "gui/paint/drawutils.h"

namespace {

constexpr int kEpisodeSetupWndWidth = 483;
constexpr int kEpisodeSetupWndHeight = 506;
constexpr int kRowHeight = 17;
constexpr int kValueColumnWidth = 100;

using TKey = TEpisodeSetupModel::TKey;
using TKeyAction = TEpisodeSetupModel::TKeyAction;

// The include check box: centred in the cell, one pixel below the exact centre.
QRect includeImageOf(const QRect& cell)
{
    // Both drawCell and the mouse hit test take the rectangle from here, so the box reacts where
    // it is painted.
    return QRect(cell.x() + (cell.width() - CheckImageSize) / 2, cell.y() + (cell.height() - CheckImageSize) / 2 + 1,
        CheckImageSize, CheckImageSize);
}

// The grid whose name column takes the width the value columns leave, whenever the grid lays
// itself out (its final size is known only once it is shown).
class TEpisodeGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

protected:
    // The table lays itself out first, so the stretch works from the viewport size that layout has
    // settled.
    void updateGeometries() override
    {
        QTableWidget::updateGeometries();
        StretchGridColumn(this, TEpisodeSetupModel::NameColumn);
    }
};

} // namespace

// The table and the store are kept by reference, so both must outlive the dialog.
TEpisodeSetupWnd::TEpisodeSetupWnd(
    TViolateTypeTable& table, TAppSettings& settings, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("EpisodeSetupWnd"), QStringLiteral("Настройка эпизодов"),
        QSize(kEpisodeSetupWndWidth, kEpisodeSetupWndHeight), parent)
    , m_table(table)
    , m_store(store)
{
    auto* bevelNote = new TBevelBox(this);
    auto* imageNote = new QLabel(bevelNote);
    imageNote->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* labelNote
        = new QLabel(QStringLiteral("Вы можете настроить степень значимости эпизодов ритма  (чем выше позиция в "
                                    "таблице, тем выше значимость), а также указать, сколько событий за каждый "
                                    "час исследования добавлять в эпизоды и включать ли их автоматически в отчет"),
            bevelNote);
    labelNote->setWordWrap(true);

    auto* bevelTune = new TBevelBox(this);
    GridEpisode = new TEpisodeGrid(TEpisodeSetupModel::RowCount, TEpisodeSetupModel::ColumnCount, bevelTune);
    // Every cell of the grid is drawn by the form, from its model.
    SetUpDrawnGrid(GridEpisode, kRowHeight, [this](QPainter& painter, const QRect& section, int row, int column) {
        drawCell(painter, section, row, column);
    });
    for (int column = 0; column < TEpisodeSetupModel::ColumnCount; ++column) {
        // The heading row is no cell the user can go to.
        auto* heading = new QTableWidgetItem();
        heading->setFlags(Qt::NoItemFlags);
        GridEpisode->setItem(0, column, heading);
        for (int row = 1; row < TEpisodeSetupModel::RowCount; ++row) {
            auto* cell = new QTableWidgetItem();
            // Without the editable flag the table opens no editor of its own; counts are edited in
            // FloatEdit. Every cell gets an item here, which lets FillGrid use item() without a
            // null check.
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            GridEpisode->setItem(row, column, cell);
        }
    }
    // Two filters are needed: the table widget receives the keys, while its viewport receives the
    // mouse presses.
    GridEpisode->installEventFilter(this);
    GridEpisode->viewport()->installEventFilter(this);
    connect(GridEpisode, &QTableWidget::currentCellChanged, this,
        [this](int row, int column, int previousRow, int) { cellEntered(row, column, previousRow); });

    // As a child of the viewport the editor shares the coordinates of visualItemRect, so editCell
    // can place it without mapping.
    FloatEdit = new TNumericEdit(GridEpisode->viewport());
    FloatEdit->SetMinValue(TEpisodeSetupModel::MinCount);
    FloatEdit->SetMaxValue(TEpisodeSetupModel::MaxCount);
    FloatEdit->SetIncrement(1);
    FloatEdit->SetPrecision(0);
    FloatEdit->SetShowZero(true);
    FloatEdit->SetAutoSelect(false);
    FloatEdit->hide();
    FloatEdit->installEventFilter(this);
    // Enter presses a dialog's default button, so Ok gives up that role while a count is being
    // typed; editExited gives it back.
    connect(FloatEdit, &TNumericEdit::OnEnter, this, [this] { ButtonOk->setDefault(false); });
    connect(FloatEdit, &TNumericEdit::OnExit, this, [this] { editExited(); });

    ButtonMoveUp = new QToolButton(bevelTune);
    ButtonMoveUp->setArrowType(Qt::UpArrow);
    ButtonMoveUp->setToolTip(QStringLiteral("Переместить выше"));
    ButtonMoveDn = new QToolButton(bevelTune);
    ButtonMoveDn->setArrowType(Qt::DownArrow);
    ButtonMoveDn->setToolTip(QStringLiteral("Переместить ниже"));
    auto* buttonReset = new QToolButton(bevelTune);
    buttonReset->setObjectName(QStringLiteral("ButtonReset"));
    buttonReset->setText(QStringLiteral("Сброс"));
    buttonReset->setToolTip(QStringLiteral("Стандартные значения"));
    for (QToolButton* button : { ButtonMoveUp, ButtonMoveDn, buttonReset }) {
        button->setFocusPolicy(Qt::NoFocus); // speed buttons leave the focus where it is
        button->setAutoRaise(true);
    }
    connect(ButtonMoveUp, &QToolButton::clicked, this, [this] { moveCurrent(true); });
    connect(ButtonMoveDn, &QToolButton::clicked, this, [this] { moveCurrent(false); });
    connect(buttonReset, &QToolButton::clicked, this, [this] {
        Model.Reset();
        FillGrid();
    });

    makeOkCancel();

    const int gridFrame = GridEpisode->frameWidth();
    bevelNote->setGeometry(8, 8, 467, 64);
    imageNote->setGeometry(12, 16, 32, 32);
    labelNote->setGeometry(56, 6, 401, 52);
    bevelTune->setGeometry(8, 80, 467, 384);
    // The height holds all rows, heading included, with a grid line for each and the frame at top
    // and bottom, so the list needs no vertical scrolling.
    GridEpisode->setGeometry(10, 10, 447, TEpisodeSetupModel::RowCount * (kRowHeight + kDrawnGridLine) + 2 * gridFrame);
    const int buttonsTop = 10 + GridEpisode->height() + 6;
    ButtonMoveUp->setGeometry(10, buttonsTop, 23, 22);
    ButtonMoveDn->setGeometry(35, buttonsTop, 23, 22);
    // Right-aligned with the grid, whose right edge is 10 + 447 = 457; the button therefore starts
    // at 382.
    buttonReset->setGeometry(457 - 75, buttonsTop, 75, 22);
    ButtonOk->setGeometry(155, 472, 75, 25);
    ButtonCancel->setGeometry(243, 472, 75, 25);

    // The dispatcher signals just before the event loop waits, so the move buttons catch up after
    // any input without each handler having to update them. With no dispatcher, nothing is
    // connected.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ApplicationEventsIdle(); });
    // Comes last because it uses the grid and the move buttons created above.
    FormCreate();
}

TEpisodeSetupWnd::~TEpisodeSetupWnd() = default;

void TEpisodeSetupWnd::FormCreate()
{
    restorePlacement();
    // The name column is left out, as the grid stretches it over what the value columns leave.
    for (int column = 1; column < TEpisodeSetupModel::ColumnCount; ++column)
        GridEpisode->setColumnWidth(column, kValueColumnWidth + kDrawnGridLine);
    Model.Load(m_table);
    {
        // With the grid's signals blocked, currentCellChanged does not reach cellEntered, which
        // could otherwise open the count editor and move the focus to it. The model already holds
        // this row and column, so nothing is lost.
        const QSignalBlocker quiet(GridEpisode);
        GridEpisode->setCurrentCell(Model.CurrentRow, Model.CurrentColumn);
    }
    FillGrid();
    ApplicationEventsIdle();
}

void TEpisodeSetupWnd::FillGrid()
{
    for (int row = 0; row < TEpisodeSetupModel::RowCount; ++row)
        for (int column = 0; column < TEpisodeSetupModel::ColumnCount; ++column)
            GridEpisode->item(row, column)->setText(QString::fromStdString(Model.CellText(column, row)));
    // drawCell reads the model and not the items, so a change that alters no item text, such as a
    // new check mark, still needs this repaint.
    GridEpisode->viewport()->update();
}

void TEpisodeSetupWnd::ApplicationEventsIdle()
{
    ButtonMoveUp->setEnabled(Model.CanMoveUp());
    ButtonMoveDn->setEnabled(Model.CanMoveDown());
}

// A row without an item gives an empty rectangle, which contains no point, so a click there cannot
// hit.
QRect TEpisodeSetupWnd::IncludeImageRect(int row) const
{
    const QTableWidgetItem* cell = GridEpisode->item(row, TEpisodeSetupModel::IncludeColumn);
    return cell != nullptr ? includeImageOf(DrawnGridCell(GridEpisode->visualItemRect(cell))) : QRect();
}

void TEpisodeSetupWnd::ButtonOkClick()
{
    // Model.Ok both stores the changes and supplies the modal result; until then the edits live in
    // the model alone.
    done(Model.Ok(m_store, m_settings, m_table));
}

void TEpisodeSetupWnd::moveCurrent(bool up)
{
    // The move buttons take no focus, so a count editor may still be open. Moving the focus to the
    // grid first makes it exit and store its count under the old row number, before the rows
    // change places.
    GridEpisode->setFocus();
    if (up)
        Model.MoveUp();
    else
        Model.MoveDown();
    {
        // The current cell follows the moved row; blocked signals keep cellEntered from opening
        // the editor as a side effect.
        const QSignalBlocker quiet(GridEpisode);
        GridEpisode->setCurrentCell(Model.CurrentRow, Model.CurrentColumn);
    }
    FillGrid();
}

// Keeps the model's current cell in step with the grid and opens the editor as soon as a count
// cell of a data row is reached, by mouse or keyboard.
void TEpisodeSetupWnd::cellEntered(int row, int column, int previousRow)
{
    Model.CurrentRow = row;
    Model.CurrentColumn = column;
    if (row != previousRow)
        GridEpisode->viewport()->update(); // the light blue band follows the current row
    if (column == TEpisodeSetupModel::CountColumn && TEpisodeSetupModel::IsDataRow(row))
        editCell(row);
}

void TEpisodeSetupWnd::editCell(int row)
{
    const QRect cell
        = DrawnGridCell(GridEpisode->visualItemRect(GridEpisode->item(row, TEpisodeSetupModel::CountColumn)));
    // One pixel larger on each side than the cell, so a cell of 100 by 17 gets an editor of 102 by
    // 19 that covers the lines around it.
    FloatEdit->setGeometry(cell.adjusted(-1, -1, 1, 1));
    FloatEdit->setText(QString::fromStdString(Model.CellText(TEpisodeSetupModel::CountColumn, row)));
    FloatEdit->setCursorPosition(0);
    // editExited stores by this row and not by the model's current row, which may already have
    // moved on.
    m_editRow = row;
    FloatEdit->show();
    FloatEdit->setFocus();
}

// Ends an edit by storing the typed count in the model. An exit that arrives with the editor
// already hidden is ignored, so a count is not stored twice.
void TEpisodeSetupWnd::editExited()
{
    if (!FloatEdit->isVisible())
        return;
    FloatEdit->hide();
    if (TEpisodeSetupModel::IsDataRow(m_editRow)) {
        Model.SetEpisodesPerHour(m_editRow, FloatEdit->GetValue());
        FillGrid();
    }
    ButtonOk->setDefault(true);
}

// The model decides from the key, the caret position, the text length and the row what the key
// does. The result goes back through eventFilter, where true keeps the key from the editor.
bool TEpisodeSetupWnd::editKey(QKeyEvent* event)
{
    const TKeyAction action = TEpisodeSetupModel::EditKeyAction(FloatEditKeyOf(event->key()),
        FloatEdit->cursorPosition(), static_cast<int>(FloatEdit->text().size()), m_editRow);
    return ApplyFloatEditAction(action, *event, *GridEpisode, {});
}

bool TEpisodeSetupWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FloatEdit && event->type() == QEvent::KeyPress)
        return editKey(static_cast<QKeyEvent*>(event));
    if (watched == GridEpisode && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && Model.CurrentColumn == TEpisodeSetupModel::IncludeColumn
            && TEpisodeSetupModel::IsDataRow(Model.CurrentRow)) {
            Model.ToggleInclude(Model.CurrentRow);
            FillGrid();
            // Consuming the key keeps the table from also using Space for its own selection.
            return true;
        }
    }
    if (watched == GridEpisode->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = GridEpisode->indexAt(at);
        if (mouse->button() == Qt::LeftButton && index.column() == TEpisodeSetupModel::IncludeColumn
            && TEpisodeSetupModel::IsDataRow(index.row()) && IncludeImageRect(index.row()).contains(at)) {
            // The clicked row is used, since the press has not yet reached the table and the
            // model's current row may still be the old one. The event is passed on afterwards, so
            // the table can make the cell current.
            Model.ToggleInclude(index.row());
            FillGrid();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEpisodeSetupWnd::drawCell(QPainter& painter, const QRect& section, int row, int column) const
{
    const QPalette& colors = GridEpisode->palette();
    painter.save();
    const QString text = QString::fromStdString(Model.CellText(column, row));
    if (row == 0) {
        DrawGridHeading(painter, section, text, colors);
        painter.restore();
        return;
    }
    // While the count editor has the focus the grid does not, so the current cell loses its
    // selected look; the band of the current row does not depend on focus and stays.
    const bool selected = GridEpisode->hasFocus() && row == Model.CurrentRow && column == Model.CurrentColumn;
    const QRect cell = DrawGridCellBody(painter, section, selected, row == Model.CurrentRow, colors);
    DrawTextInRect(painter, cell, text, column == TEpisodeSetupModel::NameColumn ? kAlignLeft : kAlignCenter);
    if (column == TEpisodeSetupModel::IncludeColumn) {
        DrawImageListGlyph(painter, includeImageOf(cell), kAlignCenter, CheckImageList(),
            Model.Included(row) ? ciChecked : ciUnchecked, nullptr);
    }
    painter.restore();
}
