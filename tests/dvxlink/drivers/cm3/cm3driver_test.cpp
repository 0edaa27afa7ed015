/*
 * Tests the recorder driver and its frame store against a scripted Bluetooth backend whose clock
 * is a plain number, so waits cost no real time. Words are queued with a send time, OpenDevice
 * connects and looks for a sync word, StartProbe derives the rate from the sync words that follow,
 * and GetProbe or GetProbeSerie hands out samples against the clock. That order matters, since
 * each step consumes part of the same stream. The frame store is also fed raw bytes directly, to
 * check how it finds frame boundaries. Global settings, the registry and the backend pointer are
 * shared by the process, so tests that change them put them back.
 */
#include "dvxlink/drivers/cm3/cm3driver.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/api/searchpasses.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/links/altonikastream.h"
#include "dvxlink/scratch.h"
#include "dvxlink/searchcontext.h"
#include "core/codepage.h"
#include "core/registry.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

constexpr std::uint64_t Address = 0x00112233AABB;
// At 250 samples a second a period is 4 ms; the clock values and frame numbers written out in the
// tests are derived from this and must change with it.
constexpr int Rate = 250;

// The driver is built on the backend, so the backend is declared first and outlives it on
// destruction. The Bluetooth socket setting is global, hence the reset in the destructor.
struct Cm3Fixture : ::testing::Test
{
    TAltonikaBackend bz;
    TCm3Driver driver { bz };
    TBthDevice device { Address, 0x1F00, "H12", 0 };

    Cm3Fixture() { Config().SetUseBthSockets(true); }
    ~Cm3Fixture() override { Config().SetUseBthSockets(false); }

    // A three-channel recorder streaming from 10 ms on, opened and probing: the probe's count
    // ends at the second sync word, at 2010 ms, where frame 500 begins.
    void probing(int seconds = 5, const std::function<bool(int)>& flagged = {})
    {
        bz.Stream.AddSeconds(10, seconds, Rate, 3, 0, flagged);
        // ASSERT macros require a function returning void, and a failure here returns from this
        // helper only.
        ASSERT_TRUE(driver.OpenDevice(device));
        driver.StartProbe();
        ASSERT_EQ(driver.LastError, DvxOk);
        // The open took the sync word at 10 ms; the count then runs from the one at 1010 ms to the
        // one at 2010 ms. Two seconds of 250 frames lie before it, which makes 500 the next frame.
        ASSERT_EQ(bz.NowMsValue, 2010);
    }
    // Everything streamed up to `ms` taken by one series.
    int drainAt(std::int64_t ms)
    {
        bz.NowMsValue = ms;
        // Room for 4000 samples is far more than the 1250 frames of a five-second stream, so the
        // size of the buffer does not limit the count.
        std::vector<TdvxFuncProbe> blocks(4000);
        int count = 0;
        bool more = false;
        driver.GetProbeSerie(blocks.data(), static_cast<int>(blocks.size()), &count, &more);
        return count;
    }
};

void expectFrame(const TdvxFuncProbe& b, int frame)
{
    SCOPED_TRACE(frame);
    // The driver gives twice the value carried in the stream, hence the factor 2.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(b.Channels[c], 2 * TAltonikaStream::Sample(frame, c));
    // Unary plus passes a promoted copy, so the macro's reference parameter does not bind to the
    // record's own field.
    EXPECT_EQ(+b.Repeated, 0);
    EXPECT_EQ(+b.Rate, Rate);
}

} // namespace

TEST(Cm3Name, TheFirstLetterIsAnHOfEitherCaseAndTheNumberLiesIn1To999)
{
    // The number is judged by value, not by digit count: h0012 counts as 12, and text may follow
    // the digits after a space. The twenty-digit case exceeds 64 bits and must not wrap round into
    // the accepted range.
    const std::pair<const char*, bool> cases[] = {
        { "H0", false },
        { "H1000", false },
        { "h12", true },
        { "H1", true },
        { "H999", true },
        { "h0012", true },
        { "H12 ECG", true },
        { "H", false },
        { "", false },
        { "X12", false },
        { "HX12", false },
        { "H99999999999999999999", false },
    };
    for (const auto& [name, passes] : cases)
        EXPECT_EQ(TCm3Driver::IsAltonikaName(name), passes) << name;
}

