#include "dvxlink/drivers/card/carddownload.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "dvxlink/drivers/card/carddriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/cardimage.h"
#include "dvxlink/scratch.h"
#include "dvxlink/unpack/cardbuilder.h"
#include "formats/studyfileprefix.h"
#include "core/recordfields.h"

using namespace DVX;
using namespace DVXTEST;
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t Segment = 0x1234;
constexpr std::int16_t AreaSegment = 0x0321; // set-up bytes 178 (motion) and 180 (BP, sound)
constexpr std::uint8_t SerialLow = 0x5A; // set-up byte 2
constexpr std::uint64_t CardSectors = 1 << 16;
constexpr std::uint64_t MotionFirst = CardSectors - 0x4000;
constexpr std::uint64_t BpFirst = CardSectors - 0x8000;
// The blood-pressure memory begins two sectors before the area; its data after 300 index units.
constexpr std::uint64_t BpMemorySector = BpFirst - 2;
constexpr std::uint32_t BpDataStart = 300 * 1024 + 2048;

// The card driver with the set-up record and device description the test gives, in place of the
// ones it would read from the card.
class TTestCardDriver : public TCardDriver
{
public:
    void GetDeviceInfo(TdvxDeviceInfo* info) override
    {
        *info = Info;
        LastError = DvxOk;
    }
    void GetDesktop(TdvxDesktopInfo* setup) override
    {
        *setup = Desktop;
        LastError = DvxOk;
    }

    TdvxDeviceInfo Info {};
    TdvxDesktopInfo Desktop {};
};

struct TProgress
{
    std::vector<std::pair<int, int>> Calls;
    int StopKind = 0; // answer false to every call of this kind from the StopAt-th on
    int StopAt = 0;
    int Seen = 0;
};
TProgress g_progress;

bool recordProgress(int kind, int percent)
{
    g_progress.Calls.emplace_back(kind, percent);
    return !(kind == g_progress.StopKind && ++g_progress.Seen > g_progress.StopAt);
}

std::vector<std::uint8_t> readSector(const fs::path& image, std::uint64_t sector)
{
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(sector * 512));
    std::vector<std::uint8_t> bytes(512);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), 512))
        return {};
    return bytes;
}

// Six 12-bit values packed into 9 bytes as the motion sensor of kind 1 writes them.
std::array<std::uint8_t, 9> packSix(const std::array<int, 6>& v)
{
    return { static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[0] >> 8 | (v[5] & 0xF) << 4),
        static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[1] >> 8 | (v[5] >> 4 & 0xF) << 4),
        static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[2] >> 8 | (v[5] >> 8) << 4),
        static_cast<std::uint8_t>(v[3]), static_cast<std::uint8_t>(v[3] >> 8 | (v[4] >> 8) << 4),
        static_cast<std::uint8_t>(v[4]) };
}

