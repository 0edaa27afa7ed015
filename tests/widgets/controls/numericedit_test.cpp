/*
 * These tests pin down a numeric field in two layers. The plain model NumericEditModel is checked
 * first, without a window: parsing, formatting, clamping, stepping and the filter for typed
 * characters, mostly as tables of cases. The NumericEditTest fixture then shows a real
 * TNumericEdit beside a second field and drives it with setters, key events, arrow steps and focus
 * changes. It counts the change signals and records the text seen at each exit, so the tests can
 * check the order of normalising and signalling as well as the final text.
 */
#include "widgets/controls/numericedit.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "widgets/controls/updownbuttons.h"
#include "componenttestkit.h"

using namespace componenttest;

namespace {

// Builds a model from its bounds, step and precision. Fields not set here, such as DefaultValue,
// ShowZero and DirectInput, keep the model's own initial values, and the tests rely on that.
NumericEditModel bounded(double min, double max, double increment = 1.0, int precision = 0)
{
    NumericEditModel m;
    m.MinValue = min;
    m.MaxValue = max;
    m.Increment = increment;
    m.Precision = precision;
    return m;
}

} // namespace

TEST(NumericEditModel, CheckValueHoldsInBoundsUnlessMinEqualsMax)
{
    // Bounds count only while min and max differ. With 5..5 the value -3 passes through unchanged,
    // while with 10..20 the value 25 becomes 20 and 3 becomes 10.
    struct Case
    {
        double min, max, x, expected;
    } cases[] = {
        { 0, 0, 1e9, 1e9 }, // the initial state: no bounds at all
        { 5, 5, -3, -3 }, // min = max means none, whatever the value
        { 10, 20, 25, 20 },
        { 10, 20, 3, 10 },
        { 10, 20, 15, 15 },
        { 10, 20, 10, 10 },
        { -5, -1, 0, -1 },
    };
    for (const Case& c : cases) {
        // Exact comparison of doubles is fine here, since the expected result is either the input
        // itself or one of the bounds, with no arithmetic in between.
        EXPECT_EQ(bounded(c.min, c.max).CheckValue(c.x), c.expected) << c.min << ".." << c.max << " x=" << c.x;
    }
}

