// The five in-cell editors of the profile dialog's grids: one of them stands over the selected
// cell, with that value's bounds, writes its text into the cell as the user types, and hands the
// navigation keys back to the grid.

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

#include "widgets/controls/numericedit.h"
#include "dialogs/analysis/profiles/drawnitems.h"
#include "dialogs/analysis/profiles/profilegridview.h"
#include "dialogs/analysis/profiles/profilewnd.h"
#include "widgets/kit/controlutils.h"
#include "gui/paint/drawutils.h"

namespace {

// Editing follows one cycle. A selected cell reaches GridsSelectCell, which closes the previous
// editor, asks Editor what to open and loads the chosen widget with its signals blocked. Changes
// then go to Editor through the connected handlers, and showDerived refreshes what depends on
// them. Losing focus, or selecting another cell, ends in HideCellEditors, where the final text is
// written. m_editGrid and Editor.EditCell say which cell is open, and m_hiding keeps the closing
// step from re-entering itself.
constexpr int kEditorHeight = 17;

} // namespace

// The widgets are built once and reused for every cell. The combos are filled before their signals
// are connected, because the first item added to an empty combo makes it current and would
// otherwise be reported as a user's choice.
void TProfileWnd::makeEditors()
{
    FloatEdit = new QLineEdit(this);
    FloatSpin = new TNumericEdit(this);
    FloatSpin->SetAutoSelect(false);
    const TDrawItem colorItem = [this](QPainter& painter, const QRect& rect, int item, bool selected) {
        FloatColorDrawItem(painter, rect, item, selected);
    };
    FloatColor = new TDrawnCombo(colorItem, this);
    for (int i = 0; i < static_cast<int>(kGradePalette.size()); ++i)
        FloatColor->addItem(QString::number(i));
    // The painter captures the member pointer rather than the combo, since the combo does not
    // exist yet when the lambda is built. By the time an item is painted, the member has been
    // assigned.
    const auto makeChoice = [this](TDrawnCombo* TProfileWnd::*slot, const auto& items) {
        auto* combo = new TDrawnCombo(
            [this, slot](QPainter& painter, const QRect& rect, int item, bool selected) {
                FloatChoiceDrawItem(*(this->*slot), painter, rect, item, selected);
            },
            this);
        for (const char* item : items)
            combo->addItem(QString::fromUtf8(item));
        this->*slot = combo;
    };
    makeChoice(&TProfileWnd::FloatYesNo, kYesNoItems);
    makeChoice(&TProfileWnd::FloatQtAlg, kQtFormulaItems);

    for (QWidget* editor :
        std::initializer_list<QWidget*> { FloatEdit, FloatSpin, FloatColor, FloatYesNo, FloatQtAlg }) {
        // An explicit hide keeps the editors out of sight when the dialog is shown; children that
        // were not hidden would appear along with it.
        editor->hide();
        editor->installEventFilter(this);
    }
    connect(FloatEdit, &QLineEdit::textChanged, this, [this](const QString& text) { FloatsChange(text); });
    connect(FloatSpin, &TNumericEdit::OnChange, this, [this] { FloatsChange(FloatSpin->text()); });
    connect(FloatColor, &QComboBox::currentIndexChanged, this, [this](int item) {
        Editor.FloatColorChange(item);
        showDerived();
    });
    for (TDrawnCombo* choice : { FloatYesNo, FloatQtAlg }) {
        connect(choice, &QComboBox::currentIndexChanged, this, [this](int item) {
            Editor.FloatChoiceChange(item);
            showDerived();
        });
    }
}