// One BP signal sample (k-th of the test's signal) in the recorder's width: 8 bytes with the
// word 0xE000 first, or the three values alone.
std::vector<std::uint8_t> bpSample(int k, std::size_t width)
{
    std::vector<std::uint8_t> s;
    const auto word = [&](std::uint16_t w) {
        s.push_back(static_cast<std::uint8_t>(w));
        s.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    if (width == 8)
        word(0xE000);
    word(static_cast<std::uint16_t>(0x0A00 + k));
    word(static_cast<std::uint16_t>(0x0B00 + k));
    word(static_cast<std::uint16_t>(0x0C00 + k));
    return s;
}

struct CardDownloadFixture : ::testing::Test
{
    fs::path folder = ScratchFolder();
    fs::path imagePath = folder / "card.img";
    fs::path study = folder / "study.rsh";
    TCardImage image { CardSectors };
    TTestCardDriver driver;

    void SetUp() override
    {
        Config().Reset();
        Config().SetClipTailEcg(false);
        g_progress = {};
    }
    void TearDown() override { Config().Reset(); }

    // A fresh card, driver and folder for one case of a table.
    void freshCase(const std::string& name, std::uint64_t sectors = CardSectors)
    {
        image = TCardImage(sectors);
        driver.Close();
        driver.Info = {};
        driver.Desktop = {};
        g_progress = {};
        folder = ScratchFolder() / name;
        fs::create_directories(folder);
        imagePath = folder / "card.img";
        study = folder / "study.rsh";
    }

    // A fresh case whose card has `setup`, with the option bits `a` and `c` when `offered`.
    void freshCard(const std::string& name, TCardSetup setup, bool offered, std::uint64_t a, std::uint64_t c)
    {
        freshCase(name);
        if (offered) {
            setup.A = a;
            setup.C = c;
        }
        ConfigureCard(image, setup);
    }

    // A download whose writes a file-size limit cuts short fails with the file error and leaves
    // the study's earlier ".ad" as it was.
    void expectShortWriteKeepsTheEarlierBloodPressureFile()
    {
        open();
        WriteBytes(file(".ad"), { 1, 2, 3 });
        EXPECT_EXIT(RunWithFileSizeLimit(64 * 1024,
                        [&] {
                            driver.LoadData(study.string().c_str(), nullptr);
                            return driver.LastError == DvxFileError;
                        }),
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadBytes(file(".ad")), (std::vector<std::uint8_t> { 1, 2, 3 }));
        EXPECT_EQ(files(), std::vector<fs::path> { "study.ad" });
    }

    // An ECG study of three blocks whose card records motion in its area segment.
    void motionStudy()
    {
        TCardSetup setup { 0x50, 3, 0, false, 250, 12 };
        setup.Byte17 = 0x10;
        ecgStudy(3, setup);
        image.Setup.Bytes[5] |= 0x80;
        image.Setup.Bytes[2] = SerialLow;
        image.Setup.Bytes[263] |= 0x80;
        core::PutU16(image.Setup.Bytes, 178, static_cast<std::uint16_t>(AreaSegment));
    }

    fs::path file(const char* ext) const { return fs::path(study).replace_extension(ext); }

    // An ECG study of `blocks` blocks (three channels at 250 Hz) in recording segment entry 0.
    TCardWriter ecgStudy(int blocks, TCardSetup setup = { 0x50, 3, 0, false, 250, 12 })
    {
        ConfigureCard(image, setup);
        TCardWriter writer(image, Segment);
        writer.SignalRun(CardSignal(writer.Layout(), blocks * writer.FramesPerBlock()));
        writer.Finish();
        driver.Desktop.EcgRecorded = 1;
        driver.Desktop.ChannelCount = 3;
        return writer;
    }

    // A study of blood pressure alone: the card's areas, no recording segments.
    void bpStudy(std::uint64_t optionsA = 0)
    {
        TCardSetup setup { 0x50, 0, 0, false, 250, 12, 1 };
        setup.A = optionsA;
        ConfigureCard(image, setup);
        image.Setup.Bytes[263] |= 0x80;
        core::PutU16(image.Setup.Bytes, 180, static_cast<std::uint16_t>(AreaSegment));
        driver.Desktop.OscillometricBp = 1;
    }

    void open()
    {
        image.Write(imagePath);
        ASSERT_TRUE(driver.OpenImage(imagePath.string(), 0));
    }
    void download()
    {
        open();
        driver.LoadData(study.string().c_str(), recordProgress);
    }

    std::vector<fs::path> files() const
    {
        std::vector<fs::path> list;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != imagePath)
                list.push_back(entry.path().filename());
        std::sort(list.begin(), list.end());
        return list;
    }
};

} // namespace

// The ECG becomes ".ecg" and the recorder's screening ".scr": its 116-byte record from sector 8450
// (which carries the study's segment number), followed by the screening records the unpacker
// finds in the data blocks. A study without screening gets no ".scr".
TEST_F(CardDownloadFixture, TheEcgAndTheScreeningGoToTheirFiles)
{
    for (const bool screened : { true, false }) {
        SCOPED_TRACE(screened);
        freshCard(screened ? "screened" : "plain", { 0x50, 3, 0, false, 250, 12 }, screened, Bit(16), Bit(6));
        TCardWriter writer(image, Segment);
        const CardFrames laid = writer.SignalRun(CardSignal(writer.Layout(), 10 * writer.FramesPerBlock()));
        writer.Screening(std::vector<std::uint8_t>(500, 0x11), false);
        writer.Finish();
        auto& record = image.Sector(8450);
        for (std::size_t k = 0; k < 96; ++k)
            record[k] = static_cast<std::uint8_t>(k % 7);
        core::PutU16(record, 96, Segment);
        driver.Desktop.EcgRecorded = 1;
        download();
        EXPECT_EQ(driver.LastError, DvxOk);

        const auto ecg = ReadBytes(file(".ecg"));
        ASSERT_EQ(ecg.size(), 1024 + laid.size() * 3 * 2);
        EXPECT_EQ(formats::TStudyFilePrefix::FromBytes(ecg).DigitsNumber(formats::prefixfield::Channels), 3);
        EXPECT_EQ(g_progress.Calls.back(), std::make_pair(2, 100));

        if (!screened) {
            EXPECT_FALSE(fs::exists(file(".scr")));
            continue;
        }
        TdvxScreening expected {};
        driver.GetScreening(&expected);
        ASSERT_EQ(driver.LastError, DvxOk);
        const auto scr = ReadBytes(file(".scr"));
        ASSERT_EQ(scr.size(), sizeof expected + 500);
        EXPECT_EQ(std::memcmp(scr.data(), &expected, sizeof expected), 0);
        EXPECT_EQ(scr[sizeof expected], 0x11);
    }
}

