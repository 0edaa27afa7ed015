#include "study/signal/ecgsource.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "foundation/progress.h"
#include "support/reportrecorder.h"

using formats::TStudyFilePrefix;
namespace f = formats::prefixfield;

namespace {

// Builds the header that the tests vary by layout, ADC bits, rate and lead system letter. The
// default letter 0 and rate 250 give a signal that opens without conversion as long as it has 1 to
// 3 leads and at most one auxiliary channel.
TStudyFilePrefix prefixFor(int channels, int aux, int adcBits, int rate = 250, char letter = 0)
{
    formats::StudyPrefixContent c;
    c.Rate = rate;
    c.Channels = channels;
    c.AuxChannels = aux;
    c.LeadSystem = letter;
    // The leads text counts leads only, so 4 channels with 1 auxiliary channel are announced as 3
    // here while the channel field says 4.
    c.LeadsTextCount = channels - aux;
    c.AdcBits = adcBits;
    c.Start = 45358.99990740741; // 07.03.2024 23:59:52
    return formats::WriteStudyPrefix(c, formats::SignalWriterPrefixOptions());
}

// A prefix followed by `frames` frames; sample (i, c) = value(i, c). `extra` bytes of a part
// frame follow.
void writeSignal(const std::string& path, const TStudyFilePrefix& prefix, std::int64_t frames, int channels,
    const std::function<int(std::int64_t, int)>& value, std::size_t extra = 0)
{
    // The frame count and channel count are independent of the prefix, so a test can write a
    // header that disagrees with the data behind it.
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(value(i, c)));
    // The stream closes when the function returns, so the file is complete on disk before a test
    // opens or maps it. Truncating lets a test reuse one name for several signals.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(prefix.Bytes().data()), 1024);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    out << std::string(extra, 'x');
}

// Gives each channel its own offset and keeps values within 0 to 999, which fits 10 ADC bits.
// Frame 0 is 0, 100, 200 and frame 143 starts with 1001 % 1000 = 1, so a mix-up of channels or
// neighbouring frames shows in a comparison.
int rampValue(std::int64_t i, int c)
{
    return static_cast<int>((i * 7 + c * 100) % 1000);
}

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::vector<std::string> sourceFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting makes the list comparable with a fixed
    // expected one.
    std::sort(names.begin(), names.end());
    return names;
}

class EcgSourceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
    std::string path(const std::string& name) { return m_folder.Path() + "/" + name; }

    // A hook that writes a 3-lead signal of `frames` frames (and counts its calls).
    std::function<std::int32_t(const std::string&, std::string&)> converter(std::int64_t frames = 2000, int leads = 3)
    {
        // The counter belongs to the fixture, not to the hook, so names run on across all hooks of
        // one test: converted1.ecg, converted2.ecg and so on. Returning 0 with a target name
        // reports success. The hook holds a pointer to the fixture and must not outlive it.
        return [this, frames, leads](const std::string&, std::string& target) {
            ++m_conversions;
            target = path("converted" + std::to_string(m_conversions) + ".ecg");
            writeSignal(target, prefixFor(leads, 0, 12), frames, leads, rampValue);
            return 0;
        };
    }

    core::TempFolder m_folder { std::filesystem::current_path().string() };
    int m_conversions = 0;
};

} // namespace

