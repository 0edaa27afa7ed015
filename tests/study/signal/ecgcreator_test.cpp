#include "study/signal/ecgcreator.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/datetime.h"
#include "core/format.h"
#include "core/tempfolder.h"
#include "tests/study/signal/signalfolder.h"
#include "study/signal/ecgsource.h"
#include "support/systemtime.h"

namespace {

// The stored samples after the prefix, as signed 16-bit values.
std::vector<int> samplesOf(const std::string& file)
{
    std::vector<int> values;
    for (std::size_t i = 1024; i + 1 < file.size(); i += 2)
        values.push_back(static_cast<std::int16_t>(
            static_cast<std::uint8_t>(file[i]) | (static_cast<std::uint8_t>(file[i + 1]) << 8)));
    return values;
}

std::vector<std::uint8_t> le16(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    for (int v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return bytes;
}

SYSTEMTIME systemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return testsupport::SystemTime(year, month, day, hour, minute, second);
}

TEcgCreatorParams baseParams(int channels, int aux, int format, int sourceBits)
{
    TEcgCreatorParams p;
    p.Channels = channels;
    p.AuxChannels = aux;
    p.SampleFormat = format;
    p.SourceBits = sourceBits;
    p.SourceRate = 250;
    p.StartTime = systemTime(2024, 3, 7, 9, 5, 7);
    return p;
}

class EcgCreatorTest : public SignalFolderTest
{
};

} // namespace

TEST_F(EcgCreatorTest, PrefixEqualsTheFixtureByteForByte)
{
    auto p = baseParams(3, 0, EcgFormatInt16, 12);
    p.Surname = "Иванова";
    p.FirstName = "Анна-Мария-Кристина-Луиза"; // 25 characters: cut to 20
    p.Patronymic = "Сергеевна";
    p.SexLetter = "Ж";
    p.BirthDate = systemTime(1950, 1, 1, 13, 30);
    p.LeadSystem = 'E';
    p.RecorderType = 207;
    p.SerialNumber = "SN-12345678"; // cut to 8
    p.Note = "Проба";
    p.OutputRate = 250.9;
    {
        TEcgCreator creator(path("a.ecg"), p);
        ASSERT_TRUE(creator.IsOpen());
    }

    int year = 0, month = 0, day = 0;
    core::DecodeDate(core::Date(), year, month, day);
    std::string expected(1024, '\0');
    const auto put
        = [&expected](std::size_t offset, const std::string& bytes) { expected.replace(offset, bytes.size(), bytes); };
    put(0, "QOR Prefix V 3.0");
    put(17, " 250   3   0E");
    put(32, core::Utf8ToCp1251("Отведений-3,разрядов-12"));
    put(56, core::Utf8ToCp1251("Иванова"));
    put(76, core::Utf8ToCp1251("Анна-Мария-Кристина-"));
    put(96, core::Utf8ToCp1251("Сергеевна"));
    put(116, core::Utf8ToCp1251("Ж"));
    put(117, "01.01.1950");
    put(136, core::CFormat("%4d", year - 1950));
    put(140, "07.03.2024");
    put(150, "09:05:07");
    put(158, "SN-12345");
    put(166, "207");
    put(560, "   5");
    put(564, core::Utf8ToCp1251("Проба"));
    EXPECT_EQ(ReadSignalFile(path("a.ecg")), expected);
}

TEST_F(EcgCreatorTest, UnknownDatesLeaveTheBirthFieldsEmptyAndStartToday)
{
    auto p = baseParams(1, 0, EcgFormatInt16, 10);
    p.BirthDate = systemTime(1950, 2, 30); // no such day
    p.StartTime = {};
    {
        TEcgCreator creator(path("a.ecg"), p);
    }
    const auto file = ReadSignalFile(path("a.ecg"));
    ASSERT_EQ(file.size(), 1024u);
    EXPECT_EQ(file.substr(117, 23), std::string(23, '\0'));
    EXPECT_EQ(file.substr(140, 18), core::DateToStr(core::Date()) + "00:00:00");
    EXPECT_EQ(file.substr(560, 4), "   0");
}

