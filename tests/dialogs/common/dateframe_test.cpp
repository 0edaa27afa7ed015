/*
 * Checks the date frame as a widget: its layout, and that its line edits, its up-down and its date
 * stay in step. Most tests call FieldsEnter() and FieldsExit() directly in place of real focus
 * changes and type through setText(), whose change signal carries the text into the frame. The
 * frame is not shown by these tests themselves, so the order of enter, text and exit calls stands
 * in for the user's moves.
 */
#include "dialogs/common/dateframe.h"

#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "widgets/controls/updownbuttons.h"
#include "core/datetime.h"
#include "support/widgetevents.h"

TEST(DateFrame, ShowsTheProgramsSeparatorUnderTheFields)
{
    TDateFrame frame;
    EXPECT_EQ(frame.EditDate->text(), "99.99.9999");
    EXPECT_FALSE(frame.EditDate->isEnabled());
    EXPECT_EQ(frame.size(), QSize(116, 48));
    EXPECT_EQ(frame.Date(), 0);
    // The fields stand over the mask's digits, left to right, inside the box.
    EXPECT_LT(frame.FieldDay->geometry().right(), frame.FieldMonth->geometry().left());
    // QRect::right() is the last pixel inside the rectangle, so these comparisons let neighbours
    // touch but not overlap.
    EXPECT_LT(frame.FieldMonth->geometry().right(), frame.FieldYear->geometry().left());
    EXPECT_LT(frame.FieldYear->geometry().right(), frame.UpDown->geometry().left());
    // The left edge works out at 76, so the control covers x from 76 to 92.
    EXPECT_EQ(frame.UpDown->geometry(), QRect(94 - 17 - 1, 1, 17, 19));
    frame.SetDate(core::EncodeDate(1960, 3, 5));
    testsupport::Snapshot(frame, "dateframe");

    TDateFrame slashed('/', nullptr);
    EXPECT_EQ(slashed.EditDate->text(), "99/99/9999");
}

TEST(DateFrame, ValuesSetByCodeFireNoChangeHandler)
{
    TDateFrame frame;
    int changes = 0;
    // QLineEdit emits textChanged for setText() as well as for typing, so the count would rise if
    // SetDate() let the signal through.
    QObject::connect(frame.FieldDay, &QLineEdit::textChanged, [&changes] { ++changes; });
    frame.SetDate(core::EncodeDate(1960, 3, 5));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(frame.FieldDay->text(), "05");
    EXPECT_EQ(frame.FieldMonth->text(), "03");
    EXPECT_EQ(frame.FieldYear->text(), "1960");
    EXPECT_EQ(frame.Date(), core::EncodeDate(1960, 3, 5));
    // A time of day alone empties the fields, but Date() still returns it.
    frame.SetDate(0.25);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(frame.FieldDay->text(), "");
    EXPECT_EQ(frame.Date(), 0.25);
}

TEST(DateFrame, TheUpDownStepsTheFieldBeingEdited)
{
    TDateFrame frame;
    frame.FieldsEnter(frame.FieldMonth);
    EXPECT_EQ(frame.UpDown->Minimum(), 1);
    EXPECT_EQ(frame.UpDown->Maximum(), 12);
    // The month is empty, so the first step down enters at the top with 12 and the next one gives
    // 11. The position has to follow each time, as the next step counts from it.
    frame.UpDown->Step(-1);
    EXPECT_EQ(frame.FieldMonth->text(), "12");
    EXPECT_EQ(frame.UpDown->Position(), 12);
    frame.UpDown->Step(-1);
    EXPECT_EQ(frame.FieldMonth->text(), "11");
    EXPECT_EQ(frame.UpDown->Position(), 11);

    // What the user types moves the up-down; leaving the frame drops an incomplete date.
    frame.FieldsEnter(frame.FieldYear);
    frame.FieldYear->setText("2001");
    EXPECT_EQ(frame.UpDown->Position(), 2001);
    frame.UpDown->Step(1);
    EXPECT_EQ(frame.FieldYear->text(), "2002");
    // The month 11 and the year 2002 have no day beside them, so both texts are emptied and the
    // date stays 0.
    frame.FieldsExit(frame.FieldYear);
    EXPECT_EQ(frame.FieldMonth->text(), "");
    EXPECT_EQ(frame.FieldYear->text(), "");
    EXPECT_EQ(frame.Date(), 0);
}

// The day and the month are set without being entered, yet they count: leaving the year reads all
// three fields and pads "5" and "3" as well.
TEST(DateFrame, LeavingTheLastFieldSettlesAndRewritesTheDate)
{
    TDateFrame frame;
    frame.FieldDay->setText("5");
    frame.FieldMonth->setText("3");
    frame.FieldsEnter(frame.FieldYear);
    frame.FieldYear->setText("1960");
    frame.FieldsExit(frame.FieldYear);
    EXPECT_EQ(frame.Date(), core::EncodeDate(1960, 3, 5));
    EXPECT_EQ(frame.FieldDay->text(), "05");
    EXPECT_EQ(frame.FieldMonth->text(), "03");
}

TEST(DateFrame, OnlyDigitsAndBackspaceAreTyped)
{
    TDateFrame frame;
    // True means the key is swallowed. Empty text passes, so keys that produce no character, such
    // as the arrows, still reach the field.
    EXPECT_FALSE(frame.FieldsKeyPress("7"));
    EXPECT_FALSE(frame.FieldsKeyPress("\b"));
    EXPECT_FALSE(frame.FieldsKeyPress(""));
    EXPECT_TRUE(frame.FieldsKeyPress("a"));
    EXPECT_TRUE(frame.FieldsKeyPress("."));
    // Sends real key events, which sendEvent() delivers before it returns. Both go to the same
    // field, so "5" alone shows that the letter was stopped and the digit was not.
    for (const auto& [key, text] : { std::pair { Qt::Key_A, "a" }, std::pair { Qt::Key_5, "5" } }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(frame.FieldDay, &press);
    }
    EXPECT_EQ(frame.FieldDay->text(), "5");
}

TEST(DateFrame, EnabledCoversTheFieldsAndTheUpDown)
{
    TDateFrame frame;
    frame.SetEnabled(false);
    EXPECT_FALSE(frame.Enabled());
    // The casts give the list a single element type, which the deduction of its type needs.
    for (QWidget* control : { static_cast<QWidget*>(frame.FieldDay), static_cast<QWidget*>(frame.FieldMonth),
             static_cast<QWidget*>(frame.FieldYear), static_cast<QWidget*>(frame.UpDown) })
        EXPECT_FALSE(control->isEnabled());
    // SetEnabled() is separate from QWidget's own state: the controls are disabled one by one and
    // the frame itself stays enabled.
    EXPECT_TRUE(frame.isEnabled());
    frame.SetDate(core::EncodeDate(1960, 3, 5));
    testsupport::Snapshot(frame, "dateframe-disabled");
    frame.SetEnabled(true);
    EXPECT_TRUE(frame.Enabled());
    EXPECT_TRUE(frame.FieldYear->isEnabled());
    // The box with the mask is only a background, so enabling the frame must not enable it.
    EXPECT_FALSE(frame.EditDate->isEnabled());
}
