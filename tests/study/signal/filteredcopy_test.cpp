/*
 * Runs WriteFilteredCopy on small synthetic recordings and checks the file it leaves, then checks
 * when IsFilteredCopyUsable accepts such a file. makeSignal builds interleaved frames in memory,
 * sourceOf wraps them as the writer's input without copying, and samplesOf turns the written bytes
 * back into samples to compare. The fixture gives each test a fresh folder, so listing it shows
 * both the finished copy and anything a refused or cancelled run left behind.
 */
#include "study/signal/filteredcopy.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "tests/study/signal/signalfolder.h"
#include "support/reportrecorder.h"

namespace {

// Frames of `channels` samples; lead j of frame i from leadValue, the auxiliary channel from
// auxValue.
struct Signal
{
    std::vector<std::int16_t> samples;
    // Counts the auxiliary channels too, so it is the stride from one frame to the next.
    std::int32_t channels;
    std::int32_t aux;
};

// leadValue is called with the frame and the lead and may return a wider integer, which is
// narrowed to 16 bits here. The auxiliary samples follow the leads in each frame and run 1000 to
// 1006, so a filtered or shifted auxiliary channel would show.
template <class Lead> Signal makeSignal(std::int64_t frames, int leads, int aux, Lead leadValue)
{
    Signal s { {}, leads + aux, aux };
    for (std::int64_t i = 0; i < frames; ++i) {
        for (int j = 0; j < leads; ++j)
            s.samples.push_back(static_cast<std::int16_t>(leadValue(i, j)));
        for (int j = 0; j < aux; ++j)
            s.samples.push_back(static_cast<std::int16_t>(1000 + i % 7));
    }
    return s;
}

// The result only points into `s`, `head` and `tail`, so all three must outlive the call that uses
// it.
FilteredCopySource sourceOf(
    const Signal& s, int adcBits, std::span<const std::uint8_t> head = {}, std::span<const std::uint8_t> tail = {})
{
    FilteredCopySource source;
    source.Head = head;
    source.Frames = s.samples.data();
    // Counts frames, not single values: 15000 stored values in 3 channels give 5000.
    source.SampleCount = static_cast<std::int64_t>(s.samples.size()) / s.channels;
    source.Channels = s.channels;
    source.AuxChannels = s.aux;
    source.AdcBits = adcBits;
    source.Tail = tail;
    return source;
}

// Needs at least headSize bytes, because the subtraction is unsigned. A tail has to be cut off
// first, or its bytes would be read as samples.
std::vector<std::int16_t> samplesOf(const std::string& bytes, std::size_t headSize)
{
    std::vector<std::int16_t> values((bytes.size() - headSize) / 2);
    std::memcpy(values.data(), bytes.data() + headSize, values.size() * 2);
    return values;
}

class FilteredCopyTest : public SignalFolderTest
{
};

} // namespace

TEST_F(FilteredCopyTest, KeepsTheLayoutAndRemovesAConstantBaseline)
{
    // Two leads at different constant levels, one auxiliary channel.
    const auto signal = makeSignal(5000, 2, 1, [](std::int64_t, int j) { return j == 0 ? 700 : 200; });
    const std::vector<std::uint8_t> head { 'h', 'e', 'a', 'd' };
    const std::vector<std::uint8_t> tail { 't', 'a' };
    ASSERT_TRUE(WriteFilteredCopy(sourceOf(signal, 10, head, tail), path("a.flt"), {}));

    const auto bytes = ReadSignalFile(path("a.flt"));
    // 4 + 15000 * 2 + 2 = 30006 bytes. Stopping here on a mismatch also keeps the substr calls
    // below within the string.
    ASSERT_EQ(bytes.size(), head.size() + signal.samples.size() * 2 + tail.size());
    EXPECT_EQ(bytes.substr(0, 4), "head");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "ta");
    const auto out = samplesOf(bytes.substr(0, bytes.size() - 2), 4);
    // Steps by whole frames of three channels, so i / 3 in a failure message is the frame number.
    for (std::size_t i = 0; i < out.size(); i += 3) {
        ASSERT_EQ(out[i], 511) << i / 3; // the rest level 2^9 - 1
        ASSERT_EQ(out[i + 1], 511) << i / 3;
        ASSERT_EQ(out[i + 2], signal.samples[i + 2]) << i / 3; // copied as it is
    }
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string> { "a.flt" });
}

