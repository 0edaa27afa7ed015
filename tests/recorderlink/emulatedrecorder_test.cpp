// The recorder windows' machinery over the recorder library's own exports, compiled into this
// program, with an emulated later-generation recorder behind an emulated USB adapter: no hardware.
#include <cstring>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "dvxlink/api/dvxlink.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/links/card/blockdevice.h"
#include "dvxlink/links/h12emulator.h"
#include "dvxlink/links/usbemulator.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorderlink/recorderlinkkit.h"

namespace {

struct EmulatedRecorder : recorderlinktest::EmulatedRecorderTest
{
    void SetUp() override
    {
        // The base prepares the emulated devices first; the offer is then added before any test
        // opens the recorder.
        EmulatedRecorderTest::SetUp();
        usb.OfferGainAndDurationLimit();
    }
};

// Goes the way of a window: search until the recorder is open, wait for the search to end, then
// read the device, write a setup and read it back.
TEST_F(EmulatedRecorder, TheConnectorOpensTheRecorderAndItsRecordsGiveTheStudyKind)
{
    TDeviceTimer timer;
    StartDeviceSearch(timer, dvx, this, false);
    QString status;
    // The windows' poll: search text until the connector has opened the recorder.
    while (!DevicePollTick(timer, dvx, status)) {
        EXPECT_TRUE(status.startsWith(QStringLiteral(" Поиск монитора")) || status.contains(QStringLiteral("Нет")));
        // The test has no event loop of its own, so events are handled by hand, and the pause
        // gives the connector time to work.
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    while (RunningDeviceConnectors() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // One more round handles what the last connector queued as it ended; only then is the current
    // one expected to be null.
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentDeviceConnector(), nullptr);

    TdvxDeviceInfo device {};
    dvx.DvxDeviceInfo(&device);
    EXPECT_EQ(dvx.DvxLastError(), 0);
    EXPECT_EQ(device.LinkKind, 1);

    // Starts from a complete sample and changes only what decides the study kind: three orthogonal
    // ECG channels and no blood pressure.
    TdvxDesktopInfo setup = DVXTEST::sampleSetup();
    setup.MotionChannel = 0;
    setup.ExtBpSetting1 = setup.ExtBpSetting2 = 0;
    setup.ChannelCount = 3;
    setup.OrthogonalLeads = 1;
    setup.EcgRecorded = 1;
    setup.OscillometricBp = setup.AuscultatoryBp = 0;
    ASSERT_EQ(dvx.DvxPutDesktop(&setup), 0);
    // Zeroed first, so the 3 and the 1 checked below can only come from the recorder.
    TdvxDesktopInfo stored {};
    dvx.DvxGetDesktop(&stored);
    ASSERT_EQ(dvx.DvxLastError(), 0);
    EXPECT_EQ(stored.ChannelCount, 3);
    EXPECT_EQ(stored.OrthogonalLeads, 1);
    const std::uint32_t flags = StudyModeFlags(&device, stored);
    EXPECT_GE(device.DeviceType, 19) << int(device.DeviceType);
    EXPECT_LE(device.DeviceType, 23) << int(device.DeviceType);
    // The mask keeps the lowest four bits and bits 12 to 15; flags outside it may be set without
    // failing the test.
    EXPECT_EQ(flags & 0xF00F, 0x0002u) << std::hex << flags;
}

} // namespace
