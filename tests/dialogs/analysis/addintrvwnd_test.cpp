/*
 * Checks that intervals are compared by their times of day in whole seconds, and that the dialog
 * for adding one enables OK only when its two times differ, refuses a duplicate and appends
 * anything else. The model's functions are called directly, while the window tests set the time
 * edits, click OK and read the result code and the list. That list belongs to the test and is
 * reached through the dialog's Intervals pointer, so it has to outlive the click.
 */
#include "dialogs/analysis/addintrvwnd.h"

#include <vector>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTime>

#include <gtest/gtest.h>

#include "widgets/controls/datetimeedit.h"
#include "dialogs/analysis/addintrvmodel.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "core/datetime.h"
#include "support/widgetevents.h"

namespace {

TDateTime at(int hour, int minute, int second = 0)
{
    return core::EncodeTime(hour, minute, second, 0);
}

// A time the way a recorder's set-up is turned into an interval: from hours and minutes.
TDateTime fromHoursAndMinutes(int hour, int minute)
{
    // Times are fractions of a day, so 6:00 is 0.25. Multiplying by rounded fractions can leave
    // the last bits different from those of an encoded time.
    return hour * (1.0 / 24) + minute * (1.0 / 1440);
}

// A change the user makes in a time edit (the toolkit's own setter, as typing does).
void userSets(TDateTimeEdit* edit, int hour, int minute, int second = 0)
{
    edit->setTime(QTime(hour, minute, second));
}

} // namespace

TEST(AddIntrvModel, OnlyAnIntervalWithTheSameTimesIsADuplicate)
{
    ASSERT_NE(fromHoursAndMinutes(10, 0), at(10, 0)); // the comparison must not be of raw doubles
    // The third field of an interval takes no part in the match: the recorder's interval holds 30
    // where a new one holds 0, and it is still a duplicate.
    struct Case
    {
        const char* name;
        TInterval existing;
        bool duplicate;
    } cases[] = {
        { "the same pair", { at(10, 0), at(12, 0), 0 }, true },
        { "a recorder interval from hours and minutes", { fromHoursAndMinutes(10, 0), fromHoursAndMinutes(12, 0), 30 },
            true },
        { "a later end", { at(10, 0), at(12, 30), 0 }, false },
        { "an overlap", { at(11, 0), at(13, 0), 0 }, false },
        { "one second apart", { at(10, 0), at(12, 0, 1), 0 }, false },
        { "the same times on another day", { 45000 + at(10, 0), 45000 + at(12, 0), 0 }, true },
    };
    for (const Case& c : cases) {
        // A fresh list for each case, because a successful append changes it.
        std::vector<TInterval> list { c.existing };
        EXPECT_EQ(HasSameInterval(list, at(10, 0), at(12, 0)), c.duplicate) << c.name;
        EXPECT_EQ(AppendNewInterval(list, at(10, 0), at(12, 0)), !c.duplicate) << c.name;
        EXPECT_EQ(list.size(), c.duplicate ? 1u : 2u) << c.name;
        if (!c.duplicate) {
            EXPECT_EQ(list.back(), (TInterval { at(10, 0), at(12, 0), 0 })) << c.name;
        }
    }
}

TEST(AddIntrvModel, TimesDifferAtWholeSecondsOfTheDay)
{
    EXPECT_FALSE(IntervalTimesDiffer(at(0, 0), at(0, 0)));
    EXPECT_FALSE(IntervalTimesDiffer(fromHoursAndMinutes(10, 0), at(10, 0)));
    EXPECT_FALSE(IntervalTimesDiffer(core::EncodeDate(2024, 3, 5) + at(8, 0), at(8, 0)));
    EXPECT_TRUE(IntervalTimesDiffer(at(8, 0), at(8, 0, 1)));
    // 23 * 3600 + 59 * 60 + 59 = 86399, the last second of the day.
    EXPECT_EQ(IntervalSecondOfDay(at(23, 59, 59)), 86399);
    // The value is less than a ten-millionth of a second short of 86400, so it has to round up and
    // then wrap to 0 to stay within the day.
    EXPECT_EQ(IntervalSecondOfDay(1.0 - 1e-12), 0); // a hair below midnight is midnight
}

