#include "dvxlink/unpack/cardunpack.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/card/cardsupport.h"
#include "dvxlink/scratch.h"
#include "dvxlink/unpack/cardbuilder.h"
#include "dvxlink/support/studyfiles.h"
#include "formats/rawvolume.h"
#include "formats/studyfileprefix.h"
#include "core/recordfields.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

constexpr std::uint16_t Segment = 0x1234;
constexpr std::uint64_t CardSectors = 1 << 16;

struct TEvents
{
    // The events as the callback gave them, unpacked (TdvxEvent is a packed border record, whose
    // fields the assertions could not bind by reference).
    struct TMark
    {
        int Kind = 0;
        std::uint32_t Value = 0;
    };
    std::vector<TMark> List;
    std::vector<TBaseDriver*> Drivers;
};

void collect(void* context, const TdvxEvent* event, TBaseDriver* driver)
{
    auto* events = static_cast<TEvents*>(context);
    events->List.push_back({ event->Kind, event->Value });
    events->Drivers.push_back(driver);
}

struct CardUnpackFixture : ::testing::Test
{
    std::filesystem::path folder = ScratchFolder();
    std::filesystem::path imagePath = folder / "card.img";
    std::filesystem::path ecg = folder / "study.ecg";
    TCardImage image { CardSectors };
    TCardRecorderDriver driver;
    TCardSupport card;
    TEvents events;
    TUnpackOptions options;

    void SetUp() override
    {
        Config().Reset();
        Config().SetClipTailEcg(false);
        driver.Desktop.EcgRecorded = 1;
        options.EventCallback = collect;
        options.EventContext = &events;
    }
    void TearDown() override { Config().Reset(); }

    // A fresh card and a folder of its own for one case of a table.
    void freshCase(const std::string& name)
    {
        image = TCardImage(CardSectors);
        events = {};
        folder = ScratchFolder() / name;
        std::filesystem::create_directories(folder);
        imagePath = folder / "card.img";
        ecg = folder / "study.ecg";
    }

    TCardWriter configure(const TCardSetup& setup)
    {
        ConfigureCard(image, setup);
        return TCardWriter(image, Segment);
    }

    bool unpack(TCardUnpack* with = nullptr, std::uint32_t firstSector = 0)
    {
        image.Write(imagePath, firstSector);
        if (!card.OpenImage(imagePath.string(), firstSector))
            return false;
        TCardUnpack plain;
        TCardUnpack& u = with ? *with : plain;
        u.Options = options;
        u.Options.Driver = &driver;
        return u.UnpackCard(&card, ecg.string());
    }

    std::filesystem::path companion(const char* ext) const { return std::filesystem::path(ecg).replace_extension(ext); }
    // The blocks `writer` laid, finished and unpacked as a study of blood pressure alone: no
    // signal file is left; the ".ad" it wrote.
    std::vector<std::uint8_t> unpackBpOnly(TCardWriter& writer)
    {
        writer.Finish();
        driver.Desktop.EcgRecorded = 0;
        driver.Desktop.OscillometricBp = 1;
        EXPECT_TRUE(unpack());
        EXPECT_FALSE(std::filesystem::exists(ecg));
        return ReadBytes(companion(".ad"));
    }
};

// A frame of the layout's values as the unpacker must write it with no filters, no inversion and
// signed output: the first `ecg` ECG channels in layout order, then the first `pace` pace channels.
std::vector<int> plainFrame(const TBlockLayout& layout, const std::vector<int>& values, int ecg, int pace)
{
    std::vector<int> f;
    for (int pass = 0; pass < 2; ++pass) {
        int left = pass == 0 ? ecg : pace;
        for (int c = 0; c < layout.ChannelCount && left > 0; ++c)
            if (layout.IsPaceChannel(c) == (pass == 1)) {
                f.push_back(values[static_cast<std::size_t>(c)]);
                --left;
            }
    }
    return f;
}

} // namespace