// The unpacker's switches follow the card's leads, option words and the settings.
TEST(CardUnpackOptions, FollowTheRecordingAndTheSettings)
{
    struct TCase
    {
        const char* Name;
        TCardSetup Setup;
        bool Reduced; // 12-lead mode with three channels
        bool Merge; // the MergePace setting
        std::uint8_t PrefixFlag; // set-up byte 383
        bool Plain; // InvertAll and UnsignedOutput
        std::uint32_t Mask;
        double Gain;
        double Scale;
    };
    const TCase cases[] = {
        { "3 leads", { 0x50, 3 }, false, false, 0, true, 6, 1.62625, 1 },
        { "3 leads B4", { 0x50, 3, 0, false, 250, 12, 0, 0, Bit(4) }, false, false, 0, true, 0, 1.207, 1 },
        { "2 leads", { 0x50, 2 }, false, false, 0, true, 2, 1.62625, 1 },
        { "2 leads B4 B8", { 0x50, 2, 0, false, 250, 12, 0, 0, Bit(4) | Bit(8) }, false, false, 0, true, 0, 1.207,
            2.5 },
        { "B4 B8 B9", { 0x50, 2, 0, false, 250, 12, 0, 0, Bit(4) | Bit(8) | Bit(9) }, false, false, 0, true, 0, 1.207,
            1 },
        { "reduced 12", { 0x50, 3, 0, false, 250, 12, 0, 0, Bit(4) }, true, false, 0, true, 4, 1.207, 1 },
        { "3 leads 1 pace", { 0x50, 3, 1 }, false, false, 0, true, 6 | 8, 1.62625, 1 },
        { "8 leads A9", { 0x50, 8, 0, false, 250, 12, 0, Bit(9) }, false, false, 0, false, 0, 0.9057971014492753, 1 },
        { "8 leads 2 pace", { 0x50, 8, 2 }, false, false, 0, false, 0, 1.62625, 1 },
        { "8 leads 2 pace merged", { 0x50, 8, 2 }, false, true, 0, false, 1u << 8, 1.62625, 1 },
        { "8 leads 383", { 0x50, 8 }, false, false, 1, true, 0, 1.62625, 1 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Config().Reset();
        Config().SetMergePace(c.Merge);
        Config().SetFiltration(0x11);
        Config().SetAdcDepth(14);
        TCardImage image(CardSectors);
        ConfigureCard(image, c.Setup);
        if (c.Reduced)
            image.Setup.Bytes[18] |= 0x04;
        TdvxDesktopInfo desktop {};
        desktop.PrefixFlag = c.PrefixFlag;
        TUnpackOptions o;
        CardUnpackOptions(o, image.Setup, desktop);
        EXPECT_EQ(o.InvertAll, c.Plain ? 1 : 0);
        EXPECT_EQ(o.UnsignedOutput, c.Plain ? 1 : 0);
        EXPECT_EQ(o.InvertMask, c.Mask);
        EXPECT_EQ(o.MergePace, c.Merge ? 1 : 0);
        EXPECT_DOUBLE_EQ(o.Gain, c.Gain);
        EXPECT_DOUBLE_EQ(o.Scale, c.Scale);
        EXPECT_DOUBLE_EQ(o.HighpassCutoff, 0.0512);
        EXPECT_EQ(o.NoFilter, c.PrefixFlag);
        EXPECT_EQ(o.FilterStage1, 1);
        EXPECT_EQ(o.FilterStage2, 1);
        EXPECT_EQ(o.AdcOverride, 14);
    }
    Config().Reset();
}

// With set-up byte 383 the ".ecg" gets the prefix of the set-up record with the recorder's own
// ADC bits and the digit of byte 384, in place of the unpacker's prefix with the ADCDepth override.
TEST_F(CardDownloadFixture, Byte383RewritesTheSignalPrefix)
{
    for (const bool flag : { false, true }) {
        SCOPED_TRACE(flag);
        freshCase(flag ? "flag" : "plain");
        Config().SetAdcDepth(16);
        ecgStudy(5);
        driver.Desktop.PrefixFlag = flag ? 1 : 0;
        driver.Desktop.PrefixDigit = 7;
        download();
        EXPECT_EQ(driver.LastError, DvxOk);
        const auto ecg = ReadBytes(file(".ecg"));
        ASSERT_GT(ecg.size(), 1024u);
        EXPECT_EQ(ecg[30], flag ? '7' : 0);
        EXPECT_EQ(std::string(ecg.begin() + 53, ecg.begin() + 55), flag ? "12" : "16");
        EXPECT_EQ((ecg.size() - 1024) % 6, 0u); // the samples behind the prefix are untouched
    }
}

// The unpacker's events reach the driver's table: 70 marks of a kind are reported, the first 64
// are kept in order.
TEST_F(CardDownloadFixture, MoreThan64UnpackerEventsKeepTheFirst64)
{
    ConfigureCard(image, { 0x50, 3, 0, false, 250, 12 });
    TCardWriter writer(image, Segment);
    ASSERT_EQ(writer.FramesPerBlock(), 83);
    const CardFrames signal = CardSignal(writer.Layout(), 83);
    for (int b = 0; b < 140; ++b) {
        TCardExtras x;
        if (b % 2 == 0) {
            x.Flags = 0x01;
            x.MarkKind = 5;
        }
        writer.Signal(signal, x);
    }
    writer.Finish();
    driver.Desktop.EcgRecorded = 1;
    download();
    EXPECT_EQ(driver.LastError, DvxOk);
    TdvxEvent table[TdvxEventTableSize];
    driver.GetEventTable(table);
    for (std::uint32_t i = 0; i < TdvxEventTableSize; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+table[i].Kind, 105);
        EXPECT_EQ(+table[i].Value, (2 * i + 1) * 83);
    }
    EXPECT_EQ(driver.Events().Count(), TdvxEventTableSize);
}

