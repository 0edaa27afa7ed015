#pragma once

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