// Each layout kind comes out with the recorder's samples after the output stage's shifts and
// signs: ECG channels negated by InvertAll and lifted into the unsigned range, the pace channel
// negated by its mask bit, scaled up from 12 bits in coded mode (from the ADC bits in raw mode)
// and multiplied by Scale; raw 8-lead recordings get the chest leads back from the limb leads.
TEST_F(CardUnpackFixture, EveryLayoutGivesTheRecordedSamplesAfterShiftsAndSigns)
{
    struct TCase
    {
        const char* Name;
        TCardSetup Setup;
        int Channels; // in the ".ecg"
        int Aux;
    };
    const TCase cases[] = {
        { "coded EEE", { 0x50, 3, 0, false, 250, 12 }, 3, 0 },
        { "coded EEEP 14 bits", { 0x50, 3, 1, false, 250, 14 }, 4, 1 },
        { "coded EP", { 0x50, 2, 1, false, 500, 12 }, 3, 1 },
        { "coded C0 EPEPE", { 0xC4, 3, 2, false, 250, 12 }, 5, 2 },
        { "raw EEE", { 0x50, 3, 0, true, 250, 12 }, 3, 0 },
        { "raw 8 leads", { 0x50, 8, 0, true, 250, 12 }, 8, 0 },
        { "raw EPEPEP 14 bits", { 0x50, 2, 2, true, 250, 14 }, 4, 2 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        image = TCardImage(CardSectors);
        TCardWriter writer = configure(c.Setup);
        const TBlockLayout& layout = writer.Layout();
        const CardFrames laid = writer.SignalRun(CardSignal(layout, 40 * writer.FramesPerBlock() - 7));
        writer.Finish();
        options.InvertAll = 1;
        options.UnsignedOutput = 1;
        options.InvertMask = ((1u << c.Aux) - 1) << (c.Channels - c.Aux);
        options.Scale = 2.5;
        ASSERT_TRUE(unpack());

        const TStudySignal out = ReadStudySignal(ecg, true);
        ASSERT_EQ(out.Channels, c.Channels);
        EXPECT_EQ(out.Prefix.DigitsNumber(formats::prefixfield::AuxChannels), c.Aux);
        EXPECT_EQ(out.Prefix.DigitsNumber(formats::prefixfield::Rate), c.Setup.Rate);
        EXPECT_EQ(out.Prefix.DigitsNumber(formats::prefixfield::AdcBits), c.Setup.Bits);
        ASSERT_EQ(out.Frames.size(), laid.size());
        const int half = (1 << (c.Setup.Bits - 1)) - 1;
        const int paceShift = c.Setup.Raw ? 0 : c.Setup.Bits - 12;
        for (std::size_t t = 0; t < laid.size(); ++t) {
            std::vector<int> values = laid[t];
            if (c.Setup.Ecg == 8) {
                const int third = (values[0] + values[1]) / 3;
                for (std::size_t k = 2; k < 8; ++k)
                    values[k] -= third;
            }
            std::vector<int> want = plainFrame(layout, values, c.Channels - c.Aux, c.Aux);
            for (int k = 0; k < c.Channels; ++k) {
                int& v = want[static_cast<std::size_t>(k)];
                if (k < c.Channels - c.Aux)
                    v = -v + half;
                else
                    v = std::clamp(static_cast<int>(-(v << paceShift) * 2.5), -32768, 32767);
            }
            ASSERT_EQ(out.Frames[t], want) << "frame " << t;
        }
    }
}

// A sector of a foreign study interrupts the walk: the study's number within 99 sectors resumes
// it there, with nothing inserted; beyond that the segment is lost, the unpack fails and leaves no
// signal file and no companion.
TEST_F(CardUnpackFixture, AForeignSegmentNumberIsSkippedOrLosesTheStudy)
{
    for (const std::uint32_t foreign : { 1u, 99u, 100u }) {
        SCOPED_TRACE(foreign);
        freshCase(std::to_string(foreign));
        TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
        const CardFrames signal = CardSignal(writer.Layout(), 20 * writer.FramesPerBlock());
        const CardFrames first
            = writer.SignalRun(CardFrames(signal.begin(), signal.begin() + 10 * writer.FramesPerBlock()));
        for (std::uint32_t k = 0; k < foreign; ++k)
            writer.Foreign(static_cast<std::uint16_t>(Segment + 1));
        const CardFrames second
            = writer.SignalRun(CardFrames(signal.begin() + 10 * writer.FramesPerBlock(), signal.end()));
        writer.Finish();
        driver.Desktop.RheogramChannel = 1;
        const bool lost = foreign > 99;
        EXPECT_EQ(unpack(), !lost);
        EXPECT_EQ(std::filesystem::exists(ecg), !lost);
        EXPECT_EQ(std::filesystem::exists(companion(".reo")), !lost);
        if (lost) {
            // Nothing half-written is left beside it either.
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                EXPECT_EQ(entry.path().extension(), ".img") << entry.path();
            continue;
        }
        const TStudySignal out = ReadStudySignal(ecg, true);
        ASSERT_EQ(out.Frames.size(), first.size() + second.size());
        for (std::size_t t = 0; t < out.Frames.size(); ++t) {
            const auto& want = t < first.size() ? first[t] : second[t - first.size()];
            ASSERT_EQ(out.Frames[t], want) << t;
        }
    }
}

// Missing and corrupt blocks become filler that keeps the time line: a raw block counter that
// jumps from 7 to 10 is two blocks of filler before the block; a coded block whose byte sum is
// wrong is one block of filler in its place.
TEST_F(CardUnpackFixture, MissingAndCorruptBlocksBecomeFiller)
{
    struct TCase
    {
        const char* Name;
        bool Raw;
    };
    for (const TCase c : { TCase { "raw counter", true }, TCase { "coded byte sum", false } }) {
        SCOPED_TRACE(c.Name);
        image = TCardImage(CardSectors);
        TCardWriter writer = configure({ 0x50, 3, 0, c.Raw, 250, 12, 0, c.Raw ? Bit(25) : 0 });
        const int per = writer.FramesPerBlock();
        const CardFrames signal = CardSignal(writer.Layout(), 16 * per);
        std::vector<CardFrames> blocks;
        for (int b = 0; b < 16; ++b)
            blocks.emplace_back(signal.begin() + b * per, signal.begin() + (b + 1) * per);
        for (int b = 0; b < 16; ++b) {
            if (c.Raw && b == 8)
                writer.Counter = 10; // blocks 8 and 9 of the counter never came
            auto& sector = writer.Signal(blocks[static_cast<std::size_t>(b)]);
            if (!c.Raw && b == 8)
                sector[20] ^= 0x5A;
        }
        writer.Finish();
        ASSERT_TRUE(unpack());

        const TStudySignal out = ReadStudySignal(ecg, true);
        const std::size_t fillerBlocks = c.Raw ? 2 : 1;
        const std::size_t lostBlocks = c.Raw ? 0 : 1;
        ASSERT_EQ(out.Frames.size(), (16 + fillerBlocks - lostBlocks) * static_cast<std::size_t>(per));
        std::size_t t = 0;
        for (std::size_t b = 0; b < 16; ++b) {
            if (b == 8) {
                for (std::size_t k = 0; k < fillerBlocks * static_cast<std::size_t>(per); ++k, ++t)
                    ASSERT_EQ(out.Frames[t], std::vector<int>(3, 0)) << t;
                if (lostBlocks)
                    continue;
            }
            for (const auto& f : blocks[b]) {
                ASSERT_EQ(out.Frames[t], f) << t;
                ++t;
            }
        }
    }
}

// A study of blood pressure alone: its measurement records become the ".ad", with the frames, the
// segment number and the doubled count written into them, and no signal file is left.
TEST_F(CardUnpackFixture, ABloodPressureOnlyStudyLeavesItsMeasurementsAndNoSignal)
{
    TCardWriter writer = configure({ 0xC4, 0, 0, false, 250, 12, 1 });
    for (int m = 0; m < 3; ++m)
        writer.Measurement(static_cast<std::uint32_t>(600 + 15 * m), 21);
    const auto ad = unpackBpOnly(writer);
    ASSERT_GE(ad.size(), 2048u + 3 * 1024);
    EXPECT_EQ(core::GetU16(ad, 1024 + 34), 3); // measurements
    const std::span<const std::uint8_t> first(ad.data() + 2048, 836);
    EXPECT_EQ(core::GetU16(first, 828), Segment);
    EXPECT_EQ(core::GetU16(first, 826), 42);
    EXPECT_EQ(core::GetU32(first, 8), 600u);
}

// Event marks: plain marks close together are reported once, with the last one's position, at the
// first unmarked block more than ten seconds after it; a mark of a kind is reported at once; one
// pending at the end is reported then. Each event carries the driver of the options.
TEST_F(CardUnpackFixture, EventMarksAreReportedOnceTheyHaveSettled)
{
    struct TCase
    {
        int ThirdMarkAfter; // blocks after the second plain mark; 0 = none
        std::vector<std::uint32_t> Reported; // positions in blocks of 83 frames
    };
    // Marks at blocks 10 and 19 (9 blocks = 3 s apart at 250 Hz); a later mark merges with them
    // while fewer than 10 s (31 blocks of 83 frames) have passed since the second one.
    const TCase cases[] = {
        { 0, { 20 } },
        { 30, { 50 } },
        { 32, { 20, 52 } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ThirdMarkAfter);
        image = TCardImage(CardSectors);
        events = {};
        TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
        ASSERT_EQ(writer.FramesPerBlock(), 83);
        const CardFrames signal = CardSignal(writer.Layout(), 83);
        for (int b = 0; b < 80; ++b) {
            TCardExtras x;
            if (b == 10 || b == 19 || (c.ThirdMarkAfter && b == 19 + c.ThirdMarkAfter))
                x.Flags = 0x01;
            writer.Signal(signal, x);
        }
        writer.Finish();
        ASSERT_TRUE(unpack());
        std::vector<std::uint32_t> got;
        for (const TEvents::TMark& e : events.List) {
            EXPECT_EQ(e.Kind, 1);
            got.push_back(e.Value / 83);
            EXPECT_EQ(e.Value % 83, 0u);
        }
        EXPECT_EQ(got, c.Reported);
        for (TBaseDriver* d : events.Drivers)
            EXPECT_EQ(d, &driver);
    }

    // A typed mark goes out as 100 + its kind at the next unmarked block, ahead of the end. The
    // event's kind is one byte: kinds past 155 stay typed marks at 255 instead of wrapping into a
    // recorder value (1, 2) or an empty entry (0).
    const struct {
        std::uint8_t Kind;
        int Reported;
    } typed[] = { { 5, 105 }, { 155, 255 }, { 156, 255 }, { 157, 255 }, { 158, 255 }, { 255, 255 } };
    for (const auto& t : typed) {
        SCOPED_TRACE(static_cast<int>(t.Kind));
        image = TCardImage(CardSectors);
        events = {};
        TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
        const CardFrames signal = CardSignal(writer.Layout(), 83);
        for (int b = 0; b < 6; ++b) {
            TCardExtras x;
            if (b == 2) {
                x.Flags = 0x01;
                x.MarkKind = t.Kind;
            }
            writer.Signal(signal, x);
        }
        writer.Finish();
        ASSERT_TRUE(unpack());
        ASSERT_EQ(events.List.size(), 1u);
        EXPECT_EQ(events.List[0].Kind, t.Reported);
        EXPECT_EQ(events.List[0].Value, 3u * 83);
    }
}

// A 12-lead recording that carries the rheogram in place of a lead: that channel (pace channels
// + 3) is written as the mean of its neighbours, and its own values go to the ".reo" (here with
// no high-pass stage, at the ECG rate, lifted by half the range).
TEST_F(CardUnpackFixture, TheRheogramInsideATwelveLeadRecordingGoesToItsOwnFile)
{
    Config().SetFiltration(1u << 14);
    TCardWriter writer = configure({ 0x50, 8, 0, false, 250, 12, 0, Bit(18) | Bit(19) });
    driver.Desktop.RheogramChannel = 1;
    const CardFrames laid = writer.SignalRun(CardSignal(writer.Layout(), 10 * writer.FramesPerBlock()));
    writer.Finish();
    ASSERT_TRUE(unpack());

    const TStudySignal out = ReadStudySignal(ecg, true);
    ASSERT_EQ(out.Channels, 8);
    ASSERT_EQ(out.Frames.size(), laid.size());
    const auto reo = ReadBytes(companion(".reo"));
    ASSERT_EQ(reo.size(), 1024 + 2 * laid.size());
    EXPECT_EQ(formats::TStudyFilePrefix::FromBytes(reo).DigitsNumber(formats::prefixfield::Channels), 1);
    for (std::size_t t = 0; t < laid.size(); ++t) {
        std::vector<int> want = laid[t];
        want[3] = (laid[t][2] + laid[t][4]) / 2;
        ASSERT_EQ(out.Frames[t], want) << t;
        ASSERT_EQ(static_cast<std::int16_t>(core::GetU16(reo, 1024 + 2 * t)), laid[t][3] + 2047) << t;
    }
}

// Recording segments: the pause between two segments of the study becomes filler and an event of
// kind 2 at its start; a recorder time that puts the next segment weeks later ends the unpack as a
// lost segment does, instead of filling the disk.
TEST_F(CardUnpackFixture, SegmentGapsAreFilledUnlessAbsurd)
{
    struct TCase
    {
        std::array<std::uint8_t, 6> SecondStart; // BCD: seconds, minutes, hours, day, month, year
        bool Ok;
        std::int64_t Filler;
    };
    // The first segment starts at 08:00:00 on 09.03.2026 and holds 10 blocks of 83 frames.
    const TCase cases[] = {
        { { 0x00, 0x02, 0x08, 0x09, 0x03, 0x26 }, true, 2 * 60 * 250 - 830 },
        { { 0x00, 0x00, 0x08, 0x09, 0x04, 0x26 }, false, 0 },
    };
    for (const TCase& c : cases) {
        freshCase(c.Ok ? "ok" : "absurd");
        TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
        const CardFrames signal = CardSignal(writer.Layout(), 20 * 83);
        writer.SignalRun(CardFrames(signal.begin(), signal.begin() + 10 * 83));
        writer.Finish(0);
        writer.SignalRun(CardFrames(signal.begin() + 10 * 83, signal.end()));
        writer.Finish(1, c.SecondStart);
        ASSERT_EQ(unpack(), c.Ok);
        EXPECT_EQ(std::filesystem::exists(ecg), c.Ok);
        if (!c.Ok)
            continue;
        const TStudySignal out = ReadStudySignal(ecg, true);
        ASSERT_EQ(static_cast<std::int64_t>(out.Frames.size()), 20 * 83 + c.Filler);
        ASSERT_EQ(events.List.size(), 1u);
        EXPECT_EQ(events.List[0].Kind, 2);
        EXPECT_EQ(events.List[0].Value, 830u);
        EXPECT_EQ(out.Frames[830], std::vector<int>(3, 0));
        EXPECT_EQ(out.Frames[static_cast<std::size_t>(830 + c.Filler)], signal[830]);
    }
}

// Every part of a block that the set-up places is checked against the data bytes: a geometry that
// cannot fit is refused (the walk fills such a block as a bad one), the largest real ones fit.
TEST(CardBlockGeometry, OffsetsAndLengthsStayInsideTheDataBytes)
{
    TCardImage image(CardSectors);
    ConfigureCard(image, { 0xC4, 8, 2, false, 125, 12, 1, Bit(18), 0, Bit(15), 0x08 });
    const TBlockLayout* layout = RecorderBlockLayout(image.Setup);
    ASSERT_NE(layout, nullptr);
    const TCardBlockGeometry full = CardBlockGeometry(image.Setup, *layout, true, 16000 * 3 / 2 / 125);
    EXPECT_TRUE(full.Fits);
    EXPECT_TRUE(full.Rheogram && full.Respiration);
    EXPECT_EQ(full.BpGroups, 8);
    EXPECT_LE(full.UsedBytes, 498);
    EXPECT_GE(full.Frames, 1);
    for (const int voice : { 499, 5000 }) {
        const TCardBlockGeometry g = CardBlockGeometry(image.Setup, *layout, true, voice);
        EXPECT_FALSE(g.Fits) << voice;
    }
}

// Voice notes: the voiced blocks' bytes become one note in the container, numbered by the frame
// where it began; screening records are appended to an existing ".scr" only; motion blocks feed
// the ".acc" and, on a recorder without the rheogram in its frames, the ".reo".
TEST_F(CardUnpackFixture, VoiceScreeningAndMotionGoToTheirFiles)
{
    TCardWriter writer = configure({ 0xC4, 3, 0, false, 250, 12 });
    driver.Desktop.MotionChannel = 1;
    driver.Desktop.RheogramChannel = 1;
    Config().SetFiltration(1u << 14);
    const CardFrames signal = CardSignal(writer.Layout(), 200);
    writer.SignalRun(CardFrames(signal.begin(), signal.begin() + 2 * writer.FramesPerBlock()));
    for (int b = 0; b < 3; ++b) {
        TCardExtras x;
        x.Flags = 0x10;
        x.Voice.assign(384, static_cast<std::uint8_t>(0x40 + b));
        writer.Signal(signal, x);
    }
    writer.Signal(signal);
    writer.Screening(std::vector<std::uint8_t>(500, 0x11), false);
    std::array<int, 168> accel {};
    std::array<int, 56> rheogram {};
    for (std::size_t k = 0; k < accel.size(); ++k)
        accel[k] = static_cast<int>(k) * 64 - 5000;
    for (std::size_t k = 0; k < rheogram.size(); ++k)
        rheogram[k] = static_cast<int>(k) * 800 - 20000;
    writer.Motion(accel, rheogram);
    // A note still being recorded when the study ends is kept too.
    for (int b = 0; b < 2; ++b) {
        TCardExtras x;
        x.Flags = 0x10;
        x.Voice.assign(384, 0x70);
        writer.Signal(signal, x);
    }
    writer.Finish();
    WriteBytes(companion(".scr"), std::vector<std::uint8_t>(10, 0x22));
    ASSERT_TRUE(unpack());

    formats::TRawVolume voice;
    ASSERT_TRUE(voice.Open((folder / "study.wvс").string()));
    ASSERT_EQ(voice.Sections().size(), 2u);
    const auto perBlock = static_cast<std::uint32_t>(writer.FramesPerBlock());
    EXPECT_EQ(voice.Sections()[0].Number, 2 * perBlock);
    // Three blocks of 4 frames' voice bytes, two samples of 2 bytes per 3 bytes, after the header.
    EXPECT_EQ(voice.Sections()[0].Length, 44u + 3 * 384 / 3 * 4);
    EXPECT_EQ(voice.Sections()[1].Number, 3 * perBlock + 3 * 4);
    EXPECT_EQ(voice.Sections()[1].Length, 44u + 2 * 384 / 3 * 4);

    const auto scr = ReadBytes(companion(".scr"));
    ASSERT_EQ(scr.size(), 10u + 500u);
    EXPECT_EQ(scr[10], 0x11);

    const auto acc = ReadBytes(companion(".acc"));
    ASSERT_EQ(acc.size(), 1024u + 2 * 168);
    for (std::size_t k = 0; k < accel.size(); ++k)
        ASSERT_EQ(core::GetU16(acc, 1024 + 2 * k), (accel[k] >> 6) + 512) << k;
    const auto reo = ReadBytes(companion(".reo"));
    ASSERT_EQ(reo.size(), 1024u + 2 * 56);
    for (std::size_t k = 0; k < rheogram.size(); ++k)
        ASSERT_EQ(static_cast<std::int16_t>(core::GetU16(reo, 1024 + 2 * k)), rheogram[k] >> 3) << k;
}

// Without an ".scr" beside the study, screening records create none; the DebugMode ".log" holds
// its mark, the device record, the fixed areas and one record per signal block.
TEST_F(CardUnpackFixture, TheDebugLogRecordsEverySignalBlock)
{
    Config().SetDebugMode(true);
    TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
    const CardFrames signal = CardSignal(writer.Layout(), 83);
    for (int b = 0; b < 5; ++b)
        writer.Signal(signal)[507] = static_cast<std::uint8_t>(0xA0 + b);
    writer.Screening(std::vector<std::uint8_t>(500, 0x11), false);
    writer.Finish();
    driver.Info.DeviceType = 7;
    ASSERT_TRUE(unpack());
    EXPECT_FALSE(std::filesystem::exists(companion(".scr")));
    const auto log = ReadBytes(companion(".log"));
    constexpr std::size_t head = 13 + sizeof(TdvxDeviceInfo) + 512 + 4098;
    ASSERT_EQ(log.size(), head + 5 * 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(log.data())), "QOR LogIO V2");
    EXPECT_EQ(log[13 + 82], 255);
    EXPECT_EQ(log[13 + sizeof(TdvxDeviceInfo)], 0xFF);
    for (std::size_t b = 0; b < 5; ++b) {
        EXPECT_EQ(log[head + 16 * b], 0xA0 + b);
        EXPECT_EQ(core::GetU32(log, head + 16 * b + 1), 83 * (b + 1));
    }
}

