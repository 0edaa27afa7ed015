/*
 * Checks how the start time of a study is offered for correction, first in the model function that
 * chooses the time to show and then in the dialog around it. The clock is passed in as a function
 * returning a fixed moment, so the expected texts do not depend on the day of the run. The caller
 * sets NoClock and StartTime, calls FormShow to fill the controls, and reads StartTime again once
 * a button has closed the dialog.
 */
#include "dialogs/studybase/tunedatewnd.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "widgets/controls/datetimeedit.h"
#include "dialogs/studybase/tunedatemodel.h"
#include "foundation/appsettings.h"
#include "core/datetime.h"
#include "support/widgetevents.h"

namespace {

const TDateTime kNow = core::EncodeDateTime(2024, 3, 5, 14, 25, 36, 0);

// A failed conversion is reported here, at its source, and not as a puzzling mismatch later.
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
    EXPECT_EQ(TuneDateShownStart(systemTime(start), kNow), start);
    // Only the month is wrong, so the fallback has to catch a single invalid field and not just a
    // structure full of zeros.
    SYSTEMTIME broken = systemTime(start);
    broken.wMonth = 13;
    const TDateTime yesterday = core::EncodeDateTime(2024, 3, 4, 14, 25, 36, 0);
    // Times are fractions of a day, so 1e-9 allows for less than a tenth of a millisecond of
    // rounding.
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
        // Both values must be set before FormShow, which builds the note and the edit text from
        // them.
        dialog.NoClock = c.noClock;
        dialog.StartTime = systemTime(core::EncodeDateTime(2024, 3, 1, 8, 15, 0, 0));
        dialog.FormShow();
        EXPECT_EQ(dialog.size(), QSize(410, 139));
        EXPECT_EQ(dialog.windowTitle(), "Уточните дату и время начала исследования");
        EXPECT_TRUE(dialog.LabelNote->text().startsWith(QString::fromUtf8(c.opening))) << c.noClock;
        EXPECT_EQ(dialog.LabelNote->text().toStdString(), TuneDateNote(c.noClock));
        EXPECT_EQ(dialog.EditStartTime->text(), "01.03.2024 08:15:00");
        testsupport::Snapshot(dialog, c.picture);
    }
}

TEST(TuneDateWnd, AnAllZeroStartShowsYesterdayAndOnlyOkHandsTheEditBack)
{
    for (const bool ok : { true, false }) {
        TAppSettings settings;
        TTuneDateWnd dialog(
            settings, [] { return kNow; }, nullptr);
        dialog.StartTime = SYSTEMTIME {};
        dialog.FormShow();
        EXPECT_EQ(dialog.EditStartTime->text(), "04.03.2024 14:25:36");
        // UTC has no daylight-saving jumps, so 9:00 stays 9:00 whatever the time zone of the
        // machine.
        dialog.EditStartTime->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC));
        (ok ? dialog.ButtonOk : dialog.ButtonCancel)->click();
        EXPECT_EQ(dialog.result(), ok ? 1 : 2);
        // After Cancel the structure must still be the zeros it was given, even though the edit
        // showed yesterday and was then changed.
        const SYSTEMTIME expected = ok ? systemTime(core::EncodeDateTime(2024, 3, 4, 9, 0, 0, 0)) : SYSTEMTIME {};
        EXPECT_EQ(dialog.StartTime.wYear, expected.wYear) << ok;
        EXPECT_EQ(dialog.StartTime.wMonth, expected.wMonth) << ok;
        EXPECT_EQ(dialog.StartTime.wDay, expected.wDay) << ok;
        EXPECT_EQ(dialog.StartTime.wHour, expected.wHour) << ok;
        EXPECT_EQ(dialog.StartTime.wMinute, expected.wMinute) << ok;
    }
}
