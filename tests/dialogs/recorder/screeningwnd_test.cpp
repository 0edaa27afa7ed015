/*
 * Checks the formatters for counts, durations and ST values on their own, then the window that
 * shows such texts in its grid. A window takes its record, sample rate and bit count through
 * fields set before show(), and the tests read the result back from column 1. A zero value shows
 * as a dash, while a window with no record leaves the cell empty.
 */
#include "dialogs/recorder/screeningwnd.h"

#include <string>

#include <gtest/gtest.h>

#include "dialogs/common/detailsgrid.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "formats/tdvxscreening.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using settingsdialog::Snapshot;

TEST(ScreeningTexts, CountsDurationsAndStValues)
{
    EXPECT_EQ(FormatCount(0), "—");
    EXPECT_EQ(FormatCount(17), "17");
    EXPECT_EQ(FormatDuration(0, 250), "—");
    EXPECT_EQ(FormatDuration(900'000, 250), " 1:00:00");
    EXPECT_EQ(FormatDuration(900'000, 0), " 1:00:00") << "a rate of 0 counts as 250";
    EXPECT_EQ(FormatDuration(249, 250), " 0:00:00");
    EXPECT_EQ(FormatDuration(100 * 3600 * 250 + 61 * 250, 250), "100:01:01") << "every hour digit";
    // 2,000,000,000 samples at 250 per second are 8,000,000 seconds: 2222 hours, 13 minutes and 20
    // seconds.
    EXPECT_EQ(FormatDuration(2'000'000'000, 250), "2222:13:20");
    EXPECT_EQ(FormatDuration(3600 * 1000, 1000), " 1:00:00");
    EXPECT_EQ(FormatStValue(0, 10), "—");
    // The results fit a step of 10 µV at 8 bits that halves with each further bit: 4 units at 10
    // bits give 4 × 2.5 = 10, and 8 units at 12 bits give 8 × 0.625 = 5.
    EXPECT_EQ(FormatStValue(4, 10), "10 мкВ");
    EXPECT_EQ(FormatStValue(100, 16), "4 мкВ") << "step 39, not 39.0625";
    EXPECT_EQ(FormatStValue(8, 12), "5 мкВ");
    EXPECT_EQ(FormatStValue(1, 8), "10 мкВ");
    EXPECT_EQ(FormatStValue(1000, 64), "0 мкВ") << "a bit count no ADC has shifts nothing out of range";
}

TEST(ScreeningWindow, AllZeroShowsDashesAndTheOpenersRateAndBitsAreUsed)
{
    TAppSettings settings;
    TdvxScreening record {};
    {
        TScreeningWnd wnd(settings);
        wnd.Screening = &record;
        wnd.show();
        for (int row = 0; row < kScreeningRows; ++row)
            EXPECT_EQ(wnd.Grid->Text(1, row).toStdString(), "—") << row;
        EXPECT_EQ(wnd.Grid->RowColor(0), ToQColor(ColorTable().Color(0)));
        EXPECT_EQ(wnd.Grid->RowColor(5), ToQColor(ColorTable().Color(3)));
        EXPECT_EQ(wnd.Grid->Text(0, 12).toStdString(), "Длительность идиовентрикулярных ритмов");
    }

    // A recorder's record shown with no study open: the rate and bits its opener passed.
    record.VentricularSingles = 12;
    // 45,000 samples are 90 seconds at 500 per second; the fallback rate of 250 would show three
    // minutes instead.
    record.VentricularRuns = 500 * 90;
    record.IdioventricularRhythm = 500 * 3600;
    record.Tachycardia = 500 * 60;
    record.StShiftDispersion = 100;
    TScreeningWnd wnd(settings);
    wnd.Screening = &record;
    wnd.SampleRate = 500;
    wnd.AdcBits = 16;
    wnd.show();
    EXPECT_EQ(wnd.Grid->Text(1, 0).toStdString(), "12");
    EXPECT_EQ(wnd.Grid->Text(1, 2).toStdString(), " 0:01:30");
    EXPECT_EQ(wnd.Grid->Text(1, 12).toStdString(), " 1:00:00");
    EXPECT_EQ(wnd.Grid->Text(1, 13).toStdString(), " 0:01:00");
    EXPECT_EQ(wnd.Grid->Text(1, 15).toStdString(), "4 мкВ");
    Snapshot(wnd, "screeningwnd");

    TScreeningWnd empty(settings);
    empty.show();
    EXPECT_TRUE(empty.Grid->Text(1, 0).isEmpty()) << "no record: the value column stays empty";
}

} // namespace