// Each source format, with the values the writer's rules give (M = 2^(bits - 1) and inversion of
// every channel without its mask bit, for a layout of at most 3 leads and 1 auxiliary channel).
TEST_F(EcgCreatorTest, EverySourceFormatGivesTheFixtureSamples)
{
    struct Case
    {
        const char* name;
        TEcgCreatorParams params;
        std::vector<std::uint8_t> source;
        std::vector<int> stored; // as signed 16-bit samples
    };
    std::vector<Case> cases;
    {
        // 16: 12 bits kept, M 2048, all channels inverted.
        cases.push_back({ "16", baseParams(3, 0, EcgFormatInt16, 12), le16({ 100, -100, 0, 2047, -2048, 5 }),
            { 1948, 2148, 2048, 1, 4096, 2043 } });
    }
    {
        // 32: 16 bits to 12 (shift right by 4, sign kept); channel 0 has its inversion bit.
        auto p = baseParams(2, 0, EcgFormatInt32, 16);
        p.OutputBits = 12;
        p.InversionMask = 1;
        std::vector<std::uint8_t> bytes;
        for (std::int32_t v : { -17, -17, 100000, 32 })
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        cases.push_back({ "32", p, bytes, { 2046, 2050, 8298, 2046 } });
    }
    {
        // 61: big-endian, offset -512 then gain 0.7, truncated towards zero.
        auto p = baseParams(1, 0, EcgFormatInt16BigEndian, 10);
        p.Offset = -512;
        p.Gain = 0.7;
        cases.push_back({ "61", p, { 0x03, 0xE8, 0x00, 0x00 }, { 512 - 341, 512 + 358 } });
    }
    {
        // 80: offset binary bytes, 8 bits to 10 (shift left by 2), offset -19, no channel inverted;
        // -588 lies below the file's codes and stops at code 0 instead of turning negative.
        auto p = baseParams(3, 0, EcgFormatOffset8, 8);
        p.Offset = -19;
        p.Gain = 1.0;
        p.InversionMask = 7;
        cases.push_back({ "80", p, { 178, 0, 255 }, { 512 + 124, 0, 512 + 432 } });
    }
    {
        // 160: five leads, so no offset binary: M 0 and no inversion; gain 2 saturates.
        auto p = baseParams(5, 0, EcgFormatOffset16, 16);
        p.Gain = 2.0;
        cases.push_back({ "160", p, le16({ 32768, 32768 + 1000, 32768 - 1000, 32768 + 30000, 32768 - 30000 }),
            { 0, 2000, -2000, 32767, -32768 } });
    }
    {
        // 212: three channels, so frame 1 starts with the odd value of a pair.
        auto p = baseParams(3, 0, EcgFormatPacked12, 12);
        // Pairs (100, -100), (2047, -2048), (0, -1).
        std::vector<std::uint8_t> bytes;
        const int values[] = { 100, -100, 2047, -2048, 0, -1 };
        for (int m = 0; m < 3; ++m) {
            const int a = values[2 * m] & 0xFFF, b = values[2 * m + 1] & 0xFFF;
            bytes.push_back(static_cast<std::uint8_t>(a & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(((a >> 8) & 0x0F) | ((b >> 4) & 0xF0)));
            bytes.push_back(static_cast<std::uint8_t>(b & 0xFF));
        }
        cases.push_back({ "212", p, bytes, { 1948, 2148, 1, 4096, 2048, 2049 } });
    }
    {
        // 16-bit offset binary stores unsigned codes: the most negative value saturates at the
        // top code instead of wrapping to 0.
        cases.push_back({ "16 to 16 bits", baseParams(1, 0, EcgFormatInt16, 16), le16({ -32768, 32767, 0 }),
            { -1 /* 65535 */, 1, -32768 /* 32768 */ } });
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = path(std::string("f") + c.name + ".ecg");
        {
            TEcgCreator creator(file, c.params);
            ASSERT_TRUE(creator.IsOpen());
            creator.AppendSamples(c.source);
        }
        EXPECT_EQ(samplesOf(ReadSignalFile(file)), c.stored);

        TEcgSource store;
        ASSERT_TRUE(store.Open(file) || c.params.Channels - c.params.AuxChannels > 3);
        if (store.Status == 0) {
            ASSERT_EQ(store.SampleCount * store.Channels, static_cast<std::int64_t>(c.stored.size()));
            for (std::size_t i = 0; i < c.stored.size(); ++i)
                EXPECT_EQ(store.Data[i], c.stored[i]) << i;
        }
    }
}

TEST_F(EcgCreatorTest, SignedUprightValuesAreStoredAsTheRecordersStoreThem)
{
    // 1 mV = 100 x 2^(bits - 10) ADC units; the pacemaker channel at rest gives the rest level.
    auto p = baseParams(3, 1, EcgFormatInt16, 12);
    {
        TEcgCreator creator(path("r.ecg"), p);
        creator.AppendSamples(le16({ 400, -400, 0, 1, 0, 0 }));
    }
    TEcgSource store;
    ASSERT_TRUE(store.Open(path("r.ecg")));
    EXPECT_EQ(store.AuxChannels, 1);
    EXPECT_EQ(store.AdcBits, 12);
    EXPECT_EQ(store.Data[0], 2048 - 400); // +1 mV lies below the rest level
    EXPECT_EQ(store.Data[1], 2048 + 400);
    EXPECT_EQ(store.Data[2], 2048);
    EXPECT_EQ(store.Data[5], 2048);
}

TEST_F(EcgCreatorTest, ResamplingAndRateRules)
{
    // 1000 frames at 500 per second become 500 frames, output frame i being source frame 2i.
    auto p = baseParams(1, 0, EcgFormatInt16, 12);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 1000; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(i >> 8));
    }
    {
        TEcgCreator creator(path("r.ecg"), p);
        creator.AppendSamples(bytes, 500);
    }
    auto stored = samplesOf(ReadSignalFile(path("r.ecg")));
    ASSERT_EQ(stored.size(), 500u);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(stored[i], 2048 - 2 * i) << i;

    // Upsampling interpolates linearly, truncating towards zero: 0, 5 at 125 give 0, 2, 5, 5.
    {
        TEcgCreator creator(path("u.ecg"), p);
        creator.AppendSamples(le16({ 0, 5 }), 125);
    }
    EXPECT_EQ(samplesOf(ReadSignalFile(path("u.ecg"))), (std::vector<int> { 2048, 2046, 2043, 2043 }));

    // Rates less than 1 apart are copied frame by frame.
    p.SourceRate = 250.5;
    {
        TEcgCreator creator(path("c.ecg"), p);
        creator.AppendSamples(std::span(bytes).first(20));
    }
    EXPECT_EQ(samplesOf(ReadSignalFile(path("c.ecg"))).size(), 10u);
}