TEST_F(Cm3Fixture, OpeningCountsTheChannelsTaggedInTheFirstFrameAfterASyncWord)
{
    struct TCase
    {
        std::vector<int> Tags; // of the three words after the sync word
        int Channels;
    };
    // A word counts when its tag equals its position, whatever the other words hold. For { 1, 1, 2
    // } the first word fails and the other two match, giving 2; for { 1, 0, 1 } none match, giving
    // 0.
    const TCase cases[] = {
        { { 0, 1, 2 }, 3 },
        { { 0, 0, 2 }, 2 }, // the second word's tag 0 is not the second channel's
        { { 0, 1, 0 }, 2 },
        { { 0, 2, 1 }, 1 },
        { { 1, 1, 2 }, 2 },
        { { 1, 0, 1 }, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Tags));
        TAltonikaBackend backend;
        backend.Stream.AddWords(100, { TAltonikaStream::Sync });
        std::vector<std::uint16_t> words;
        for (const int tag : c.Tags)
            words.push_back(TAltonikaStream::SampleWord(tag, 5));
        backend.Stream.AddWords(100, words);
        TCm3Driver d(backend);
        // A count of zero fails the whole open: the link is dropped again and the kind, name and
        // error read as if no device were there.
        EXPECT_EQ(d.OpenDevice(device), c.Channels > 0);
        EXPECT_EQ(d.Channels(), c.Channels);
        EXPECT_EQ(d.Link().IsConnected(), c.Channels > 0);
        EXPECT_EQ(d.LinkKind, c.Channels > 0 ? LinkBluetooth : LinkNone);
        EXPECT_EQ(d.LastError, c.Channels > 0 ? DvxOk : DvxNoDevice);
        EXPECT_EQ(d.DeviceName(), c.Channels > 0 ? "H12" : "");
    }
}

TEST_F(Cm3Fixture, AnotherNameIsNeverConnectedAndASilentDeviceIsLetGoAfterItsWait)
{
    device.Name = "H1000";
    EXPECT_FALSE(driver.OpenDevice(device));
    EXPECT_TRUE(bz.Connected.empty());

    device.Name = "h7";
    EXPECT_FALSE(driver.OpenDevice(device));
    // The single entry belongs to h7; the refused H1000 left no trace. The upper bound below shows
    // that the silent wait is not run twice.
    EXPECT_EQ(bz.Connected.size(), 1u);
    EXPECT_FALSE(driver.Link().IsConnected());
    EXPECT_GE(bz.NowMsValue, TCm3Driver::WaitMs);
    EXPECT_LT(bz.NowMsValue, TCm3Driver::WaitMs + 10);

    // Bytes without a sync word: the sync wait ends after its own limit.
    TAltonikaBackend backend;
    // A word every millisecond for three seconds keeps the line busy, so a wait that ends only on
    // silence would not stop here.
    for (int i = 0; i < 3000; ++i)
        backend.Stream.AddWords(i, { TAltonikaStream::SampleWord(0, 1) });
    TCm3Driver d(backend);
    EXPECT_FALSE(d.OpenDevice(device));
    EXPECT_FALSE(d.Link().IsConnected());
    EXPECT_EQ(d.LastError, DvxNoDevice);
}

