#include "outside/splicor/splicor.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "platform/core/dynlib.h"
#include "platform/core/mappedfile.h"
#include "platform/core/tempfolder.h"
#include "support/scratchfolder.h"

namespace {

namespace field = formats::prefixfield;
using Bytes = std::vector<std::uint8_t>;

// A recording built in code: `value` gives the upright sample of a channel at a frame.
struct Recording
{
    int Rate = 250;
    int Leads = 3;
    int Aux = 0;
    int Bits = 10;
    char Letter = 0;
    bool OffsetBinary = false; // how the samples are coded in the file
    std::int64_t Frames = 1000;
    std::function<int(std::int64_t frame, int channel)> Value = [](std::int64_t, int) { return 0; };

    Bytes Build() const
    {
        formats::StudyPrefixContent c;
        c.Rate = Rate;
        c.Channels = Leads + Aux;
        c.AuxChannels = Aux;
        c.LeadSystem = Letter;
        c.LeadsTextCount = Leads;
        c.AdcBits = Bits;
        c.Surname = "Иванов";
        c.Start = core::EncodeDateTime(2025, 6, 7, 8, 9, 10, 0);
        const auto prefix = formats::WriteStudyPrefix(c, formats::SignalWriterPrefixOptions());
        Bytes bytes(prefix.Bytes().begin(), prefix.Bytes().end());
        const int zero = 1 << (Bits - 1);
        for (std::int64_t f = 0; f < Frames; ++f)
            for (int ch = 0; ch < Leads + Aux; ++ch) {
                const int v = Value(f, ch);
                const auto code = static_cast<std::uint16_t>(OffsetBinary ? zero - v : v);
                bytes.push_back(static_cast<std::uint8_t>(code & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(code >> 8));
            }
        return bytes;
    }
};

// A converted file as the program reads it.
struct Output
{
    formats::TStudyFilePrefix Prefix;
    int Rate = 0, Channels = 0, Aux = 0, Bits = 0;
    std::int64_t Frames = 0;
    Bytes Data;

    // Upright value: the files of up to three leads store offset binary, upright values inverted.
    int Value(std::int64_t frame, int channel) const
    {
        const std::size_t at = 1024 + 2 * static_cast<std::size_t>(frame * Channels + channel);
        const int code = Data[at] | (Data[at + 1] << 8);
        return (1 << (Bits - 1)) - code;
    }
};

Output readOutput(const std::string& path)
{
    Output out;
    std::ifstream in(path, std::ios::binary);
    out.Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    out.Prefix = formats::TStudyFilePrefix::FromBytes(out.Data);
    out.Rate = out.Prefix.DigitsNumber(field::Rate);
    out.Channels = out.Prefix.DigitsNumber(field::Channels);
    out.Aux = out.Prefix.DigitsNumber(field::AuxChannels);
    out.Bits = out.Prefix.DigitsNumber(field::AdcBits);
    out.Frames = out.Channels > 0 ? static_cast<std::int64_t>(out.Data.size() - 1024) / (2 * out.Channels) : 0;
    return out;
}

constexpr std::int32_t choiceOf(int first, int second = 0, int third = 0)
{
    return first | (second << 5) | (third << 10);
}

std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

class SplicorTest : public ScratchFolderTest
{
protected:
    void TearDown() override
    {
        for (const std::string& file : m_outputs)
            std::filesystem::remove(file);
        ScratchFolderTest::TearDown();
    }

    // Converts the recording; the output is removed after the test.
    std::int32_t convert(const Recording& recording, std::int32_t& choice, std::string& target, std::int32_t flags = 0)
    {
        const std::string source = writeFile("source.ecg", recording.Build());
        const std::int32_t result = splicor::Remux(source, choice, flags, target);
        if (!target.empty())
            m_outputs.push_back(target);
        return result;
    }

