// The background recorder search, the status text of the waiting windows and the study-kind word.
#include "recorder/deviceconnector.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "recorder/dvxbinding.h"

namespace {

// The library as the connector sees it: a recorder that is online or not, and search passes that
// can be held until the test lets them end.
class ConnectorDvx : public IDvx
{
public:
    // Atomic because the test thread sets it while the connector's own thread runs DvxOpenDevice,
    // and DvxDeviceOnline reads it without the mutex.
    std::atomic<bool> Online { false };
    std::atomic<int> Passes { 0 };
    // Plain bool: tests set it before the connector starts, and later changes go through Unhold
    // under the mutex, where the waiting pass also reads it.
    bool HoldPasses = false;

    bool DvxDeviceOnline() override { return Online; }
    bool DvxOpenDevice() override
    {
        // Counted before the wait, so a pass that is still held is already in the count.
        ++Passes;
        std::unique_lock lock(m_mutex);
        // Stays true from the first pass on, so WaitForPass only marks the start of the first one.
        m_passStarted = true;
        m_changed.notify_all();
        // Waiting gives up the mutex, which is what lets Release and Unhold get in. With
        // HoldPasses false the condition holds at once and the pass does not block.
        m_changed.wait(lock, [this] { return !HoldPasses || m_released; });
        // Uses up the release, so one Release ends one held pass. A Release that comes before a
        // pass starts is kept for it, but two in a row count as one.
        m_released = false;
        return Online;
    }
    void DvxSetNotification(void* window) override
    {
        std::lock_guard lock(m_mutex);
        Notifications.push_back(window);
    }

    // Ends the pass in progress (or the next one).
    void Release(bool online)
    {
        std::lock_guard lock(m_mutex);
        // Set before the pass can wake, as both changes happen under the lock, so the released
        // pass returns the new value.
        Online = online;
        m_released = true;
        m_changed.notify_all();
    }
    // Lets every pass end at once from now on.
    void Unhold()
    {
        std::lock_guard lock(m_mutex);
        HoldPasses = false;
        m_changed.notify_all();
    }
    void WaitForPass()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_passStarted; });
    }
    std::vector<void*> NotificationsSoFar()
    {
        std::lock_guard lock(m_mutex);
        return Notifications;
    }

private:
    std::vector<void*> Notifications;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_passStarted = false;
    bool m_released = false;
};