// Follows one store from unopened (status 1) to mapped (status 0) and back, checking that Close
// restores the unopened values and leaves an ordinary source file alone.
TEST_F(EcgSourceTest, MapsAPrefixedSignal)
{
    const auto file = path("a.ecg");
    // The 5 extra bytes are less than one frame of 4 x 2 = 8 bytes: 2405 data bytes give 300 whole
    // frames, while DataSize still counts all 2405.
    writeSignal(file, prefixFor(4, 1, 12, 250, 'A'), 300, 4, rampValue, 5);
    TEcgSource s;
    EXPECT_EQ(s.Status, 1u);
    ASSERT_TRUE(s.Open(file));
    EXPECT_EQ(s.Status, 0u);
    EXPECT_EQ(s.FileName, file);
    EXPECT_EQ(s.SourceFileName, "");
    EXPECT_EQ(s.Channels, 4);
    EXPECT_EQ(s.AuxChannels, 1);
    EXPECT_EQ(s.LastChannel, 3);
    EXPECT_EQ(s.SampleCount, 300); // the part frame at the end is ignored
    EXPECT_EQ(s.DataSize, 300 * 8 + 5);
    EXPECT_EQ(s.FrameSize, 8);
    // Bytes per frame taken by the leads alone: 3 leads x 2 bytes, without the auxiliary channel.
    EXPECT_EQ(s.LeadsSize, 6);
    EXPECT_EQ(s.DataOffset, 1024);
    EXPECT_EQ(s.AdcBits, 12);
    EXPECT_TRUE(s.IsLeadSystemA());
    EXPECT_EQ(s.TempFlags, 0);
    // Samples are read straight from the mapping, so Data is valid only while the file stays
    // mapped; Close sets both pointers to null.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(s.Data), s.MapBase + 1024);
    for (std::int64_t i = 0; i < s.SampleCount; ++i)
        for (int c = 0; c < s.Channels; ++c)
            ASSERT_EQ(s.Data[i * s.Channels + c], rampValue(i, c));
    EXPECT_EQ(s.StartTime.wYear, 2024);
    EXPECT_EQ(s.StartTime.wMonth, 3);
    EXPECT_EQ(s.StartTime.wDay, 7);
    EXPECT_EQ(s.StartTime.wHour, 23);
    EXPECT_EQ(s.StartTime.wMinute, 59);
    EXPECT_EQ(s.StartTime.wSecond, 52);

    s.Close();
    EXPECT_EQ(s.Status, 1u);
    EXPECT_EQ(s.MapBase, nullptr);
    EXPECT_EQ(s.Data, nullptr);
    EXPECT_EQ(s.Channels, 0);
    EXPECT_EQ(s.LastChannel, -1);
    EXPECT_EQ(s.AdcBits, 10);
    EXPECT_EQ(s.FileName, "");
    EXPECT_TRUE(exists(file));
}

