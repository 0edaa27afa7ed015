#include "dialogs/common/floateditkeys.h"

#include <Qt>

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
        return caret > 0 ? TFloatEditAction::Edit : TFloatEditAction::PassToGrid;
    case TFloatEditKey::Right:
        return caret < textLength ? TFloatEditAction::Edit : TFloatEditAction::PassToGrid;
    case TFloatEditKey::Up:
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
