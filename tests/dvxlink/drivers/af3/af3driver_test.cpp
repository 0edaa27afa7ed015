/*
 * Tests the AF3 driver from opening to download and live probe, with a scripted fake plug-in
 * library in place of a recorder. A test fills in the script, hands it to the fake with setup()
 * and then lets the driver load that library from its folder. Results are read back through the
 * driver's structures and LastError, and for downloads also from the files written. Time comes
 * from a counter in the fixture, so a time limit is crossed by adding milliseconds to it.
 */
#include "dvxlink/drivers/af3/af3driver.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dvxlink/api/searchpasses.h"
#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/scratch.h"
#include "fixtures/af3/fakeaf3.h"
#include "core/dynlib.h"

using namespace DVX;

namespace {

// The fake plug-in's own folder beside the test programs' bin/.
std::string pluginFolder()
{
    return (std::filesystem::path(core::ProgramFolder()) / ".." / "af3plugin").lexically_normal().string();
}

// Opens the fake library itself, beside the driver's own use of it, because the script has to
// reach the fake through an exported function. A changed script needs another setup() before the
// driver that is to see it is opened.
struct Af3Fixture : ::testing::Test
{
    std::int64_t now = 0;
    // The pause function advances the same counter the clock function returns, so a wait in the
    // driver moves the test's time on without any real delay.
    TAf3Clock clock { [this](int ms) { now += ms; }, [this] { return now; } };
    core::DynLib script;
    FakeAf3Script s;

