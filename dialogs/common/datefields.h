#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/datetime.h"

// The rules of the date entry frame without its controls: three number fields (day, month, year)
// that the user types into, an up-down that steps whichever field is being edited, and the date
// they settle into whenever a field is left. The frame forwards its controls' events here and
// shows what comes back; texts written back by these rules are shown without firing the
// controls' change handlers.
//
// Date is 0 while no date is entered. It changes only through SetDate and when a field is left
// with a complete calendar date (or with fields that drop the date). Field texts are ASCII digits.
class TDateFields
{
public:
    enum TField
    {
        NoField = -1,
        DayField = 0,
        MonthField = 1,
        YearField = 2,
    };
    static constexpr int FieldCount = 3;
    static constexpr int FirstYear = 1900;
    static constexpr int LastYear = 2100;
    static constexpr int EmptyYearPosition = 1950; // where the year starts when it is empty

    // `separator` goes between the fields of the mask.
    explicit TDateFields(char separator);

    // The box text under the fields: "99<sep>99<sep>9999".
    std::string Mask() const;
    char Separator() const { return m_separator; }

    TDateTime Date() const { return m_date; }
    // A date whose whole-day part is not 0 fills the fields ("%2.2d", "%2.2d", "%4.4d"); any other
    // value empties them. Date becomes the value as given.
    void SetDate(TDateTime date);

    const std::string& Text(int field) const { return m_texts.at(static_cast<std::size_t>(field)); }
    // The field the up-down steps (NoField when none is being edited).
    int Marked() const { return m_marked; }
    // The up-down: range and position.
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    int Position() const { return m_position; }

    static int MaxLength(int field); // 2, 2, 4
    static int FieldMinimum(int field); // 1, 1, FirstYear
    static int FieldMaximum(int field); // 31, 12, LastYear
    // Only digits and backspace reach a field.
    static bool AcceptsChar(char32_t ch);

    // The focus entered the field: it becomes the up-down's target, the up-down takes the
    // field's range and its number (1 for an empty or non-numeric day or month, EmptyYearPosition
    // for such a year).
    void Enter(int field);
    // The user changed the field's text, leaving the caret at `caret`: a number moves the up-down
    // there. Returns the field the focus moves on to (the day and month move on once full), else
    // NoField.
    int Change(int field, const std::string& text, int caret);
    // Left and Right with the caret at `caret`: the field the focus moves to, else NoField (the key
    // stays with the field).
    static int KeyLeft(int field, int caret);
    static int KeyRight(int field, int caret);
    // A step of the up-down (+1 up, -1 down). True when the marked field took a new value; with
    // no marked field the day takes the focus (`focus`) and the step is refused. An empty field
    // gives 1 or 31 (day), 1 or 12 (month) and EmptyYearPosition (year) whatever the range.
    bool Step(int direction, int& focus);
    // The focus left the field; `focusInFrame` tells whether it went to another of the fields.
    // Returns the field that takes the focus back (a wrong number, an impossible day), else
    // NoField.
    int Leave(int field, bool focusInFrame);

private:
    void clearAll();
    void setPositionClamped(int value);

    char m_separator;
    TDateTime m_date = 0;
    std::array<std::string, FieldCount> m_texts;
    int m_marked = NoField;
    int m_minimum = FirstYear;
    int m_maximum = LastYear;
    int m_position = FirstYear;
};