// Progress goes to the options' callback with kind 2 for an ECG study, at most once per pacing
// interval of the clock, and (2, 100) at the end; a false answer stops the walk as a success,
// keeping what was unpacked.
TEST_F(CardUnpackFixture, ProgressIsPacedAndCanStopTheWalk)
{
    TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
    writer.SignalRun(CardSignal(writer.Layout(), 50 * 83));
    writer.Finish();
    static std::vector<std::pair<int, int>> calls;
    static int stopAt = -1;
    calls.clear();
    options.Progress = [](int kind, int percent) {
        calls.emplace_back(kind, percent);
        return stopAt < 0 || percent < stopAt;
    };
    std::uint32_t now = 0;
    TCardUnpack u;
    u.SetClock([&now] { return now += 26; }); // a report is due every fourth block
    ASSERT_TRUE(unpack(&u));
    EXPECT_FALSE(u.Stopped());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::pair(2, 100));
    EXPECT_EQ(calls.size(), 50u / 4 + 1);
    for (const auto& [kind, percent] : calls)
        EXPECT_EQ(kind, 2);

    calls.clear();
    stopAt = 40;
    TCardUnpack stopped;
    stopped.SetClock([&now] { return now += 26; });
    ASSERT_TRUE(unpack(&stopped));
    EXPECT_TRUE(stopped.Stopped()); // the card driver then leaves the card's other areas alone
    EXPECT_LT(stopped.FramesWritten(), 50 * 83);
    EXPECT_GE(stopped.FramesWritten(), 20 * 83);
    EXPECT_EQ(ReadStudySignal(ecg, true).Frames.size(), static_cast<std::size_t>(stopped.FramesWritten()));
    stopAt = -1;
}

