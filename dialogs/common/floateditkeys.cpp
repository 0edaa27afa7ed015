/*
 * Decides what a key typed in an edit over a grid does: it stays with the edit, is dropped, or
 * takes the focus to the grid. FloatEditKeyDown runs the chain: the key is classified, an action
 * is chosen from the caret and row, and the action is applied. Only the last step touches the
 * grid. A result of false leaves the key to the edit; true means it is used up.
 */
#include "dialogs/common/floateditkeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

TFloatEditKey FloatEditKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TFloatEditKey::Enter;
    case Qt::Key_PageUp:
        return TFloatEditKey::PageUp;
    case Qt::Key_PageDown:
        return TFloatEditKey::PageDown;
    case Qt::Key_End:
        return TFloatEditKey::End;
    case Qt::Key_Home:
        return TFloatEditKey::Home;
    case Qt::Key_Left:
        return TFloatEditKey::Left;
    case Qt::Key_Up:
        return TFloatEditKey::Up;
    case Qt::Key_Right:
        return TFloatEditKey::Right;
    case Qt::Key_Down:
        return TFloatEditKey::Down;
    default:
        return TFloatEditKey::Other;
    }
}

TFloatEditAction FloatEditKeyAction(TFloatEditKey key, int caret, int textLength, int row, int lastRow)
{
    switch (key) {
    case TFloatEditKey::Enter:
        return TFloatEditAction::FocusGrid;
    case TFloatEditKey::Left:
        // An arrow leaves the edit only from the end of the text it points to. In "12.5" Right
        // with the caret at 3 still edits; at 4 it goes to the grid.
        return caret > 0 ? TFloatEditAction::Edit : TFloatEditAction::PassToGrid;
    case TFloatEditKey::Right:
        return caret < textLength ? TFloatEditAction::Edit : TFloatEditAction::PassToGrid;
    case TFloatEditKey::Up:
        // Row 1 counts as the top. There, as on lastRow, the arrow is dropped while the page key
        // stays with the edit.
        return row <= 1 ? TFloatEditAction::Swallow : TFloatEditAction::PassToGrid;
    case TFloatEditKey::PageUp:
        return row <= 1 ? TFloatEditAction::Edit : TFloatEditAction::PassToGrid;
    case TFloatEditKey::Down:
        return row >= lastRow ? TFloatEditAction::Swallow : TFloatEditAction::PassToGrid;
    case TFloatEditKey::PageDown:
        return row >= lastRow ? TFloatEditAction::Edit : TFloatEditAction::PassToGrid;
    case TFloatEditKey::End:
    case TFloatEditKey::Home:
        return TFloatEditAction::PassToGrid;
    case TFloatEditKey::Other:
        break;
    }
    return TFloatEditAction::Edit;
}

bool ApplyFloatEditAction(
    TFloatEditAction action, const QKeyEvent& event, QAbstractItemView& grid, const std::function<void()>& leave)
{
    switch (action) {
    case TFloatEditAction::Edit:
        return false;
    case TFloatEditAction::Swallow:
        return true;
    case TFloatEditAction::FocusGrid:
    case TFloatEditAction::PassToGrid:
        break;
    }
    // The order matters: the grid has the focus when leave runs, and leave is finished before the
    // key can move the grid to another cell.
    grid.setFocus();
    if (leave)
        leave();
    if (action == TFloatEditAction::PassToGrid) {
        // A fresh event, since the one at hand is const and still being delivered to the edit.
        // sendEvent returns only after delivery, so a local object will do. Enter is not passed
        // on; it only moves the focus.
        QKeyEvent passed(event.type(), event.key(), event.modifiers(), event.text());
        QApplication::sendEvent(&grid, &passed);
    }
    return true;
}

bool FloatEditKeyDown(const QKeyEvent& event, const QLineEdit& edit, QAbstractItemView& grid, int row, int lastRow,
    const std::function<void()>& leave)
{
    const TFloatEditAction action = FloatEditKeyAction(
        FloatEditKeyOf(event.key()), edit.cursorPosition(), static_cast<int>(edit.text().size()), row, lastRow);
    return ApplyFloatEditAction(action, event, grid, leave);
}