    Af3Fixture()
    {
        s.Start1[0] = 2024;
        s.Start1[1] = 5;
        s.Start1[3] = 6;
        s.Start1[4] = 9;
        // Start2 and Record are copies of Start1 that differ in element 4 alone: 9 in Start1, 13
        // in Start2 and 8 in Record. The copy must come before that element is set, or it would
        // overwrite it.
        std::memcpy(s.Start2, s.Start1, sizeof s.Start1);
        s.Start2[4] = 13;
        std::memcpy(s.Record, s.Start1, sizeof s.Start1);
        s.Record[4] = 8;
        EXPECT_TRUE(script.Open(pluginFolder() + "/libtribex.so")) << script.ErrorText();
    }
    void setup() { script.Function<FakeAf3SetupFn>("FakeAf3Setup")(&s); }
};

// Reads a 16-bit value stored low byte first. There is no range check, so callers first assert the
// size of the file they read from.
std::uint16_t at(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

} // namespace

// The scratch folder holds no plug-in, so Open fails with DvxNoDevice and the queries after it
// replace that with DvxNoAnswer. The final check makes sure that a refused download leaves no file
// behind.
TEST(Af3WithoutPlugin, EveryOperationFailsAndOpenAnswersFalse)
{
    const auto folder = ScratchFolder();
    TAf3Driver driver(folder.string());
    EXPECT_FALSE(driver.PluginLoaded());
    EXPECT_FALSE(driver.Open());
    EXPECT_EQ(driver.LastError, DvxNoDevice);
    EXPECT_EQ(driver.LinkKind, LinkNone);
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    TdvxDesktopInfo desk {};
    driver.GetDesktop(&desk);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_FALSE(driver.MemoryFull());
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    SYSTEMTIME t {};
    driver.SetTime(&t);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    driver.PutDesktop(&desk);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    driver.StartProbe();
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    driver.LoadData((folder / "study.ecg").string().c_str(), nullptr);
    EXPECT_NE(driver.LastError, DvxOk);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The sample gets 2047 added, is clamped to 0..4095 and is then shifted from 12 bits to the wanted
// depth. For example 0 becomes 2047, which is 2047 << 4 = 32752 at 16 bits and 2047 >> 2 = 511 at
// 10 bits, while 2049 gives 4096 and is cut to 4095.
TEST(Af3Samples, OffsetClampedAndShiftedToTheAdcDepth)
{
    struct Case
    {
        std::int16_t sample;
        int bits;
        std::uint16_t stored;
    } cases[] = { { 0, 12, 2047 }, { 0, 16, 32752 }, { 0, 10, 511 }, { -2047, 12, 0 }, { -2048, 12, 0 },
        { -30000, 12, 0 }, { 2048, 12, 4095 }, { 2049, 12, 4095 }, { 30000, 16, 4095 << 4 }, { 2049, 10, 1023 } };
    for (const auto& c : cases)
        EXPECT_EQ(TAf3Driver::StoredSample(c.sample, c.bits), c.stored) << c.sample << " " << c.bits;
}

TEST_F(Af3Fixture, OpensAndDescribesTheRecorder)
{
    setup();
    TAf3Driver driver(pluginFolder(), clock);
    ASSERT_TRUE(driver.Open());
    EXPECT_EQ(driver.LinkKind, LinkUsb);
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxOk);
    // The unary plus turns a small integer field into an int, so a failed check prints a number
    // and not a character.
    EXPECT_EQ(+info.DeviceType, 8);
    EXPECT_STREQ(info.SerialNumber, "123456");
    EXPECT_STREQ(info.Firmware, "AF3 v2.5");
    EXPECT_EQ(+info.AdcBits, 12);
    EXPECT_EQ(+info.EcgFlags, 7);
    EXPECT_EQ(+info.DateYear, 0x0201);
    EXPECT_EQ(driver.GetPower(), 370);
    EXPECT_FALSE(driver.PowerLow());
    s.Devices = 0;
    setup();
    TAf3Driver none(pluginFolder(), clock);
    EXPECT_FALSE(none.Open());
}

// One gap: the ".pak" keeps every frame, the ".ecg" the longer stretch only, its samples aligned
// whatever the channel count.
TEST_F(Af3Fixture, DownloadKeepsTheLongestStretchInTheEcg)
{
    const auto folder = ScratchFolder();
    for (const int channels : { 1, 2, 3, 4 }) {
        s.Channels = channels;
        s.Frames = 3000;
        s.GapAt = 1000;
        setup();
        TAf3Driver driver(pluginFolder(), clock);
        ASSERT_TRUE(driver.Open());
        const auto study = folder / ("c" + std::to_string(channels) + ".ecg");
        driver.LoadData(study.string().c_str(), nullptr);
        ASSERT_EQ(driver.LastError, DvxOk) << channels;
        // Bytes per frame: two for each stored channel, and at most three channels are stored.
        // With four channels w is 6, so the ".pak" has 1024 + 18000 bytes and the ".ecg" 1024 +
        // 12000.
        const int w = 2 * std::min(channels, 3);
        const auto pak = ReadBytes(std::filesystem::path(study).replace_extension(".pak"));
        const auto ecg = ReadBytes(study);
        ASSERT_EQ(pak.size(), 1024u + 3000u * w) << channels;
        ASSERT_EQ(ecg.size(), 1024u + 2000u * w) << channels;
        // The gap at 1000 leaves stretches of 1000 and 2000 frames, so frame f of the ".ecg" is
        // recorded frame 1000 + f. The chosen frames take in both ends of the stretch, 1000 and
        // 2999.
        for (const int f : { 0, 1, 999, 1999 })
            for (int c = 0; c < std::min(channels, 3); ++c)
                EXPECT_EQ(at(ecg, 1024 + f * w + 2 * c), TAf3Driver::StoredSample(FakeAf3Sample(1000 + f, c), 12))
                    << channels << " " << f << " " << c;
        EXPECT_EQ(at(pak, 1024 + 5 * w), TAf3Driver::StoredSample(FakeAf3Sample(5, 0), 12));
    }
}

// A stretch start the plug-in puts past the recorded frames is kept inside them.
TEST_F(Af3Fixture, AStretchPastTheFramesIsClamped)
{
    const auto folder = ScratchFolder();
    s.Channels = 2;
    s.Frames = 500;
    s.GapAt = 900;
    setup();
    TAf3Driver driver(pluginFolder(), clock);
    ASSERT_TRUE(driver.Open());
    driver.LoadData((folder / "s.ecg").string().c_str(), nullptr);
    ASSERT_EQ(driver.LastError, DvxOk);
    // Two channels take 4 bytes a frame, so the full 500 frames are expected in spite of the start
    // at 900.
    EXPECT_EQ(ReadBytes(folder / "s.ecg").size(), 1024u + 500u * 4);
}

// The event table is filled by the download: asked before LoadData it answers DvxNotSupported. Of
// the 70 scripted marks the last entry, 63, holds the 64th with its value 630, so the surplus is
// dropped from the end.
TEST_F(Af3Fixture, MoreThanSixtyFourMarksKeepTheFirst)
{
    const auto folder = ScratchFolder();
    s.Frames = 2000;
    s.Marks = 70;
    setup();
    TAf3Driver driver(pluginFolder(), clock);
    ASSERT_TRUE(driver.Open());
    TdvxEvent table[TdvxEventTableSize] {};
    driver.GetEventTable(table);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    driver.LoadData((folder / "m.ecg").string().c_str(), nullptr);
    driver.GetEventTable(table);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+table[0].Kind, 1);
    EXPECT_EQ(+table[63].Kind, 1);
    EXPECT_EQ(+table[63].Value, 630u);
}

