#pragma once

#include <QStringList>

class QAbstractSpinBox;
class QComboBox;

// The widths controls need to show their texts whole at the font in use, as their style sizes
// them: windows laid out by hand size their controls from these rather than from fixed pixels.

// The width a drop-down list needs to show the longest of `texts` whole.
int ComboWidthNeeded(const QComboBox* combo, const QStringList& texts);
// The width a spin box (a time or date field) needs to show `text` whole beside its arrows.
int SpinWidthNeeded(const QAbstractSpinBox* spin, const QString& text);