// Each case damages or changes one field of a valid 3-channel, 12-bit header and checks which
// value the store falls back to. No hook is set, so a successful Open also shows that the edited
// header needs no conversion.
TEST_F(EcgSourceTest, HeaderFieldsFollowTheStoresNumberRule)
{
    struct Case
    {
        const char* name;
        std::function<void(TStudyFilePrefix&)> edit;
        std::int32_t channels;
        std::int32_t adcBits;
        std::uint32_t leadSystem;
    };
    // ADC bits outside the accepted range fall back to 10: 7 and 17 are rejected, 16 is kept. An
    // unreadable channel field falls back to the leads text, and "  -2" is read as 2.
    const Case cases[] = {
        { "channels from the two characters at 32",
            [](TStudyFilePrefix& p) {
                p.SetBytes(f::Channels, "    ");
                p.SetBytes(f::LeadsText, "02");
            },
            2, 10, 0 },
        { "channels from the leads text", [](TStudyFilePrefix& p) { p.SetBytes(f::Channels, "    "); }, 3, 12, 0 },
        { "rate 300 counts as 250", [](TStudyFilePrefix& p) { p.SetBytes(f::Rate, " 300"); }, 3, 12, 0 },
        { "no rate counts as 250", [](TStudyFilePrefix& p) { p.SetBytes(f::Rate, ""); }, 3, 12, 0 },
        { "ADC bits 7", [](TStudyFilePrefix& p) { p.SetBytes(f::AdcBits, "07"); }, 3, 10, 0 },
        { "ADC bits 17", [](TStudyFilePrefix& p) { p.SetBytes(f::AdcBits, "17"); }, 3, 10, 0 },
        { "ADC bits 16", [](TStudyFilePrefix& p) { p.SetBytes(f::AdcBits, "16"); }, 3, 16, 0 },
        { "a minus sign is skipped", [](TStudyFilePrefix& p) { p.SetBytes(f::Channels, "  -2"); }, 2, 12, 0 },
        { "letter a in lower case", [](TStudyFilePrefix& p) { p.SetBytes(f::LeadSystem, "a"); }, 3, 12, 0x10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto prefix = prefixFor(3, 0, 12);
        c.edit(prefix);
        writeSignal(path("h.ecg"), prefix, 100, 3, rampValue);
        TEcgSource s;
        ASSERT_TRUE(s.Open(path("h.ecg")));
        EXPECT_EQ(s.Channels, c.channels);
        // The file holds 100 x 3 = 300 samples whatever the header says, so a header read as 2
        // channels yields 150 frames.
        EXPECT_EQ(s.SampleCount, 300 / c.channels);
        EXPECT_EQ(s.AdcBits, c.adcBits);
        EXPECT_EQ(s.LeadSystem, c.leadSystem);
    }
}

// Status 2 means the path can't be opened as a file, 3 that there are no usable channels or
// samples, and 4 that the layout or rate can't be used as it is. After each of them the store must
// hold no mapping, name or sample count.
TEST_F(EcgSourceTest, FailedOpensReportTheirStatusAndLeaveTheStoreReleased)
{
    // Both helpers write the file and return its path, so the table below creates its own input
    // while it is being initialised.
    const auto bytes = [this](const std::string& name, const std::string& content) {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    };
    const auto prefixed
        = [this](const std::string& name, const TStudyFilePrefix& prefix, std::int64_t frames, int channels) {
              writeSignal(path(name), prefix, frames, channels, rampValue);
              return path(name);
          };
    // A valid header on its own: cut to 100 bytes it is too short to read, and whole it is
    // followed by no samples. Both end in status 3.
    const std::string fullPrefix(reinterpret_cast<const char*>(prefixFor(3, 0, 10).Bytes().data()), 1024);
    const struct
    {
        const char* name;
        std::string file;
        std::uint32_t status;
    } cases[] = {
        { "missing", path("missing.ecg"), 2 },
        { "a folder", m_folder.Path(), 2 },
        { "empty", bytes("empty.ecg", ""), 3 },
        { "shorter than the prefix", bytes("short.ecg", fullPrefix.substr(0, 100)), 3 },
        { "prefix only", bytes("prefix.ecg", fullPrefix), 3 },
        { "no channels", prefixed("zero.ecg", prefixFor(0, 0, 10), 10, 1), 3 },
        { "more auxiliary channels than channels", prefixed("aux.ecg", prefixFor(1, 2, 10), 10, 1), 4 },
        { "no leads", prefixed("noleads.ecg", prefixFor(1, 1, 10), 10, 1), 4 },
        { "8 leads without a hook", prefixed("eight.ecg", prefixFor(8, 0, 10), 10, 8), 4 },
        { "two auxiliary channels without a hook", prefixed("twoaux.ecg", prefixFor(4, 2, 10), 10, 4), 4 },
        { "rate 500 without a hook", prefixed("rate.ecg", prefixFor(3, 0, 10, 500), 10, 3), 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEcgSource s;
        EXPECT_FALSE(s.Open(c.file));
        EXPECT_EQ(s.Status, c.status);
        EXPECT_EQ(s.MapBase, nullptr);
        EXPECT_EQ(s.Data, nullptr);
        EXPECT_EQ(s.FileName, "");
        EXPECT_EQ(s.SampleCount, 0);
    }
}

// Class 0 opens as it is, 1 is usable but its lead system calls for conversion, 2 must be
// converted because of its layout or rate, and 3 is impossible. With 12 leads at 500 per second
// and letter E the result is 2, so the layout and rate outrank the letter.
TEST_F(EcgSourceTest, ClassifiesHeaders)
{
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(3, 0, 10)), 0);
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(4, 1, 10, 250, 'A')), 0);
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(3, 0, 10, 250, 'E')), 1);
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(3, 0, 10, 250, 'c')), 1);
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(4, 0, 10)), 2);
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(5, 2, 10)), 2);
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(3, 0, 10, 125)), 2);
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(12, 0, 10, 500, 'E')), 2);
    EXPECT_EQ(TEcgSource::ClassifyHeader(prefixFor(1, 2, 10)), 3);
}

