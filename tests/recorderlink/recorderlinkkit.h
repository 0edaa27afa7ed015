#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "study/recordingjournal/journalsettings.h"
#include "study/research/research.h"
#include "support/journalfolder.h"
#include "support/pagecontextkit.h"
#include "recorderlink/emulatedusbrecorder.h"

namespace recorderlinktest {

// The emulated recorder behind its USB adapter, with the page context the windows take.
class EmulatedRecorderTest : public ::testing::Test
{
protected:
    DVXTEST::TEmulatedUsbRecorder usb;
    DVXTEST::TRecorderEmulator& emulator = usb.Emulator;
    DVXTEST::TH12Recorder& recorder = usb.Recorder;
    TDvxBinding& dvx = usb.Dvx;
    testsupport::PageContextKit kit;
    TResearch study;

    void SetUp() override { ASSERT_TRUE(dvx.Bound()); }
    void TearDown() override
    {
        usb.Close();
        SetJournalSettingsSource({});
    }

    // Studies and the recording journal under `dataPath`.
    void KeepStudiesIn(const std::string& dataPath)
    {
        kit.Settings.DataPath = dataPath;
        kit.Settings.FastBtInquiry = false;
        testsupport::KeepJournalIn(dataPath);
    }

    // The window's device timer, run as the window runs it, until `read` holds.
    template <class Wnd> static void WaitForRecorder(Wnd& wnd, const std::function<bool()>& read)
    {
        for (int i = 0; i < 2000 && !read(); ++i) {
            wnd.TimerDeviceTimer();
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
};

} // namespace recorderlinktest