// The rheogram of the motion blocks runs at 15.625 Hz and its low-pass takes that rate's
// coefficients: a step passes both sections at once in part (0.1551 squared of it) and settles at
// its own level within the block, which the slower sets of the higher rates never reach.
TEST_F(CardUnpackFixture, TheRheogramLowPassTakesTheCoefficientsOfItsRate)
{
    Config().SetFiltration(1u << 14 | 1u << 16);
    TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
    driver.Desktop.RheogramChannel = 1;
    std::array<int, 56> step {};
    step.fill(8000);
    writer.Motion({}, step);
    writer.Finish();
    ASSERT_TRUE(unpack());
    const auto reo = ReadBytes(companion(".reo"));
    ASSERT_EQ(reo.size(), 1024u + 2 * 56);
    EXPECT_EQ(core::GetU16(reo, 1024), 24);
    EXPECT_NEAR(static_cast<std::int16_t>(core::GetU16(reo, 1024 + 2 * 55)), 1000, 5);
}

// The study's blocks are absolute card sectors: an image whose first byte holds a later sector of
// the card (a partition's volume) gives the same signal.
TEST_F(CardUnpackFixture, BlocksAreCardSectorsWhereverTheVolumeBegins)
{
    TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
    const CardFrames laid = writer.SignalRun(CardSignal(writer.Layout(), 12 * 83));
    writer.Finish();
    TCardUnpack u;
    ASSERT_TRUE(unpack(&u, 2048));
    EXPECT_EQ(ReadStudySignal(ecg, true).Frames, laid);
}

