#pragma once

#include <QString>

#include "core/datetime.h"

// Small interfaces through which the control helpers (widgets/kit/controlutils.h) reach the value
// editors of this folder without knowing their classes.
//
// A component implements the interface beside its Qt base class, e.g.
//     class TNumericEdit : public QLineEdit, public NumericValueControl { ... };
// and the helpers find it with dynamic_cast from the QWidget they are given.
//
// Contract for both: the editor announces every change of its value or text only through Qt
// signals emitted by the same QObject (never by calling a stored handler directly), so that a
// QSignalBlocker on the widget silences it while a form is being filled. The members never throw
// and never show a message; they are called on the user-interface thread only.

// The numeric edit.
class NumericValueControl
{
public:
    virtual ~NumericValueControl() = default;

    // Shows the value after the edit's own range check, as the edit formats it (its precision;
    // its empty text for the default value when zeros are not shown). A value the edit refuses
    // leaves it as the edit decides; the caller ignores the outcome.
    virtual void SetValue(double value) = 0;
};

// The date-time edit.
class DateTimeValueControl
{
public:
    virtual ~DateTimeValueControl() = default;

    // The text the user sees or typed (UTF-16, as the widget holds it).
    virtual QString DisplayText() const = 0;
    // The edit's current date-time (days since 1899-12-30, the fraction the time of day).
    virtual TDateTime CurrentDateTime() const = 0;
};
