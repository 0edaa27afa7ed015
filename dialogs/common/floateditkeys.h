#pragma once

#include <functional>

class QAbstractItemView;
class QKeyEvent;
class QLineEdit;

// The keys of the floating edit that some grids lay over their current cell, and what becomes of
// each: the edit keeps what it can use, the grid takes the focus and the navigation keys that move
// to another cell.

enum class TFloatEditKey
{
    Enter,
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Up,
    Right,
    Down,
    Other,
};

enum class TFloatEditAction
{
    Edit, // the edit handles the key
    Swallow, // nobody does
    FocusGrid, // the grid takes the focus; the key goes no further
    PassToGrid, // the grid takes the focus and then handles the key
};

// The key of a Qt key code (Other for anything but Enter and the navigation keys).
TFloatEditKey FloatEditKeyOf(int qtKey);

// Enter returns to the grid; the navigation keys return to the grid and are passed on, except Left
// with the caret not at the start and Right with it not at the end, and Up and PgUp on the first
// data row (row 1) and Down and PgDn on the grid's last row `lastRow`, which stay in the edit (Up
// and Down swallowed there).
TFloatEditAction FloatEditKeyAction(TFloatEditKey key, int caret, int textLength, int row, int lastRow);

// Carries out `action` for `event`, a key pressed in the floating edit over `grid`: true where
// the key is taken from the edit. `leave`, where given, ends the edit (keeps its text and hides
// it) whenever the grid takes the focus, before the grid handles a key passed to it.
bool ApplyFloatEditAction(
    TFloatEditAction action, const QKeyEvent& event, QAbstractItemView& grid, const std::function<void()>& leave);
// The action for a key pressed in `edit` (its caret and text; `row` and `lastRow` as
// FloatEditKeyAction counts them), carried out so.
bool FloatEditKeyDown(const QKeyEvent& event, const QLineEdit& edit, QAbstractItemView& grid, int row, int lastRow,
    const std::function<void()>& leave);
