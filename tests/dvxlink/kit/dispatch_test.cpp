/*
 * Drives TDriverDispatch without hardware. Search passes built by Passes, or written as lambdas in
 * a test, either return nothing or hand over a new FakeDriver, which the dispatch then closes and
 * deletes itself. The driver reports what reached it through Counters that live in the fixture, so
 * they can still be read after the driver is gone. Tests of overlapping calls hold a pass or a
 * Close at a promise until the other thread has reached the point of interest, so the order of
 * events is forced and not left to timing.
 */
#include "dvxlink/kit/dispatch.h"

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"

using namespace DVX;

namespace {

// Atomic because some tests run OpenDevice or CloseDevice on another thread while the test thread
// reads the counts.
struct Counters
{
    std::atomic<int> opens { 0 }, closes { 0 }, deletes { 0 }, probeStarts { 0 }, probeStops { 0 }, probes { 0 };
};

// A driver that supports the device record and the probe, and counts what happens to it.
class FakeDriver : public TBaseDriver
{
public:
    explicit FakeDriver(Counters& c)
        : m_c(c)
    {
        // LastError starts at 0 because the dispatch takes over the driver's value, and the tests
        // expect 0 right after an open.
        LastError = 0;
        LinkKind = LinkUsb;
    }
    ~FakeDriver() override { ++m_c.deletes; }

    void Close() override
    {
        // The wait comes before the count, so closes stays 0 for as long as a gated close is under
        // way.
        if (closeGate)
            closeGate->wait();
        ++m_c.closes;
        LastError = 0;
    }
    void GetDeviceInfo(TdvxDeviceInfo* info) override
    {
        // Just these two fields are written. The others keep what the dispatch put into the
        // record, which lets a test see that it was zeroed first.
        info->LinkKind = static_cast<std::uint8_t>(LinkKind);
        info->DeviceType = 5;
        LastError = 0;
    }
    void StartProbe() override
    {
        ++m_c.probeStarts;
        // The result chosen by the test decides whether the dispatch regards the probe as running:
        // after 0 it does, after -9 it does not.
        LastError = startResult;
    }
    void GetProbe(TdvxFuncProbe* block) override
    {
        ++m_c.probes;
        // A recognisable value: a block with Rate 500 must have come through this driver.
        block->Rate = 500;
        LastError = 0;
    }
    void StopProbe() override
    {
        ++m_c.probeStops;
        LastError = 0;
    }
    bool BreakSupported() override { return true; }

    int startResult = 0;
    // Not owned. The future has to stay alive until Close has returned; null means Close does not
    // wait.
    std::shared_future<void>* closeGate = nullptr;

private:
    // The destructor still writes here, so the counters have to outlive the driver.
    Counters& m_c;
};

// Search passes that record their names and find the fake driver where asked.
struct Passes
{
    std::vector<std::string> calls;
    std::string finder; // the pass that finds a driver
    Counters* counters = nullptr;

    // Builds one pass. The closure keeps a pointer to this Passes, so the object must stay in
    // place for as long as a search may call it. The name is copied. With an empty finder no name
    // matches, and every pass built here records its call and finds nothing.
    TSearchPass pass(const std::string& name)
    {
        return [this, name](TSearchContext&) -> TBaseDriver* {
            calls.push_back(name);
            // The new driver belongs to whoever called the pass; nothing here keeps a pointer to
            // it.
            return name == finder ? new FakeDriver(*counters) : nullptr;
        };
    }