// The PIN is a setting handed only to the agent for the device being connected.
TEST_F(Cm3Fixture, ThePairingAgentAnswersThePinSettingForThisDeviceAlone)
{
    core::RegistryHive& hive = core::ProcessRegistry();
    // The hive is shared by the process, so a value left in it would hide the default that is
    // expected next.
    hive.deleteValue(DriverConfigKey, "AltonikaPin");
    EXPECT_EQ(AltonikaPin(), "3917");
    bz.Stream.AddSeconds(10, 1, Rate, 3);
    const auto logPath = ScratchFolder() / "cm3-pin.log";
    Config().SetDebugMode(true);
    DebugLog().Open(logPath.string());
    const bool opened = driver.OpenDevice(device);
    // Logging is switched off before the result is asserted, so a failed open does not leave debug
    // mode on for later tests.
    DebugLog().Close();
    Config().SetDebugMode(false);
    ASSERT_TRUE(opened);
    EXPECT_EQ(bz.RequestPin(Address), std::optional<std::string>("3917"));
    EXPECT_EQ(bz.RequestPin(Address + 1), std::nullopt);
    const auto log = ReadBytes(logPath);
    const std::string text(log.begin(), log.end());
    // Finding this message proves that the log was being written, which gives the absence of the
    // PIN in the next check its meaning.
    EXPECT_NE(text.find("Socket connected"), std::string::npos);
    EXPECT_EQ(text.find("3917"), std::string::npos);

    ASSERT_TRUE(hive.createKey(DriverConfigKey));
    // The PIN is stored as text because a number would lose its leading zeros.
    ASSERT_TRUE(hive.writeValue(DriverConfigKey, "AltonikaPin", core::RegValue::String("0042")));
    // The new second of data starts after the current clock, so the repeated open meets a fresh
    // sync word. That open also has to pick up the changed setting.
    bz.Stream.AddSeconds(bz.NowMsValue + 100, 1, Rate, 3);
    ASSERT_TRUE(driver.OpenDevice(device));
    EXPECT_EQ(bz.RequestPin(Address), std::optional<std::string>("0042"));
    hive.deleteValue(DriverConfigKey, "AltonikaPin");
    driver.Close();
    // The agent's answer lasts only as long as the connection: after Close even the same address
    // gets none.
    EXPECT_EQ(bz.RequestPin(Address), std::nullopt);
}

TEST_F(Cm3Fixture, TheRecordsDescribeTheConnectedRecorder)
{
    TdvxDeviceInfo info {};
    TdvxDesktopInfo desk {};
    // The fill pattern shows how far GetDesktop writes: a byte beyond the part it clears must
    // still hold 0x5A.
    std::memset(&desk, 0x5A, sizeof desk);
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxNoDevice);
    EXPECT_EQ(+info.DeviceType, 0);

    device.Name = "H7-ABC";
    // The third word carries tag 0 instead of 2, so only the first two positions match and the
    // device opens with two channels.
    bz.Stream.AddWords(10,
        { TAltonikaStream::Sync, TAltonikaStream::SampleWord(0, 1), TAltonikaStream::SampleWord(1, 1),
            TAltonikaStream::SampleWord(0, 1) });
    ASSERT_TRUE(driver.OpenDevice(device)) << device.Name;
    ASSERT_EQ(driver.Channels(), 2);
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+info.LinkKind, LinkBluetooth);
    EXPECT_EQ(+info.DeviceType, 241);
    EXPECT_STREQ(info.Firmware, core::Utf8ToCp1251("(C) Альтоника").c_str());
    // The serial number is the first four characters of the Bluetooth name, here cut from H7-ABC.
    EXPECT_STREQ(info.SerialNumber, "H7-A");
    EXPECT_EQ(info.PacemakerDetector + info.CardRecorder + info.OptionA1 + info.NoInitialisation + info.NoClock, 5);
    EXPECT_EQ(+info.EcgFlags, 7);
    EXPECT_EQ(+info.AdcBits, 12);

    driver.GetDesktop(&desk);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+desk.EcgRecorded, 1);
    // The desktop record says three channels although this device opened with two; the value does
    // not follow Channels().
    EXPECT_EQ(+desk.ChannelCount, 3);
    EXPECT_EQ(+desk.PacemakerChannel, 1);
    EXPECT_EQ(+desk.DurationMinutes, 0);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&desk)[151], 0x5A); // past the cleared part

    double a = 1, b = 1, c = 1;
    // An error set beforehand must survive the call, as GetDacParams leaves LastError alone.
    driver.LastError = DvxNoAnswer;
    driver.GetDacParams(&a, &b, &c);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 5.0);
    EXPECT_EQ(c, 1.0);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    // Each output pointer may be null.
    driver.GetDacParams(nullptr, nullptr, nullptr);

    // The slots the recorder lacks keep the base's answer.
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    driver.LoadData("x", nullptr);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

