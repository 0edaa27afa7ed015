/*
 * Exercises the rules of a three-field date entry without any widget: what each field shows, which
 * date results, where the focus goes and how the up-down steps. Most tests are tables whose rows
 * each start from a new object, so no state passes from row to row. Where a row is a sequence of
 * user steps, run() feeds it to the object and the test compares the texts, the date and the
 * outcome of the last step. run() does not act on a focus request, so a list must spell out each
 * enter and leave itself.
 */
#include "dialogs/common/datefields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"

namespace {

using F = TDateFields;

// What the user does in the frame, one step at a time, as the frame forwards it.
struct Action
{
    // The two leaving kinds differ only in the flag passed to Leave(), which decides whether an
    // unfinished date may wait: a lone day is dropped when the focus goes outside, while a day and
    // a month left inside stay as typed.
    enum Kind
    {
        Enter, // the focus enters the field
        Type, // the field's text becomes `text`, the caret at its end
        LeaveInside, // the focus leaves the field for another of the fields
        LeaveOutside, // the focus leaves the frame
        Up, // an arrow of the up-down
        Down,
    } kind;
    // Up and Down leave this at NoField, since a step applies to the field marked by an earlier
    // Enter.
    int field = F::NoField;
    std::string text;
};

// The two members age differently: focus is reset before each action, while stepped changes only
// on Up or Down and so survives later actions of other kinds.
struct Outcome
{
    int focus = F::NoField; // where the last action sent the focus
    bool stepped = false; // the last up-down step was taken
};

// Runs the actions as the frame would: entering and leaving fields, moving on when the rules
// say so.
Outcome run(TDateFields& fields, const std::vector<Action>& actions)
{
    Outcome out;
    for (const Action& a : actions) {
        // Enter() reports no focus, so without this reset a list ending in it would still show the
        // request of the action before.
        out.focus = F::NoField;
        switch (a.kind) {
        case Action::Enter:
            fields.Enter(a.field);
            break;
        case Action::Type:
            // The caret matters because a field hands on the focus when it is full: "12" with the
            // caret at 2 sends the day on to the month, "1" with the caret at 1 does not.
            out.focus = fields.Change(a.field, a.text, static_cast<int>(a.text.size()));
            break;
        case Action::LeaveInside:
            out.focus = fields.Leave(a.field, true);
            break;
        case Action::LeaveOutside:
            out.focus = fields.Leave(a.field, false);
            break;
        case Action::Up:
        case Action::Down:
            // Step() returns whether the number moved and takes the focus by reference, because a
            // step with no field marked is refused and asks for the day field instead.
            out.stepped = fields.Step(a.kind == Action::Up ? 1 : -1, out.focus);
            break;
        }
    }
    return out;
}

Action enter(int field)
{
    return { Action::Enter, field, {} };
}
Action type(int field, const char* text)
{
    return { Action::Type, field, text };
}
Action leaveInside(int field)
{
    return { Action::LeaveInside, field, {} };
}
Action leaveOutside(int field)
{
    return { Action::LeaveOutside, field, {} };
}
Action up()
{
    return { Action::Up, F::NoField, {} };
}
Action down()
{
    return { Action::Down, F::NoField, {} };
}

// A complete date typed field by field, leaving each for the next and the last one for outside.
std::vector<Action> typeDate(const char* day, const char* month, const char* year)
{
    // The day and the month are left inside, so the incomplete date survives until the year is
    // typed. Only the last leave goes outside, and its focus request is the one run() returns: for
    // 31, 02, 2001 that is the day field.
    return { enter(F::DayField), type(F::DayField, day), leaveInside(F::DayField), enter(F::MonthField),
        type(F::MonthField, month), leaveInside(F::MonthField), enter(F::YearField), type(F::YearField, year),
        leaveOutside(F::YearField) };
}

// Its three texts, "12", "04" and "1971", differ from each other and from the values typed in the
// tables, so a field that was wrongly kept or wrongly changed shows up.
const TDateTime kKnownDate = core::EncodeDate(1971, 4, 12);

} // namespace

TEST(DateFields, MaskTakesTheSeparatorItIsGiven)
{
    EXPECT_EQ(TDateFields('.').Mask(), "99.99.9999");
    EXPECT_EQ(TDateFields('/').Mask(), "99/99/9999");
}