    TSearchPasses all()
    {
        TSearchPasses p;
        p.Card = pass("card");
        p.ValentaFromDrive = pass("valenta-drive");
        p.Usb = pass("usb");
        p.Af3 = pass("af3");
        p.ComA = pass("com-a");
        p.ComB = pass("com-b");
        p.Bluetooth = pass("bluetooth");
        p.ValentaOverBluetooth = pass("valenta-bth");
        return p;
    }
};

class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration is shared by the whole process, so it is reset before and after each
        // test. Otherwise the alien support set by one test could change the passes run in
        // another.
        Config().Reset();
        passes.counters = &counters;
    }
    void TearDown() override { Config().Reset(); }

    // Opens a fake driver through the USB pass.
    FakeDriver* open()
    {
        passes.finder = "usb";
        dispatch.SetSearchPasses(passes.all());
        // An EXPECT, because the fatal ASSERT macros can only be used in functions that return
        // void. A caller that needs the driver checks the pointer itself.
        EXPECT_TRUE(dispatch.OpenDevice());
        return static_cast<FakeDriver*>(dispatch.CurrentDriver());
    }

    // Members are destroyed in reverse order, so the dispatch goes first, while the counters and
    // the closures' Passes object still exist.
    Counters counters;
    Passes passes;
    TDriverDispatch dispatch;
};

} // namespace

TEST_F(DispatchTest, WithoutADeviceEveryExportAnswersNoDevice)
{
    EXPECT_EQ(dispatch.LastError(), -1);
    EXPECT_FALSE(dispatch.OpenDevice()); // no pass finds anything
    EXPECT_EQ(dispatch.LastError(), -1);
    dispatch.StopProbe();
    EXPECT_FALSE(dispatch.ProbeRunning());
    // Without a driver even PutDesktop(nullptr) gives 0. The -6 for a null record appears once a
    // driver is current.
    EXPECT_EQ(dispatch.GetPower(), 0);
    EXPECT_EQ(dispatch.PutDesktop(nullptr), 0);
    EXPECT_EQ(dispatch.StoredLastError(), -1);
    // The value -3 is one that no call here produces, so finding it at the end shows that the
    // three calls after it left the stored error alone.
    dispatch.SetStoredLastError(-3);
    EXPECT_FALSE(dispatch.BreakSupported());
    dispatch.ClearInfo(nullptr);
    dispatch.DispatchMessage(537, 0, 0);
    EXPECT_EQ(dispatch.StoredLastError(), -3);
}

TEST_F(DispatchTest, ForwardsToTheDriverAndCopiesItsLastError)
{
    FakeDriver* driver = open();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(dispatch.LastError(), 0);
    EXPECT_TRUE(dispatch.DeviceOnline());

    TdvxDeviceInfo info;
    // The fill pattern makes the later zero in HardwareCode meaningful: it can only come from the
    // dispatch clearing the record.
    std::memset(&info, 0x77, sizeof info);
    dispatch.DeviceInfo(&info);
    EXPECT_EQ(info.LinkKind, 1);
    EXPECT_EQ(info.DeviceType, 5);
    EXPECT_EQ(info.HardwareCode, 0); // zeroed before the driver filled it

    // Base operations the fake does not override answer "not supported".
    EXPECT_EQ(dispatch.GetPower(), 0);
    EXPECT_EQ(dispatch.LastError(), -6);
    EXPECT_EQ(dispatch.ClearMemory(), -6);
    int a = 5, b = 6;
    // Each output is handled separately: a goes from 5 to 0 and the null pointer is skipped. Since
    // b is not passed, it keeps its 6.
    dispatch.RamParams(&a, nullptr);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 6);

    // A null record calls nothing and fails with -6 that the last error keeps reporting.
    driver->LastError = 0;
    dispatch.DeviceInfo(nullptr);
    EXPECT_EQ(dispatch.LastError(), -6);
    EXPECT_EQ(dispatch.PutDesktop(nullptr), -6);
    EXPECT_EQ(dispatch.SetTime(nullptr), -6);
    dispatch.LoadData(nullptr, nullptr);
    EXPECT_EQ(dispatch.LastError(), -6);

    // A second open with a driver current changes nothing, the last error included.
    dispatch.SetStoredLastError(-2);
    EXPECT_TRUE(dispatch.OpenDevice());
    EXPECT_EQ(dispatch.StoredLastError(), -2);
    EXPECT_EQ(dispatch.CurrentDriver(), driver);
    EXPECT_EQ(counters.opens + counters.closes, 0);
}