// 750 words between two sync words on three channels: 250 samples a second.
TEST_F(Cm3Fixture, TheRateIsTheWordsOfASecondPerChannel)
{
    probing();
    TdvxFuncProbe b {};
    driver.GetProbe(&b);
    expectFrame(b, 500);
    EXPECT_TRUE(driver.Probing());

    struct TCase
    {
        int Rate;
        int Channels;
    };
    // The rate is the words between two sync words divided by the channels: 500 / 1, 999 / 3 and
    // 250 / 2.
    for (const TCase c : { TCase { 500, 1 }, TCase { 333, 3 }, TCase { 125, 2 } }) {
        SCOPED_TRACE(c.Rate);
        TAltonikaBackend backend;
        // Three seconds supply the sync word for the open and the two that StartProbe needs to
        // enclose one second.
        backend.Stream.AddSeconds(10, 3, c.Rate, c.Channels);
        TCm3Driver d(backend);
        ASSERT_TRUE(d.OpenDevice(device));
        d.StartProbe();
        ASSERT_EQ(d.LastError, DvxOk);
        d.GetProbe(&b);
        EXPECT_EQ(+b.Rate, c.Rate);
    }
}

TEST_F(Cm3Fixture, AProbeStartWithoutASecondSyncWordOrWithTooFewWordsFails)
{
    bz.Stream.AddSeconds(10, 1, Rate, 3); // one sync word only after the one the open took
    ASSERT_TRUE(driver.OpenDevice(device));
    driver.StartProbe();
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_FALSE(driver.Probing());

    TAltonikaBackend backend;
    backend.Stream.AddSeconds(10, 1, Rate, 3);
    // The two sync words at 1100 ms enclose one sample word; shared among three channels it does
    // not make even one sample a second.
    backend.Stream.AddWords(1100, { TAltonikaStream::Sync, TAltonikaStream::SampleWord(0, 1), TAltonikaStream::Sync });
    TCm3Driver d(backend);
    ASSERT_TRUE(d.OpenDevice(device));
    d.StartProbe();
    EXPECT_EQ(d.LastError, DvxNoAnswer);
}