TEST_F(FilteredCopyTest, KeepsTheBeatsOfTheSignalAtTheirPlace)
{
    // A narrow spike every second on a slow wander: after alignment it stands at the same frame
    // with about its height above the rest level.
    const auto signal = makeSignal(25000, 1, 0, [](std::int64_t i, int) {
        // The wander has a period of 2500 frames (ten seconds at 250 a second) and swings by 150,
        // so with the spike the input peaks near 2597, well inside the 12-bit range.
        const int wander = static_cast<int>(150 * std::sin(2 * 3.141592653589793 * 0.1 * static_cast<double>(i) / 250));
        return 2047 + wander + (i % 250 == 100 ? 400 : 0);
    });
    ASSERT_TRUE(WriteFilteredCopy(sourceOf(signal, 12), path("b.flt"), {}));
    const auto out = samplesOf(ReadSignalFile(path("b.flt")), 0);
    ASSERT_EQ(out.size(), signal.samples.size());
    // Leaves the first and last 2500 frames unchecked. The bound is written as a sum because
    // out.size() is unsigned.
    for (std::size_t i = 250 * 10; i + 250 * 10 < out.size(); ++i) {
        // A shift by a single frame fails twice: the spike's frame would read near the rest level
        // and its neighbour near 400.
        if (i % 250 == 100)
            ASSERT_NEAR(out[i] - 2047, 400, 30) << i;
        else
            ASSERT_NEAR(out[i] - 2047, 0, 30) << i;
    }
}

TEST_F(FilteredCopyTest, SixteenBitSamplesAreUnsignedCodes)
{
    // Code 60000 is stored as the signed value -5536; its baseline is removed, not wrapped.
    const auto signal = makeSignal(3000, 3, 0, [](std::int64_t, int) { return 60000 - 65536; });
    ASSERT_TRUE(WriteFilteredCopy(sourceOf(signal, 16), path("c.flt"), {}));
    // 32767 is 2^15 - 1, the rest level for 16 bits. samplesOf returns its own vector, so the loop
    // does not depend on the temporary string.
    for (auto v : samplesOf(ReadSignalFile(path("c.flt")), 0))
        ASSERT_EQ(v, 32767);
}

TEST_F(FilteredCopyTest, ResultsAreSaturatedToTheAdcCodes)
{
    // Full-scale pulses on a level at the other end of the range: the aligned pulse would
    // overshoot the ADC's range by about half of it.
    const auto signal = makeSignal(20000, 1, 0, [](std::int64_t i, int) {
        const bool low = (i / 5000) % 2 == 0;
        const bool pulse = i % 5000 >= 2500 && i % 5000 < 2600;
        // Blocks of 5000 frames alternate between 0 and 1023, and the 100 frames in the middle of
        // a block take the opposite value. Frame 2550 is thus a 1023 pulse on 0, and frame 7550 a
        // 0 pulse on 1023.
        return low != pulse ? 0 : 1023;
    });
    ASSERT_TRUE(WriteFilteredCopy(sourceOf(signal, 10), path("d.flt"), {}));
    const auto out = samplesOf(ReadSignalFile(path("d.flt")), 0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_GE(out[i], 0) << i;
        ASSERT_LE(out[i], 1023) << i;
    }
    // With the level moved to 511, the upward pulse would reach 511 + 1023 = 1534 and the downward
    // one 511 - 1023 = -512.
    EXPECT_EQ(out[2550], 1023); // held at the top, never wrapped
    EXPECT_EQ(out[7550], 0);
}