TEST_F(DispatchTest, ProbeExportsNeedARunningProbe)
{
    FakeDriver* driver = open();
    TdvxFuncProbe block {};
    // Before a start the request stops in the dispatch: it answers -6 and the driver's probe count
    // stays 0.
    dispatch.GetProbe(&block);
    EXPECT_EQ(dispatch.LastError(), -6);
    EXPECT_EQ(counters.probes, 0);
    TdvxSteadyComponent steady {};
    dispatch.GetSteady(&steady);
    EXPECT_EQ(dispatch.LastError(), -6);

    driver->startResult = -9; // no patient cable
    dispatch.StartProbe();
    EXPECT_FALSE(dispatch.ProbeRunning());
    EXPECT_EQ(dispatch.LastError(), -9);
    driver->startResult = 0;
    dispatch.StartProbe();
    EXPECT_TRUE(dispatch.ProbeRunning());
    dispatch.StartProbe(); // the second start does nothing
    // Two starts reached the driver: the one that failed with -9 and the one that succeeded. The
    // third call was not forwarded because the probe was already running.
    EXPECT_EQ(counters.probeStarts, 2);

    dispatch.GetProbe(&block);
    EXPECT_EQ(counters.probes, 1);
    EXPECT_EQ(int { block.Rate }, 500);
    EXPECT_EQ(dispatch.LastError(), 0);
    int count = 0;
    dispatch.GetProbeSerie(&block, 4, nullptr, nullptr); // base: not supported, no crash on null outputs
    EXPECT_EQ(dispatch.LastError(), -6);
    dispatch.GetProbeSerie(&block, 4, &count, nullptr);

    // BreakSupported is a pure query. It must not replace the error left by the call before it.
    const int before = dispatch.LastError();
    EXPECT_TRUE(dispatch.BreakSupported());
    EXPECT_EQ(dispatch.LastError(), before);

    dispatch.StopProbe();
    EXPECT_FALSE(dispatch.ProbeRunning());
    EXPECT_EQ(counters.probeStops, 1);
    dispatch.StopProbe(); // not running: -6, the driver is not asked
    EXPECT_EQ(counters.probeStops, 1);
    EXPECT_EQ(dispatch.LastError(), -6);
}

TEST_F(DispatchTest, CloseStopsTheProbeClosesAndDeletesTheDriver)
{
    // Only the address matters. It serves as a window handle that is not null, so the null after
    // the close proves that the close cleared it.
    int marker = 0;
    open();
    dispatch.SetNotification(&marker);
    dispatch.StartProbe();
    dispatch.CloseDevice();
    EXPECT_EQ(counters.probeStops, 1);
    EXPECT_EQ(counters.closes, 1);
    EXPECT_EQ(counters.deletes, 1);
    EXPECT_EQ(dispatch.CurrentDriver(), nullptr);
    EXPECT_EQ(dispatch.NotificationWindow(), nullptr);
    EXPECT_EQ(dispatch.LastError(), -1);
    // The close leaves the abort request set even though no search was running.
    EXPECT_TRUE(dispatch.SearchAbort());
    // The probe flag is cleared by the next open, not by the close.
    EXPECT_TRUE(dispatch.ProbeRunning());
    // With no finder the next open fails, which shows that the probe flag is cleared at the start
    // of an open and not only by a successful one.
    passes.finder = "";
    EXPECT_FALSE(dispatch.OpenDevice());
    EXPECT_FALSE(dispatch.ProbeRunning());
}