// A gain far below 0.001 (a 24-bit source of +-8.4 mV over +-8,388,607 at 400 units per mV) is
// applied like any other: the values land where the source's millivolts put them, not at the rail.
TEST_F(EcgCreatorTest, EveryPositiveGainIsApplied)
{
    auto p = baseParams(1, 0, EcgFormatInt32, 12);
    p.Gain = 0.0004;
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t v : { 1000001, -2500001, 8388607, 0 })
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    {
        TEcgCreator creator(path("g.ecg"), p);
        creator.AppendSamples(bytes);
    }
    // 1 mV, -2.5 mV, 8.4 mV (beyond the 12-bit range: the rail) and 0, upright values inverted.
    EXPECT_EQ(samplesOf(ReadSignalFile(path("g.ecg"))), (std::vector<int> { 2048 - 400, 2048 + 1000, 0, 2048 }));
}

// Going down from 500 to 250 per second the leads are interpolated, but the pacemaker channel
// keeps a spike one source frame wide wherever it falls, once, and returns to rest after it.
TEST_F(EcgCreatorTest, ResamplingKeepsPacemakerSpikes)
{
    auto p = baseParams(2, 1, EcgFormatInt16, 12);
    p.InversionMask = -1; // stored as given, around 2048
    const int rest = -500;
    const int spike = 700;
    std::vector<int> values;
    for (int f = 0; f < 40; ++f) {
        values.push_back(f); // the lead: a ramp
        values.push_back(f == 7 || f == 20 || f == 31 || f == 32 ? spike : rest);
    }
    std::vector<std::uint8_t> bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    {
        TEcgCreator creator(path("p.ecg"), p);
        creator.AppendSamples(bytes, 500);
    }
    const std::vector<int> stored = samplesOf(ReadSignalFile(path("p.ecg")));
    ASSERT_EQ(stored.size(), 40u);
    std::vector<int> spikesAt;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(stored[static_cast<std::size_t>(2 * i)], 2048 + 2 * i) << i;
        const int aux = stored[static_cast<std::size_t>(2 * i + 1)] - 2048;
        EXPECT_TRUE(aux == rest || aux == spike) << i;
        if (aux == spike)
            spikesAt.push_back(i);
    }
    // Output i gathers source frames 2i - 1 and 2i: 7 -> 4, 20 -> 10, 31 and 32 -> 16.
    EXPECT_EQ(spikesAt, (std::vector<int> { 4, 10, 16 }));
}

