/*
 * Keeps the state of a date entry made of day, month and year texts, without a widget. Entering a
 * field loads its range and a numeric position, typing and stepping update text and position, and
 * leaving a field validates it and, once all three are filled, builds the date. Enter must come
 * before Change for a field, because the position is clamped to the range of the field entered
 * last. Several methods return the field that should get the focus next, or NoField.
 */
#include "dialogs/common/datefields.h"

#include <algorithm>
#include <cmath>

#include "foundation/textutils.h"
#include "core/format.h"

namespace {

// The field's number: its trimmed text all digits (at most the year's four); nothing otherwise.
bool fieldNumber(const std::string& text, int& number)
{
    const std::string trimmed = TrimText(text);
    if (trimmed.empty() || trimmed.size() > 4)
        return false;
    int value = 0;
    for (const char c : trimmed) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    number = value;
    return true;
}

std::string fieldText(int field, int value)
{
    // Pads with zeros: day 7 becomes "07" and year 987 becomes "0987".
    return field == TDateFields::YearField ? core::Format("%4.4d", value) : core::Format("%2.2d", value);
}

} // namespace

TDateFields::TDateFields(char separator)
    : m_separator(separator)
{
}

std::string TDateFields::Mask() const
{
    return std::string("99") + m_separator + "99" + m_separator + "9999";
}

int TDateFields::MaxLength(int field)
{
    return field == YearField ? 4 : 2;
}

int TDateFields::FieldMinimum(int field)
{
    return field == YearField ? FirstYear : 1;
}

int TDateFields::FieldMaximum(int field)
{
    switch (field) {
    // The day limit ignores the month; a day that the month lacks is caught in Leave, when the
    // date is encoded.
    case DayField:
        return 31;
    case MonthField:
        return 12;
    default:
        return LastYear;
    }
}

bool TDateFields::AcceptsChar(char32_t ch)
{
    return (ch >= U'0' && ch <= U'9') || ch == U'\b';
}

void TDateFields::SetDate(TDateTime date)
{
    m_date = date;
    int year = 0, month = 0, day = 0;
    // A value whose whole part is 0, such as 0.5, carries a time but no day and is shown as empty
    // fields.
    if (!std::isfinite(date) || std::trunc(date) == 0 || !core::DecodeDate(date, year, month, day)) {
        clearAll();
        return;
    }
    m_texts[DayField] = fieldText(DayField, day);
    m_texts[MonthField] = fieldText(MonthField, month);
    m_texts[YearField] = fieldText(YearField, year);
}

void TDateFields::clearAll()
{
    for (std::string& text : m_texts)
        text.clear();
}

void TDateFields::setPositionClamped(int value)
{
    m_position = std::clamp(value, m_minimum, m_maximum);
}

void TDateFields::Enter(int field)
{
    if (field < DayField || field > YearField)
        return;
    m_minimum = FieldMinimum(field);
    m_maximum = FieldMaximum(field);
    int number = 0;
    // An empty or unreadable field gets a starting position here, but its text stays as it was.
    if (!fieldNumber(Text(field), number))
        number = field == YearField ? EmptyYearPosition : 1;
    setPositionClamped(number);
    m_marked = field;
}

int TDateFields::Change(int field, const std::string& text, int caret)
{
    if (field < DayField || field > YearField)
        return NoField;
    // The text is kept as typed, even when out of range. Typing 45 as the day leaves "45" but puts
    // the position at 31, so a step down gives 30.
    m_texts[static_cast<std::size_t>(field)] = text;
    int number = 0;
    if (fieldNumber(text, number))
        setPositionClamped(number);
    // The focus moves on once the caret has passed the second digit of the day or month. The year
    // is the last field and keeps it.
    if (caret >= MaxLength(field) && field != YearField)
        return field + 1;
    return NoField;
}

int TDateFields::KeyLeft(int field, int caret)
{
    return (field == MonthField || field == YearField) && caret == 0 ? field - 1 : NoField;
}

int TDateFields::KeyRight(int field, int caret)
{
    return (field == DayField || field == MonthField) && caret >= MaxLength(field) ? field + 1 : NoField;
}

bool TDateFields::Step(int direction, int& focus)
{
    focus = NoField;
    // With no field marked there is nothing to step, so the caller is sent to the day field first.
    if (m_marked == NoField) {
        focus = DayField;
        return false;
    }
    const int field = m_marked;
    int value = 0;
    if (TrimText(Text(field)).empty()) {
        // An empty field starts at its first or last value (the year in the middle of its range),
        // before the range is asked: down in an empty day gives 31, not a refusal at 1.
        Enter(field);
        const bool up = direction > 0;
        value = field == DayField ? (up ? 1 : 31) : field == MonthField ? (up ? 1 : 12) : EmptyYearPosition;
    } else {
        // Steps from the position, not from the text. At either end of the range the step is
        // refused, with no wrap from 31 to 1.
        value = m_position + (direction > 0 ? 1 : -1);
        if (value < m_minimum || value > m_maximum)
            return false;
    }
    m_position = value;
    m_texts[static_cast<std::size_t>(field)] = fieldText(field, value);
    return true;
}

int TDateFields::Leave(int field, bool focusInFrame)
{
    if (field < DayField || field > YearField)
        return NoField;
    const auto empty = [this](int f) { return TrimText(Text(f)).empty(); };
    if (empty(DayField) && empty(MonthField) && empty(YearField)) {
        m_marked = NoField;
        m_date = 0;
        return NoField;
    }
    // Emptying one field while another is filled discards the whole date.
    if (empty(field)) {
        clearAll();
        m_marked = NoField;
        m_date = 0;
        return NoField;
    }
    int number = 0;
    // An invalid entry is cleared and its field returned for the focus. The mark and the date stay
    // as they were.
    if (!fieldNumber(Text(field), number) || number < FieldMinimum(field) || number > FieldMaximum(field)) {
        m_texts[static_cast<std::size_t>(field)].clear();
        return field;
    }
    m_marked = NoField;
    if (!empty(DayField) && !empty(MonthField) && !empty(YearField)) {
        int day = 0, month = 0, year = 0;
        TDateTime date = 0;
        // Each field may be in range while the date does not exist, as with 31 February. The day
        // is then cleared and focused again, and the earlier date stays.
        if (!fieldNumber(Text(DayField), day) || !fieldNumber(Text(MonthField), month)
            || !fieldNumber(Text(YearField), year) || !core::TryEncodeDate(year, month, day, date)) {
            m_texts[DayField].clear();
            return DayField;
        }
        m_date = date;
        m_texts[DayField] = fieldText(DayField, day);
        m_texts[MonthField] = fieldText(MonthField, month);
        m_texts[YearField] = fieldText(YearField, year);
        return NoField;
    }
    // A partly filled date may stay while the focus is still among the fields; once it leaves
    // them, the entry is dropped.
    if (!focusInFrame) {
        clearAll();
        m_date = 0;
    }
    return NoField;
}