TEST_F(EcgSourceTest, ALayoutThatNeedsConversionOpensThroughTheHook)
{
    const auto source = path("twelve.ecg");
    // Eight stored leads are treated as a twelve-lead source, which is why GetSourceLeadCount
    // gives 12 below although the file has 8 channels.
    writeSignal(source, prefixFor(8, 0, 12), 100, 8, rampValue);
    TEcgSource s;
    std::string seenSource;
    auto convert = converter();
    // Wraps the fixture's hook to record which file the store hands over; the captured locals have
    // to live as long as the store may convert, including during Reopen.
    s.OnConvert = [&](const std::string& from, std::string& target) {
        seenSource = from;
        return convert(from, target);
    };
    ASSERT_TRUE(s.Open(source));
    EXPECT_EQ(seenSource, source);
    const auto converted = path("converted1.ecg");
    EXPECT_EQ(s.FileName, converted);
    EXPECT_EQ(s.SourceFileName, source);
    EXPECT_EQ(s.Channels, 3);
    EXPECT_EQ(s.SampleCount, 2000);
    EXPECT_EQ(s.TempFlags, 1);
    EXPECT_EQ(s.GetSourceLeadCount(), 12);
    EXPECT_TRUE(s.IsTwelveLeadSource());
    EXPECT_EQ(s.GetSourceAuxChannels(), 0);
    EXPECT_EQ(s.GetSourceSampleRate(), 250);

    // Creates a copy beside the converted file, so that the next step can show both being removed
    // together.
    ASSERT_TRUE(s.SetFiltered(true));
    EXPECT_TRUE(exists(converted + ".flt"));
    // Opening again converts again; the aligned view is off afterwards.
    ASSERT_TRUE(s.Reopen());
    // The second conversion went to converted2.ecg; the first file and its copy are gone by then,
    // and Close removes the second.
    EXPECT_EQ(m_conversions, 2);
    EXPECT_FALSE(s.Filtered);
    EXPECT_FALSE(exists(converted));
    EXPECT_FALSE(exists(converted + ".flt"));
    s.Close();
    EXPECT_EQ(sourceFolderEntries(m_folder.Path()), std::vector<std::string> { "twelve.ecg" });
}

// Covers what Open makes of the hook's return value and of the file it names. The source has 8
// leads, so it can't be opened without a conversion, and every hook failure is a failed Open.
TEST_F(EcgSourceTest, HookResults)
{
    const auto source = path("eight.ecg");
    writeSignal(source, prefixFor(8, 0, 12), 100, 8, rampValue);

    TEcgSource failing;
    // An error code other than 5 is passed on unchanged as the store's status.
    failing.OnConvert = [](const std::string&, std::string&) { return 7; };
    EXPECT_FALSE(failing.Open(source));
    EXPECT_EQ(failing.Status, 7u);

    // 5 asks for a second call with the source unmapped.
    TEcgSource again;
    std::vector<bool> mappedAtCall;
    auto convert = converter();
    again.OnConvert = [&](const std::string& from, std::string& target) {
        mappedAtCall.push_back(again.MapBase != nullptr);
        // The first call returns 5 before the fixture's hook runs, so the counter stays at 0 and
        // the second call writes converted1.ecg.
        return mappedAtCall.size() == 1 ? 5 : convert(from, target);
    };
    ASSERT_TRUE(again.Open(source));
    EXPECT_EQ(mappedAtCall, (std::vector<bool> { true, false }));
    EXPECT_EQ(again.Channels, 3);
    again.Close();

    // A converted file that still needs conversion is refused and deleted.
    TEcgSource wrong;
    // Five leads are again too many. The store doesn't convert a second time but gives up with
    // status 4.
    wrong.OnConvert = converter(2000, 5);
    EXPECT_FALSE(wrong.Open(source));
    EXPECT_EQ(wrong.Status, 4u);
    EXPECT_FALSE(exists(path("converted2.ecg")));

    // So is one without samples.
    TEcgSource empty;
    empty.OnConvert = converter(0);
    EXPECT_FALSE(empty.Open(source));
    EXPECT_EQ(empty.Status, 3u);
    EXPECT_FALSE(exists(path("converted3.ecg")));

    // A hook that names no file converted nothing.
    TEcgSource nothing;
    nothing.OnConvert = [](const std::string&, std::string&) { return 0; };
    EXPECT_FALSE(nothing.Open(source));
    EXPECT_EQ(nothing.Status, 4u);

    // Only the source is left: files from refused conversions were deleted at once, and the
    // accepted one when its store closed.
    EXPECT_EQ(sourceFolderEntries(m_folder.Path()), std::vector<std::string> { "eight.ecg" });
}