// After a download sector 8448 lists the study's segment number once per recording segment; the
// rest of the sector stays. A failed unpack (the study's segment lost) leaves the sector as it was.
TEST_F(CardDownloadFixture, TheDownloadMarkListsTheSegmentNumberOncePerSegment)
{
    struct TCase
    {
        int Segments;
        bool Lost;
    };
    for (const TCase c : { TCase { 1, false }, TCase { 3, false }, TCase { 1, true } }) {
        SCOPED_TRACE(c.Segments * 10 + c.Lost);
        freshCase(std::to_string(c.Segments) + (c.Lost ? "lost" : ""));
        ConfigureCard(image, { 0x50, 3, 0, false, 250, 12 });
        TCardWriter writer(image, Segment);
        const CardFrames signal = CardSignal(writer.Layout(), 83);
        if (c.Lost)
            for (int b = 0; b < 100; ++b)
                writer.Foreign(Segment + 1);
        for (int s = 0; s < c.Segments; ++s) {
            for (int b = 0; b < 4; ++b)
                writer.Signal(signal);
            writer.Finish(s);
        }
        image.Sector(8448).fill(0xAB);
        driver.Desktop.EcgRecorded = 1;
        download();
        EXPECT_EQ(driver.LastError, c.Lost ? DvxUnpackError : DvxOk);
        const auto mark = readSector(imagePath, 8448);
        ASSERT_EQ(mark.size(), 512u);
        const int listed = c.Lost ? 0 : c.Segments;
        for (int w = 0; w < 8; ++w)
            EXPECT_EQ(core::GetU16(mark, 2 * static_cast<std::size_t>(w)), w < listed ? Segment : 0xABAB) << w;
    }
}

// A study without ECG on hardware outside the C0 series is not unpacked (no ".ecg", no ".scr",
// no unpack error). Its areas, and then the mark of its blood-pressure segment, are written only
// while set-up byte 380 is clear.
TEST_F(CardDownloadFixture, AStudyWithoutEcgSkipsTheUnpackerAndWaitsForByte380)
{
    for (const bool pending : { false, true }) {
        SCOPED_TRACE(pending);
        freshCase(pending ? "pending" : "ready");
        bpStudy();
        for (int u = 0; u < 2; ++u)
            image.Put(BpFirst + 2 * static_cast<std::uint64_t>(u), 0, BpUnit(0, AreaSegment, 0x33));
        image.Sector(8448).fill(0xAB);
        driver.Desktop.CardResultsPending = pending ? 1 : 0;
        download();
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(files(), pending ? std::vector<fs::path> {} : std::vector<fs::path> { "study.ad" });
        const auto mark = readSector(imagePath, 8448);
        ASSERT_EQ(mark.size(), 512u);
        EXPECT_EQ(core::GetU16(mark, 0), pending ? 0xABAB : static_cast<std::uint16_t>(AreaSegment));
        EXPECT_EQ(core::GetU16(mark, 2), 0xABAB);
    }
}

// On hardware of the C0 series the unpacker runs even without ECG: it collects the measurements
// the recorder stored among the data blocks into the ".ad", and leaves no signal.
TEST_F(CardDownloadFixture, AC0StudyWithoutEcgIsUnpacked)
{
    ConfigureCard(image, { 0xC4, 0, 0, false, 250, 12, 1 });
    TCardWriter writer(image, Segment);
    for (int m = 0; m < 3; ++m)
        writer.Measurement(static_cast<std::uint32_t>(600 + 15 * m));
    writer.Finish();
    driver.Desktop.OscillometricBp = 1;
    download();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(files(), std::vector<fs::path> { "study.ad" });
    const auto ad = ReadBytes(file(".ad"));
    ASSERT_GE(ad.size(), 2048u);
    EXPECT_EQ(core::GetU16(ad, 1024 + 34), 3);
    EXPECT_EQ(core::GetU16(readSector(imagePath, 8448), 0), Segment);
}