TEST_F(DispatchTest, SearchRunsThePassesByRank)
{
    struct Case
    {
        TDriverDispatch::TRanks ranks;
        bool alien;
        std::vector<std::string> expected;
    };
    // Ranks are given in the order USB, COM-A, COM-B, Bluetooth, and lower ranks run first. In {
    // 1, 4, 3, 2 } USB comes first, with af3 right behind it, then Bluetooth and COM-B; COM-A with
    // rank 4 is left out. Ranks 0, 5 and 9 drop their link altogether, while the card pass runs
    // regardless. Alien support adds valenta-drive after the card and valenta-bth after Bluetooth.
    const Case cases[] = {
        { { 1, 4, 3, 2 }, false, { "card", "usb", "af3", "bluetooth", "com-b" } },
        { { 1, 4, 3, 2 }, true, { "card", "valenta-drive", "usb", "af3", "bluetooth", "valenta-bth", "com-b" } },
        { { 0, 0, 0, 0 }, false, { "card" } },
        // Equal ranks run in one stage in the order USB, COM-A, COM-B, Bluetooth; COM-A never runs
        // on an NT-family system.
        { { 1, 1, 1, 1 }, false, { "card", "usb", "af3", "com-b", "bluetooth" } },
        { { 5, 2, 9, 1 }, false, { "card", "bluetooth" } },
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case starts with no calls and no finder, so the search runs
        // through all its stages. The dispatch gets new closures before the next open and does not
        // call those of a destroyed recorder.
        Passes p;
        p.counters = &counters;
        dispatch.SetSearchPasses(p.all());
        dispatch.FindOrder(c.ranks.Usb, c.ranks.ComA, c.ranks.ComB, c.ranks.Bth);
        Config().SetAlienSupport(c.alien);
        EXPECT_FALSE(dispatch.OpenDevice());
        EXPECT_EQ(p.calls, c.expected);
    }

    // The first driver that opens ends the search.
    Passes p;
    p.counters = &counters;
    p.finder = "af3";
    dispatch.SetSearchPasses(p.all());
    // The last case left alien support off, which is why valenta-drive is absent from the list
    // below.
    dispatch.FindOrder(1, 4, 3, 2);
    EXPECT_TRUE(dispatch.OpenDevice());
    EXPECT_EQ(p.calls, (std::vector<std::string> { "card", "usb", "af3" }));
    EXPECT_EQ(dispatch.LastError(), 0);
}

TEST_F(DispatchTest, SecondSearchWhileOneRunsFailsWithMinusTen)
{
    // The pass sets entered to say that it is running and then waits for release. A promise can be
    // set only once, so a second run of this pass would throw.
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    TSearchPasses p;
    p.Usb = [&](TSearchContext&) -> TBaseDriver* {
        entered.set_value();
        released.wait();
        return nullptr;
    };
    // The other passes stay unset, and the search skips them.
    dispatch.SetSearchPasses(p);
    auto search = std::async(std::launch::async, [&] { return dispatch.OpenDevice(); });
    entered.get_future().wait();
    EXPECT_TRUE(dispatch.SearchRunning());
    EXPECT_FALSE(dispatch.OpenDevice());
    // The refused call stores -10 at once, while the first search is still running. When that one
    // ends without a device, it overwrites the value with -1.
    EXPECT_EQ(dispatch.StoredLastError(), -10);
    release.set_value();
    EXPECT_FALSE(search.get());
    EXPECT_FALSE(dispatch.SearchRunning());
    EXPECT_EQ(dispatch.StoredLastError(), -1);
}

TEST_F(DispatchTest, CloseDuringTheSearchReturnsAtOnceAndTheFoundDriverIsDiscarded)
{
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    // A plain bool is enough: the search thread would write it, and the test reads it after
    // search.get(), which orders the two.
    bool laterPassRan = false;
    TSearchPasses p;
    p.Usb = [&](TSearchContext& context) -> TBaseDriver* {
        entered.set_value();
        released.wait();
        // The pass sees the abort request but returns a driver all the same, so closing and
        // deleting it is left to the dispatch.
        EXPECT_TRUE(context.Aborted());
        return new FakeDriver(counters); // opened in the meantime
    };
    p.Bluetooth = [&](TSearchContext&) -> TBaseDriver* {
        laterPassRan = true;
        return nullptr;
    };
    dispatch.SetSearchPasses(p);
    auto search = std::async(std::launch::async, [&] { return dispatch.OpenDevice(); });
    entered.get_future().wait();
    dispatch.CloseDevice(); // returns although the pass still runs
    EXPECT_TRUE(dispatch.SearchAbort());
    release.set_value();
    EXPECT_FALSE(search.get());
    EXPECT_FALSE(laterPassRan);
    EXPECT_EQ(counters.closes, 1);
    EXPECT_EQ(counters.deletes, 1);
    EXPECT_EQ(dispatch.CurrentDriver(), nullptr);
    EXPECT_EQ(dispatch.LastError(), -1);
    EXPECT_FALSE(dispatch.SearchAbort()); // cleared when it stopped a found driver
}

