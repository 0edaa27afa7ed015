#pragma once

#include <QRect>
#include <QString>

#include "dialogs/common/drawngrid.h"
#include "gui/hinttext.h"

class QFont;
class QLabel;
class QPainter;
class QPalette;
class QTableWidget;
class QToolButton;
class QWidget;
class TCollapsePanel;

// The controls of the variability page's consoles as the page and its sub-pages make them alike.

// The row height of the consoles' drawn tables.
inline constexpr int VarGridRow = 12;

QLabel* VarLabel(QWidget* parent, const char* text, const char* name);
// A small flat button with its hint, short|long.
QToolButton* VarButton(QWidget* parent, const char* text, const char* hint, const char* name);
// A table named `name` whose every cell `draw` paints, rows of `rowHeight` (SetUpDrawnGrid).
QTableWidget* VarDrawnGrid(QWidget* parent, int rows, int columns, int rowHeight, const char* name, TDrawGridCell draw);
// A drawn table of whole rows that scrolls vertically once its rows pass its height.
QTableWidget* VarRowsGrid(QWidget* parent, int rows, int columns, int rowHeight, const char* name, TDrawGridCell draw);
// A drawn table of whole rows that tracks the mouse for its hints.
QTableWidget* VarGrid(QWidget* parent, int rows, int columns, const char* name, TDrawGridCell draw);

// The part of a "before|after" text on one side of the bar; the whole text has no bar. A table's
// two-line cell splits as a hint splits into its short and long parts.
inline QString VarBeforeBar(const QString& text)
{
    return ShortHint(text);
}
inline QString VarAfterBar(const QString& text)
{
    return LongHint(text);
}
// A header cell of the page's drawn tables: raised, its text centred.
void VarRaisedCell(QPainter& painter, QRect rect, const QString& text, const QPalette& colors);

// A wide table's columns scaled to the view once it is a usable width (half the screen or more);
// `shown`: the table has just come to show, which fits it only where there is a screen to measure.
void VarFitTableToScreen(QTableWidget* grid, bool shown);

// The console's own controls in the page's plain font: the console's is bold for its caption, and
// what a sub-page adds to it later would inherit that.
void VarPlainConsoleControls(TCollapsePanel* console, const QFont& plain);