TEST_F(EcgSourceTest, ALeadSystemThatNeedsConversion)
{
    const auto easi = path("easi.ecg");
    writeSignal(easi, prefixFor(3, 0, 12, 250, 'E'), 100, 3, rampValue);

    // The hook failing leaves the signal open as it is.
    TEcgSource unconverted;
    // The same kind of failure makes Open fail for 8 leads; here the 3 leads at 250 per second can
    // be used as they stand, so conversion is optional.
    unconverted.OnConvert = [](const std::string&, std::string&) { return 9; };
    ASSERT_TRUE(unconverted.Open(easi));
    EXPECT_EQ(unconverted.FileName, easi);
    EXPECT_TRUE(unconverted.IsEasi());
    EXPECT_EQ(unconverted.TempFlags, 0);
    // The source getters describe a conversion that took place, so an unconverted signal reports 0
    // leads here.
    EXPECT_EQ(unconverted.GetSourceLeadCount(), 0);

    // Converted, it is a temporary file like any other: deleted when released.
    TEcgSource converted;
    converted.OnConvert = converter();
    ASSERT_TRUE(converted.Open(easi));
    EXPECT_EQ(converted.TempFlags, 1);
    EXPECT_EQ(converted.SourceFileName, easi);
    EXPECT_EQ(converted.GetSourceLeadCount(), 3);
    converted.Close();
    EXPECT_FALSE(exists(path("converted1.ecg")));
}

TEST_F(EcgSourceTest, RateConversionAndSampleCounts)
{
    const auto source = path("fast.ecg");
    writeSignal(source, prefixFor(3, 0, 12, 500), 100, 3, rampValue);
    TEcgSource s;
    // Without an open signal there is no other rate, and counts pass through unchanged.
    EXPECT_EQ(s.ToSourceRate(250), 250);
    s.OnConvert = converter();
    ASSERT_TRUE(s.Open(source));
    // A changed rate is flagged with 2, where the lead conversions in the tests above give 1.
    EXPECT_EQ(s.TempFlags, 2);
    EXPECT_EQ(s.GetSourceSampleRate(), 500);
    const struct
    {
        // The source runs at 500 and the converted file at 250 per second, a factor of 2. Going
        // back, halves round up: 1 gives 1 and 3 gives 2. The last case is 24 hours at 250 per
        // second.
        std::int64_t count, toSource, fromSource;
    } cases[] = { { 250, 500, 125 }, { 1, 2, 1 }, { 3, 6, 2 }, { 0, 0, 0 }, { 21'600'000, 43'200'000, 10'800'000 } };
    for (const auto& c : cases) {
        EXPECT_EQ(s.ToSourceRate(c.count), c.toSource) << c.count;
        EXPECT_EQ(s.FromSourceRate(c.count), c.fromSource) << c.count;
    }
}

TEST_F(EcgSourceTest, OpenRawTakesTheLayoutItIsGiven)
{
    const auto file = path("raw.dat");
    // The header claims 0 channels and 10 bits, so the expected 1 or 2 channels and 12 bits can
    // come only from the arguments.
    writeSignal(file, prefixFor(0, 0, 10), 50, 2, rampValue);
    const struct
    {
        std::int32_t channels;
        bool aux;
        std::int32_t offset;
        std::uint32_t status;
        // The file has 1024 + 50 x 2 x 2 = 1224 bytes. One channel from offset 256 therefore
        // covers (1224 - 256) / 2 = 484 samples, part of them header bytes. Odd and negative
        // offsets are refused with 4, an offset past the end with 3.
        std::int64_t samples;
    } cases[] = {
        { 2, false, 1024, 0, 50 },
        { 2, true, 1024, 0, 50 },
        { 1, false, 256, 0, 484 },
        { 4, false, 1024, 4, 0 },
        { 1, true, 1024, 4, 0 },
        { 2, false, 1023, 4, 0 },
        { 2, false, -2, 4, 0 },
        { 2, false, 4096, 3, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels * 10000 + c.offset);
        TEcgSource s;
        const SYSTEMTIME start { 2024, 3, 0, 7, 1, 2, 3, 0 };
        // Raw data brings no start time of its own; the one set beforehand has to survive OpenRaw,
        // as the hour check shows.
        s.SetStartTime(&start);
        EXPECT_EQ(s.OpenRaw(file, c.channels, c.aux, c.offset, 12), c.status == 0);
        EXPECT_EQ(s.Status, c.status);
        EXPECT_EQ(s.SampleCount, c.samples);
        if (c.status == 0) {
            EXPECT_EQ(s.AuxChannels, c.aux ? 1 : 0);
            EXPECT_EQ(s.AdcBits, 12);
            EXPECT_EQ(s.DataOffset, c.offset);
            EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(s.Data), s.MapBase + c.offset);
            EXPECT_EQ(s.StartTime.wHour, 1);
        }
    }
}