TEST_F(FilteredCopyTest, RefusesWhatTheFilterCannotTake)
{
    // 1024 frames is the shortest length accepted here; one frame fewer is refused just below.
    const auto ok = makeSignal(1024, 3, 0, [](std::int64_t, int) { return 0; });
    const auto shortSignal = makeSignal(1023, 3, 0, [](std::int64_t, int) { return 0; });
    const auto sixLeads = makeSignal(2000, 6, 0, [](std::int64_t, int) { return 0; });
    // With no leads, leadValue is never called and the frames hold just the auxiliary channel.
    const auto onlyAux = makeSignal(2000, 0, 1, [](std::int64_t, int) { return 0; });

    EXPECT_TRUE(WriteFilteredCopy(sourceOf(ok, 10), path("ok.flt"), {}));
    EXPECT_FALSE(WriteFilteredCopy(sourceOf(shortSignal, 10), path("short.flt"), {}));
    EXPECT_FALSE(WriteFilteredCopy(sourceOf(sixLeads, 10), path("six.flt"), {}));
    EXPECT_FALSE(WriteFilteredCopy(sourceOf(onlyAux, 10), path("aux.flt"), {}));
    EXPECT_FALSE(WriteFilteredCopy(sourceOf(ok, 7), path("bits7.flt"), {}));
    EXPECT_FALSE(WriteFilteredCopy(sourceOf(ok, 17), path("bits17.flt"), {}));
    // The folder "missing" does not exist, so this fails on the output path although the signal is
    // acceptable.
    EXPECT_FALSE(WriteFilteredCopy(sourceOf(ok, 10), path("missing/x.flt"), {}));
    // A refused call must leave no file at all, not even an empty or temporary one.
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string> { "ok.flt" });
}

TEST_F(FilteredCopyTest, ProgressRunsFromZeroToHundredAndCancelLeavesNothing)
{
    const auto signal = makeSignal(2000, 1, 0, [](std::int64_t, int) { return 0; });
    testsupport::ReportRecorder progress;
    ASSERT_TRUE(WriteFilteredCopy(sourceOf(signal, 10), path("p.flt"), &progress));
    const std::vector<std::int64_t> reports = progress.Done();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);

    testsupport::ReportRecorder cancelling;
    // Answering true asks the writer to stop, and it does so from the very first report.
    cancelling.Answer = [](const testsupport::ReportRecorder::Entry&) { return true; };
    ASSERT_FALSE(WriteFilteredCopy(sourceOf(signal, 10), path("q.flt"), &cancelling));
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string> { "p.flt" });
}

TEST_F(FilteredCopyTest, ACopyIsUsableOnlyWithTheExpectedSizeAndNotOlderThanTheSignal)
{
    const auto signal = path("s.ecg");
    const auto copy = path("s.ecg.flt");
    // Both streams are temporaries that close at the end of their statement, so the bytes are on
    // file before setTime runs; a later flush would move the modification time again.
    std::ofstream(signal) << std::string(2048, 's');
    std::ofstream(copy) << std::string(2048, 'c');
    // Sets access and modification time alike. A failed ASSERT_EQ leaves only this lambda, not the
    // test.
    const auto setTime = [](const std::string& file, long seconds) {
        const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    setTime(signal, 1'700'000'000);

    setTime(copy, 1'700'000'100);
    EXPECT_TRUE(IsFilteredCopyUsable(copy, signal, 2048));
    EXPECT_FALSE(IsFilteredCopyUsable(copy, signal, 2047)); // a half-written or other-size copy
    EXPECT_FALSE(IsFilteredCopyUsable(copy, signal, 4096));
    setTime(copy, 1'700'000'000);
    EXPECT_TRUE(IsFilteredCopyUsable(copy, signal, 2048)); // made in the same instant
    setTime(copy, 1'699'999'999);
    EXPECT_FALSE(IsFilteredCopyUsable(copy, signal, 2048)); // the signal changed after it
    EXPECT_FALSE(IsFilteredCopyUsable(path("none.flt"), signal, 2048));
    // A folder in place of the copy is refused too.
    EXPECT_FALSE(IsFilteredCopyUsable(m_folder.Path(), signal, 2048));
}