// The blood-pressure area becomes ".ad" (BpmLegacy: 8-byte samples and the 0xFF block) or ".bpx"
// (6-byte samples), whatever width the recorder stored (6 bytes with option set A bit 8). Each
// record's first word becomes the end of its signal in the file; a record without a position keeps
// its 0 and takes no signal.
TEST_F(CardDownloadFixture, BloodPressureRecordsHeaderAndSignalPositions)
{
    struct TCase
    {
        bool Legacy;
        bool SixByteSource;
    };
    for (const TCase c :
        { TCase { true, false }, TCase { true, true }, TCase { false, false }, TCase { false, true } }) {
        SCOPED_TRACE(c.Legacy * 10 + c.SixByteSource);
        freshCase(std::string(c.Legacy ? "ad" : "bpx") + (c.SixByteSource ? "6" : "8"));
        Config().SetBpmLegacy(c.Legacy);
        bpStudy(c.SixByteSource ? Bit(8) : 0);
        const std::size_t source = c.SixByteSource ? 6 : 8;
        const std::size_t target = c.Legacy ? 8 : 6;
        // Record 0: 70 samples (across a sector boundary), record 1: none, record 2: 3 samples.
        const std::uint32_t end0 = BpDataStart + 70 * static_cast<std::uint32_t>(source);
        const std::uint32_t end2 = end0 + 3 * static_cast<std::uint32_t>(source);
        const CardUnit units[]
            = { BpUnit(end0, AreaSegment, 0x30), BpUnit(0, AreaSegment, 0x31), BpUnit(end2, AreaSegment, 0x32) };
        for (std::size_t u = 0; u < 3; ++u)
            image.Put(BpFirst + 2 * u, 0, units[u]);
        for (int k = 0; k < 73; ++k)
            image.Put(BpMemorySector, BpDataStart + static_cast<std::uint64_t>(k) * source, bpSample(k, source));
        driver.Info.DeviceType = 42;
        download();
        EXPECT_EQ(driver.LastError, DvxOk);

        EXPECT_FALSE(fs::exists(file(c.Legacy ? ".bpx" : ".ad")));
        const auto bp = ReadBytes(file(c.Legacy ? ".ad" : ".bpx"));
        const std::size_t blocks = c.Legacy ? 4 : 3;
        const std::size_t first = 1024 * blocks + 1024; // header offset of the first sample
        ASSERT_EQ(bp.size(), 1024 + first + 73 * target + 4098);
        const auto prefix = formats::TStudyFilePrefix::FromBytes(bp);
        EXPECT_EQ(std::string(bp.begin(), bp.begin() + 16), "QOR Prefix V 3.0");
        EXPECT_EQ(prefix.DigitsNumber(formats::prefixfield::Channels), 0);
        EXPECT_EQ(std::string(bp.begin() + 166, bp.begin() + 174), "42      ");
        const std::span<const std::uint8_t> header(bp.data() + 1024, 1024);
        EXPECT_EQ(core::GetU16(header, 0), static_cast<std::uint16_t>(AreaSegment));
        EXPECT_EQ(core::GetU16(header, 2), 0x55AA);
        EXPECT_EQ(header[4], 0x50);
        EXPECT_EQ(core::GetU16(header, 34), 3);
        EXPECT_EQ(core::GetU16(header, 36), 63);
        EXPECT_EQ(core::GetU32(header, 512), first);

        const std::uint32_t want[]
            = { static_cast<std::uint32_t>(first + 70 * target), 0, static_cast<std::uint32_t>(first + 73 * target) };
        for (std::size_t r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            const std::span<const std::uint8_t> record(bp.data() + 2048 + 1024 * r, 1024);
            EXPECT_EQ(core::GetU32(record, 0), want[r]);
            EXPECT_TRUE(std::equal(record.begin() + 4, record.end(), units[r].begin() + 4));
        }
        if (c.Legacy) {
            EXPECT_TRUE(std::all_of(
                bp.begin() + 2048 + 3 * 1024, bp.begin() + 2048 + 4 * 1024, [](std::uint8_t b) { return b == 0xFF; }));
        }
        for (int k = 0; k < 73; ++k) {
            const auto sample = bpSample(k, target);
            ASSERT_TRUE(std::equal(sample.begin(), sample.end(), bp.begin() + 1024 + first + k * target)) << k;
        }
        EXPECT_TRUE(std::all_of(bp.end() - 4098, bp.end(), [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(g_progress.Calls.back(), std::make_pair(1, 100));
    }
}

// With option set A bit 23 the recorder's positions skip the first mebibyte of every 8-MiB window:
// the record whose position lies in the next window takes its signal from the previous end rounded
// up to 1024 bytes, and every later position is a mebibyte lower on the card. The prefix then
// names the blood-pressure signal's rate. A record whose position lies hours of signal after the
// previous one takes the last three minutes before it, as long as a measurement lasts.
TEST_F(CardDownloadFixture, BloodPressurePositionsRunInWindowsOf8MiB)
{
    freshCase("window", 0x90000);
    bpStudy(Bit(23));
    const std::uint64_t memory = 0x90000 - 0x7FFFE - 2;
    const std::uint32_t start = 1023 * 1024 + 2048;
    const std::uint32_t end0 = (8u << 20) - 64; // 917368 samples in the first window
    const std::uint32_t end1 = (9u << 20) + 1064; // card byte 8 MiB + 1064: 133 samples from 8 MiB
    const std::uint32_t end2 = end1 + 80;
    const std::uint32_t ends[] = { end0, end1, end2 };
    for (std::size_t u = 0; u < 3; ++u)
        image.Put(memory + 2 + 2 * u, 0, BpUnit(ends[u], AreaSegment, 0x30));
    image.Put(memory, end0 - 8, bpSample(99, 8)); // the last sample of record 0
    image.Put(memory, end0, std::vector<std::uint8_t>(64, 0xEE)); // the gap to the 1024-byte boundary
    for (int k = 0; k < 143; ++k)
        image.Put(memory, (8u << 20) + static_cast<std::uint64_t>(k) * 8, bpSample(k, 8));
    download();
    EXPECT_EQ(driver.LastError, DvxOk);

    const auto bp = ReadBytes(file(".ad"));
    const std::uint64_t first = 4 * 1024 + 1024;
    ASSERT_GT((end0 - start) / 8, 63u * 180);
    const std::uint64_t samples0 = 63 * 180;
    ASSERT_EQ(bp.size(), 1024 + first + (samples0 + 133 + 10) * 8 + 4098);
    EXPECT_EQ(core::GetU32(bp, 2048), first + samples0 * 8);
    EXPECT_EQ(core::GetU32(bp, 3072), first + (samples0 + 133) * 8);
    EXPECT_EQ(core::GetU32(bp, 4096), first + (samples0 + 143) * 8);
    EXPECT_EQ(formats::TStudyFilePrefix::FromBytes(bp).DigitsNumber(formats::prefixfield::Rate), 63);
    const auto at
        = [&](std::uint64_t sample) { return bp.begin() + static_cast<std::ptrdiff_t>(1024 + first + sample * 8); };
    const auto last0 = bpSample(99, 8);
    EXPECT_TRUE(std::equal(last0.begin(), last0.end(), at(samples0 - 1)));
    for (int k = 0; k < 143; ++k) {
        const auto sample = bpSample(k, 8);
        ASSERT_TRUE(std::equal(sample.begin(), sample.end(), at(samples0 + static_cast<std::uint64_t>(k)))) << k;
    }
}

// A study of blood pressure alone whose file cannot be written ends with -3, and one whose signal
// cannot be read from the card with -2; no file is left and the card is not marked as downloaded.
TEST_F(CardDownloadFixture, AFailedBloodPressureFileIsReported)
{
    struct TCase
    {
        const char* Name;
        std::uint32_t End; // of the one record's signal
        bool MissingFolder;
        int Error;
    };
    const TCase cases[] = {
        { "unwritable", BpDataStart + 80, true, DvxFileError },
        { "off the card", 20u << 20, false, DvxNoAnswer },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        freshCase(c.Name);
        bpStudy();
        image.Put(BpFirst, 0, BpUnit(c.End, AreaSegment, 0x30));
        image.Sector(8448).fill(0xAB);
        if (c.MissingFolder)
            study = folder / "gone" / "study.rsh";
        download();
        EXPECT_EQ(driver.LastError, c.Error);
        EXPECT_EQ(files(), std::vector<fs::path> {});
        EXPECT_EQ(core::GetU16(readSector(imagePath, 8448), 0), 0xABAB);
        EXPECT_EQ(g_progress.Calls.back(), std::make_pair(1, 0));
    }
}

// A short write drops the new file: the study's earlier ".ad" stays as it was.
TEST_F(CardDownloadFixture, AShortBloodPressureWriteKeepsTheEarlierFile)
{
    bpStudy();
    image.Put(BpFirst, 0, BpUnit(BpDataStart + 8 * 20000, AreaSegment, 0x30));
    expectShortWriteKeepsTheEarlierBloodPressureFile();
}

// The same for the measurements a recorder of the 0xC0 series keeps in its signal blocks, which
// the unpacker collects into the ".ad": a disk too full for them fails the download with the file
// error, and the study's earlier ".ad" stays as it was.
TEST_F(CardDownloadFixture, AShortWriteOfTheUnpackedBloodPressureFileKeepsTheEarlierFile)
{
    ConfigureCard(image, { 0xC2, 0, 0, false, 250, 12, 1 });
    TCardWriter writer(image, Segment);
    for (int b = 0; b < 200; ++b) {
        TCardExtras x;
        x.Flags = 0x20; // 13 frames of four pressure groups: 200 blocks are over 80 KB of samples
        x.Bp.assign(13 * 4, { 1000, 0, 2134 * 5, 7 });
        writer.Signal({}, x);
    }
    writer.Measurement(600);
    writer.Finish();
    driver.Desktop.OscillometricBp = 1;
    expectShortWriteKeepsTheEarlierBloodPressureFile();

    // With room for it the same card gives the measurement and its samples.
    driver.LoadData(study.string().c_str(), nullptr);
    EXPECT_EQ(driver.LastError, DvxOk);
    const auto ad = ReadBytes(file(".ad"));
    ASSERT_GE(ad.size(), 2048u + 1024);
    EXPECT_EQ(core::GetU32(ad, 2048) - core::GetU32(ad, 1024 + 512), 8u * 200 * 13 * 4);
}

// Motion data: the values of each unit that passes its CRC, in 6-byte groups of three 16-bit
// values, or for sensor kind 1 in 9-byte groups of six 12-bit values; the first bad unit ends the
// file. The prefix names 3 channels at 31 Hz, or 16 Hz for kind 1.
TEST_F(CardDownloadFixture, MotionDataOfBothSensorKinds)
{
    for (const int kind : { 0, 1 }) {
        SCOPED_TRACE(kind);
        freshCase("kind" + std::to_string(kind));
        motionStudy();
        driver.Info.ExtraChannels = static_cast<std::uint8_t>(kind);

        std::vector<CardUnit> units;
        std::vector<std::int16_t> expected; // of the first two units
        for (int u = 0; u < 4; ++u) {
            std::vector<std::uint8_t> bytes;
            std::vector<int> values;
            if (kind == 1) {
                for (int g = 0; g < 113; ++g) {
                    std::array<int, 6> six {};
                    for (int j = 0; j < 6; ++j)
                        six[static_cast<std::size_t>(j)] = ((u * 113 + g) * 6 + j) * 37 % 4096;
                    const auto packed = packSix(six);
                    bytes.insert(bytes.end(), packed.begin(), packed.end());
                    values.insert(values.end(), six.begin(), six.end());
                }
            } else {
                for (int k = 0; k < 1017; ++k)
                    bytes.push_back(static_cast<std::uint8_t>(k * 13 + u));
            }
            const CardUnit unit = AreaUnit(bytes, AreaSegment, SerialLow, true, u == 2);
            if (kind == 0)
                for (std::size_t k = 0; k < 1020; k += 2)
                    values.push_back(static_cast<std::int16_t>(core::GetU16(unit, k)));
            if (u < 2)
                expected.insert(expected.end(), values.begin(), values.end());
            units.push_back(unit);
            image.Put(MotionFirst + 2 * static_cast<std::uint64_t>(u), 0, unit);
        }
        download();
        EXPECT_EQ(driver.LastError, DvxOk);

        const auto acc = ReadBytes(file(".acc"));
        ASSERT_EQ(acc.size(), 1024 + 2 * expected.size());
        const auto prefix = formats::TStudyFilePrefix::FromBytes(acc);
        EXPECT_EQ(prefix.DigitsNumber(formats::prefixfield::Channels), 3);
        EXPECT_EQ(prefix.DigitsNumber(formats::prefixfield::Rate), kind == 1 ? 16 : 31);
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(static_cast<std::int16_t>(core::GetU16(acc, 1024 + 2 * k)), expected[k]) << k;
        EXPECT_EQ(g_progress.Calls.back(), std::make_pair(7, 100));
    }
}

// A false answer of the callback stops the motion copy: the units copied so far are kept, and
// nothing further is read.
TEST_F(CardDownloadFixture, AStoppedMotionCopyKeepsWhatWasCopied)
{
    motionStudy();
    for (int u = 0; u < 4; ++u)
        image.Put(MotionFirst + 2 * static_cast<std::uint64_t>(u), 0,
            AreaUnit(std::vector<std::uint8_t>(1017, static_cast<std::uint8_t>(u)), AreaSegment, SerialLow, true));
    g_progress.StopKind = 7;
    g_progress.StopAt = 1;
    download();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(ReadBytes(file(".acc")).size(), 1024u + 2 * 2 * 510);
    EXPECT_EQ(std::count_if(
                  g_progress.Calls.begin(), g_progress.Calls.end(), [](const auto& call) { return call.first == 7; }),
        2);
}

namespace {

// A sound area of `units` units of `perUnit` sectors whose packed bytes (`packed` per unit) hold the
// 12-bit values v, v + 1, ... from 0 on; the samples the ".wav" must hold.
std::vector<std::int16_t> laySound(TCardImage& image, int units, int perUnit, std::size_t packed)
{
    std::vector<std::int16_t> samples;
    int v = 0;
    for (int u = 0; u < units; ++u) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t g = 0; g < packed / 3; ++g, v += 2) {
            const int a = v % 4096;
            const int b = (v + 1) % 4096;
            bytes.push_back(static_cast<std::uint8_t>(a >> 4));
            bytes.push_back(static_cast<std::uint8_t>((a & 0xF) << 4 | b >> 8));
            bytes.push_back(static_cast<std::uint8_t>(b));
            samples.push_back(static_cast<std::int16_t>(a * 16 - 32768));
            samples.push_back(static_cast<std::int16_t>(b * 16 - 32768));
        }
        const std::uint64_t sector = MotionFirst + static_cast<std::uint64_t>(u * perUnit);
        if (perUnit == 2) {
            image.Put(sector, 0, AreaUnit(bytes, AreaSegment, SerialLow, false));
        } else {
            image.Put(sector, 0, bytes);
            core::PutU16(image.Sector(sector), 508, static_cast<std::uint16_t>(AreaSegment));
        }
    }
    return samples;
}

} // namespace

// Sound: units of 2 sectors with 1017 packed bytes, or (option set B bit 16) of 1 sector with as
// many bytes as whole frames of the recorder's audio fill (480 at 16000 and 8000 Hz); the ".wav"
// header carries the audio rate of option set B.
TEST_F(CardDownloadFixture, SoundBecomesAWaveFile)
{
    struct TCase
    {
        std::uint64_t B;
        int PerUnit;
        std::size_t Packed;
        std::uint32_t Rate;
    };
    for (const TCase c : { TCase { 0, 2, 1017, 16000 }, TCase { Bit(16) | Bit(12), 1, 480, 8000 } }) {
        SCOPED_TRACE(c.PerUnit);
        freshCase("unit" + std::to_string(c.PerUnit));
        TCardSetup setup { 0x50, 0, 0, false, 250, 12 };
        setup.A = Bit(4);
        setup.B = c.B;
        setup.C = Bit(1);
        ConfigureCard(image, setup);
        image.Setup.Bytes[2] = SerialLow;
        core::PutU16(image.Setup.Bytes, 180, static_cast<std::uint16_t>(AreaSegment));
        const auto samples = laySound(image, 3, c.PerUnit, c.Packed);
        download();
        EXPECT_EQ(driver.LastError, DvxOk);

        const auto wav = ReadBytes(file(".wav"));
        ASSERT_EQ(wav.size(), 44 + 2 * samples.size());
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(core::GetU32(wav, 24), c.Rate);
        EXPECT_EQ(core::GetU32(wav, 40), 2 * samples.size());
        for (std::size_t k = 0; k < samples.size(); ++k)
            ASSERT_EQ(static_cast<std::int16_t>(core::GetU16(wav, 44 + 2 * k)), samples[k]) << k;
    }
}

// The voice note of a card is its first sound area; a card without one answers -6 and writes
// nothing.
TEST_F(CardDownloadFixture, LoadAudioNoteCopiesTheSoundArea)
{
    for (const bool sound : { true, false }) {
        SCOPED_TRACE(sound);
        freshCard(sound ? "sound" : "silent", { 0x50, 0, 0, false, 250, 12 }, sound, Bit(4), Bit(1));
        image.Setup.Bytes[2] = SerialLow;
        const auto samples = laySound(image, 2, 2, 1017);
        open();
        driver.LoadAudioNote(study.string().c_str(), recordProgress);
        EXPECT_EQ(driver.LastError, sound ? DvxOk : DvxNotSupported);
        if (!sound) {
            EXPECT_EQ(files(), std::vector<fs::path> {});
            continue;
        }
        const auto wav = ReadBytes(file(".wav"));
        ASSERT_EQ(wav.size(), 44 + 2 * samples.size());
        EXPECT_EQ(static_cast<std::int16_t>(core::GetU16(wav, 44 + 2 * 700)), samples[700]);
        EXPECT_EQ(g_progress.Calls.back(), std::make_pair(7, 100));
    }

    TTestCardDriver closed;
    closed.LoadAudioNote(study.string().c_str(), nullptr);
    EXPECT_EQ(closed.LastError, DvxNoAnswer);
}