// The whole part of a TDateTime counts days and the fraction is the time of day, so 0.75 has no
// day to show and leaves the fields empty, just as 0 does.
TEST(DateFields, SetDateFillsTheFieldsOnlyForAWholeDay)
{
    struct Case
    {
        TDateTime date;
        const char* day;
        const char* month;
        const char* year;
    } cases[] = {
        { 0, "", "", "" },
        { 0.75, "", "", "" }, // a time of day alone
        { core::EncodeDate(1960, 3, 5), "05", "03", "1960" },
        { core::EncodeDate(2024, 12, 31) + 0.5, "31", "12", "2024" },
    };
    for (const Case& c : cases) {
        TDateFields fields('.');
        // Fills the fields first, so that the rows expecting empty texts prove that SetDate()
        // clears what was there.
        fields.SetDate(kKnownDate);
        fields.SetDate(c.date);
        // The value comes back with its time of day: half past nothing is not cut off, so
        // 31.12.2024 plus 0.5 is returned with the 0.5 although the fields show the day alone.
        EXPECT_EQ(fields.Date(), c.date);
        EXPECT_EQ(fields.Text(F::DayField), c.day) << c.date;
        EXPECT_EQ(fields.Text(F::MonthField), c.month) << c.date;
        EXPECT_EQ(fields.Text(F::YearField), c.year) << c.date;
    }
}

TEST(DateFields, OnlyDigitsAndBackspaceReachAField)
{
    for (char32_t c = U'0'; c <= U'9'; ++c)
        EXPECT_TRUE(TDateFields::AcceptsChar(c));
    // Backspace arrives as a character too, so it has to be let through along with the digits.
    EXPECT_TRUE(TDateFields::AcceptsChar(U'\b'));
    // The separators are refused as well, since they belong to the mask and not to a field's text.
    for (const char32_t c : { U'a', U'.', U'-', U' ', U'я', U'/' })
        EXPECT_FALSE(TDateFields::AcceptsChar(c));
}