// GridsSelectCell hides the whole set before showing one editor, so the first visible one is the
// open one. isVisible also depends on the parents, so the result is null while the dialog itself
// is hidden.
QWidget* TProfileWnd::VisibleCellEditor() const
{
    for (QWidget* editor :
        std::initializer_list<QWidget*> { FloatEdit, FloatSpin, FloatColor, FloatYesNo, FloatQtAlg }) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

void TProfileWnd::GridsSelectCell(TProfileGridView* grid, int column, int row)
{
    // The cell being left must get its final text before Editor is asked about the new one,
    // because EditCell still names the old cell here.
    HideCellEditors();
    TProfileEditor::TEditorOpening opening;
    // A refusal leaves m_editGrid null from the call above, so key handling sees no open cell.
    if (!Editor.OpenEditor(grid->Id(), column, row, &opening))
        return;
    m_editGrid = grid;
    // The editor reaches one pixel past the cell on each side to cover the grid lines. A 65-pixel
    // cell gets an editor 67 wide, or 68 in the last column of a grid other than GridSplits. The
    // height is then fixed, whatever the row's height.
    QRect place = grid->CellRectInParent(column, row).adjusted(-1, -1, 1, 1);
    if (grid->Id() != TProfileGridId::GridSplits && column == grid->columnCount() - 1)
        place.adjust(0, 0, 1, 0);
    place.setHeight(kEditorHeight);

    QWidget* editor = nullptr;
    switch (opening.Editor) {
    case TCellEditor::FloatSpin: {
        // Without the blocker, loading the bounds and the text would emit change signals as if the
        // user had typed.
        const QSignalBlocker quiet(FloatSpin);
        const NumericEditModel shape = SpinModel(grid->Id(), column, row);
        // One TNumericEdit serves numeric cells of different kinds, so the previous cell's limits,
        // decimals and step are replaced before the new text goes in.
        FloatSpin->SetMinValue(shape.MinValue);
        FloatSpin->SetMaxValue(shape.MaxValue);
        FloatSpin->SetPrecision(shape.Precision);
        FloatSpin->SetIncrement(shape.Increment);
        FloatSpin->SetShowZero(shape.ShowZero);
        FloatSpin->setText(QString::fromStdString(opening.Text));
        FloatSpin->setToolTip(opening.RhythmHint ? QString::fromUtf8(kRhythmDependentHint) : QString());
        editor = FloatSpin;
        break;
    }
    case TCellEditor::FloatEdit: {
        const QSignalBlocker quiet(FloatEdit);
        FloatEdit->setText(QString::fromStdString(opening.Text));
        editor = FloatEdit;
        break;
    }
    case TCellEditor::FloatColor:
    case TCellEditor::FloatYesNo:
    case TCellEditor::FloatQtAlg: {
        TDrawnCombo* combo = opening.Editor == TCellEditor::FloatColor
            ? FloatColor
            : (opening.Editor == TCellEditor::FloatYesNo ? FloatYesNo : FloatQtAlg);
        // The combos' handlers have no visibility check as FloatsChange has, so this blocker alone
        // stops setCurrentIndex from writing the opening item back into the cell.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(opening.Item);
        editor = combo;
        break;
    }
    }
    // The geometry is in the coordinates of the grid's parent, so the editor must become a sibling
    // of the grid first. Changing the parent hides a widget, hence show afterwards, and raise puts
    // it above the grid.
    editor->setParent(grid->parentWidget());
    editor->setGeometry(place);
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
}

void TProfileWnd::HideCellEditors()
{
    // Hiding a focused editor can send FocusOut, which leads back here through eventFilter. The
    // flag stops that second pass and also mutes FloatsChange and EditQtLevelsExit meanwhile.
    if (m_hiding)
        return;
    m_hiding = true;
    // A text editor that closes writes what it shows after leaving (bounds, decimals, "Авто").
    if (Editor.EditCell.Open() && FloatSpin->isVisible()) {
        const auto& cell = Editor.EditCell;
        // SpinExitText is evaluated before FloatsExit runs, so the reference still describes the
        // cell being left.
        Editor.FloatsExit(SpinExitText(cell.Grid, cell.Column, cell.Row, FloatSpin->text().toStdString()));
    } else if (Editor.EditCell.Open() && FloatEdit->isVisible()) {
        Editor.FloatsExit(FloatEdit->text().toStdString());
    } else {
        // A combo's choice was already written when its index changed, so there is no text to
        // commit here.
        Editor.CloseEditor();
    }
    for (QWidget* editor :
        std::initializer_list<QWidget*> { FloatEdit, FloatSpin, FloatColor, FloatYesNo, FloatQtAlg }) {
        editor->setToolTip(QString());
        editor->hide();
    }
    m_editGrid = nullptr;
    m_hiding = false;
    // While a profile is loading, the derived values are left alone; showControls refreshes them
    // at its end.
    if (!m_loading)
        showDerived();
}

void TProfileWnd::FloatsChange(const QString& text)
{
    // Signals that arrive during closing, or with no editor on screen, do not belong to an open
    // cell and are dropped.
    if (m_hiding || !VisibleCellEditor())
        return;
    Editor.FloatsChange(text.toStdString());
    showDerived();
}

void TProfileWnd::FloatsExit()
{
    HideCellEditors();
}

// The result goes straight back from eventFilter: true means the key is used up, false lets the
// editor handle it itself.
bool TProfileWnd::FloatsKeyDown(QWidget* editor, QKeyEvent* event)
{
    const int key = event->key();
    if (!IsNavigationQtKey(key) || m_editGrid == nullptr)
        return false;
    // A local copy is needed because the grid's handling of the key can close this editor, which
    // resets m_editGrid to null.
    TProfileGridView* grid = m_editGrid;
    const int row = Editor.EditCell.Row;
    // Up in the first row and Down in the last are swallowed, since a combo would otherwise take
    // them as a change of item.
    if (key == Qt::Key_Up && row == 1)
        return true;
    if (key == Qt::Key_Down && row == grid->Cells().LastRow())
        return true;
    if ((key == Qt::Key_PageUp && row == 1) || (key == Qt::Key_PageDown && row == grid->Cells().LastRow()))
        return false;
    // Arrows move within the text until the cursor reaches its end. With "120" and the cursor
    // after the 0, Right goes to the grid, while Left just moves the cursor before the 0.
    if (const auto* text = qobject_cast<QLineEdit*>(editor)) {
        if (key == Qt::Key_Left && text->cursorPosition() > 0)
            return false;
        if (key == Qt::Key_Right && text->cursorPosition() < text->text().size())
            return false;
    }
    const QModelIndex before = grid->currentIndex();
    QKeyEvent passed(QEvent::KeyPress, key, event->modifiers());
    QApplication::sendEvent(grid, &passed);
    // When the grid did not move, Left and Right return to the editor. Other keys are swallowed so
    // that they cannot alter the value.
    if (grid->currentIndex() == before)
        return !(key == Qt::Key_Left || key == Qt::Key_Right);
    return true;
}

bool TProfileWnd::eventFilter(QObject* watched, QEvent* event)
{
    // The label is not a cell editor but shares this filter. Returning false lets the label
    // process the release as well.
    if (watched == LabelPersonal && event->type() == QEvent::MouseButtonRelease) {
        LabelPersonalClick();
        return false;
    }
    auto* editor = qobject_cast<QWidget*>(watched);
    const bool cellEditor = editor != nullptr
        && (editor == FloatEdit || editor == FloatSpin || editor == FloatColor || editor == FloatYesNo
            || editor == FloatQtAlg);
    if (!cellEditor)
        return TFixedDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // FloatsKeyPress: the grid takes the focus back, which closes the editor.
            if (m_editGrid != nullptr)
                m_editGrid->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return FloatsKeyDown(editor, key);
    }
    if (event->type() == QEvent::FocusOut && editor->isVisible()) {
        // Opening a combo's drop-down list or switching to another window also takes the focus
        // away, but the user is still editing, so the editor stays open.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            FloatsExit();
    }
    return TFixedDialog::eventFilter(watched, event);
}

void TProfileWnd::FloatColorDrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const
{
    const QPalette& colors = FloatColor->palette();
    // The Active group keeps the colours the same when the window is inactive.
    painter.fillRect(rect, colors.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base));
    if (item < 0)
        return;
    // The margins leave a frame of background: a 60 by 17 item gets a swatch of 52 by 13.
    const QRect swatch = rect.adjusted(4, 2, -4, -2);
    painter.fillRect(swatch, ToQColor(PaletteColorOfItem(item)));
    painter.setPen(colors.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size, so
    // the rectangle is shrunk to keep the outline on the swatch's own edge.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

void TProfileWnd::FloatChoiceDrawItem(
    const QComboBox& combo, QPainter& painter, const QRect& rect, int item, bool selected) const
{
    const QPalette& colors = combo.palette();
    painter.fillRect(rect, colors.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base));
    // The combo is passed in because both text combos share this painter. A negative or too large
    // item leaves just the background.
    if (item < 0 || item >= combo.count())
        return;
    painter.setPen(colors.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    DrawTextInRect(painter, rect, combo.itemText(item), kAlignLeft);
}
