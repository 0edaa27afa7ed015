// The initialise window preparing an emulated later-generation recorder through the recorder
// library's own exports: what "Ok" writes is what the recorder then reports.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include "core/tempfolder.h"
#include "dvxlink/api/dvxlink.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/links/card/blockdevice.h"
#include "dvxlink/links/h12emulator.h"
#include "dvxlink/links/usbemulator.h"
#include "recorder/customexwnd.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorder/initecgwnd.h"
#include "study/recordingjournal/journalsettings.h"
#include "study/recordingjournal/prepare.h"
#include "study/research/research.h"
#include "support/pagecontextkit.h"
#include "recorderlink/recorderlinkkit.h"

namespace {

// Drives the initialise window against an emulated recorder and checks that three places agree:
// the options set in the window, the set-up the recorder reports afterwards, and the preparation
// file on disk. The recorder is first given an earlier study's set-up, then the window is polled
// until it has read the device, filled in and accepted. The set-up is read back through the same
// binding, and the study name made from it leads to the preparation file. The scratch folder holds
// the study data and the journal.
struct InitEmulatedRecorder : recorderlinktest::EmulatedRecorderTest
{
    core::TempFolder scratch { core::DefaultTempBase() };

    void SetUp() override
    {
        EmulatedRecorderTest::SetUp();
        usb.OfferGainAndDurationLimit();
        KeepStudiesIn(scratch.Path() + "/");
    }
};

TEST_F(InitEmulatedRecorder, OkWritesTheSetUpThatTheRecorderThenReports)
{
    // Window titles and message texts are collected instead of shown. The test later expects
    // exactly one dialog and no message, so an unexpected prompt fails it even though it was
    // answered.
    std::vector<QString> shown;
    std::vector<QString> messages;
    kit.Dialogs.Answer = [&](QDialog& dialog) {
        shown.push_back(dialog.windowTitle());
        return 1;
    };
    kit.Dialogs.Message = [&](const QString& text, const QString&, int) {
        messages.push_back(text);
        return 6;
    };
    ASSERT_TRUE(usb.PutPreviousStudySetUp());
    TInitEcgWnd wnd(kit.Context(study), dvx);
    // Replaces the window's memory-clearing step with one that reports 1 at once, so no clearing
    // window has to be run here.
    wnd.ClearMemory = [](const TdvxDeviceInfo&, const TdvxDesktopInfo&) { return 1; };
    WaitForRecorder(wnd, [&] { return wnd.DeviceRead; });
    ASSERT_TRUE(wnd.DeviceRead);
    ASSERT_TRUE(wnd.ButtonOk->isEnabled()) << (messages.empty() ? std::string() : messages[0].toStdString());
    // Both choices come from the option words set in SetUp, and they are checked before the gain
    // and the limit are chosen below.
    ASSERT_EQ(wnd.DeviceInfo.GainChoice & 1, 1);
    ASSERT_NE(wnd.DeviceInfo.DurationLimitChoice, 0);

    wnd.EditPatient->setText(QStringLiteral("Соколов Игорь Андреевич"));
    TCustomExModel& options = wnd.CustomEx->Model;
    options.AdcRate = 500;
    options.Gain = 12;
    options.LimitIndex = 3;
    wnd.ButtonOkClick();
    EXPECT_EQ(messages, std::vector<QString>());
    EXPECT_EQ(wnd.result(), 1);
    EXPECT_EQ(shown, std::vector<QString>({ QStringLiteral("Данные для журнала регистрации") }));

    // Zeroed first, and the error code is checked before the fields, so a failed read is not taken
    // for wrong values.
    TdvxDesktopInfo stored {};
    dvx.DvxGetDesktop(&stored);
    ASSERT_EQ(dvx.DvxLastError(), 0);
    EXPECT_EQ(int(stored.EcgRate), 500);
    EXPECT_EQ(stored.GainCode, 12);
    EXPECT_EQ(stored.DurationLimit, 3);

    // The receive side finds the preparation file by what the recorder reports.
    TdvxDeviceInfo device {};
    dvx.DvxDeviceInfo(&device);
    const std::string name = MakeRecorderStudyName(device, stored);
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(std::filesystem::exists(PreparationFilePath(name))) << name;
    TPrepare prepare;
    ASSERT_TRUE(prepare.LoadFromFile(name));
    EXPECT_EQ(prepare.Patient.Name, "Соколов Игорь Андреевич");
}

} // namespace