// The edge cases of typing and leaving, each from a frame that shows `start` (0: empty).
TEST(DateFields, LeavingAFieldSettlesTheDate)
{
    // The rows fix three outcomes. A number out of range, such as day 32, month 13 or year 1899,
    // empties its own field, even on an inside leave; 31 February has each number in range and
    // empties the day. A field cleared in a complete date empties all three. A valid date is
    // rewritten with leading zeros, so 5, 3, 1960 becomes "05", "03", "1960". The years 1900 and
    // 2100 are themselves accepted.
    struct Case
    {
        const char* name;
        TDateTime start;
        std::vector<Action> actions;
        const char* day;
        const char* month;
        const char* year;
        // A refused entry keeps the former date: typing 1899 over 12.04.1971 empties the year
        // text, yet Date() still gives 1971. Clearing a field gives 0 instead.
        TDateTime date;
        // A refused field asks for the focus back; the other rows expect NoField.
        int focus; // after the last action
    } cases[] = {
        { "a lone day is dropped on leaving the frame", 0,
            { enter(F::DayField), type(F::DayField, "3"), leaveOutside(F::DayField) }, "", "", "", 0, F::NoField },
        { "day then month wait for the year", 0,
            { enter(F::DayField), type(F::DayField, "3"), leaveInside(F::DayField), enter(F::MonthField),
                type(F::MonthField, "7"), leaveInside(F::MonthField) },
            "3", "7", "", 0, F::NoField },
        { "31 February empties and focuses the day", 0, typeDate("31", "02", "2001"), "", "02", "2001", 0,
            F::DayField },
        { "1899 is refused", kKnownDate,
            { enter(F::YearField), type(F::YearField, "1899"), leaveOutside(F::YearField) }, "12", "04", "", kKnownDate,
            F::YearField },
        { "2101 is refused", kKnownDate,
            { enter(F::YearField), type(F::YearField, "2101"), leaveOutside(F::YearField) }, "12", "04", "", kKnownDate,
            F::YearField },
        { "1900 is accepted", kKnownDate,
            { enter(F::YearField), type(F::YearField, "1900"), leaveOutside(F::YearField) }, "12", "04", "1900",
            core::EncodeDate(1900, 4, 12), F::NoField },
        { "2100 is accepted", kKnownDate,
            { enter(F::YearField), type(F::YearField, "2100"), leaveOutside(F::YearField) }, "12", "04", "2100",
            core::EncodeDate(2100, 4, 12), F::NoField },
        { "5.3.1960 is rewritten with leading zeros", 0, typeDate("5", "3", "1960"), "05", "03", "1960",
            core::EncodeDate(1960, 3, 5), F::NoField },
        { "clearing the month empties all three", kKnownDate,
            { enter(F::MonthField), type(F::MonthField, ""), leaveInside(F::MonthField) }, "", "", "", 0, F::NoField },
        { "clearing every field gives no date", kKnownDate,
            { type(F::DayField, ""), type(F::MonthField, ""), enter(F::YearField), type(F::YearField, ""),
                leaveOutside(F::YearField) },
            "", "", "", 0, F::NoField },
        { "day 32 is refused", kKnownDate, { enter(F::DayField), type(F::DayField, "32"), leaveInside(F::DayField) },
            "", "04", "1971", kKnownDate, F::DayField },
        { "month 13 is refused", kKnownDate,
            { enter(F::MonthField), type(F::MonthField, "13"), leaveInside(F::MonthField) }, "12", "", "1971",
            kKnownDate, F::MonthField },
        { "day 0 is refused", kKnownDate, { enter(F::DayField), type(F::DayField, "00"), leaveInside(F::DayField) }, "",
            "04", "1971", kKnownDate, F::DayField },
        { "29 February of a leap year is a date", 0, typeDate("29", "2", "2024"), "29", "02", "2024",
            core::EncodeDate(2024, 2, 29), F::NoField },
        { "a complete date changed in one field", kKnownDate,
            { enter(F::DayField), type(F::DayField, "1"), leaveOutside(F::DayField) }, "01", "04", "1971",
            core::EncodeDate(1971, 4, 1), F::NoField },
    };
    for (const Case& c : cases) {
        TDateFields fields('.');
        fields.SetDate(c.start);
        const Outcome out = run(fields, c.actions);
        EXPECT_EQ(fields.Text(F::DayField), c.day) << c.name;
        EXPECT_EQ(fields.Text(F::MonthField), c.month) << c.name;
        EXPECT_EQ(fields.Text(F::YearField), c.year) << c.name;
        EXPECT_EQ(fields.Date(), c.date) << c.name;
        EXPECT_EQ(out.focus, c.focus) << c.name;
    }
}

// In an empty field the first step fills in a number instead of moving one: up gives "01", down
// gives the maximum, "31" or "12", and the year gives "1950" either way. From then on a step adds
// or subtracts one and stops at the ends of the range without wrapping.
TEST(DateFields, TheUpDownStepsTheFieldBeingEdited)
{
    struct Case
    {
        const char* name;
        TDateTime start;
        std::vector<Action> actions;
        int field;
        // A refused step leaves the text as typed: "1" stays "1" and is not padded to "01".
        const char* text;
        bool stepped;
    } cases[] = {
        { "up in an empty day", 0, { enter(F::DayField), up() }, F::DayField, "01", true },
        { "down in an empty day", 0, { enter(F::DayField), down() }, F::DayField, "31", true },
        { "up in an empty month", 0, { enter(F::MonthField), up() }, F::MonthField, "01", true },
        { "down in an empty month", 0, { enter(F::MonthField), down() }, F::MonthField, "12", true },
        { "up in an empty year", 0, { enter(F::YearField), up() }, F::YearField, "1950", true },
        { "down in an empty year", 0, { enter(F::YearField), down() }, F::YearField, "1950", true },
        { "up from a day", kKnownDate, { enter(F::DayField), up() }, F::DayField, "13", true },
        { "down from a year", kKnownDate, { enter(F::YearField), down() }, F::YearField, "1970", true },
        { "typed number moves the up-down", kKnownDate, { enter(F::MonthField), type(F::MonthField, "9"), up() },
            F::MonthField, "10", true },
        { "no step past the last day", 0, { enter(F::DayField), type(F::DayField, "31"), up() }, F::DayField, "31",
            false },
        { "no step below the first month", 0, { enter(F::MonthField), type(F::MonthField, "1"), down() }, F::MonthField,
            "1", false },
        { "no step past 2100", 0, { enter(F::YearField), type(F::YearField, "2100"), up() }, F::YearField, "2100",
            false },
    };
    for (const Case& c : cases) {
        TDateFields fields('.');
        fields.SetDate(c.start);
        const Outcome out = run(fields, c.actions);
        EXPECT_EQ(fields.Text(c.field), c.text) << c.name;
        EXPECT_EQ(out.stepped, c.stepped) << c.name;
        // The stepped field has to stay marked, or the next click on an arrow would be refused.
        EXPECT_EQ(fields.Marked(), c.field) << c.name;
        EXPECT_EQ(fields.Date(), c.start) << c.name; // stepping settles nothing
    }
}