TEST_F(EcgCreatorTest, SilenceHoldsTheRestValue)
{
    {
        TEcgCreator creator(path("s3.ecg"), baseParams(3, 0, EcgFormatInt16, 12));
        creator.AppendSilence(1000);
    }
    const auto file = ReadSignalFile(path("s3.ecg"));
    EXPECT_EQ(file.size(), 1024u + 1500u);
    EXPECT_EQ(samplesOf(file), std::vector<int>(750, 2048));

    {
        TEcgCreator creator(path("s13.ecg"), baseParams(13, 1, EcgFormatInt16, 12));
        creator.AppendSilence(8);
    }
    const auto wide = ReadSignalFile(path("s13.ecg"));
    EXPECT_EQ(wide.substr(32, 24), core::Utf8ToCp1251("Отведений12,разрядов-12") + '\0');
    EXPECT_EQ(samplesOf(wide), std::vector<int>(26, 0));
}

TEST_F(EcgCreatorTest, BlockAlignment)
{
    const struct
    {
        int format, channels, align;
    } cases[] = { { 212, 1, 3 }, { 16, 1, 2 }, { 212, 3, 9 }, { 212, 2, 3 }, { 80, 3, 3 }, { 32, 2, 8 } };
    for (const auto& c : cases) {
        TEcgCreator creator(path("b.ecg"), baseParams(c.channels, 0, c.format, 12));
        EXPECT_EQ(creator.GetBlockAlign(), c.align) << c.format << " x " << c.channels;
    }
}

TEST_F(EcgCreatorTest, ImpossibleParametersCreateNoFile)
{
    const TEcgCreatorParams cases[] = {
        baseParams(1, 0, 24, 12), // unknown sample format
        baseParams(0, 0, EcgFormatInt16, 12),
        baseParams(2, 3, EcgFormatInt16, 12),
        baseParams(2, -1, EcgFormatInt16, 12),
    };
    for (const auto& p : cases) {
        TEcgCreator creator(path("x.ecg"), p);
        EXPECT_FALSE(creator.IsOpen());
        EXPECT_EQ(creator.GetBlockAlign(), 1);
        creator.AppendSamples(le16({ 1, 2, 3 }));
        creator.AppendSilence(1000);
    }
    EXPECT_TRUE(FolderEntries(m_folder.Path()).empty());

    TEcgCreator missing("/nonexistent-folder/x.ecg", baseParams(1, 0, EcgFormatInt16, 12));
    EXPECT_FALSE(missing.IsOpen());
}

TEST_F(EcgCreatorTest, FileTakesItsNameOnlyWhenComplete)
{
    const auto file = path("a.ecg");
    std::ofstream(file) << "old recording";
    {
        TEcgCreator creator(file, baseParams(1, 0, EcgFormatInt16, 12));
        creator.AppendSilence(1000);
        EXPECT_EQ(ReadSignalFile(file), "old recording");
        EXPECT_EQ(FolderEntries(m_folder.Path()).size(), 2u);
    }
    EXPECT_EQ(ReadSignalFile(file).size(), 1024u + 500u);
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string> { "a.ecg" });
}

TEST_F(EcgCreatorTest, ReadFrameStaysInsideTheBlock)
{
    TEcgCreator creator(path("a.ecg"), baseParams(3, 0, EcgFormatPacked12, 12));
    const std::vector<std::uint8_t> bytes(7, 0xFF); // 4 values and a half
    std::int32_t values[3] = { 9, 9, 9 };
    EXPECT_TRUE(creator.ReadFrame(bytes, 0, values));
    EXPECT_EQ(values[0], -1);
    EXPECT_FALSE(creator.ReadFrame(bytes, 1, values));
    EXPECT_EQ(values[0], 0);
    EXPECT_FALSE(creator.ReadFrame(bytes, -1, values));
    EXPECT_FALSE(creator.ReadFrame(bytes, std::int64_t { 1 } << 62, values));
    std::int32_t few[2];
    EXPECT_FALSE(creator.ReadFrame(bytes, 0, few));
    // A block with a trailing part frame converts only its whole frames.
    creator.AppendSamples(bytes);
}

namespace {

// Runs in a child process: a file-size limit makes the sample writes fall short.
[[noreturn]] void writePastTheSizeLimit(const std::string& file)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit { 4096, 4096 };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool openAfter = true;
    {
        TEcgCreator creator(file, baseParams(1, 0, EcgFormatInt16, 12));
        creator.AppendSilence(100000);
        openAfter = creator.IsOpen();
        creator.AppendSilence(1000);
    }
    std::exit(openAfter ? 1 : 0);
}

} // namespace

TEST_F(EcgCreatorTest, AShortWriteClosesTheWriterAndKeepsWhatWasWritten)
{
    const auto file = path("full.ecg");
    EXPECT_EXIT(writePastTheSizeLimit(file), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadSignalFile(file).size(), 4096u);
}