void WaitForConnectorsToEnd()
{
    // Pumps events while polling, so that anything queued for this thread is delivered. There is
    // no time limit: a held pass must be released, and a connector that finds no recorder must be
    // stopped, before this is called.
    while (RunningDeviceConnectors() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
}

// Only its address matters: it is passed as the window and looked for in the recorded
// notifications.
int token;

TEST(DeviceConnector, ARecorderAlreadyOpenEndsTheConnectorAtOnceAndTheFirstTickReadsIt)
{
    ConnectorDvx dvx;
    dvx.Online = true;
    TDeviceTimer timer;
    StartDeviceSearch(timer, dvx, &token, true);
    EXPECT_EQ(timer.interval(), 100);
    EXPECT_TRUE(timer.isActive());
    EXPECT_NE(CurrentDeviceConnector(), nullptr);
    WaitForConnectorsToEnd();
    // With the recorder already online the connector ends without a single search pass, but still
    // sets the window at its start and clears it with null at its end.
    EXPECT_EQ(dvx.Passes.load(), 0);
    EXPECT_EQ(dvx.NotificationsSoFar(), (std::vector<void*> { &token, nullptr }));
    EXPECT_EQ(CurrentDeviceConnector(), nullptr);

    QString status = QStringLiteral("unchanged");
    // A tick that finds the recorder online returns true, slows the timer from 100 to 1000 ms and
    // leaves both the status text and the Tag counter alone.
    EXPECT_TRUE(DevicePollTick(timer, dvx, status));
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_EQ(status, QStringLiteral("unchanged"));
    EXPECT_EQ(timer.Tag, 0);
}

TEST(DeviceConnector, WithoutFastInquiryTheLibraryGetsNoWindow)
{
    ConnectorDvx dvx;
    dvx.Online = true;
    StartDeviceConnector(dvx, &token, false);
    WaitForConnectorsToEnd();
    // The first null replaces the window passed in, because fast inquiry is off; the second is the
    // usual clearing at the end.
    EXPECT_EQ(dvx.NotificationsSoFar(), (std::vector<void*> { nullptr, nullptr }));
}

TEST(DeviceConnector, AStoppedConnectorEndsAfterItsPassAndClearsItsReference)
{
    ConnectorDvx dvx;
    dvx.HoldPasses = true;
    TDeviceConnector* connector = StartDeviceConnector(dvx, &token, true);
    // Makes sure the stop arrives in the middle of a pass and not before it.
    dvx.WaitForPass();
    StopDeviceConnector();
    // Stopping neither waits nor forgets the connector.
    EXPECT_EQ(CurrentDeviceConnector(), connector);
    // The pass finds nothing, so the connector ends because it was stopped and not because it
    // succeeded; a count of one shows that no further pass was begun.
    dvx.Release(false);
    WaitForConnectorsToEnd();
    EXPECT_EQ(dvx.Passes.load(), 1);
    EXPECT_EQ(CurrentDeviceConnector(), nullptr);
    EXPECT_EQ(dvx.NotificationsSoFar().back(), nullptr);
}

// Without a recorder library every pass ends at once: the connector must wait between passes,
// not spin a core while the window waits (a spinning loop makes many thousands of passes here).
TEST(DeviceConnector, PassesThatEndAtOnceAreSpacedOut)
{
    ConnectorDvx dvx;
    StartDeviceConnector(dvx, &token, true);
    QThread::msleep(300);
    StopDeviceConnector();
    WaitForConnectorsToEnd();
    EXPECT_GE(dvx.Passes.load(), 1);
    // Ten passes in 300 ms allow for a pause of roughly 30 ms or more between them, while a slow
    // machine that makes only one pass still satisfies the lower bound.
    EXPECT_LE(dvx.Passes.load(), 10);
}

TEST(DeviceConnector, AnEarlierConnectorEndingLaterLeavesTheNewerOnesReference)
{
    ConnectorDvx first;
    first.HoldPasses = true;
    // Each connector gets its own library object, so that their passes can be released separately
    // and the older one can end first.
    ConnectorDvx second;
    second.HoldPasses = true;
    StartDeviceConnector(first, &token, true);
    first.WaitForPass();
    TDeviceConnector* newer = StartDeviceConnector(second, &token, true);
    second.WaitForPass();
    EXPECT_EQ(RunningDeviceConnectors(), 2);

    first.Release(true);
    // Waits for one connector to remain, not none, since the second pass is still held and
    // WaitForConnectorsToEnd would not return here.
    while (RunningDeviceConnectors() > 1) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_EQ(CurrentDeviceConnector(), newer);

    // Reaches the newer connector only because the reference survived the end of the earlier one.
    StopDeviceConnector();
    second.Release(false);
    WaitForConnectorsToEnd();
    EXPECT_EQ(CurrentDeviceConnector(), nullptr);
}

TEST(DeviceConnector, FinishingWaitsForEveryConnector)
{
    ConnectorDvx dvx;
    dvx.HoldPasses = true;
    StartDeviceConnector(dvx, nullptr, true);
    dvx.WaitForPass();
    // Released from another thread because FinishDeviceConnectors blocks this one until the
    // connectors have ended. Either order works: if Unhold runs first, the passes simply stop
    // waiting.
    std::thread closer([&dvx] { dvx.Unhold(); });
    FinishDeviceConnectors();
    closer.join();
    EXPECT_EQ(RunningDeviceConnectors(), 0);
    EXPECT_EQ(CurrentDeviceConnector(), nullptr);
    QCoreApplication::processEvents();
}

TEST(DeviceSearchStatusText, CountsTheDotsAndGivesUpAfterSixtyTicks)
{
    // The number of dots is the tick count modulo 6: 5 gives five dots, 6 gives none, 59 gives
    // five again. From 60 on the text no longer changes.
    const std::pair<int, const char*> cases[] = { { 0, " Поиск монитора" }, { 5, " Поиск монитора....." },
        { 6, " Поиск монитора" }, { 59, " Поиск монитора....." }, { 60, " Нет связи с монитором" },
        { 500, " Нет связи с монитором" } };
    for (const auto& [tag, text] : cases) {
        TDeviceTimer timer;
        timer.Tag = tag;
        EXPECT_EQ(DeviceSearchStatusText(timer), QString::fromUtf8(text)) << tag;
        // The call itself advances the counter, also past 60, so asking for the text twice gives
        // two different ticks.
        EXPECT_EQ(timer.Tag, tag + 1);
    }
}

TEST(DeviceSearchStatusText, TheTickShowsItWhileNoRecorderIsOnline)
{
    // The base class itself answers as a library without a device, so no override is needed.
    IDvx none;
    TDeviceTimer timer;
    timer.setInterval(100);
    QString status;
    EXPECT_FALSE(DevicePollTick(timer, none, status));
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_EQ(status, QStringLiteral(" Поиск монитора"));
    EXPECT_FALSE(DevicePollTick(timer, none, status));
    EXPECT_EQ(status, QStringLiteral(" Поиск монитора."));
}

struct ModeCase
{
    int Type; // -1: no device record
    // The rows below fill these by position, so a change of order here changes the meaning of
    // every row.
    std::uint8_t Ecg, Osc, Aus, Channels, Paces, Easi, Orth, Motion, Rheo, Resp, Spo2;
    std::uint32_t Flags;
};

TEST(StudyModeFlags, LeadAndSignalBitsByModel)
{
    // In the first two rows 13 - 1 = 12 leads give 0x0004, even with both lead systems set in the
    // second. With 3 channels, EASI (0x1000) goes before orthogonal (0x0002). Motion, rheogram,
    // respiration and SpO2 add 0x0100, 0x0200, 0x0400 and 0x0800, but not for a code that names
    // nothing.
    const ModeCase cases[] = {
        // type 19-23, 13 channels of which one is a pacemaker channel: 12 leads
        { 19, 1, 0, 0, 13, 1, 0, 0, 0, 0, 0, 0, 0x0004 },
        { 23, 1, 0, 0, 13, 1, 1, 1, 0, 0, 0, 0, 0x0004 },
        // no leads left: only the final rule's unnamed-lead bit
        { 21, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0x0008 },
        { 20, 1, 0, 0, 3, 0, 1, 1, 0, 0, 0, 0, 0x1000 },
        { 22, 1, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0x0002 },
        { 19, 1, 1, 1, 3, 0, 0, 0, 1, 1, 1, 1, 0x0001 | 0x0200 | 0x0400 | 0x0100 | 0x0800 | 0x0010 | 0x0020 },
        { 19, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1, 0x0800 },
        // without a device record: only the final rules
        { -1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x0080 },
        { -1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x0088 },
        { 6, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0010 },
        { 6, 1, 1, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0x0031 },
        { 7, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x0002 },
        { 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x0110 },
        { 16, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x0020 },
        { 243, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0001 },
        { 5, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x0002 },
        { 17, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0x0301 },
        // a code that names nothing: the final rules
        { 12, 1, 1, 0, 3, 0, 0, 0, 1, 1, 1, 1, 0x0088 },
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    };
    for (const ModeCase& c : cases) {
        TdvxDeviceInfo device {};
        // The -1 rows pass a null pointer below, so the 0 stored here is not seen; a record whose
        // type really is 0 is the last row.
        device.DeviceType = static_cast<std::uint8_t>(c.Type < 0 ? 0 : c.Type);
        TdvxDesktopInfo setup {};
        setup.EcgRecorded = c.Ecg;
        setup.OscillometricBp = c.Osc;
        setup.AuscultatoryBp = c.Aus;
        setup.ChannelCount = c.Channels;
        setup.PacemakerChannels = c.Paces;
        setup.EasiLeads = c.Easi;
        setup.OrthogonalLeads = c.Orth;
        setup.MotionChannel = c.Motion;
        setup.RheogramChannel = c.Rheo;
        setup.RespirationChannel = c.Resp;
        setup.Spo2Channel = c.Spo2;
        EXPECT_EQ(StudyModeFlags(c.Type < 0 ? nullptr : &device, setup), c.Flags) << "type " << c.Type;
    }
}

} // namespace