    std::vector<std::string> m_outputs;
};

// Four leads at 500 per second with a pacemaker channel: three leads at 250, the sawtooth of each
// lead at the source's time of the output sample, the narrow spikes kept in the last channel.
TEST_F(SplicorTest, FourLeadsAt500BecomeThreeLeadsAt250WithTheirPacemakerChannel)
{
    Recording r;
    r.Rate = 500;
    r.Leads = 4;
    r.Aux = 1;
    r.Frames = 2001; // a trailing odd frame gives no output frame of its own
    r.Value = [](std::int64_t f, int c) {
        if (c == 4)
            return f == 301 ? 300 : f == 1203 ? -250 : 0; // one-sample spikes at odd source frames
        return (c + 1) * static_cast<int>(f % 200) - 150; // linear within each period
    };
    std::int32_t choice = 0;
    std::string target;
    ASSERT_EQ(convert(r, choice, target), SplicorOk);
    EXPECT_EQ(choice, choiceOf(1, 2, 3));
    EXPECT_EQ(std::filesystem::path(target).parent_path(), std::filesystem::path(core::ProcessTempFolder().Path()));

    const Output out = readOutput(target);
    EXPECT_TRUE(out.Prefix.HasMagic());
    EXPECT_EQ(out.Rate, 250);
    EXPECT_EQ(out.Channels, 4);
    EXPECT_EQ(out.Aux, 1);
    EXPECT_EQ(out.Bits, 10);
    EXPECT_EQ(out.Prefix.Text(field::Surname), "Иванов");
    EXPECT_EQ(out.Prefix.RawText(field::StartDate), "07.06.2025");
    ASSERT_EQ(out.Frames, 1000);
    for (std::int64_t i = 0; i < out.Frames; ++i) {
        const std::int64_t p = 2 * i;
        if (p % 200 == 0 || p % 200 == 199)
            continue; // the window reaches across the sawtooth's jump
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(out.Value(i, c), r.Value(p, c)) << "frame " << i << " lead " << c;
    }
    for (std::int64_t i = 0; i < out.Frames; ++i)
        ASSERT_EQ(out.Value(i, 3), i == 151 ? 300 : i == 602 ? -250 : 0) << "frame " << i;
}

// At 250 per second samples pass unchanged, whatever the rate does to the others; below 250 the
// output interpolates between source frames.
TEST_F(SplicorTest, RatesAtAndBelow250)
{
    Recording r;
    r.Leads = 5;
    r.Frames = 300;
    r.Value = [](std::int64_t f, int c) { return static_cast<int>((f * 37 + c * 11) % 401) - 200; };
    std::int32_t choice = choiceOf(5, 4);
    std::string target;
    ASSERT_EQ(convert(r, choice, target), SplicorOk);
    Output out = readOutput(target);
    ASSERT_EQ(out.Frames, 300);
    ASSERT_EQ(out.Channels, 2);
    for (std::int64_t i = 0; i < out.Frames; ++i) {
        ASSERT_EQ(out.Value(i, 0), r.Value(i, 4));
        ASSERT_EQ(out.Value(i, 1), r.Value(i, 3));
    }

    Recording slow;
    slow.Rate = 125;
    slow.Leads = 4;
    slow.Frames = 100;
    slow.Value = [](std::int64_t f, int c) { return static_cast<int>(f % 50) * 2 * (c + 1) - 50; };
    choice = 0;
    target.clear();
    ASSERT_EQ(convert(slow, choice, target), SplicorOk);
    out = readOutput(target);
    ASSERT_EQ(out.Frames, 200);
    for (std::int64_t i = 0; i + 1 < out.Frames; ++i) {
        const std::int64_t a = i / 2;
        if (i % 2 == 0) {
            ASSERT_EQ(out.Value(i, 1), slow.Value(a, 1)) << i;
        } else if ((a + 1) % 50 != 0) { // halfway between two frames of one period
            ASSERT_EQ(out.Value(i, 1), (slow.Value(a, 1) + slow.Value(a + 1, 1)) / 2) << i;
        }
    }
}

// A 12-lead recording: the classic Holter leads by default, any of the twelve by choice; stored
// as 8 leads, the four limb leads that are not stored are derived from I and II.
TEST_F(SplicorTest, TwelveLeadRecordings)
{
    const auto value = [](std::int64_t f, int c) { return static_cast<int>((f * 13 + c * 29) % 301) - 150; };
    Recording twelve;
    twelve.Leads = 12;
    twelve.Frames = 200;
    twelve.Value = value;
    std::int32_t choice = 0;
    std::string target;
    ASSERT_EQ(convert(twelve, choice, target), SplicorOk);
    EXPECT_EQ(choice, choiceOf(11, 7, 6)); // V5, V1, aVF
    Output out = readOutput(target);
    ASSERT_EQ(out.Channels, 3);
    for (std::int64_t i = 0; i < out.Frames; ++i) {
        ASSERT_EQ(out.Value(i, 0), value(i, 10));
        ASSERT_EQ(out.Value(i, 1), value(i, 6));
        ASSERT_EQ(out.Value(i, 2), value(i, 5));
    }

    Recording eight = twelve;
    eight.Leads = 8;
    eight.Aux = 1;
    eight.Value = [](std::int64_t f, int c) { return c == 0 ? 100 : c == 1 ? 61 : c == 8 ? 0 : 10 * c; };
    struct Case
    {
        std::int32_t Choice;
        std::vector<int> Expected; // upright values of the output leads
    };
    const std::vector<Case> cases {
        { choiceOf(3, 4, 5), { -39, -81, 70 } }, // III = II - I, aVR = -(I + II) / 2, aVL = I - II / 2
        { choiceOf(6), { 11 } }, // aVF = II - I / 2
        { 0, { 60, 20, 11 } }, // V5 (the seventh stored lead), V1 (the third), aVF
        { choiceOf(12, 0, 1), { 70, 100 } }, // an empty field in between is skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Choice);
        choice = c.Choice;
        target.clear();
        ASSERT_EQ(convert(eight, choice, target), SplicorOk);
        out = readOutput(target);
        ASSERT_EQ(out.Channels, static_cast<int>(c.Expected.size()) + 1);
        EXPECT_EQ(out.Aux, 1);
        for (std::size_t k = 0; k < c.Expected.size(); ++k)
            EXPECT_EQ(out.Value(5, static_cast<int>(k)), c.Expected[k]);
    }
}

// EASI leads (E-S, A-S, A-I) give derived standard leads, by the letter or by the caller's flag;
// restored leads pass as ordinary leads. Either way the output no longer carries the letter.
TEST_F(SplicorTest, EasiAndRestoredLeads)
{
    Recording easi;
    easi.Letter = 'E';
    easi.OffsetBinary = true;
    easi.Frames = 50;
    easi.Value = [](std::int64_t, int c) { return c == 0 ? 100 : c == 1 ? -200 : 300; };
    for (const std::int32_t flags : { 0, SplicorFlagEasi }) {
        Recording r = easi;
        if (flags != 0)
            r.Letter = 0;
        std::int32_t choice = choiceOf(11, 1, 7); // V5, I, V1
        std::string target;
        ASSERT_EQ(convert(r, choice, target, flags), SplicorOk);
        const Output out = readOutput(target);
        ASSERT_EQ(out.Channels, 3);
        EXPECT_EQ(out.Prefix.Bytes()[field::LeadSystem.Offset], 0);
        EXPECT_EQ(out.Value(10, 0), std::lround(0.179 * 100 + 0.278 * -200 + 1.097 * 300));
        EXPECT_EQ(out.Value(10, 1), std::lround(0.026 * 100 - 0.174 * -200 + 0.701 * 300));
        EXPECT_EQ(out.Value(10, 2), std::lround(0.641 * 100 - 0.391 * -200 + 0.080 * 300));
    }

    Recording restored = easi;
    restored.Letter = 'C';
    std::int32_t choice = 0;
    std::string target;
    ASSERT_EQ(convert(restored, choice, target), SplicorOk);
    EXPECT_EQ(choice, choiceOf(1, 2, 3));
    const Output out = readOutput(target);
    EXPECT_EQ(out.Prefix.Bytes()[field::LeadSystem.Offset], 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(out.Value(7, c), easi.Value(7, c));
}

// A wide file may hold plain signed values (the importers) or offset binary (the recorders); both
// give the same upright output, at every resolution.
TEST_F(SplicorTest, WideFilesOfEitherCodingGiveTheSameSignal)
{
    for (const int bits : { 10, 12, 16 })
        for (const bool offset : { false, true }) {
            SCOPED_TRACE(testing::Message() << bits << " bits, offset binary " << offset);
            Recording r;
            r.Leads = 8;
            r.Bits = bits;
            r.OffsetBinary = offset;
            r.Frames = 400;
            const int scale = 1 << (bits - 10);
            r.Value = [scale](std::int64_t f, int c) { return scale * (static_cast<int>(f % 40) * 5 - 100 + c); };
            std::int32_t choice = choiceOf(1, 12);
            std::string target;
            ASSERT_EQ(convert(r, choice, target), SplicorOk);
            const Output out = readOutput(target);
            ASSERT_EQ(out.Bits, bits);
            for (std::int64_t i = 0; i < out.Frames; ++i) {
                ASSERT_EQ(out.Value(i, 0), r.Value(i, 0));
                ASSERT_EQ(out.Value(i, 1), r.Value(i, 7)); // V6 is the eighth stored lead
            }
        }
}

// The program reads the codes as unsigned: a value above the converter's top (+M) or below the
// 16-bit range saturates instead of wrapping into its opposite.
TEST_F(SplicorTest, ValuesBeyondTheRangeSaturate)
{
    struct Case
    {
        int Bits;
        int Value;
        int Expected;
    };
    for (const Case& c : std::vector<Case> { { 10, 527, 512 }, { 10, -30000, -30000 }, { 12, 2049, 2048 },
             { 16, -32768, -32767 }, { 16, 32767, 32767 } }) {
        SCOPED_TRACE(testing::Message() << c.Bits << " bits, " << c.Value);
        Recording r;
        r.Leads = 4;
        r.Bits = c.Bits;
        r.Frames = 100;
        r.Value = [&c](std::int64_t f, int ch) { return ch == 0 && f == 50 ? c.Value : 0; };
        std::int32_t choice = 0;
        std::string target;
        ASSERT_EQ(convert(r, choice, target), SplicorOk);
        const Output out = readOutput(target);
        EXPECT_EQ(out.Value(50, 0), c.Expected);
        EXPECT_EQ(out.Value(49, 0), 0);
    }
}

// Sources that cannot be converted fail with their code and leave no file behind.
TEST_F(SplicorTest, BadSourcesAndChoicesFailWithoutLeavingFiles)
{
    const std::string folder = core::ProcessTempFolder().Path();
    const std::set<std::string> before = filesIn(folder);

    Recording good;
    good.Leads = 4;
    good.Frames = 10;
    const Bytes bytes = good.Build();
    const auto withFields = [&](std::vector<std::pair<formats::PrefixField, const char*>> fields) {
        Bytes b = bytes;
        auto prefix = formats::TStudyFilePrefix::FromBytes(b);
        for (const auto& [f, text] : fields)
            prefix.SetBytes(f, text);
        std::copy(prefix.Bytes().begin(), prefix.Bytes().end(), b.begin());
        return b;
    };
    Recording easiFour = good;
    easiFour.Letter = 'E';
    Recording fast = good;
    fast.Rate = 8000;
    fast.Frames = 31; // under one output frame

    struct Case
    {
        const char* Name;
        Bytes File;
        std::int32_t Choice;
        std::int32_t Expected;
    };
    const std::vector<Case> cases {
        { "shorter than the prefix", Bytes(bytes.begin(), bytes.begin() + 1000), 0, SplicorBadSource },
        { "prefix without a frame", Bytes(bytes.begin(), bytes.begin() + 1024 + 7), 0, SplicorBadSource },
        { "no channel count", withFields({ { field::Channels, "    " } }), 0, SplicorOk }, // leads text says 4
        { "no channel count at all", withFields({ { field::Channels, "    " }, { field::LeadsText, "" } }), 0,
            SplicorBadSource },
        { "auxiliary channels as many as channels", withFields({ { field::AuxChannels, "   4" } }), 0,
            SplicorBadSource },
        { "too many channels", withFields({ { field::Channels, "  99" } }), 0, SplicorBadSource },
        { "EASI of four leads", easiFour.Build(), 0, SplicorBadSource },
        { "under one output frame", fast.Build(), 0, SplicorBadSource },
        { "reserved choice bits", bytes, 1 << 15, SplicorBadChoice },
        { "negative choice", bytes, -1, SplicorBadChoice },
        { "lead the recording lacks", bytes, choiceOf(1, 5), SplicorBadChoice },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = writeFile("bad.ecg", c.File);
        std::int32_t choice = c.Choice;
        std::string target;
        EXPECT_EQ(splicor::Remux(source, choice, 0, target), c.Expected);
        if (c.Expected != SplicorOk) {
            EXPECT_EQ(choice, c.Choice);
            EXPECT_TRUE(target.empty());
        } else {
            std::filesystem::remove(target);
        }
    }

    std::int32_t choice = 0;
    std::string target;
    EXPECT_EQ(splicor::Remux(path("missing.ecg"), choice, 0, target), SplicorCannotOpen);
    EXPECT_EQ(splicor::Remux(m_dir.string(), choice, 0, target), SplicorCannotOpen);
    EXPECT_EQ(filesIn(folder), before);
}

// A source that cannot be mapped for want of memory asks the caller to let go of its own mapping
// and call again; the second call converts.
TEST_F(SplicorTest, MappingThatRunsOutOfMemoryAsksForASecondCall)
{
    Recording r;
    r.Leads = 4;
    const std::string source = writeFile("source.ecg", r.Build());
    int calls = 0;
    const splicor::TSourceMapper scarce = [&calls](core::MappedFile& file, const std::string& path) {
        return ++calls == 1 ? ENOMEM : file.Open(path);
    };
    std::int32_t choice = 0;
    std::string target;
    EXPECT_EQ(splicor::Remux(source, choice, 0, target, scarce), SplicorRetry);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(choice, 0);
    ASSERT_EQ(splicor::Remux(source, choice, 0, target, scarce), SplicorOk);
    m_outputs.push_back(target);
    EXPECT_EQ(readOutput(target).Frames, 1000);
}

// An output path that would not fit the caller's 260-byte buffer is refused, never cut, and the
// file is not left behind.
TEST_F(SplicorTest, OutputPathThatDoesNotFitIsRefused)
{
    std::string deep = m_dir.string();
    while (deep.size() < 300)
        deep += "/long-folder-name-for-the-temporary-files";
    std::filesystem::create_directories(deep);
    core::TempFolder folder(deep);

    Recording r;
    r.Leads = 4;
    const std::string source = writeFile("source.ecg", r.Build());
    std::int32_t choice = 0;
    std::string target;
    EXPECT_EQ(splicor::Remux(source, choice, 0, target, {}, &folder), SplicorPathTooLong);
    EXPECT_TRUE(target.empty());
    EXPECT_TRUE(filesIn(folder.Path()).empty());
}

// The entry as the program reaches it: the run-time library in the program's library folder.
TEST_F(SplicorTest, ExportedEntryOfTheRunTimeLibrary)
{
    core::DynLib library;
    ASSERT_TRUE(library.Open(core::ProgramLibraryFolder() + "/libsplicor.so")) << library.ErrorText();
    using Entry = std::int32_t (*)(const void*, const char*, char*, std::int32_t*, std::int32_t);
    const auto entry = library.Function<Entry>("_EcgRemux");
    ASSERT_NE(entry, nullptr);

    Recording r;
    r.Leads = 12;
    r.Frames = 20;
    r.Value = [](std::int64_t, int c) { return c * 10; };
    const std::string source = writeFile("twelve.ecg", r.Build());
    char buffer[SplicorTargetSize];
    std::int32_t choice = 0;
    EXPECT_EQ(entry(nullptr, nullptr, buffer, &choice, 0), SplicorBadArguments);
    EXPECT_EQ(entry(nullptr, source.c_str(), nullptr, &choice, 0), SplicorBadArguments);
    EXPECT_EQ(entry(nullptr, source.c_str(), buffer, nullptr, 0), SplicorBadArguments);

    choice = choiceOf(13);
    EXPECT_EQ(entry(nullptr, source.c_str(), buffer, &choice, 0), SplicorBadChoice);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(choice, choiceOf(13));

    choice = 0;
    ASSERT_EQ(entry(nullptr, source.c_str(), buffer, &choice, 0), SplicorOk);
    const std::string target = buffer;
    m_outputs.push_back(target);
    EXPECT_EQ(choice, choiceOf(11, 7, 6));
    const Output out = readOutput(target);
    EXPECT_EQ(out.Frames, 20);
    EXPECT_EQ(out.Value(3, 0), 100);
}

} // namespace