// Three frames are scripted: GetProbe takes the first and the series the other two, after which
// nothing is left. From then on the last block is repeated without an error at 9000 ms, and at
// 10000 ms the driver reports DvxNoAnswer.
TEST_F(Af3Fixture, ProbeBlocksAndTheTenSecondRule)
{
    s.Channels = 2;
    s.Frames = 3;
    s.FramesPerCall = 3;
    setup();
    TAf3Driver driver(pluginFolder(), clock);
    ASSERT_TRUE(driver.Open());
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    TdvxFuncProbe b {};
    driver.GetProbe(&b);
    EXPECT_EQ(+b.Repeated, 0);
    // Live samples are sign-inverted and clamped to the signed 12-bit range, unlike the offset
    // form kept in the files.
    EXPECT_EQ(+b.Channels[0], std::clamp(-FakeAf3Sample(0, 0), -2048, 2047));
    EXPECT_EQ(+b.Channels[1], std::clamp(-FakeAf3Sample(0, 1), -2048, 2047));
    EXPECT_EQ(+b.Channels[2], 0);
    EXPECT_EQ(+b.Rate, 250);
    EXPECT_EQ(+b.Scale, 3700);
    TdvxFuncProbe blocks[10] {};
    int count = 0;
    bool more = true;
    driver.GetProbeSerie(blocks, 10, &count, &more);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(more);
    EXPECT_EQ(driver.LastError, DvxOk);
    now += 9000;
    driver.GetProbe(&b);
    EXPECT_EQ(+b.Repeated, 1);
    EXPECT_EQ(driver.LastError, DvxOk);
    now += 1000;
    driver.GetProbe(&b);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
}

namespace {
// A search context that is not aborted, has no window and ignores device-change targets, which is
// enough to call the AF3 pass.
class TNoSearch final : public TSearchContext
{
public:
    bool Aborted() const override { return false; }
    void* NotificationWindow() const override { return nullptr; }
    void AttachDeviceChangeTarget(TDeviceChangeTarget*) override { }
    void DetachDeviceChangeTarget() override { }
};
} // namespace

// The search's AF3 pass opens the recorder through the plug-in of the library folder, which the
// test programs' folder does not hold; the factory takes another folder.
TEST_F(Af3Fixture, FactoryAndSearchPass)
{
    setup();
    // The factory hands over a driver that is already open, or null when opening fails; the caller
    // owns it.
    std::unique_ptr<TBaseDriver> found(NewAf3Driver(pluginFolder()));
    EXPECT_NE(found, nullptr);
    const auto passes = DefaultSearchPasses();
    ASSERT_TRUE(passes.Af3);
    TNoSearch context;
    EXPECT_EQ(passes.Af3(context), nullptr);
    EXPECT_EQ(NewAf3Driver(ScratchFolder().string()), nullptr);
}
