/*
 * Checks the writer of synthetic ECG studies by writing files to the working directory and reading
 * them back. A fixture writes one paced study before its first test, and its tests compare that
 * file and the truth file beside it with the shared options, with a plan rebuilt from those
 * options and with a second run of the writer. Samples are turned back into millivolts, so
 * calibration, polarity and beat positions are judged from the stored signal itself. A separate
 * test covers refused input and the naming of truth files.
 */
#include "tools/ecgsynth/studywriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/signal/ecgsource.h"
#include "tools/ecgsynth/synthesizer.h"
#include "tools/ecgsynth/truth.h"
#include "support/systemtime.h"

namespace {

using ecgsynth::StudyTarget;
using ecgsynth::SynthOptions;

SYSTEMTIME startAt(int hour)
{
    return testsupport::SystemTime(2024, 3, 4, hour, 30);
}

// Reads in binary mode so that no line-end translation alters the bytes; a file that cannot be
// opened comes back as an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A paced three-lead study with a pacemaker channel, written once for the tests below.
class EcgSynthStudy : public ::testing::Test
{
protected:
    // Runs once for the whole suite. The tests share these static options and the files on disk,
    // so a test that changed either would affect those after it.
    static void SetUpTestSuite()
    {
        options.Seconds = 20 * 60;
        options.Seed = 77;
        options.PacemakerChannel = true;
        options.Paced = true;
        options.AdcBits = 12;
        StudyTarget target;
        target.EcgPath = "synth_study.ecg";
        target.Start = startAt(2); // at night the sinus rate falls below the pacemaker's
        std::string error;
        written = ecgsynth::WriteSyntheticStudy(options, target, error);
        ASSERT_TRUE(written) << error;
        // 9000 seconds, the same 02:30 as target.Start. It is set only after the write, so these
        // options did not hand the writer the value later expected in the truth file. A Scenario
        // built from them needs it to plan for the same time of day.
        options.StartSecondOfDay = 2 * 3600 + 30 * 60;
    }

