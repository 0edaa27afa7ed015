// Prepare, record, receive with no hardware: the initialise window prepares an emulated
// later-generation recorder through the recorder library's own exports, the recorder records a
// study under that set-up, and the receive window downloads, imports and saves it.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include "core/tempfolder.h"
#include "dvxlink/api/dvxlink.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/links/card/blockdevice.h"
#include "dvxlink/links/h12emulator.h"
#include "dvxlink/links/recordermemory.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "recorder/customexwnd.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorder/initecgwnd.h"
#include "recorder/loadecgwnd.h"
#include "study/recordingjournal/journalsettings.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "support/pagecontextkit.h"
#include "recorderlink/recorderlinkkit.h"

namespace {

// Takes one study through preparation, recording and receiving, and compares the received samples
// with the frames that were generated. The initialise window writes the set-up and the preparation
// file, then the test plays the recorder's part by marking a recording and attaching a memory
// image. The receive window has to find the patient through the preparation file and save the
// study. The name stamp read back from the recorder dates the recording, so the order prepare,
// read back, record, receive matters.
struct ReceiveEmulatedRecorder : recorderlinktest::EmulatedRecorderTest
{
    // Destroyed before the emulator, which belongs to the base fixture. The base TearDown runs
    // earlier still and closes the recorder while this memory exists.
    DVXTEST::TEcgMemoryServer memory;
    core::TempFolder scratch { core::DefaultTempBase() };
    std::vector<QString> messages;

    void SetUp() override
    {
        EmulatedRecorderTest::SetUp();
        std::filesystem::create_directories(scratch.Path() + "/data");
        KeepStudiesIn(scratch.Path() + "/data/");
        kit.Dialogs.Answer = [](QDialog&) { return 1; };
        kit.Dialogs.Message = [this](const QString& text, const QString&, int) {
            messages.push_back(text);
            return 6;
        };
    }
};

TEST_F(ReceiveEmulatedRecorder, APreparedRecordedStudyIsReceivedWithItsPatientAndSamples)
{
    ASSERT_TRUE(usb.PutPreviousStudySetUp());
    {
        // The inner block ends this window's life before the test changes the recorder's set-up
        // block and opens the recorder again itself.
        TInitEcgWnd prepare(kit.Context(study), dvx);
        prepare.ClearMemory = [](const TdvxDeviceInfo&, const TdvxDesktopInfo&) { return 1; };
        WaitForRecorder(prepare, [&] { return prepare.DeviceRead; });
        ASSERT_TRUE(prepare.ButtonOk->isEnabled());
        prepare.EditPatient->setText(QStringLiteral("Соколов Игорь Андреевич"));
        prepare.ButtonOkClick();
        ASSERT_EQ(prepare.result(), 1);
    }
    ASSERT_EQ(messages, std::vector<QString>());

    // Two hours recorded under that set-up: three leads and a pacemaker channel.
    recorder.Setup.resize(std::max<std::size_t>(recorder.Setup.size(), 96)); // the block as written may be shorter
    recorder.Setup[0] = 1; // the recorder holds a recording
    recorder.Setup[1] = 0x80 | 0x40 | 0x20;
    // The initialise window lets the recorder go when it closes.
    for (int i = 0; i < 20 && !dvx.DvxDeviceOnline(); ++i)
        dvx.DvxOpenDevice();
    TdvxDesktopInfo stored {};
    dvx.DvxGetDesktop(&stored);
    ASSERT_EQ(dvx.DvxLastError(), 0);
    const SYSTEMTIME stamp = stored.NameStamp;
    ASSERT_NE(int(stamp.wYear), 0);
    recorder.SetRecording(stamp.wYear, stamp.wMonth, stamp.wDay, stamp.wHour, stamp.wMinute + 1, 2 * 60);
    // Two hours at 250 samples a second are 1,800,000 frames. Dividing and multiplying by 33 in
    // integers rounds that down to 1,799,985, a whole number of 33-frame records.
    const DVXTEST::Frames frames = DVXTEST::SyntheticFrames(2 * 3600 * 250 / 33 * 33, 4, 1, 12);
    memory.Blocks = DVXTEST::BuildMemory(frames, 12, -30, true).Blocks;
    std::fill(memory.Header.begin() + 256, memory.Header.begin() + 512, 0xFF);
    // The header answer carries the frame and block counts, so it can be made only after the
    // blocks are built. It has to be attached before the receive window starts reading.
    memory.AttachLater(emulator,
        DVXTEST::LaterMemoryHeaderAnswer(
            static_cast<std::uint32_t>(frames.size()), static_cast<std::uint32_t>(memory.Blocks.size())));

    TLoadEcgWnd receive(kit.Context(study), dvx);
    WaitForRecorder(
        receive, [&] { return receive.DeviceInfo.SerialNumber[0] != 0 && receive.GridCommon->isEnabled(); });
    ASSERT_TRUE(receive.ButtonOk->isEnabled()) << (messages.empty() ? std::string() : messages[0].toStdString());
    EXPECT_EQ(receive.EditPatient->text(), QStringLiteral("Соколов Игорь Андреевич")) << "from the preparation file";
    receive.ButtonOkClick();
    // Each message becomes a failure with its own text, so the reason for a refused import shows
    // in the test log.
    for (const QString& m : messages)
        ADD_FAILURE() << m.toStdString();
    EXPECT_EQ(receive.result(), 1);
    EXPECT_TRUE(receive.StudySaved);
    EXPECT_EQ(study.Patient->Name, "Соколов Игорь Андреевич");
    const TEcgSource& s = *study.Signal;
    ASSERT_EQ(s.Channels, 4);
    // Without this check an empty signal would skip the loop below and pass.
    ASSERT_GT(s.SampleCount, 0);
    constexpr std::size_t firstRecord = 33; // the recorder's first record only sets the clock
    // Samples are interleaved by channel and stored negated: t = 0 compares Data[3] with minus
    // frames[33][3], and t = 1 compares Data[7] with minus frames[34][3]. The assertion stops at
    // the first mismatch instead of reporting one for each later frame.
    for (std::int64_t t = 0; t < s.SampleCount; ++t)
        ASSERT_EQ(s.Data[t * 4 + 3], -frames[std::size_t(t) + firstRecord][3]) << "frame " << t;
    EXPECT_TRUE(std::filesystem::exists(study.FileName + ".rsh"));
}

} // namespace