TEST(NumericEditModel, ParsesOnlyTheDecimalComma)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        { "2,5", true, 2.5 },
        { " 7 ", true, 7 },
        { "-3,0", true, -3 },
        { ",5", true, 0.5 },
        { "2.5", false, 0 }, // the point is not this program's separator
        { "", false, 0 },
        { "-", false, 0 },
        { "abc", false, 0 },
        { "1,2,3", false, 0 },
        { "1e999", false, 0 },
    };
    for (const Case& c : cases) {
        // Seeded with a value that no case expects, so a parse that reports success without
        // writing its result fails the comparison below. What a failed parse leaves in it is not
        // checked.
        double value = -1;
        EXPECT_EQ(NumericEditModel::TryParse(QString::fromUtf8(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    // Text that cannot be parsed, whether empty, a lone minus or letters before a digit, makes
    // ValueOf return DefaultValue instead of 0.
    NumericEditModel m;
    m.DefaultValue = 42;
    EXPECT_EQ(m.ValueOf(QString()), 42);
    EXPECT_EQ(m.ValueOf(QStringLiteral("-")), 42);
    EXPECT_EQ(m.ValueOf(QStringLiteral("x1")), 42);
}

TEST(NumericEditModel, FormatsWithPrecisionAndComma)
{
    struct Case
    {
        int precision;
        double value;
        const char* text;
    } cases[] = {
        { 1, 2, "2,0" },
        { 0, 2, "2" },
        { 2, -0.5, "-0,50" },
        { 0, 1234567, "1234567" }, // no grouping
        { 3, 1.0 / 3, "0,333" },
        { 0, 2.6, "3" },
    };
    // A fresh model for each row keeps one row's precision from leaking into the next.
    for (const Case& c : cases) {
        NumericEditModel m;
        m.Precision = c.precision;
        EXPECT_EQ(m.Format(c.value).toStdString(), c.text);
    }
    // Format clamps before it writes: 25 in 10..20 comes out as "20". NaN has no nearest bound, so
    // it is replaced by DefaultValue, here 12.
    NumericEditModel m = bounded(10, 20);
    EXPECT_EQ(m.Format(25).toStdString(), "20");
    m.DefaultValue = 12;
    EXPECT_EQ(m.Format(std::numeric_limits<double>::quiet_NaN()).toStdString(), "12");
}

// The second argument of TextFor tells whether the field has the focus. The text is blank when
// three things hold together: ShowZero is off, the field is unfocused and the value equals
// DefaultValue.
TEST(NumericEditModel, HidesTheDefaultOnlyWhenUnfocusedWithoutZeros)
{
    NumericEditModel m;
    m.ShowZero = false;
    EXPECT_EQ(m.TextFor(0, false), QString());
    EXPECT_EQ(m.TextFor(0, true), QStringLiteral("0"));
    EXPECT_EQ(m.TextFor(3, false), QStringLiteral("3"));
    m.ShowZero = true;
    EXPECT_EQ(m.TextFor(0, false), QStringLiteral("0"));
    m.ShowZero = false;
    // What gets hidden is the default, not the number zero. With a default of 5 the value 5 is
    // blank and 0 is written out as "0,0".
    m.DefaultValue = 5;
    m.Precision = 1;
    EXPECT_EQ(m.TextFor(5, false), QString());
    EXPECT_EQ(m.TextFor(0, false), QStringLiteral("0,0"));
}

TEST(NumericEditModel, ValidTextIsANumberWithinTheBounds)
{
    // Validity is judged on the number as typed, before any clamping: "25" is invalid here even
    // though Format(25) would give "20". Both bounds belong to the valid range.
    const NumericEditModel m = bounded(10, 20);
    EXPECT_FALSE(m.IsValidText(QStringLiteral("25")));
    EXPECT_FALSE(m.IsValidText(QStringLiteral("9")));
    EXPECT_TRUE(m.IsValidText(QStringLiteral("10")));
    EXPECT_TRUE(m.IsValidText(QStringLiteral("20")));
    EXPECT_TRUE(m.IsValidText(QStringLiteral("15")));
    EXPECT_FALSE(m.IsValidText(QString()));
    EXPECT_FALSE(m.IsValidText(QStringLiteral("-")));
    // Equal bounds mean no limits for validity too, so any readable number would do.
    EXPECT_TRUE(bounded(0, 0).IsValidText(QStringLiteral("-1000")));
}

TEST(NumericEditModel, StepIsRefusedNotClampedOutsideTheBounds)
{
    // A step whose result falls outside the bounds gives no text at all, and is not shortened to
    // reach the bound: from 18 with a step of 3 the result would be 21, so 20 is not offered. The
    // 0,3 row guards the comparison itself: in doubles 0.2 + 0.1 is slightly more than 0.3, so
    // comparing the raw sum with the maximum would refuse a step that looks legal at one decimal.
    struct Case
    {
        double min, max, increment;
        int precision;
        const char* text;
        int direction;
        bool readOnly;
        const char* expected; // nullptr: refused
    } cases[] = {
        { 10, 20, 1, 0, "20", +1, false, nullptr }, { 10, 20, 3, 0, "18", +1, false, nullptr }, // does not stop at 20
        { 10, 20, 1, 0, "18", +1, false, "19" }, { 10, 20, 1, 0, "19", +1, false, "20" },
        { 10, 20, 1, 0, "10", -1, false, nullptr },
        { 10, 20, 1, 0, "25", -1, false, nullptr }, // 24 is still outside: leaving normalises first
        { 0, 0, 1, 0, "1000", +1, false, "1001" }, // no bounds
        { 0, 0, 1, 0, "1000", +1, true, nullptr }, // read-only
        { 0, 0, 0.5, 1, "1,0", -1, false, "0,5" },
        { 0, 0.3, 0.1, 1, "0,2", +1, false, "0,3" }, // 0.2 + 0.1 lands on the bound as shown
        { 0, 0.3, 0.1, 1, "0,3", +1, false, nullptr },
        { 0, 0, 1, 0, "x", +1, false, "1" }, // unreadable text steps from the default
    };
    for (const Case& c : cases) {
        const NumericEditModel m = bounded(c.min, c.max, c.increment, c.precision);
        const auto result = m.StepText(QString::fromUtf8(c.text), c.direction, c.readOnly, true);
        // A null expectation stands for a refusal, which is an empty result. In the other branch
        // value_or puts a readable marker into the failure message, where reading an empty result
        // directly would be undefined.
        if (c.expected == nullptr)
            EXPECT_FALSE(result.has_value()) << c.text << " " << c.direction;
        else
            EXPECT_EQ(result.value_or(QStringLiteral("<refused>")).toStdString(), c.expected) << c.text;
    }
}

TEST(NumericEditModel, AcceptsOnlyTheCharactersOfANumber)
{
    NumericEditModel m;
    // Backspace and carriage return arrive as characters as well, so the filter has to let them
    // through beside the digits and the minus.
    for (QChar c : QStringLiteral("0123456789-\b\r"))
        EXPECT_TRUE(m.AcceptsChar(c)) << int(c.unicode());
    // The comma is refused here because the precision is still 0. The exponent letters and the
    // plus sign are refused too.
    for (QChar c : QStringLiteral(",.a+ eE"))
        EXPECT_FALSE(m.AcceptsChar(c)) << int(c.unicode());
    // One decimal place is enough to let the comma in; the point stays refused at any precision
    // tested here.
    m.Precision = 1;
    EXPECT_TRUE(m.AcceptsChar(QLatin1Char(',')));
    EXPECT_FALSE(m.AcceptsChar(QLatin1Char('.')));
    // Without direct input even backspace is refused, so typing can neither add to the text nor
    // shorten it.
    m.DirectInput = false;
    for (QChar c : QStringLiteral("05-,\b"))
        EXPECT_FALSE(m.AcceptsChar(c));
}

TEST(NumericEditModel, LeavingClampsAndNormalises)
{
    // Leaving applies the same rules as Format: an out-of-range number moves to the nearer bound.
    NumericEditModel m = bounded(10, 20);
    EXPECT_EQ(m.TextOnExit(QStringLiteral("25")), QStringLiteral("20"));
    EXPECT_EQ(m.TextOnExit(QStringLiteral("3")), QStringLiteral("10"));
    // Assigning a whole new model drops the 10..20 bounds, so "3" is now padded to two decimals
    // and not raised to 10.
    m = bounded(0, 0, 1, 2);
    EXPECT_EQ(m.TextOnExit(QStringLiteral("3")), QStringLiteral("3,00"));
    // The field is unfocused once it has been left, so the default is hidden: "0" turns into an
    // empty text, and an empty text, which reads as the default, stays empty.
    m.ShowZero = false;
    EXPECT_EQ(m.TextOnExit(QStringLiteral("0")), QString());
    EXPECT_EQ(m.TextOnExit(QString()), QString());
    m.ShowZero = true;
    // Unreadable text is replaced by the default, which is then formatted with the current
    // precision.
    m.DefaultValue = 5;
    EXPECT_EQ(m.TextOnExit(QStringLiteral("abc")), QStringLiteral("5,00"));
}

// Holds a shown window with the field under test and a neighbour to move the focus to. The tests
// read the two recorders, changes and exitTexts, and reset changes after their own setup calls.
class NumericEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new TNumericEdit(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        // Connected before a test makes its first call, so setters that emit OnChange are counted
        // too. That is why tests set changes back to 0 once the bounds are in place.
        QObject::connect(edit, &TNumericEdit::OnChange, [this] { ++changes; });
        // The text is copied at the moment of the signal, which lets a test tell whether
        // normalising came before OnExit or after it.
        QObject::connect(edit, &TNumericEdit::OnExit, [this] { exitTexts.append(edit->text()); });
        window->resize(160, 80);
        window->show();
    }

    // Owns the window and, through Qt's parent relation, both fields. The raw pointers below must
    // not be deleted separately.
    std::unique_ptr<QWidget> window;
    TNumericEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    int changes = 0;
    QStringList exitTexts;
};

TEST_F(NumericEditTest, StartsAtZeroAndNormalisesOnEverySetter)
{
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    EXPECT_EQ(edit->GetValue(), 0);
    edit->SetPrecision(1);
    edit->SetValue(2);
    EXPECT_EQ(edit->text(), QStringLiteral("2,0"));
    // The value 2 is below the new minimum and is checked after both bounds are set, as the pair
    // is what defines the range.
    edit->SetMinValue(10);
    edit->SetMaxValue(20);
    EXPECT_EQ(edit->text(), QStringLiteral("10,0")); // re-shown in the new bounds
    edit->SetValue(25);
    EXPECT_EQ(edit->text(), QStringLiteral("20,0"));
    edit->SetPrecision(0);
    EXPECT_EQ(edit->text(), QStringLiteral("20"));
    edit->SetDefaultValue(3); // held in the bounds: 10
    EXPECT_EQ(edit->DefaultValue(), 10);
    // A negative precision is stored as 0, and a NaN minimum is ignored so that the previous 10
    // survives.
    edit->SetPrecision(-4);
    EXPECT_EQ(edit->Precision(), 0);
    edit->SetMinValue(std::nan(""));
    EXPECT_EQ(edit->MinValue(), 10);
}

TEST_F(NumericEditTest, OnChangeOnlyForValidTextAndNeverWhenSilenced)
{
    edit->SetMinValue(10);
    edit->SetMaxValue(20);
    // Discards the signals that setting the bounds may have produced; the counts below start from
    // here.
    changes = 0;
    edit->setText(QStringLiteral("25"));
    EXPECT_EQ(changes, 0);
    edit->setText(QStringLiteral("15"));
    EXPECT_EQ(changes, 1);
    edit->setText(QStringLiteral("abc"));
    EXPECT_EQ(changes, 1);
    {
        // The value interface of the control helpers sets values with the signals blocked.
        NumericValueControl* control = dynamic_cast<NumericValueControl*>(static_cast<QWidget*>(edit));
        ASSERT_NE(control, nullptr);
        // Signals stay blocked until the end of this block, so the text changes to 12 while the
        // count stays at 1.
        const QSignalBlocker blocker(edit);
        control->SetValue(12);
    }
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_EQ(changes, 1);
    // A valid new text set from code raises no OnChange either while the field is read-only.
    edit->setReadOnly(true);
    edit->setText(QStringLiteral("13"));
    EXPECT_EQ(changes, 1);
}

TEST_F(NumericEditTest, TypingKeepsOnlyTheCharactersOfANumber)
{
    ASSERT_TRUE(FocusWidget(window.get(), edit));
    edit->clear();
    // The filter looks at single characters, not at their place in the number, so the trailing
    // minus stays although "1234-" cannot be parsed.
    TypeText(edit, QStringLiteral("1a2.3,4-"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234-")); // Precision 0: no separator at all
    // With two decimals the comma passes and the point is still dropped, so "1.5,25" is left as
    // 15,25.
    edit->SetPrecision(2);
    edit->clear();
    TypeText(edit, QStringLiteral("1.5,25"));
    EXPECT_EQ(edit->text(), QStringLiteral("15,25"));
    EXPECT_DOUBLE_EQ(edit->GetValue(), 15.25);
}

TEST_F(NumericEditTest, ArrowsAndKeysStepWithinTheBounds)
{
    edit->SetMinValue(10);
    edit->SetMaxValue(20);
    edit->SetValue(18);
    // From here three steps succeed: 18 to 19, 19 to 20, and 20 back to 19. The refused step at 20
    // leaves both the text and the count alone.
    changes = 0;
    edit->Arrows()->Step(+1);
    EXPECT_EQ(edit->text(), QStringLiteral("19"));
    // A step counts as an edit by the user, so it sets the modified flag just as typing does.
    EXPECT_TRUE(edit->isModified());
    SendKey(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("20"));
    SendKey(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("20")); // refused
    SendKey(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("19"));
    EXPECT_EQ(changes, 3);
    // Read-only stops both routes, the arrow buttons and the keys.
    edit->setReadOnly(true);
    edit->Arrows()->Step(-1);
    SendKey(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("19"));
    EXPECT_EQ(changes, 3);
}

TEST_F(NumericEditTest, WithoutDirectInputOnlyTheArrowsChangeTheValue)
{
    ASSERT_TRUE(FocusWidget(window.get(), edit));
    edit->SetDirectInput(false);
    // Setting a value from code still works; DirectInput restricts the user's typing.
    edit->SetValue(5);
    // The cursor is placed so that each deleting key has something to remove: Delete needs the 5
    // to its right, and End then moves behind it for Backspace. Otherwise the keys would do
    // nothing anyway and the test would prove nothing.
    edit->setCursorPosition(0);
    TypeText(edit, QStringLiteral("7"));
    SendKey(edit, Qt::Key_Delete);
    SendKey(edit, Qt::Key_End);
    SendKey(edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    SendKey(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("6"));
    edit->Arrows()->Step(-1);
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
}

TEST_F(NumericEditTest, LeavingClampsTheTypedNumberBeforeOnExit)
{
    edit->SetMinValue(10);
    edit->SetMaxValue(20);
    ASSERT_TRUE(FocusWidget(window.get(), edit));
    edit->clear();
    // Reset after clear(), so that just the typed characters are counted.
    changes = 0;
    TypeText(edit, QStringLiteral("25"));
    EXPECT_EQ(changes, 0); // neither "2" nor "25" lies in the bounds
    EXPECT_EQ(edit->text(), QStringLiteral("25"));
    // Moving the focus to the neighbour is what triggers the normalisation, followed by OnExit.
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("20"));
    // An assertion that stops the test, because first() on an empty list is invalid.
    ASSERT_EQ(exitTexts.size(), 1);
    EXPECT_EQ(exitTexts.first(), QStringLiteral("20"));
    EXPECT_EQ(changes, 1); // the normalised text is a valid one
    EXPECT_FALSE(edit->isModified()); // an invalid text cleared the flag, and leaving restores it

    // A valid typed number stays modified across the normalisation.
    ASSERT_TRUE(FocusWidget(window.get(), edit));
    edit->clear();
    TypeText(edit, QStringLiteral("15"));
    EXPECT_TRUE(edit->isModified());
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("15"));
    EXPECT_TRUE(edit->isModified());
}

TEST_F(NumericEditTest, EmptyForTheDefaultWhileUnfocusedWithoutZeros)
{
    edit->SetShowZero(false);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->GetValue(), 0);
    ASSERT_TRUE(FocusWidget(window.get(), edit));
    // Setting the value again while focused re-shows it by the focused rule, so the zero appears.
    // It is hidden again once the focus leaves.
    edit->SetValue(0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(NumericEditTest, ArrowsSitInsideTheRightEdge)
{
    edit->resize(120, 24);
    QApplication::processEvents();
    const QRect arrows = edit->Arrows()->geometry();
    EXPECT_EQ(arrows.width(), TNumericEdit::kUpDownWidth);
    EXPECT_LE(arrows.right(), edit->width() - 1);
    // With a width of 120 the arrows must end between x = 116 and x = 119, since QRect::right() is
    // the last column inside the rectangle.
    EXPECT_GE(arrows.right(), edit->width() - 4); // inside the frame only
    EXPECT_GT(arrows.height(), edit->height() / 2);
    edit->SetPrecision(1);
    edit->SetValue(36.6);
    SaveScreenshot(*window, QStringLiteral("numericedit"));
}
