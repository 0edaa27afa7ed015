/*
 * Checks a date and time editor whose value is one complete date and time, whatever part of it the
 * format displays. The tests set values from code, step sections as a user would, or pass typed
 * text to UserInput, then compare GetTime and DisplayText. The fixture counts OnChange signals,
 * which separates user changes from values set by code. A refused value leaves the previous one in
 * place.
 */
#include "widgets/controls/datetimeedit.h"

#include <cmath>

#include <gtest/gtest.h>

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "componenttestkit.h"
#include "core/datetime.h"

using namespace componenttest;

namespace {

// Milliseconds are fixed at zero, so a value that passes through the editor's whole-second fields
// can come back exactly equal.
TDateTime moment(int y, int mo, int d, int h, int mi, int s)
{
    return core::EncodeDateTime(y, mo, d, h, mi, s, 0);
}

} // namespace

// Quoted text passes through unchanged, doubled apostrophes included. Outside quotes, tt becomes
// AP, a run of five y is cut to four, and gg is dropped while the space after it stays.
TEST(DateTimeEdit, PickerFormatsBecomeToolkitFormats)
{
    struct Case
    {
        const char* picker;
        const char* qt;
    } cases[] = {
        { "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm:ss" }, { "d MMMM yyyy 'г.'", "d MMMM yyyy 'г.'" },
        { "hh:mm tt", "hh:mm AP" }, { "yy", "yy" }, { "yyyyy", "yyyy" }, { "dddd, d", "dddd, d" },
        { "'It''s' HH", "'It''s' HH" }, { "gg yyyy", " yyyy" }, { "HH:mm 'z'", "HH:mm 'z'" },
        { "Q HH", "'Q' HH" }, // a letter the picker does not know stays literal
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDateTimeEdit::PickerFormatToQt(QString::fromUtf8(c.picker)).toStdString(), c.qt) << c.picker;
}

// Each test gets a new editor and a change count of zero. The window owns the editor.
class DateTimeEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new TDateTimeEdit(window.get());
        layout->addWidget(edit);
        QObject::connect(edit, &TDateTimeEdit::OnChange, [this] { ++changes; });
    }

    std::unique_ptr<QWidget> window;
    TDateTimeEdit* edit = nullptr;
    int changes = 0;
};

TEST_F(DateTimeEditTest, TimeFieldKeepsTheWholeDateTime)
{
    edit->SetKind(TDateTimeEdit::dtkTime);
    edit->SetFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    const TDateTime value = moment(2005, 6, 10, 13, 45, 10);
    EXPECT_TRUE(edit->SetTime(value));
    EXPECT_EQ(edit->GetTime(), value);
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("10.06.2005 13:45:10"));
    EXPECT_EQ(edit->CurrentDateTime(), value);
    EXPECT_EQ(changes, 0); // a value set by code announces nothing

    // Zero is accepted but changes nothing: the call returns true and the earlier value stays.
    EXPECT_TRUE(edit->SetTime(0));
    EXPECT_EQ(edit->GetTime(), value);

    // The user steps the hour (the section under the cursor).
    edit->setCurrentSection(QDateTimeEdit::HourSection);
    edit->stepBy(1);
    EXPECT_EQ(edit->GetTime(), moment(2005, 6, 10, 14, 45, 10));
    EXPECT_EQ(changes, 1);
    edit->resize(186, edit->height());
    window->show();
    SaveScreenshot(*window, QStringLiteral("datetimeedit"));
}