TEST(DateFields, WithNoFieldBeingEditedTheDayTakesTheFocusAndTheStepIsRefused)
{
    TDateFields fields('.');
    fields.SetDate(kKnownDate);
    // Starts at NoField so that the day field found below can only have come from Step().
    int focus = F::NoField;
    EXPECT_FALSE(fields.Step(1, focus));
    EXPECT_EQ(focus, F::DayField);
    EXPECT_EQ(fields.Text(F::DayField), "12");
    // Leaving a field clears its mark again.
    fields.Enter(F::MonthField);
    // The date is complete and unchanged here, so this leave has nothing to refuse and only the
    // mark is at stake.
    fields.Leave(F::MonthField, false);
    EXPECT_EQ(fields.Marked(), F::NoField);
}

TEST(DateFields, EnteringAFieldGivesTheUpDownItsRangeAndNumber)
{
    struct Case
    {
        int field;
        TDateTime start;
        // For an empty field the position is only a starting value, 1 for the day and the month
        // and 1950 for the year; the text stays empty until a step or typing fills it.
        int minimum, maximum, position;
    } cases[] = {
        { F::DayField, 0, 1, 31, 1 },
        { F::MonthField, 0, 1, 12, 1 },
        { F::YearField, 0, 1900, 2100, 1950 },
        { F::DayField, kKnownDate, 1, 31, 12 },
        { F::MonthField, kKnownDate, 1, 12, 4 },
        { F::YearField, kKnownDate, 1900, 2100, 1971 },
    };
    for (const Case& c : cases) {
        TDateFields fields('.');
        fields.SetDate(c.start);
        fields.Enter(c.field);
        EXPECT_EQ(fields.Marked(), c.field);
        EXPECT_EQ(fields.Minimum(), c.minimum) << c.field;
        EXPECT_EQ(fields.Maximum(), c.maximum) << c.field;
        EXPECT_EQ(fields.Position(), c.position) << c.field;
    }
}

TEST(DateFields, FullDayAndMonthMoveOnWhileTheYearKeepsTheFocus)
{
    TDateFields fields('.');
    // One digit does not fill a day, so the focus stays; the second digit moves it on. The year
    // has no field after it and returns NoField even with four digits.
    EXPECT_EQ(fields.Change(F::DayField, "1", 1), F::NoField);
    EXPECT_EQ(fields.Change(F::DayField, "12", 2), F::MonthField);
    EXPECT_EQ(fields.Change(F::MonthField, "04", 2), F::YearField);
    EXPECT_EQ(fields.Change(F::YearField, "1971", 4), F::NoField);
    // The arrows cross into the neighbour only at the edge of a field.
    EXPECT_EQ(TDateFields::KeyLeft(F::MonthField, 0), F::DayField);
    EXPECT_EQ(TDateFields::KeyLeft(F::YearField, 0), F::MonthField);
    // The day has nothing to its left, so caret 0 gives no move, as caret 4 gives none at the
    // right end of the year.
    EXPECT_EQ(TDateFields::KeyLeft(F::DayField, 0), F::NoField);
    EXPECT_EQ(TDateFields::KeyLeft(F::MonthField, 1), F::NoField);
    // Only the field and the caret are passed, not the text, so the right edge of a day or a month
    // is caret 2 however many digits it holds.
    EXPECT_EQ(TDateFields::KeyRight(F::DayField, 2), F::MonthField);
    EXPECT_EQ(TDateFields::KeyRight(F::MonthField, 2), F::YearField);
    EXPECT_EQ(TDateFields::KeyRight(F::DayField, 1), F::NoField);
    EXPECT_EQ(TDateFields::KeyRight(F::YearField, 4), F::NoField);
}
