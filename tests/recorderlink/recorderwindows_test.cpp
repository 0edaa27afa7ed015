// The clear-memory and set-time windows over the recorder library's own exports, compiled in, with
// an emulated later-generation recorder behind an emulated USB adapter.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "dvxlink/api/dvxlink.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/links/card/blockdevice.h"
#include "dvxlink/links/h12emulator.h"
#include "dvxlink/links/usbemulator.h"
#include "recorder/clearmonwnd.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorder/settimewnd.h"
#include "study/research/research.h"
#include "support/pagecontextkit.h"
#include "recorderlink/recorderlinkkit.h"

namespace {

// The erase's progress as the window drives it.
class StepsProgress : public testsupport::QuietProgress
{
public:
    std::vector<std::string> Steps;
    std::vector<int> Values;
    bool Up = false;
    int Finishes = 0;

    bool Visible() override { return Up; }
    void BeginStep(const std::string& text, std::int32_t, std::int32_t) override
    {
        Up = true;
        Steps.push_back(text);
    }
    void SetStepProgress(std::int32_t value) override { Values.push_back(value); }
    void Finish() override
    {
        Up = false;
        ++Finishes;
    }
};

struct RecorderWindows : recorderlinktest::EmulatedRecorderTest
{
    StepsProgress progress;
    std::vector<QString> messages;

    void SetUp() override
    {
        EmulatedRecorderTest::SetUp();
        usb.OfferGainAndDurationLimit();
        kit.Dialogs.Message = [this](const QString& text, const QString&, int) {
            messages.push_back(text);
            return kMrYes;
        };
    }

    TPageContext Context() { return kit.Context(study, kit.Settings, kit.Store, progress); }

    // The window's connector has opened the recorder.
    void WaitOnline()
    {
        while (!dvx.DvxDeviceOnline()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
};

TEST_F(RecorderWindows, ClearingShowsItsProgressAndLeavesNoRecording)
{
    // A recorder that keeps its study in its own memory reports the erase step by step.
    recorder.Hw = 240;
    recorder.ClearSteps = 16;
    TClearMonWnd wnd(Context(), dvx);
    wnd.show();
    WaitOnline();
    // A recorder set up for a study (an empty set-up reads as a missing card), which it recorded.
    TdvxDesktopInfo setup = DVXTEST::sampleSetup();
    ASSERT_EQ(dvx.DvxPutDesktop(&setup), 0);
    recorder.SetRecording(2024, 5, 6, 10, 20, 24 * 60);
    wnd.TimerTimer();
    ASSERT_TRUE(wnd.ButtonOk->isEnabled()) << wnd.InfoLabel->text().toStdString();
    const int duration = wnd.DesktopInfo.DurationMinutes;
    EXPECT_EQ(duration, 24 * 60);
    wnd.ButtonOk->click();
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(wnd.result(), 1);
    EXPECT_EQ(progress.Steps, std::vector<std::string>({ "Очистка памяти монитора" }));
    ASSERT_FALSE(progress.Values.empty());
    EXPECT_TRUE(std::is_sorted(progress.Values.begin(), progress.Values.end()));
    EXPECT_EQ(progress.Finishes, 1);
    EXPECT_TRUE(std::all_of(recorder.Setup.begin() + 87, recorder.Setup.end(), [](auto b) { return b == 0; }));
}

TEST_F(RecorderWindows, SettingTheTimeWritesOneClockBlock)
{
    TSetTimeWnd wnd(kit.Context(study), dvx);
    wnd.Clock = [] { return core::SystemTimeToDateTime(SYSTEMTIME { 2025, 2, 0, 3, 4, 5, 6, 0 }); };
    wnd.show();
    WaitOnline();
    wnd.TimerTimer();
    ASSERT_TRUE(wnd.ButtonOk->isEnabled()) << (messages.empty() ? "" : messages.front().toStdString());
    wnd.ButtonOk->click();
    EXPECT_EQ(wnd.result(), 1);
    ASSERT_EQ(recorder.ClockWrites.size(), 1u);
}

} // namespace
