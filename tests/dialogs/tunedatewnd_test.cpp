/*
 * Tests the correction of a study's start time at two levels: the function that picks the time to
 * show, and the dialog that displays it and gives it back. A fixed moment stands in for the clock,
 * so yesterday is always 4 March 2024. Each dialog test sets the public fields, calls FormShow,
 * and looks at the controls or clicks a button and reads StartTime.
 */
#include "dialogs/tunedatewnd.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "components/datetimeedit.h"
#include "dialogs/tunedatemodel.h"
#include "foundation/appsettings.h"
#include "platform/core/datetime.h"
#include "support/widgetevents.h"

namespace {

const TDateTime kNow = core::EncodeDateTime(2024, 3, 5, 14, 25, 36, 0);

// Converts a readable date into the structure the dialog takes, and reports a failed conversion on
// the spot.
SYSTEMTIME systemTime(TDateTime value)
{
    SYSTEMTIME st;
    EXPECT_TRUE(core::DateTimeToSystemTime(value, st));
    return st;
}

} // namespace

TEST(TuneDateModel, AnInvalidStartIsYesterdayAtTheCurrentTime)
{
    const TDateTime start = core::EncodeDateTime(2024, 3, 1, 8, 15, 0, 0);
    // A valid start must come back exactly as given, without being touched by the current time.
    EXPECT_EQ(TuneDateShownStart(systemTime(start), kNow), start);
    SYSTEMTIME broken = systemTime(start);
    // Month 13 leaves the other fields valid. The result still has to be 4 March 14:25:36, one day
    // before kNow, the same as for the all-zero structure.
    broken.wMonth = 13;
    const TDateTime yesterday = core::EncodeDateTime(2024, 3, 4, 14, 25, 36, 0);
    EXPECT_NEAR(TuneDateShownStart(SYSTEMTIME {}, kNow), yesterday, 1e-9);
    EXPECT_NEAR(TuneDateShownStart(broken, kNow), yesterday, 1e-9);
}

TEST(TuneDateWnd, ShowsTheNoteOfTheClockAndTheStart)
{
    struct Case
    {
        bool noClock;
        const char* opening;
        const char* picture;
    } cases[] = {
        { true, "Подключенный монитор не имеет часов реального времени", "tunedatewnd-noclock" },
        { false, "Возможно, часы монитора были установлены неверно.", "tunedatewnd" },
    };
    for (const Case& c : cases) {
        TAppSettings settings;
        TTuneDateWnd dialog(
            settings, [] { return kNow; }, nullptr);
        // FormShow reads NoClock and StartTime, so setting them after it would not reach the
        // controls.
        dialog.NoClock = c.noClock;
        dialog.StartTime = systemTime(core::EncodeDateTime(2024, 3, 1, 8, 15, 0, 0));
        dialog.FormShow();
        EXPECT_EQ(dialog.size(), QSize(410, 139));
        EXPECT_EQ(dialog.windowTitle(), "Уточните дату и время начала исследования");
        EXPECT_TRUE(dialog.LabelNote->text().startsWith(QString::fromUtf8(c.opening))) << c.noClock;
        // The whole note is compared with the model's text, while the opening checked above ties
        // each text to the right value of NoClock.
        EXPECT_EQ(dialog.LabelNote->text().toStdString(), TuneDateNote(c.noClock));
        EXPECT_EQ(dialog.EditStartTime->text(), "01.03.2024 08:15:00");
        testsupport::Snapshot(dialog, c.picture);
    }
}

TEST(TuneDateWnd, AnAllZeroStartShowsYesterdayAndOkHandsTheEditBack)
{
    TAppSettings settings;
    TTuneDateWnd dialog(
        settings, [] { return kNow; }, nullptr);
    dialog.StartTime = SYSTEMTIME {};
    dialog.FormShow();
    EXPECT_EQ(dialog.EditStartTime->text(), "04.03.2024 14:25:36");
    // Replaces the suggested 14:25:36 with 9:00, so the values checked after Ok can only come from
    // the edit. UTC keeps the hour free of daylight-saving shifts.
    dialog.EditStartTime->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC));
    dialog.ButtonOk->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.StartTime.wYear, 2024);
    EXPECT_EQ(dialog.StartTime.wMonth, 3);
    EXPECT_EQ(dialog.StartTime.wDay, 4);
    EXPECT_EQ(dialog.StartTime.wHour, 9);
    EXPECT_EQ(dialog.StartTime.wMinute, 0);
}

TEST(TuneDateWnd, CancelLeavesTheStartAsGiven)
{
    TAppSettings settings;
    TTuneDateWnd dialog(
        settings, [] { return kNow; }, nullptr);
    dialog.StartTime = SYSTEMTIME {};
    dialog.FormShow();
    // The edit is changed first, so that a Cancel which copied it back would leave 2024 in the
    // year instead of 0.
    dialog.EditStartTime->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC));
    dialog.ButtonCancel->click();
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(dialog.StartTime.wYear, 0);
    EXPECT_EQ(dialog.StartTime.wMonth, 0);
    EXPECT_EQ(dialog.StartTime.wHour, 0);
}