// A recorder without signal channels (blood pressure alone) still fills signal blocks: with the
// pressure groups (four per frame at 250 Hz, 13 frames in a block of 0xC0-0xCF) the measurement
// keeps its waveform; with voice (96 bytes a frame, 5 frames) the note is kept, numbered by its
// measurement. Neither leaves an ".ecg".
TEST_F(CardUnpackFixture, ARecordingOfBloodPressureAloneKeepsItsPressureWaveAndItsNotes)
{
    struct TCase
    {
        const char* Name;
        std::uint8_t Flags;
        std::size_t Samples; // of the measurement
        std::uint32_t NoteBytes; // of the note, 0 = no container
    };
    constexpr int Blocks = 5;
    const TCase cases[] = {
        { "pressure", 0x20, Blocks * 13 * 4, 0 },
        { "voice", 0x10, 0, 44 + Blocks * (96 * 5) / 3 * 4 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        freshCase(c.Name);
        TCardWriter writer = configure({ 0xC2, 0, 0, false, 250, 12, 1 });
        ASSERT_EQ(image.Setup.Bytes[17], 0x01);
        int group = 0;
        for (int b = 0; b < Blocks; ++b) {
            TCardExtras x;
            x.Flags = c.Flags;
            x.Voice.assign(480, static_cast<std::uint8_t>(0x40 + b));
            for (int k = 0; k < 13 * 4; ++k, ++group)
                x.Bp.push_back({ 0, 0, 2134 * (group % 1000), group % 4000 });
            writer.Signal({}, x);
        }
        writer.Measurement(600);
        const auto ad = unpackBpOnly(writer);
        ASSERT_GE(ad.size(), 2048u + 1024);
        ASSERT_EQ(core::GetU16(ad, 1024 + 34), 1);
        const std::uint32_t first = core::GetU32(ad, 1024 + 512);
        const std::uint32_t end = core::GetU32(ad, 2048);
        ASSERT_EQ(end - first, 8 * c.Samples);
        ASSERT_LE(1024u + end, ad.size());
        // Fewer records than 1.5 s at 1000 Hz: stored against a rest level of 0, pressure b /
        // 2134, the second signal c.
        for (std::size_t k = 0; k < c.Samples; ++k) {
            const std::size_t at = 1024 + first + 8 * k;
            ASSERT_EQ(core::GetU16(ad, at + 2), k % 1000) << k;
            ASSERT_EQ(core::GetU16(ad, at + 4), k % 4000) << k;
        }

        formats::TRawVolume voice;
        ASSERT_EQ(voice.Open((folder / "study.wvс").string()), c.NoteBytes != 0);
        if (c.NoteBytes) {
            ASSERT_EQ(voice.Sections().size(), 1u);
            EXPECT_EQ(voice.Sections()[0].Number, 0u);
            EXPECT_EQ(voice.Sections()[0].Length, c.NoteBytes);
        }
    }
}

// A recording without ECG channels still has its time: every block's frames count, those of the
// pressure groups (13 a block) and of voice alone (5 a block), so that a typed mark lands at the
// end of its block and each voice note is numbered by the frame where it began.
TEST_F(CardUnpackFixture, ARecordingWithoutEcgPlacesMarksAndNotesByItsFrames)
{
    TCardWriter writer = configure({ 0xC2, 0, 0, false, 250, 12, 1 });
    const auto block = [&](std::uint8_t flags, std::uint8_t markKind = 0) {
        TCardExtras x;
        x.Flags = flags;
        x.MarkKind = markKind;
        x.Voice.assign(480, 0x40);
        x.Bp.assign(13 * 4, { 0, 0, 2134 * 100, 7 });
        writer.Signal({}, x);
    };
    for (int b = 0; b < 10; ++b)
        block(b == 3 ? 0x21 : 0x20, b == 3 ? 5 : 0); // the mark ends frame 4 x 13
    block(0x10); // a note at 10 x 13
    block(0x10);
    block(0x20); // closes it
    block(0x10); // a note at 130 + 2 x 5 + 13
    block(0x20);
    writer.Measurement(600);
    unpackBpOnly(writer);

    ASSERT_EQ(events.List.size(), 1u);
    EXPECT_EQ(events.List[0].Kind, 105);
    EXPECT_EQ(events.List[0].Value, 52u);
    formats::TRawVolume voice;
    ASSERT_TRUE(voice.Open((folder / "study.wvс").string()));
    ASSERT_EQ(voice.Sections().size(), 2u);
    EXPECT_EQ(voice.Sections()[0].Number, 130u);
    EXPECT_EQ(voice.Sections()[1].Number, 153u);
}

// A block that fails its byte sum is filler in its place and nothing more: its event mark is not
// reported, a plain mark pending from before keeps its position, and the ".log" holds no record
// of it.
TEST_F(CardUnpackFixture, ABlockFailingItsByteSumIsOnlyFiller)
{
    for (const std::uint8_t badKind : { 7, 0 }) {
        SCOPED_TRACE(static_cast<int>(badKind));
        freshCase("kind" + std::to_string(badKind));
        Config().SetDebugMode(true);
        TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
        const CardFrames signal = CardSignal(writer.Layout(), 83);
        for (int b = 0; b < 40; ++b) {
            TCardExtras x;
            if (b == 5 || b == 8)
                x.Flags = 0x01;
            if (b == 8)
                x.MarkKind = badKind;
            auto& sector = writer.Signal(signal, x);
            sector[507] = static_cast<std::uint8_t>(b);
            if (b == 8)
                sector[20] ^= 0x5A;
        }
        writer.Finish();
        ASSERT_TRUE(unpack());
        ASSERT_EQ(ReadStudySignal(ecg, true).Frames.size(), 40u * 83);
        ASSERT_EQ(events.List.size(), 1u);
        EXPECT_EQ(events.List[0].Kind, 1);
        EXPECT_EQ(events.List[0].Value, 6u * 83);

        const auto log = ReadBytes(companion(".log"));
        constexpr std::size_t head = 13 + sizeof(TdvxDeviceInfo) + 512 + 4098;
        ASSERT_EQ(log.size(), head + 39 * 16);
        for (std::size_t r = 0; r < 39; ++r)
            EXPECT_NE(log[head + 16 * r], 8) << r;
    }

    // Every block bad: the signal would be filler alone, which is no study.
    freshCase("all bad");
    TCardWriter writer = configure({ 0x50, 3, 0, false, 250, 12 });
    const CardFrames signal = CardSignal(writer.Layout(), 83);
    for (int b = 0; b < 10; ++b)
        writer.Signal(signal)[20] ^= 0x5A;
    writer.Finish();
    EXPECT_FALSE(unpack());
    EXPECT_FALSE(std::filesystem::exists(ecg));
}

// Every ECG block bad: the signal would be filler alone and the unpack fails, as an unpack (not a
// file) failure. The measurement the card holds is valid all the same: its ".ad" is written.
TEST_F(CardUnpackFixture, ASignalOfFillerAloneFailsButKeepsTheMeasurements)
{
    for (const bool measured : { false, true }) {
        SCOPED_TRACE(measured);
        freshCase(measured ? "measured" : "none");
        TCardWriter writer = configure({ 0xC4, 3, 0, false, 250, 12, 1 });
        const CardFrames signal = CardSignal(writer.Layout(), writer.FramesPerBlock());
        for (int b = 0; b < 10; ++b)
            writer.Signal(signal)[20] ^= 0x5A;
        if (measured)
            writer.Measurement(600, 21);
        writer.Finish();
        driver.Desktop.OscillometricBp = 1;
        TCardUnpack u;
        EXPECT_FALSE(unpack(&u));
        EXPECT_FALSE(u.FileFailed());
        EXPECT_FALSE(std::filesystem::exists(ecg));
        ASSERT_EQ(std::filesystem::exists(companion(".ad")), measured);
        if (measured) {
            const auto ad = ReadBytes(companion(".ad"));
            ASSERT_GE(ad.size(), 2048u + 1024);
            EXPECT_EQ(core::GetU16(ad, 1024 + 34), 1);
            EXPECT_EQ(core::GetU32(std::span<const std::uint8_t>(ad.data() + 2048, 836), 8), 600u);
        }
    }
}

// A disk that fills up during blocks that carry pressure groups or voice besides their signal
// fails the unpack as on any other block, with the file error: the study's earlier signal stays
// as it was, and nothing half-written is left.
TEST_F(CardUnpackFixture, AFailedWriteOnBlocksWithPressureOrVoiceFailsTheUnpack)
{
    for (const std::uint8_t flags : { 0x20, 0x10 }) {
        SCOPED_TRACE(static_cast<int>(flags));
        freshCase("flags" + std::to_string(flags));
        TCardWriter writer = configure({ 0xC4, 3, 0, false, 250, 12, 1 });
        const CardFrames signal = CardSignal(writer.Layout(), writer.FramesPerBlock());
        for (int b = 0; b < 400; ++b) {
            TCardExtras x;
            x.Flags = flags;
            x.Voice.assign(384, 0x40);
            x.Bp.assign(11 * 4, { 0, 0, 2134 * 100, 7 });
            writer.Signal(signal, x);
        }
        writer.Finish();
        driver.Desktop.OscillometricBp = 1;
        WriteBytes(ecg, { 1, 2, 3 });
        image.Write(imagePath, 0);
        ASSERT_TRUE(card.OpenImage(imagePath.string(), 0));
        TCardUnpack u;
        u.Options = options;
        u.Options.Driver = &driver;
        // 8 KiB a file: the signal's writes fall short after some hundred blocks.
        EXPECT_EXIT(RunWithFileSizeLimit(8192, [&] { return !u.UnpackCard(&card, ecg.string()) && u.FileFailed(); }),
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadBytes(ecg), (std::vector<std::uint8_t> { 1, 2, 3 }));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string> { "card.img", "study.ecg" }));
    }
}

// Blocks flagged as voiced that carry no voice bytes (the raw layout has none) make no note, and
// so no container: none is created, and one already beside the study stays as it was.
TEST_F(CardUnpackFixture, VoiceFlagsWithoutVoiceMakeNoContainer)
{
    for (const bool existing : { false, true }) {
        SCOPED_TRACE(existing);
        freshCase(existing ? "existing" : "none");
        TCardWriter writer = configure({ 0x50, 3, 0, true, 250, 12 });
        const CardFrames signal = CardSignal(writer.Layout(), writer.FramesPerBlock());
        for (int b = 0; b < 6; ++b) {
            TCardExtras x;
            x.Flags = b >= 2 && b < 4 ? 0x10 : 0;
            writer.Signal(signal, x);
        }
        writer.Finish();
        const auto container = folder / "study.wvс";
        if (existing)
            WriteBytes(container, { 9, 8, 7 });
        ASSERT_TRUE(unpack());
        EXPECT_EQ(std::filesystem::exists(container), existing);
        if (existing) {
            EXPECT_EQ(ReadBytes(container), (std::vector<std::uint8_t> { 9, 8, 7 }));
        }
    }
}
