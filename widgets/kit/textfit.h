#pragma once

#include <QStringList>

class QAbstractItemView;
class QAbstractSpinBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QTableView;
class QWidget;

// The widths controls need to show their texts whole at the font in use, as their style sizes
// them: windows laid out by hand size their controls from these rather than from fixed pixels.

// The width a drop-down list needs to show the longest of `texts` whole.
int ComboWidthNeeded(const QComboBox* combo, const QStringList& texts);
// The narrowest width at which `combo` shows `text` whole in its field, the style's frame and
// arrow beside it: tighter than ComboWidthNeeded, for lists that share a row.
int ComboWidthForText(const QComboBox* combo, const QString& text);
// The width a spin box (a time or date field) needs to show `text` whole beside its arrows.
int SpinWidthNeeded(const QAbstractSpinBox* spin, const QString& text);
// The width a section of `header` needs to show `text` (each of its lines) whole.
int HeaderSectionWidthNeeded(const QHeaderView* header, const QString& text);
// The width a cell of `view` needs to show `text` whole (no icon, no check box), with a table's
// grid line.
int CellWidthNeeded(const QAbstractItemView* view, const QString& text);
// The width a table needs to show `texts` whole, one per column (each the widest of its
// column): its cells, its frame and, when it may scroll down, its scroll bar.
int TableWidthNeeded(const QTableView* table, const QStringList& texts);
// Shows `text` on `label`, sized to it, cut short with an ellipsis where it would run under
// `next`, the control that stands to its right.
void FitLabelBefore(QLabel* label, const QString& text, const QWidget* next);
// Widens each column of `table` whose header text does not fit to the width it needs, now and
// whenever the header shows or its font changes; columns wide enough keep their width.
void FitColumnsToHeaderTexts(QTableView* table);
