/*
 * Checks what loading the report switches yields for an absent, a full and a partly filled
 * "Report" settings section. The settings tests share one store, so each clears the section before
 * it loads, and the second one clears it again at its end. Two corrections made on loading are
 * pinned down here: the range of the trend kind and the fallback signature. The last test needs no
 * settings and compares a drawn dashed line with a row of characters.
 */
#include "reports/engine/reportoptions.h"

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "tests/reports/picturetestkit.h"

namespace {

// Deletes the section before opening it, so keys of an earlier call cannot leak into the next
// case; `write` runs while the section is open.
void writeReportSection(const std::function<void()>& write)
{
    DeleteSettingsSection("Report");
    OpenSettingsSection("Report", true);
    write();
    CloseSettingsSection();
}

TEST(ReportOptions, WithoutASectionEverySwitchIsOnAndOnlyTheDiagnosticianSigns)
{
    DeleteSettingsSection("Report");
    TReportOptions o;
    LoadReportOptions(o);
    EXPECT_TRUE(
        o.ColorReport && o.MainRepPage && o.VioTablePage && o.EcgSamplePage && o.QtRegressPage && o.SummaryPage);
    EXPECT_EQ(o.QtTrendKind, 1);
    EXPECT_FALSE(o.DoctorSign);
    EXPECT_TRUE(o.DiagnostSign);
    EXPECT_FALSE(o.AssistantSign);
    EXPECT_EQ(o.JsonGraphFont, "Arial Narrow");
    EXPECT_TRUE(o.Hospital.empty());
}

TEST(ReportOptions, StoredValuesWinExceptAnOutOfRangeTrendKindAndNoSignatureAtAll)
{
    writeReportSection([] {
        WriteSettingsBool("DoctorSign", false);
        WriteSettingsBool("DiagnostSign", false);
        WriteSettingsBool("AssistantSign", false);
        WriteSettingsBool("StTrendPage", false);
        WriteSettingsString("Hospital", "ГКБ №1");
        WriteSettingsInt("QtTrendKind", 3);
    });
    TReportOptions o;
    LoadReportOptions(o);
    EXPECT_TRUE(o.DiagnostSign);
    EXPECT_FALSE(o.DoctorSign || o.AssistantSign);
    EXPECT_FALSE(o.StTrendPage);
    EXPECT_EQ(o.Hospital, "ГКБ №1");
    EXPECT_EQ(o.QtTrendKind, 1);

    // With the 3 above, this fixes the accepted range at 0 to 2: -1 and 3 both load as 1, while 0
    // and 2 are kept.
    for (int stored : { -1, 0, 2 }) {
        writeReportSection([&] { WriteSettingsInt("QtTrendKind", stored); });
        TReportOptions k;
        k.QtTrendKind = 1;
        LoadReportOptions(k);
        EXPECT_EQ(k.QtTrendKind, stored < 0 ? 1 : stored) << stored;
    }

    // The fallback acts only when no signature at all is chosen: with the doctor's on, the
    // diagnostician's stays off as stored.
    writeReportSection([] {
        WriteSettingsBool("DoctorSign", true);
        WriteSettingsBool("DiagnostSign", false);
    });
    TReportOptions d;
    LoadReportOptions(d);
    EXPECT_TRUE(d.DoctorSign);
    EXPECT_FALSE(d.DiagnostSign);
    DeleteSettingsSection("Report");
}

// Dash 4 and gap 3 along x = 0..40: the first dash is a step shorter, each later one starts at
// the last point of the gap before it, and the dash the line ends in is not drawn.
TEST(ReportOptions, DashedLineStepsItsDashesAndGaps)
{
    // The dashes cover 0-4, 8-13, 17-22 and 26-31. The next would start at 35 and reach 40, where
    // the line ends, so it stays blank.
    EXPECT_EQ(picturetest::DashedRow(48, 40, 4, 3), "#####...######...######...######................");
}

} // namespace