// The lead system flags replace one another when set: turning on 0x20 drops the A bit, and turning
// on 0x40 drops 0x20. Clearing a flag that isn't set leaves the others as they are.
TEST_F(EcgSourceTest, LeadSystemBits)
{
    TEcgSource s;
    s.LeadSystem = TEcgSource::LeadSystemBitA;
    s.SetEasi(true);
    s.SetRestoredLeads(false);
    EXPECT_EQ(s.LeadSystem, 0x20u);
    s.SetRestoredLeads(true);
    EXPECT_EQ(s.LeadSystem, 0x40u);
    EXPECT_TRUE(s.HasRestoredLeads());
    EXPECT_FALSE(s.IsEasi());
    s.SetEasi(false);
    EXPECT_EQ(s.LeadSystem, 0x40u);
}

TEST_F(EcgSourceTest, SampleTimes)
{
    TEcgSource s;
    // SYSTEMTIME lists the day of the week third, so this is 31 December, one second before
    // midnight, to make the sum carry into the next year.
    const SYSTEMTIME start { 2024, 12, 0, 31, 23, 59, 59, 7 };
    s.SetStartTime(&start);
    // Samples are 4 ms apart at 250 per second, and the start is cut down to that grid: 7 ms
    // becomes 4 ms.
    EXPECT_EQ(s.StartTime.wMilliseconds, 4);
    SYSTEMTIME t;
    ASSERT_TRUE(s.SampleToSystemTime(250, t));
    EXPECT_EQ(t.wYear, 2025);
    EXPECT_EQ(t.wMonth, 1);
    EXPECT_EQ(t.wDay, 1);
    EXPECT_EQ(t.wHour, 0);
    EXPECT_EQ(t.wSecond, 0);
    EXPECT_EQ(t.wMilliseconds, 4);
    ASSERT_TRUE(s.SampleToSystemTime(1, t));
    EXPECT_EQ(t.wMilliseconds, 8);
    // A null start time clears the stored one, after which no sample can be given a time.
    s.SetStartTime(nullptr);
    EXPECT_FALSE(s.SampleToSystemTime(250, t));
}

// Starts each test with an opened 5000-frame signal, long enough for the alignment filter.
class EcgSourceFilterTest : public EcgSourceTest
{
protected:
    void SetUp() override
    {
        EcgSourceTest::SetUp();
        m_file = path("day.ecg");
        // Leads rest at 300 and 400 with a beat of 200 on every 250th frame; channel 2 is
        // auxiliary and runs through 900 to 904. Different levels show that each lead is brought
        // to the common one.
        writeSignal(m_file, prefixFor(3, 1, 10), 5000, 3, [](std::int64_t i, int c) {
            return c == 2 ? 900 + static_cast<int>(i % 5) : 300 + 100 * c + (i % 250 == 0 ? 200 : 0);
        });
        ASSERT_TRUE(m_store.Open(m_file));
    }

    void setModified(const std::string& file, long seconds)
    {
        // Sets access and modification time to whole seconds, so the order of two files doesn't
        // depend on how fast the test runs.
        const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }

