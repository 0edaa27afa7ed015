/*
 * Checks the seven texts of the technical details, first as built from plain structures and then
 * as shown in the window's grid. One builder works from a study, the other from a pair of recorder
 * records, and both return the rows in the same order. The window picks between them when it is
 * shown: with both record pointers set it uses the recorder, otherwise the study given to its
 * constructor.
 */
#include "dialogs/recorder/technownd.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/common/detailsgrid.h"
#include "foundation/appsettings.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "core/datetime.h"
#include "tests/dialogs/common/settingsdialogkit.h"
#include "support/studybuilder.h"

namespace {

using settingsdialog::Snapshot;

std::string Cell(const TTechnoWnd& wnd, int row)
{
    return wnd.Grid->Text(1, row).toStdString();
}

// Being a function call, it can stand inside EXPECT_EQ: the preprocessor would split a bare braced
// list at its commas into extra macro arguments.
TTechnoTexts ExpectedTexts(
    const char* r0, const char* r1, const char* r2, const char* r3, const char* r4, const char* r5, const char* r6)
{
    return { r0, r1, r2, r3, r4, r5, r6 };
}

TEST(TechnoTexts, TheLeadWordKeepsItsOwnRule)
{
    // Each word starts with a space because it follows the number directly. 21 takes the form of 5
    // and 12, so the last digit alone does not decide.
    const std::pair<int, const char*> cases[] = { { 0, " отведения" }, { 1, " отведение" }, { 2, " отведения" },
        { 4, " отведения" }, { 5, " отведений" }, { 12, " отведений" }, { 21, " отведений" } };
    for (const auto& [count, word] : cases)
        EXPECT_EQ(LeadWord(count), word) << count;
}

TEST(TechnoTexts, StudyMode)
{
    TTechnoStudy ecg;
    ecg.Kind = 0x0001;
    ecg.AdcBits = 12;
    // The lead count is the channels less the auxiliary ones: 4 - 1 = 3. The source rate is not
    // set here, and the first row shows 250.
    ecg.Channels = 4;
    ecg.AuxChannels = 1;
    ecg.ModifiedTime = core::EncodeDateTime(2024, 3, 5, 9, 30, 0, 0);
    EXPECT_EQ(StudyDetailsTexts(ecg),
        ExpectedTexts(
            "250 Гц", "12 бит", "8000 Гц", "—", "Стандартный 3 отведения", "Неприменимо", "05.03.2024 09:30:00"));

    ecg.SourceSampleRate = 1000;
    // A source lead count, once given, wins over the 4 - 1 = 3 worked out from the channels, so
    // the text now says 1.
    ecg.SourceLeadCount = 1;
    ecg.CableAttachments = 7;
    ecg.PacingChannelRate = 2000;
    // Both kind bits are set, so the pressure rate in row 3 appears beside the ECG rows.
    ecg.Kind = 0x0011;
    ecg.BpSignalRate = 62.5;
    const TTechnoTexts texts = StudyDetailsTexts(ecg);
    EXPECT_EQ(texts[0], "1000 Гц");
    EXPECT_EQ(texts[2], "2000 Гц");
    EXPECT_EQ(texts[3], "62,5 Гц");
    EXPECT_EQ(texts[4], "Умный кабель 1 отведение");
    EXPECT_EQ(texts[5], "7");

    TTechnoStudy bp;
    bp.Kind = 0x0010;
    bp.BpSignalRate = 200;
    // Set on purpose: without the kind bit 0x0001 the bit count row must stay a dash all the same.
    bp.AdcBits = 10;
    bp.ModifiedTime = core::EncodeDateTime(2024, 3, 6, 18, 5, 7, 0);
    EXPECT_EQ(StudyDetailsTexts(bp), ExpectedTexts("—", "—", "—", "200 Гц", "—", "—", "06.03.2024 18:05:07"));
}

TEST(TechnoTexts, RecorderMode)
{
    TdvxDeviceInfo device {};
    TdvxDesktopInfo desktop {};
    // The bit count alone fills nothing, as neither EcgRecorded nor OscillometricBp is set yet.
    device.AdcBits = 10;
    EXPECT_EQ(DeviceDetailsTexts(device, desktop), ExpectedTexts("—", "—", "—", "—", "—", "—", "—"));

    desktop.EcgRecorded = 1;
    desktop.ChannelCount = 6;
    desktop.PacemakerChannels = 1;
    desktop.CablePlacements = 3;
    desktop.OscillometricBp = 1;
    // Shown as 62,5: a set-up rate below 100 stands for that one rate, as 99 does further down,
    // while 200 is shown as it is.
    desktop.BpSignalRate = 63;
    EXPECT_EQ(DeviceDetailsTexts(device, desktop),
        ExpectedTexts("250 Гц", "10 бит", "8000 Гц", "62,5 Гц", "Стандартный 5 отведений", "Неприменимо", "—"))
        << "a cable that is not smart has no placements";

    device.SmartCable = 1;
    desktop.EcgRate = 500;
    desktop.PaceRate = 4000;
    desktop.BpSignalRate = 99;
    desktop.ChannelCount = 3;
    // With no pacemaker channel row 2 is a dash although PaceRate is set, and all 3 channels count
    // as leads.
    desktop.PacemakerChannels = 0;
    const TTechnoTexts texts = DeviceDetailsTexts(device, desktop);
    EXPECT_EQ(texts[0], "500 Гц");
    EXPECT_EQ(texts[2], "—");
    EXPECT_EQ(texts[3], "62,5 Гц") << "any set-up rate below 100";
    EXPECT_EQ(texts[4], "Умный кабель 3 отведения");
    EXPECT_EQ(texts[5], "3");
    desktop.BpSignalRate = 200;
    EXPECT_EQ(DeviceDetailsTexts(device, desktop)[3], "200 Гц");
}

TEST(TechnoWindow, ShowsTheRecorderOnlyWithBothRecordsElseTheStudy)
{
    testsupport::SyntheticOptions options;
    options.Frames = 250 * 10;
    testsupport::BuiltStudy built(options);
    TAppSettings settings;
    TdvxDeviceInfo device {};
    TdvxDesktopInfo desktop {};
    device.AdcBits = 16;
    desktop.EcgRecorded = 1;
    desktop.ChannelCount = 2;

    TTechnoWnd wnd(settings, built.Study.get());
    wnd.DesktopInfo = &desktop;
    wnd.show();
    EXPECT_EQ(Cell(wnd, 1), std::to_string(built.Study->Signal->AdcBits) + " бит") << "one record only: the study";
    EXPECT_EQ(wnd.Grid->Text(0, 6).toStdString(), "Дата последней модификации");
    Snapshot(wnd, "technownd-study");
    // The rows are chosen anew on the next show, and Qt sends no show event to a widget that is
    // already visible, so the window has to be hidden before the second record is added.
    wnd.hide();

    wnd.DeviceInfo = &device;
    wnd.show();
    EXPECT_EQ(Cell(wnd, 1), "16 бит");
    EXPECT_EQ(Cell(wnd, 4), "Стандартный 2 отведения");
    EXPECT_EQ(Cell(wnd, 6), "—");
    Snapshot(wnd, "technownd-recorder");
}

} // namespace