TEST_F(DateTimeEditTest, DateFieldKeepsTheTimeOfDay)
{
    EXPECT_EQ(edit->Kind(), TDateTimeEdit::dtkDate);
    EXPECT_NE(edit->GetCalendarHandle(), nullptr); // a drop-down calendar
    edit->SetTime(moment(2024, 3, 5, 9, 5, 7));
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("05.03.2024"));
    edit->setCurrentSection(QDateTimeEdit::DaySection);
    // The format shows no time, yet the hidden 09:05:07 has to survive the step to the next day.
    edit->stepBy(1);
    EXPECT_EQ(edit->GetTime(), moment(2024, 3, 6, 9, 5, 7));
    EXPECT_EQ(changes, 1);
    {
        // The step still moves the date to 7 March; the blocker just keeps the signal from being
        // delivered until the end of this block.
        const QSignalBlocker blocker(edit);
        edit->stepBy(1);
    }
    EXPECT_EQ(changes, 1);

    edit->SetDateFormat(TDateTimeEdit::dfLong);
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("7 марта 2024 г."));
    edit->SetKind(TDateTimeEdit::dtkTime); // the standard format follows the kind at once
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("09:05:07"));
    EXPECT_EQ(edit->GetCalendarHandle(), nullptr);
    edit->SetFormat(QStringLiteral("dd.MM.yy"));
    edit->SetKind(TDateTimeEdit::dtkDate); // a set format still wins
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("07.03.24"));
    EXPECT_EQ(edit->GetTime(), moment(2024, 3, 7, 9, 5, 7));
}

// Three kinds of value are turned down: one past the maximum date, one that is not a number and
// one too large to decode. Each returns false and keeps the old value.
TEST_F(DateTimeEditTest, RangeAndUndecodableValuesAreRefused)
{
    const TDateTime value = moment(2020, 1, 1, 12, 0, 0);
    edit->SetTime(value);
    edit->SetMinDate(moment(2019, 1, 1, 0, 0, 0));
    edit->SetMaxDate(moment(2021, 1, 1, 0, 0, 0));
    EXPECT_FALSE(edit->SetTime(moment(2022, 1, 1, 0, 0, 0)));
    EXPECT_FALSE(edit->SetTime(std::nan("")));
    EXPECT_FALSE(edit->SetTime(1e12));
    EXPECT_EQ(edit->GetTime(), value);
    // Zero removes the bound, so the 2022 date refused above is now accepted.
    edit->SetMaxDate(0); // no upper bound
    EXPECT_TRUE(edit->SetTime(moment(2022, 1, 1, 0, 0, 0)));
}

TEST_F(DateTimeEditTest, HeightFollowsTheFontWithinTheConstraints)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    edit->setFont(font);
    EXPECT_EQ(edit->AdjustHeight(), QFontMetrics(font).height() + 8);
    // Equal limits pin the height: the 30-pixel font asks for more than 21, and the result is held
    // at 21.
    edit->setMinimumHeight(21);
    edit->setMaximumHeight(21);
    font.setPixelSize(30);
    edit->setFont(font);
    EXPECT_EQ(edit->AdjustHeight(), 21);
    EXPECT_EQ(edit->height(), 21);
    EXPECT_EQ(edit->sizeHint().width(), 186);
}

TEST_F(DateTimeEditTest, UserInputConvertsOrAsksTheOwner)
{
    edit->SetKind(TDateTimeEdit::dtkTime);
    edit->SetFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    edit->SetTime(moment(2020, 5, 5, 5, 5, 5));
    edit->SetParseInput(true);
    // With no handler set, the text is read by the editor itself.
    edit->UserInput(QStringLiteral("10.06.2005 13:45:10"));
    EXPECT_EQ(edit->GetTime(), moment(2005, 6, 10, 13, 45, 10));
    edit->UserInput(QStringLiteral("вчера")); // not a date: refused
    EXPECT_EQ(edit->GetTime(), moment(2005, 6, 10, 13, 45, 10));
    // Once set, the handler decides. It fills in the value for a word it knows and clears allow to
    // refuse; allow has to arrive as true, since the first branch does not set it.
    edit->OnUserInput = [](TDateTimeEdit&, const QString& text, TDateTime& value, bool& allow) {
        if (text == QStringLiteral("вчера"))
            value = core::EncodeDateTime(2005, 6, 9, 0, 0, 0, 0);
        else
            allow = false;
    };
    edit->UserInput(QStringLiteral("вчера"));
    EXPECT_EQ(edit->GetTime(), moment(2005, 6, 9, 0, 0, 0));
    edit->UserInput(QStringLiteral("01.01.2001"));
    EXPECT_EQ(edit->GetTime(), moment(2005, 6, 9, 0, 0, 0));
    // One change from the parsed text and one from the handler's value. The two refusals and the
    // initial SetTime add none.
    EXPECT_EQ(changes, 2);
}