TEST_F(DispatchTest, AbortStopsTheSearchBeforeTheNextPass)
{
    std::vector<std::string> calls;
    TSearchPasses p;
    p.Card = [&](TSearchContext&) -> TBaseDriver* {
        calls.push_back("card");
        // Called from inside the pass, on the searching thread. If CloseDevice waited for the
        // search to end, this would hang.
        dispatch.CloseDevice(); // as if the user closed the window now
        return nullptr;
    };
    p.Usb = [&](TSearchContext&) -> TBaseDriver* {
        calls.push_back("usb");
        return nullptr;
    };
    dispatch.SetSearchPasses(p);
    EXPECT_FALSE(dispatch.OpenDevice());
    EXPECT_EQ(calls, std::vector<std::string> { "card" });
}

TEST_F(DispatchTest, DeviceChangeMessagesReachOnlyTheRunningBluetoothPass)
{
    // Records the message numbers. Of the four sent, 536 comes before the search, 538 after the
    // detach and 539 after the search, so just 537 may arrive.
    struct Target : TDeviceChangeTarget
    {
        std::vector<unsigned> messages;
        void HandleDeviceChange(unsigned msg, unsigned, long) override { messages.push_back(msg); }
    } target;
    TSearchPasses p;
    p.Bluetooth = [&](TSearchContext& context) -> TBaseDriver* {
        context.AttachDeviceChangeTarget(&target);
        dispatch.DispatchMessage(537, 1, 2);
        context.DetachDeviceChangeTarget();
        dispatch.DispatchMessage(538, 1, 2);
        return nullptr;
    };
    dispatch.SetSearchPasses(p);
    dispatch.DispatchMessage(536, 0, 0);
    EXPECT_FALSE(dispatch.OpenDevice());
    dispatch.DispatchMessage(539, 0, 0);
    EXPECT_EQ(target.messages, std::vector<unsigned> { 537 });
}

TEST_F(DispatchTest, ASearchWaitsUntilTheCloseOfTheOldDriverHasFinished)
{
    FakeDriver* driver = open();
    std::promise<void> release;
    auto released = release.get_future().share();
    // Set before the closing thread starts, so that thread is sure to see the gate.
    driver->closeGate = &released;
    auto closing = std::async(std::launch::async, [&] { dispatch.CloseDevice(); });
    // The dispatch gives up its current driver before Close has finished. Once this loop ends, the
    // driver is detached but held at the gate, and the pointer must not be used any more.
    while (dispatch.CurrentDriver() != nullptr)
        std::this_thread::yield();

    std::atomic<bool> passRan { false };
    TSearchPasses p;
    p.Card = [&](TSearchContext&) -> TBaseDriver* {
        EXPECT_EQ(counters.closes, 1); // the old driver is closed before anything is searched
        passRan = true;
        return nullptr;
    };
    dispatch.SetSearchPasses(p);
    auto search = std::async(std::launch::async, [&] { return dispatch.OpenDevice(); });
    // Gives a search that does not wait the time to run its pass. A slow machine cannot make the
    // next check fail wrongly, because the gate is still shut.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(passRan);
    release.set_value();
    closing.get();
    EXPECT_FALSE(search.get());
    EXPECT_TRUE(passRan);
}

TEST_F(DispatchTest, OnlineQueriesFromTheConnectorNeverSeeAClosedDriver)
{
    // The connector thread asks whether the device is online while the user-interface thread opens
    // and closes it; under the address sanitizer a driver used after its deletion would be caught.
    passes.finder = "card";
    dispatch.SetSearchPasses(passes.all());
    std::atomic<bool> stop { false };
    std::thread connector([&] {
        while (!stop)
            dispatch.DeviceOnline();
    });
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(dispatch.OpenDevice());
        dispatch.CloseDevice();
    }
    // Has to come before the join, or the connector thread would never leave its loop.
    stop = true;
    connector.join();
    // Each of the 300 rounds creates one driver and must delete exactly that one.
    EXPECT_EQ(counters.deletes, 300);
}