TEST_F(Cm3Fixture, ASilentStreamRepeatsTheHeldSampleAndReportsOnlyAfterItsWait)
{
    probing(3);
    drainAt(3100); // the stream's last frame was sent at 3006 ms
    TdvxFuncProbe b {};
    driver.GetProbe(&b);
    EXPECT_EQ(+b.Repeated, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(b.Channels[c], 2 * TAltonikaStream::Sample(749, c));
    EXPECT_EQ(driver.LastError, DvxOk);

    // Silence is measured from the drain at 3100 ms, when the driver last took data, not from 3006
    // ms. Exactly WaitMs is still accepted; one millisecond more reports the error, and the held
    // sample is returned all the same.
    bz.NowMsValue = 3100 + TCm3Driver::WaitMs;
    driver.GetProbe(&b);
    EXPECT_EQ(+b.Repeated, 1);
    EXPECT_EQ(driver.LastError, DvxOk);
    bz.NowMsValue += 1;
    driver.GetProbe(&b);
    EXPECT_EQ(+b.Repeated, 1);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
}

TEST_F(Cm3Fixture, ASeriesAfterALongPauseGivesAtMostMaxRepeatedSamples)
{
    probing(3);
    EXPECT_EQ(drainAt(3100), 250);
    std::vector<TdvxFuncProbe> blocks(1000);
    int count = 0;
    bool more = false;
    // Ten seconds are 2500 periods of 4 ms, far more than the 100 slots offered, so the buffer
    // fills and more stays true. The pause also exceeds the wait, so the error comes together with
    // the samples.
    bz.NowMsValue += 10000;
    driver.GetProbeSerie(blocks.data(), 100, &count, &more);
    EXPECT_EQ(count, 100);
    EXPECT_TRUE(more);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(blocks[i].Repeated, 1);

    // Counted from the last call: one second of periods, all of them given.
    bz.NowMsValue += 1000;
    // Repeats that did not fit last time are not owed: 1000 ms / 4 ms gives 250, with nothing
    // carried over.
    driver.GetProbeSerie(blocks.data(), 1000, &count, &more);
    EXPECT_EQ(count, 250);
    EXPECT_FALSE(more);
    // The clock has not moved, so no period is due and the count is 0. The more pointer may be
    // null.
    driver.GetProbeSerie(blocks.data(), 1000, &count, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(Cm3Fixture, ASeriesHandsOutTheFramesAtHandWithoutWaiting)
{
    probing();
    // 2010 + 25 * 4 = 2110, so 26 frames are at hand and three calls of ten return 10, 10 and 6.
    bz.NowMsValue = 2110; // frames 500..525 have come
    std::vector<TdvxFuncProbe> blocks(10);
    int count = 0;
    bool more = false;
    driver.GetProbeSerie(blocks.data(), 10, &count, &more);
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(more);
    EXPECT_EQ(bz.NowMsValue, 2110);
    for (int i = 0; i < count; ++i)
        expectFrame(blocks[i], 500 + i);
    driver.GetProbeSerie(blocks.data(), 10, &count, &more);
    driver.GetProbeSerie(blocks.data(), 10, &count, &more);
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(more);
    // The third call reuses the buffer from its start, so index 5 is its sixth and last frame.
    expectFrame(blocks[5], 525);
}

// An early call waits for the next period; a late one skips the frames of the missed periods.
TEST_F(Cm3Fixture, SamplesAreHandedOutAtTheStreamsRate)
{
    probing();
    TdvxFuncProbe b {};
    driver.GetProbe(&b);
    expectFrame(b, 500);
    driver.GetProbe(&b);
    EXPECT_EQ(bz.NowMsValue, 2014);
    expectFrame(b, 501);

    // From 2014 to 2100 ms are 86 ms, or 21 whole periods, so the frame is 501 + 21 = 522.
    bz.NowMsValue = 2100; // 21 periods later: 20 of them missed
    driver.GetProbe(&b);
    expectFrame(b, 522);
    driver.GetProbe(&b);
    // The late call restarts the schedule at its own time: the next sample is due at 2100 + 4, not
    // at 2098 + 4.
    EXPECT_EQ(bz.NowMsValue, 2104);
    expectFrame(b, 523);
}

TEST_F(Cm3Fixture, TheFlagBitOfTheFirstTwoChannelsBecomesTheFlagWord)
{
    // Probing begins at frame 500, which is even, so the first sample is flagged and the second is
    // not.
    probing(5, [](int frame) { return frame % 2 == 0; });
    TdvxFuncProbe b {};
    driver.GetProbe(&b);
    EXPECT_EQ(+b.Pace, 0x7FF);
    driver.GetProbe(&b);
    EXPECT_EQ(+b.Pace, 0);

    TCm3Probe store;
    // The store is fed one whole frame per round, flagged on a single channel. A flag on the third
    // channel must not show.
    for (const auto& [channel, flag] :
        std::vector<std::pair<int, std::int16_t>> { { 0, 0x7FF }, { 1, 0x7FF }, { 2, 0 } }) {
        std::vector<std::uint8_t> bytes;
        for (int c = 0; c < 3; ++c) {
            const std::uint16_t w = TAltonikaStream::SampleWord(c, -3, c == channel);
            bytes.push_back(static_cast<std::uint8_t>(w));
            // Words travel low byte first.
            bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        store.Append(bytes.data(), static_cast<unsigned>(bytes.size()));
        TCm3Probe::TFrame f;
        ASSERT_TRUE(store.NextFrame(f, 3));
        EXPECT_EQ(f.Flag, flag) << channel;
        // The flag bit shares the word with the sample and must not leak into its value, not even
        // a negative one.
        EXPECT_EQ(f.Values[0], -3);
    }
}

TEST(Cm3Probe, StrayBytesBeforeAFrameAreDroppedAndATruncatedFrameWaits)
{
    const auto word = [](std::vector<std::uint8_t>& out, std::uint16_t w) {
        out.push_back(static_cast<std::uint8_t>(w));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    // An odd number of stray bytes puts the words off alignment, so the search has to advance by
    // single bytes, not by words.
    std::vector<std::uint8_t> bytes = { 0x31, 0x32, 0x33 }; // stray bytes, tag 3
    // 2047 and -2048 are the ends of the signed 12-bit range.
    word(bytes, TAltonikaStream::SampleWord(0, 2047));
    word(bytes, TAltonikaStream::SampleWord(1, -2048));
    word(bytes, TAltonikaStream::SampleWord(2, -1));
    word(bytes, TAltonikaStream::SampleWord(0, 10));
    word(bytes, TAltonikaStream::SampleWord(1, 11)); // the third word is still to come
    TCm3Probe store;
    store.Append(bytes.data(), static_cast<unsigned>(bytes.size()));
    TCm3Probe::TFrame f;
    ASSERT_TRUE(store.NextFrame(f, 3));
    EXPECT_EQ(f.Values, (std::array<std::int16_t, 3> { 2047, -2048, -1 }));
    // Of 13 bytes, three stray ones and a six-byte frame are gone; the four left are the two words
    // of the unfinished frame.
    EXPECT_EQ(store.Length(), 4);
    // A failed call must not consume the partial frame, or the word appended below could not
    // complete it.
    EXPECT_FALSE(store.NextFrame(f, 3));
    EXPECT_EQ(store.Length(), 4);

    std::vector<std::uint8_t> rest;
    word(rest, TAltonikaStream::SampleWord(2, 12));
    store.Append(rest.data(), static_cast<unsigned>(rest.size()));
    ASSERT_TRUE(store.NextFrame(f, 3));
    EXPECT_EQ(f.Values, (std::array<std::int16_t, 3> { 10, 11, 12 }));
    EXPECT_EQ(store.Length(), 0);

    // Garbage alone: what was scanned goes, the bytes that could still begin a frame stay.
    const std::vector<std::uint8_t> junk(20, 0xFF);
    store.Append(junk.data(), static_cast<unsigned>(junk.size()));
    EXPECT_FALSE(store.NextFrame(f, 3));
    // A three-channel frame takes six bytes, so only the last five could still be the start of
    // one; the other 15 are dropped.
    EXPECT_EQ(store.Length(), 5);
    // Fewer channels read fewer words.
    std::vector<std::uint8_t> one;
    word(one, TAltonikaStream::SampleWord(0, -7));
    // Without the reset the five leftover junk bytes would precede the new word.
    store.Reset();
    store.Append(one.data(), static_cast<unsigned>(one.size()));
    ASSERT_TRUE(store.NextFrame(f, 1));
    EXPECT_EQ(f.Values[0], -7);
    // The frame variable last held 10, 11, 12, so the 0 shows that channels not read do not keep
    // old values.
    EXPECT_EQ(f.Values[1], 0);
}

TEST_F(Cm3Fixture, OpenTriesEveryPairedRecorderAndClosingEndsTheProbe)
{
    // The first entry has to be passed over without a connection, and the search must go on to the
    // second.
    bz.Known = {
        { 0x10, 0x1F00, "Z12", "", true }, // not the firm's name: never connected
        { Address, 0x1F00, "h5", "", true },
    };
    bz.Stream.AddSeconds(10, 5, Rate, 3);
    EXPECT_TRUE(driver.Open());
    EXPECT_EQ(driver.DeviceName(), "h5");
    EXPECT_EQ(bz.Connected, std::vector<std::uint64_t> { Address });
    driver.StartProbe();
    EXPECT_TRUE(driver.Probing());
    driver.Close();
    EXPECT_FALSE(driver.Probing());
    EXPECT_FALSE(driver.Link().IsConnected());
    EXPECT_EQ(driver.LinkKind, LinkNone);
    EXPECT_EQ(driver.LastError, DvxNoDevice);
    EXPECT_EQ(driver.DeviceName(), "");
}

// The Bluetooth pass offers the devices the maker's driver refused to this one, with AlienSupport
// only.
TEST_F(Cm3Fixture, TheBluetoothPassTriesTheRecorderOnlyWithAlienSupport)
{
    // The search pass takes its backend from a global pointer, which must be cleared again because
    // this backend dies with the fixture.
    SetBthBackend(&bz);
    bz.Known = { { Address, 0x1F00, "H12", "", true } };
    bz.Stream.AddSeconds(10, 5, Rate, 3);
    TNeverAborted context;
    EXPECT_EQ(BluetoothSearchPass(context), nullptr);
    EXPECT_TRUE(bz.Connected.empty());
    Config().SetAlienSupport(true);
    // The caller owns the driver the pass returns. The setting is restored before the assertions,
    // so a failure does not leave it on.
    std::unique_ptr<TBaseDriver> found(BluetoothSearchPass(context));
    Config().SetAlienSupport(false);
    ASSERT_NE(found, nullptr);
    const auto* cm3 = dynamic_cast<TCm3Driver*>(found.get());
    ASSERT_NE(cm3, nullptr);
    EXPECT_EQ(cm3->DeviceName(), "H12");
    EXPECT_EQ(cm3->Channels(), 3);
    // The found driver works on this backend, so it is destroyed before the pointer is cleared.
    found.reset();
    SetBthBackend(nullptr);
}