TEST(AddIntrvWnd, OkFollowsWhetherTheTimesDiffer)
{
    TAppSettings settings;
    TAddIntrvWnd dialog(settings, nullptr);
    EXPECT_EQ(dialog.size(), QSize(239, 100));
    EXPECT_EQ(dialog.windowTitle(), "Дополнительный интервал");
    EXPECT_EQ(dialog.EditTimeBeg->text(), "00:00:00");
    EXPECT_EQ(dialog.EditTimeEnd->text(), "00:00:00");
    EXPECT_FALSE(dialog.ButtonOk->isEnabled());
    userSets(dialog.EditTimeEnd, 6, 0);
    EXPECT_TRUE(dialog.ButtonOk->isEnabled());
    userSets(dialog.EditTimeBeg, 6, 0);
    EXPECT_FALSE(dialog.ButtonOk->isEnabled());
    // The beginning may be later than the end: 22:00 to 06:00 runs across midnight, and only equal
    // times disable the button.
    userSets(dialog.EditTimeBeg, 22, 0);
    EXPECT_TRUE(dialog.ButtonOk->isEnabled());
    testsupport::Snapshot(dialog, "addintrvwnd");
}

TEST(AddIntrvWnd, OkRefusesADuplicateAndAppendsAnythingElse)
{
    struct Case
    {
        const char* name;
        std::vector<TInterval> list;
        int begin[2];
        int end[2];
        bool refused;
    } cases[] = {
        { "the same pair", { { at(10, 0), at(12, 0), 0 } }, { 10, 0 }, { 12, 0 }, true },
        { "a recorder interval", { { fromHoursAndMinutes(10, 0), fromHoursAndMinutes(12, 0), 15 } }, { 10, 0 },
            { 12, 0 }, true },
        { "a later end", { { at(10, 0), at(12, 30), 0 } }, { 10, 0 }, { 12, 0 }, false },
        { "an overlap", { { at(11, 0), at(13, 0), 0 } }, { 10, 0 }, { 12, 0 }, false },
        { "across midnight", {}, { 22, 0 }, { 6, 0 }, false },
    };
    for (const Case& c : cases) {
        TAppSettings settings;
        TAddIntrvWnd dialog(settings, nullptr);
        std::vector<TInterval> list = c.list;
        dialog.Intervals = &list;
        userSets(dialog.EditTimeBeg, c.begin[0], c.begin[1]);
        userSets(dialog.EditTimeEnd, c.end[0], c.end[1]);
        // The starting values differ from what a refusal must leave behind, so a message that was
        // never shown cannot pass for a correct one.
        int shown = 0;
        int top = -1;
        QString text, caption;
        int kind = -1;
        {
            // Answers the message in the user's place. The braces limit it to this one click.
            ScopedMessageScript answer([&](const TMessageWnd& box) {
                ++shown;
                text = box.MessageText();
                caption = box.windowTitle();
                kind = box.Kind();
                top = box.pos().y();
                return kMrOk;
            });
            dialog.ButtonOk->click();
        }
        if (c.refused) {
            EXPECT_EQ(shown, 1) << c.name;
            EXPECT_EQ(text, "Указанный интервал уже существует в списке интервалов") << c.name;
            EXPECT_EQ(caption, "Ошибка") << c.name;
            EXPECT_EQ(kind, 1) << c.name;
            EXPECT_EQ(top, QGuiApplication::primaryScreen()->geometry().height() / 2) << c.name;
            // A refusal leaves the list as it was and the dialog not accepted, so the user can
            // correct the times.
            EXPECT_EQ(list, c.list) << c.name;
            EXPECT_NE(dialog.result(), 1) << c.name;
        } else {
            EXPECT_EQ(shown, 0) << c.name;
            EXPECT_EQ(dialog.result(), 1) << c.name;
            ASSERT_EQ(list.size(), c.list.size() + 1) << c.name;
            // The new interval goes to the end of the list with 0 in its third field.
            EXPECT_EQ(list.back(), (TInterval { at(c.begin[0], c.begin[1]), at(c.end[0], c.end[1]), 0 })) << c.name;
        }
    }
}

TEST(AddIntrvWnd, WithoutAListOkJustCloses)
{
    TAppSettings settings;
    TAddIntrvWnd dialog(settings, nullptr);
    // The end is moved because a click on a disabled button does nothing, and OK is disabled while
    // both times are 00:00.
    userSets(dialog.EditTimeEnd, 1, 0);
    dialog.ButtonOk->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.EditTimeEnd->text(), "01:00:00");
}