    ino_t inodeOf(const std::string& file)
    {
        struct stat st
        {
        };
        // 0 stands for a file that can't be examined.
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    std::string m_file;
    TEcgSource m_store;
};

TEST_F(EcgSourceFilterTest, TheAlignedViewIsMadeOnceAndReused)
{
    const auto raw = m_store.Data;
    // Taken by value, since switching the view changes what Data points to.
    const std::int16_t first = raw[0];
    std::vector<std::int32_t> progress;
    testsupport::ReportRecorder window;
    window.Answer = [&progress](const testsupport::ReportRecorder::Entry& report) {
        EXPECT_EQ(report.Step, AnalysisStepAlignment);
        progress.push_back(static_cast<std::int32_t>(report.Done));
        // False lets the work go on; answering true cancels it.
        return false;
    };
    m_store.Progress = &window;
    ASSERT_TRUE(m_store.SetFiltered(true));
    EXPECT_TRUE(m_store.Filtered);
    EXPECT_EQ(m_store.FileName, m_file);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(std::filesystem::file_size(m_file + ".flt"), std::filesystem::file_size(m_file));
    EXPECT_EQ(m_store.SampleCount, 5000);
    EXPECT_EQ(m_store.Data[2], 900); // the pacemaker channel is not filtered
    // Lead 0 starts at 300 + 200; with its level moved to 511 the beat stays 200 above it. Lead 1
    // at frame 1 has no beat and lands on 511 itself.
    EXPECT_NEAR(m_store.Data[0], 511 + 200, 5); // the lead's level is taken away, the beat kept
    EXPECT_NEAR(m_store.Data[1 * 3 + 1], 511, 5);
    const auto made = inodeOf(m_file + ".flt");

    EXPECT_TRUE(m_store.SetFiltered(true));
    ASSERT_TRUE(m_store.SetFiltered(false));
    EXPECT_FALSE(m_store.Filtered);
    EXPECT_EQ(m_store.Data[0], first);
    // Emptied so that any later report would come from the second switch. No report and an
    // unchanged inode together show that the existing copy was used.
    progress.clear();
    ASSERT_TRUE(m_store.SetFiltered(true));
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(inodeOf(m_file + ".flt"), made);

    // Opening a signal maps it unaligned, whatever the view was.
    ASSERT_TRUE(m_store.Open(m_file));
    EXPECT_FALSE(m_store.Filtered);
    EXPECT_EQ(m_store.Data[0], first);

    // The copy of an ordinary signal stays beside it.
    m_store.Close();
    EXPECT_TRUE(exists(m_file + ".flt"));
    EXPECT_FALSE(m_store.SetFiltered(true));
}

// A copy is reused only when it has exactly the signal's size and isn't older than it; otherwise
// it is rebuilt to full size.
TEST_F(EcgSourceFilterTest, AStaleOrPartialCopyIsMadeAgain)
{
    const auto copy = m_file + ".flt";
    const auto size = std::filesystem::file_size(m_file);
    const struct
    {
        const char* name;
        std::uintmax_t size;
        long modified; // seconds after the signal
        bool reused;
    } cases[] = {
        { "shorter than 500 bytes", 400, 100, false },
        { "one byte short", size - 1, 100, false },
        { "a frame too long", size + 8, 100, false },
        { "older than the signal", size, -100, false },
        { "full size and newer", size, 100, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns to the plain view first, so that the copy isn't in use while it is overwritten.
        ASSERT_TRUE(m_store.SetFiltered(false));
        setModified(m_file, 1'700'000'000);
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << std::string(c.size, '\x7f');
        // Must follow the write, which would otherwise set the modification time to now.
        setModified(copy, 1'700'000'000 + c.modified);
        ASSERT_TRUE(m_store.SetFiltered(true));
        // The filler gives samples of 0x7f7f, or 32639, far above what filtering this signal
        // yields (about 711 here). Seeing it means the planted copy was mapped instead of a fresh
        // one.
        EXPECT_EQ(m_store.Data[0] == 0x7f7f, c.reused);
        EXPECT_EQ(std::filesystem::file_size(copy), size);
    }
}

TEST_F(EcgSourceFilterTest, ACancelledOrImpossibleAlignmentChangesNothing)
{
    const auto raw = m_store.Data;
    testsupport::ReportRecorder window;
    window.Answer = [](const testsupport::ReportRecorder::Entry&) { return true; };
    m_store.Progress = &window;
    EXPECT_FALSE(m_store.SetFiltered(true));
    EXPECT_FALSE(m_store.Filtered);
    // The plain mapping stays in place until a copy is complete, so pointers taken before a
    // cancelled attempt still match; no part of a copy is left in the folder either.
    EXPECT_EQ(m_store.Data, raw);
    EXPECT_EQ(sourceFolderEntries(m_folder.Path()), std::vector<std::string> { "day.ecg" });

    // Shorter than the filter's delay: refused, never read past the end.
    const auto shortFile = path("short.ecg");
    // One frame below the limit: 1023 frames are refused and 1024, written further down, are
    // accepted.
    writeSignal(shortFile, prefixFor(3, 0, 10), 1023, 3, rampValue);
    TEcgSource s;
    ASSERT_TRUE(s.Open(shortFile));
    EXPECT_FALSE(s.SetFiltered(true));
    EXPECT_FALSE(s.Filtered);
    EXPECT_FALSE(exists(shortFile + ".flt"));

    writeSignal(shortFile, prefixFor(3, 0, 10), 1024, 3, rampValue);
    ASSERT_TRUE(s.Open(shortFile));
    EXPECT_TRUE(s.SetFiltered(true));
}
