/*
 * Exercises the set-up, clock and erase commands of TUsbDriver against an emulated recorder. The
 * fixture keeps two set-up blocks that the write commands change and the read commands return, so
 * a PutDesktop can be followed by a GetDesktop, while some tests fill the first block directly to
 * imitate a recorder's own state. The order of commands is read from recorder.Frames, and the
 * computer's time is fixed at noon on 10 March 2026 so that corrected start times come out
 * exactly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/drivers/usb/usbfixture.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/kit/setupsample.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A recorder of hardware 48 that keeps its set-up blocks like the real one: a write is read back.
struct UsbDesktopFixture : UsbDriverFixture
{
    // The handlers registered in SetUp read these blocks at each request, so a test that changes
    // them affects the next answer without registering anything again.
    TSetupBlock stored {};
    TSecondSetupBlock stored2 {};
    TUsbDriver driver;
    TDateTime computer = when(2026, 3, 10, 12, 0);

    void SetUp() override
    {
        UsbDriverFixture::SetUp();
        attach(1);
        recorder.On(0x173A, [this](const Bytes&) { return std::optional(Bytes(stored.begin(), stored.end())); });
        recorder.On(0x1C3A, [this](const Bytes&) { return std::optional(Bytes(stored2.begin(), stored2.end())); });
        recorder.On(0x163A, [this](const Bytes& p) {
            // The length is tested first, so p[0] is not touched on an empty request. Such a
            // request leaves the block alone and is answered with the stored one.
            if (p.size() == 96 && !(p[0] >= 0x80 && p[0] <= 0x88)) // not a programme query
                std::copy(p.begin(), p.end(), stored.begin());
            return std::optional(Bytes(stored.begin(), stored.end()));
        });
        recorder.On(0x1B3A, [this](const Bytes& p) {
            if (p.size() == 40)
                std::copy(p.begin(), p.end(), stored2.begin());
            return std::optional(Bytes(stored2.begin(), stored2.end()));
        });
        recorder.Answer(0x123A, Bytes(9, 0));
        recorder.Answer(0x0020, {});
        driver.SetComputerClock([this] { return computer; });
    }

    void open(int kind = 1)
    {
        attachAndOpen(driver, kind);
    }

    // Callers note the frame count before the step under test, which keeps the traffic of opening
    // out of the comparison.
    std::vector<std::uint16_t> commandsSince(std::size_t first) const
    {
        std::vector<std::uint16_t> cmds;
        for (std::size_t i = first; i < recorder.Frames.size(); ++i)
            cmds.push_back(recorder.Frames[i].Cmd);
        return cmds;
    }
};

class UsbDesktopKinds : public UsbDesktopFixture, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(UsbDesktopKinds, PutThenGetGivesTheSetUpBackAndSetsTheClockToTheStamp)
{
    open(GetParam());
    TdvxDesktopInfo in = sampleSetup();
    const std::size_t first = recorder.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    // Both blocks go first and the clock last, so a failed write can end the sequence before the
    // clock is touched.
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x123A }));
    // The clock is set to the stamp the study's files are named by.
    std::uint8_t clock[9];
    MakeClockBlock(at(2026, 3, 9, 8, 30, 15), clock);
    EXPECT_EQ(recorder.Frames.back().Params, Bytes(clock, clock + 9));

    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_STREQ(out.Surname, in.Surname);
    EXPECT_TRUE(sameTime(out.StudyStart, in.StudyStart));
    EXPECT_TRUE(sameTime(out.NameStamp, in.NameStamp));
    EXPECT_EQ(out.StartTimeUnknown, 0);
    EXPECT_TRUE(driver.MemoryFull());
    EXPECT_EQ(recorder.ProtocolErrors, 0);
}

TEST_F(UsbDesktopFixture, AFailedBlockWriteEndsWithoutSettingTheClock)
{
    open();
    TdvxDesktopInfo in = sampleSetup();
    // An empty optional means the recorder gives no answer. The first block has been accepted by
    // then; the clock command must not follow.
    recorder.On(0x1B3A, [](const Bytes&) { return std::optional<Bytes>(); });
    const std::size_t first = recorder.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A }));
}

TEST_F(UsbDesktopFixture, DualModuleAndFastEcgRecordersGetTheirExtraSteps)
{
    identifyAs(34, 0x42);
    recorder.Answer(0x0CA5, {});
    recorder.Answer(0x0D3A, {});
    open();
    TdvxDesktopInfo in = sampleSetup();
    std::size_t first = recorder.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    // The dual-module recorder gets both block commands again between 0x0CA5 and 0x0D3A, and the
    // clock is set once, at the end.
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x0CA5, 0x163A, 0x1B3A, 0x0D3A, 0x123A }));
    // The second 0x163A carries no parameters, so it does not repeat the 96 bytes of the first.
    EXPECT_TRUE(recorder.Frames[first + 3].Params.empty());

    identifyAs(80, 0x61);
    open();
    first = recorder.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x0020, 0x0020, 0x123A }));
    // The order matters here: the same command is sent with 2 and then with 1.
    EXPECT_EQ(recorder.Frames[first + 2].Params, Bytes { 2 });
    EXPECT_EQ(recorder.Frames[first + 3].Params, Bytes { 1 });
}

TEST_F(UsbDesktopFixture, AnOldStartYearIsRaisedAndNeverLiesInTheFuture)
{
    open();
    TdvxDesktopInfo in = sampleSetup();
    in.NameStamp = at(2024, 1, 1);
    in.StudyStart = at(2024, 6, 1, 10, 0); // the recorder kept a year of its own
    // Written straight into the recorder's block, as PutDesktop would also set the clock.
    stored = EncodeSetupBlock(in);
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_TRUE(sameTime(out.StudyStart, at(2025, 6, 1, 10, 0))); // June 2026 would be ahead of March 2026

    in.StudyStart = at(2024, 2, 1, 10, 0);
    stored = EncodeSetupBlock(in);
    driver.GetDesktop(&out);
    // February 2026 is already past on 10 March 2026, so here the year can be raised all the way
    // to the computer's.
    EXPECT_TRUE(sameTime(out.StudyStart, at(2026, 2, 1, 10, 0)));

    // A start that is no date at all is flagged.
    stored[91] = 0x13; // month 13
    driver.GetDesktop(&out);
    EXPECT_EQ(out.StartTimeUnknown, 1);
}

TEST_F(UsbDesktopFixture, AClockThatRestartedDuringTheStudyIsCorrectedFromTheRecordersRunningClock)
{
    identifyAs(2, 0x30);
    Bytes params(16, 0);
    params[1] = 0x30;
    recorder.Answer(0x153A, params);
    open();
    TdvxDesktopInfo in = sampleSetup();
    in.NameStamp = at(2026, 1, 1);
    in.StudyStart = at(2026, 1, 1, 8, 0);
    stored = EncodeSetupBlock(in);
    // The recorder's clock ran 2 days 2 hours since it restarted at the recorded start.
    recorder.On(0x123A, [](const Bytes&) {
        Bytes answer(9, 0);
        // The time starts at the third of the nine answer bytes.
        EncodeRecorderTime(at(2026, 1, 3, 10, 0), &answer[2]);
        return std::optional(answer);
    });
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxOk);
    // The running time is taken from the computer's clock: 10 March 12:00 less 2 days 2 hours is 8
    // March 10:00. The recorded date itself serves only for that difference.
    EXPECT_TRUE(sameTime(out.StudyStart, at(2026, 3, 8, 10, 0)));
    EXPECT_EQ(recorder.Frames.back().Cmd, 0x123A);

    // A clock answer that is no date puts the start one day back.
    recorder.On(0x123A, [](const Bytes&) { return std::optional(Bytes(9, 0)); });
    driver.GetDesktop(&out);
    EXPECT_TRUE(sameTime(out.StudyStart, at(2026, 3, 9, 12, 0)));
}

TEST_P(UsbDesktopKinds, ClearingReportsTheRecordersProgressAndChecksTheMemoryAfterwards)
{
    identifyAs(80, 0x61); // second generation: the recorder counts the erase out
    open(GetParam());
    TdvxDesktopInfo in = sampleSetup();
    stored = EncodeSetupBlock(in);
    // Static so that the callback, a lambda without captures, can reach it. It outlives one test
    // and is cleared for each link kind.
    static std::vector<int> percents;
    percents.clear();
    driver.SetClearCallback([](int p) { percents.push_back(p); });
    recorder.On(0x0F3A, [this](const Bytes&) {
        // ECG with motion: 32 progress bytes, 100 ms apart; then the memory is empty.
        for (int i = 1; i <= 32; ++i)
            recorder.SendLater(100 * i, 0x55);
        stored[91] = 0;
        stored[94] = stored[95] = 0;
        return std::optional(Bytes {});
    });
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxOk);
    // Each of the 32 bytes gives one call, the first 100 / 32 = 3 percent and the last 100; one
    // more call with 100 ends the erase.
    ASSERT_EQ(percents.size(), 33u);
    EXPECT_EQ(percents.front(), 3);
    EXPECT_EQ(percents[31], 100);
    EXPECT_EQ(percents.back(), 100);
    // The link was switched off after the erase (and on again to read the set-up).
    ASSERT_GE(recorder.LinkBytes.size(), 2u);
    // The last entry is the switch-on for reading the set-up, so the switch-off is the one before
    // it.
    EXPECT_FALSE(recorder.LinkBytes[recorder.LinkBytes.size() - 2]);
}

TEST_F(UsbDesktopFixture, ARecorderThatNeverReportsIsWaitedForUntilTheDeadline)
{
    identifyAs(48, 0x61); // first generation: one byte ends the erase
    open();
    stored = EncodeSetupBlock(sampleSetup());
    // The erase command is accepted, but no finishing byte ever follows.
    recorder.Answer(0x0F3A, {});
    // Opening may have paused already, so only the difference is held to the 12 to 13 second
    // window.
    const int before = backend.PausedMs;
    driver.ClearMemory();
    EXPECT_GE(backend.PausedMs - before, 12000);
    EXPECT_LT(backend.PausedMs - before, 13000);
    EXPECT_EQ(driver.LastError, DvxNoAnswer); // the study is still there

    // Erased, but the set-up cannot be read afterwards: no success either.
    recorder.On(0x0F3A, [this](const Bytes&) {
        recorder.SendLater(10, 1);
        // Replaced from within the erase handler, so the set-up becomes unreadable only once the
        // erase has begun.
        recorder.On(0x173A, [](const Bytes&) { return std::optional<Bytes>(); });
        return std::optional(Bytes {});
    });
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_FALSE(driver.MemoryFull());
}

// The names match the values given to open, so a failing run shows its link kind instead of an
// index.
INSTANTIATE_TEST_SUITE_P(AllKinds, UsbDesktopKinds, ::testing::Values(1, 2, 3), [](const auto& info) {
    return std::string(info.param == 1 ? "Ftdi" : info.param == 2 ? "MakerUsb" : "UsbToSpi");
});