    static inline SynthOptions options;
    static inline bool written = false;
};

TEST_F(EcgSynthStudy, TheStoreOpensItWithTheRecordersLayoutAndStart)
{
    TEcgSource source;
    ASSERT_TRUE(source.Open("synth_study.ecg")) << source.Status;
    EXPECT_EQ(source.Channels, 4);
    // The auxiliary channel is the pacemaker's and is already counted among the four.
    EXPECT_EQ(source.AuxChannels, 1);
    EXPECT_EQ(source.AdcBits, 12);
    // SampleCount counts frames, not single values: 1200 s at 250 per second give 300000, each
    // holding four interleaved values.
    EXPECT_EQ(source.SampleCount, options.Seconds * 250);
    EXPECT_EQ(source.StartTime.wYear, 2024);
    EXPECT_EQ(source.StartTime.wMonth, 3);
    EXPECT_EQ(source.StartTime.wDay, 4);
    EXPECT_EQ(source.StartTime.wHour, 2);
    EXPECT_EQ(source.StartTime.wMinute, 30);
}

// The voltage of a stored sample: recorders store up to three leads offset binary around
// 2^(bits - 1) and inverted.
double millivolts(const TEcgSource& source, std::int64_t frame, int channel)
{
    const int rest = 1 << (source.AdcBits - 1);
    // With 12 bits the rest code is 2048 and a millivolt is 100 * 4 = 400 units, so a stored 1648
    // reads as -(1648 - 2048) / 400 = 1 mV.
    const double unitsPerMv = 100 * std::ldexp(1.0, source.AdcBits - 10);
    return -(source.Data[frame * source.Channels + channel] - rest) / unitsPerMv;
}

TEST_F(EcgSynthStudy, CalibrationPolarityAndPacemakerRestLevelReadBackRight)
{
    TEcgSource source;
    ASSERT_TRUE(source.Open("synth_study.ecg"));
    for (std::int64_t n = 0; n < 500; ++n)
        for (int lead = 0; lead < 3; ++lead) {
            // The first two seconds hold no beats, only a 1 mV pulse of 50 frames, or 200 ms, on
            // the three leads.
            const bool pulse = n >= 125 && n <= 174;
            ASSERT_DOUBLE_EQ(millivolts(source, n, lead), pulse ? 1.0 : 0.0) << "frame " << n << ", lead " << lead;
        }

    ecgsynth::Truth truth;
    std::string error;
    ASSERT_TRUE(ecgsynth::ReadTruthFile("synth_study.truth.txt", truth, error)) << error;
    int upright = 0, normal = 0, spikes = 0;
    std::vector<bool> spike(static_cast<std::size_t>(source.SampleCount), false);
    for (const ecgsynth::TruthBeat& b : truth.Beats) {
        if (b.Class == 'N') {
            ++normal;
            // The level 20 frames (80 ms) before the R peak serves as the baseline, so an inverted
            // lead would give a negative difference and not be counted.
            upright += millivolts(source, b.Position, 0) - millivolts(source, b.Position - 20, 0) > 0.6;
        }
        // A negative Spike means the beat has none; otherwise the spike fills two frames, 8 ms.
        if (b.Spike >= 0)
            spike[static_cast<std::size_t>(b.Spike)] = spike[static_cast<std::size_t>(b.Spike + 1)] = true;
    }
    // Without a minimum count, the equality below would also hold for a study with no normal
    // beats.
    EXPECT_GT(normal, 300);
    EXPECT_EQ(upright, normal) << "R waves of normal beats point up on the first lead";

    // The pacemaker channel rests at twice the leads' zero (the top code, where the painters and
    // the recorders' imports put it) and drops to the middle code for the spikes.
    for (std::int64_t n = 0; n < source.SampleCount; ++n) {
        const std::int16_t v = source.Data[n * 4 + 3];
        if (spike[static_cast<std::size_t>(n)]) {
            ++spikes;
            ASSERT_EQ(v, 2048) << n;
        } else {
            // Twice 2048 is 4096, one more than 12 bits can hold, so the resting level is 4095.
            ASSERT_EQ(v, 4095) << n;
        }
    }
    // This counts frames, two to a spike, so it asks for more than 100 spikes.
    EXPECT_GT(spikes, 200);
}

TEST_F(EcgSynthStudy, TheTruthFileHoldsTheBeatsThatWereWritten)
{
    ecgsynth::Truth truth;
    std::string error;
    ASSERT_TRUE(ecgsynth::ReadTruthFile("synth_study.truth.txt", truth, error)) << error;
    EXPECT_EQ(truth.Frames, options.Seconds * 250);
    EXPECT_EQ(truth.Leads, 3);
    EXPECT_TRUE(truth.Pacemaker);
    EXPECT_EQ(truth.Seed, 77u);
    EXPECT_EQ(truth.StartSecondOfDay, options.StartSecondOfDay);

    // The beats of the truth are the model's beats for these options ...
    const ecgsynth::Scenario plan(options);
    ASSERT_EQ(truth.Beats.size(), plan.Beats().size());
    for (std::size_t k = 0; k < truth.Beats.size(); ++k) {
        ASSERT_EQ(truth.Beats[k].Position, plan.Beats()[k].Position);
        ASSERT_EQ(truth.Beats[k].Class, plan.Beats()[k].Class);
    }
    ASSERT_EQ(truth.Episodes.size(), plan.Episodes().size());

    // ... and each of them is in the file where the truth puts it: the steepest change of the
    // first lead within 60 ms lies on the complex (within 12 ms of a narrow one's R peak, 48 ms of
    // the middle of a wide one), and halfway to the next beat nothing is half as steep (away from
    // noise episodes).
    TEcgSource source;
    ASSERT_TRUE(source.Open("synth_study.ecg"));
    // Central difference over two frames, in millivolts per 8 ms. It reads a frame on either side,
    // so n must not be the first or last frame.
    auto slope = [&](std::int64_t n) { return std::abs(millivolts(source, n + 1, 0) - millivolts(source, n - 1, 0)); };
    std::vector<bool> noisy(static_cast<std::size_t>(source.SampleCount), false);
    for (const ecgsynth::TruthEpisode& e : truth.Episodes)
        if (e.Kind == "MUSCLE" || e.Kind == "MOTION")
            for (std::int64_t n = e.Start; n <= e.End; ++n)
                noisy[static_cast<std::size_t>(n)] = true;
    // The first and last beats are left out: the check after each beat needs a following one, and
    // the windows must stay inside the recording.
    for (std::size_t k = 1; k + 1 < truth.Beats.size(); ++k) {
        const ecgsynth::TruthBeat& b = truth.Beats[k];
        if (noisy[static_cast<std::size_t>(b.Position)])
            continue;
        double steepest = 0, elsewhere = 0;
        for (std::int64_t n = b.Position - 15; n <= b.Position + 15; ++n)
            steepest = std::max(steepest, slope(n));
        bool near = false;
        const int within = b.Class == 'N' || b.Class == 'S' ? 3 : 12;
        // Exact equality is sound here because this narrower window lies within the one searched
        // above and slope gives the same value again for the same frame.
        for (std::int64_t n = b.Position - within; n <= b.Position + within; ++n)
            near = near || slope(n) == steepest;
        EXPECT_TRUE(near) << "beat " << b.Class << " at " << b.Position;
        // For beats at 1000 and 1200 the midpoint is 1100, and frames 1095 to 1105 must be flatter
        // than half the steepest slope.
        const std::int64_t gap = (b.Position + truth.Beats[k + 1].Position) / 2;
        for (std::int64_t n = gap - 5; n <= gap + 5; ++n)
            elsewhere = std::max(elsewhere, slope(n));
        EXPECT_LT(elsewhere, steepest / 2) << "after beat at " << b.Position;
    }
}

TEST_F(EcgSynthStudy, TheSameSeedWritesTheSameSamples)
{
    StudyTarget again;
    again.EcgPath = "synth_again.ecg";
    again.Start = startAt(2);
    std::string error;
    ASSERT_TRUE(ecgsynth::WriteSyntheticStudy(options, again, error)) << error;
    const std::string first = slurp("synth_study.ecg"), second = slurp("synth_again.ecg");
    ASSERT_EQ(first.size(), second.size());
    // The first 1024 bytes are left out, so only differences after them fail the test; the truth
    // files below must match in full.
    EXPECT_TRUE(first.compare(1024, std::string::npos, second, 1024, std::string::npos) == 0);
    EXPECT_EQ(slurp("synth_study.truth.txt"), slurp("synth_again.truth.txt"));
    std::remove("synth_again.ecg");
    std::remove("synth_again.truth.txt");
}

TEST(EcgSynthStudyWriter, RefusesWhatItCannotWriteAndLeavesNothing)
{
    SynthOptions options;
    options.Seconds = 60;
    StudyTarget target;
    target.EcgPath = "no-such-folder/x.ecg";
    target.Start = startAt(9);
    std::string error;
    EXPECT_FALSE(ecgsynth::WriteSyntheticStudy(options, target, error));
    EXPECT_FALSE(error.empty());

    target.EcgPath = "refused.ecg";
    options.Leads = 4;
    EXPECT_FALSE(ecgsynth::WriteSyntheticStudy(options, target, error));
    // Back to a lead count the fixture's study was written with, so that month 13 is the reason
    // for the next refusal.
    options.Leads = 3;
    target.Start.wMonth = 13;
    EXPECT_FALSE(ecgsynth::WriteSyntheticStudy(options, target, error));
    EXPECT_FALSE(std::ifstream("refused.ecg").good());
    EXPECT_FALSE(std::ifstream("refused.truth.txt").good());

    EXPECT_EQ(ecgsynth::TruthPathFor("/a/b.c/demo.ecg"), "/a/b.c/demo.truth.txt");
    // Only a dot inside the last path component starts an extension: the one in the folder b.c is
    // ignored, and the leading dot of .hidden belongs to the name.
    EXPECT_EQ(ecgsynth::TruthPathFor("/a/b.c/demo"), "/a/b.c/demo.truth.txt");
    EXPECT_EQ(ecgsynth::TruthPathFor("/a/.hidden"), "/a/.hidden.truth.txt");
}

} // namespace
