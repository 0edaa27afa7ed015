#include "study/recognize/heartrate/heartrate.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;

// Beats at the given positions with RR from the positions (the first beat's RR is `firstRr`).
void fillBeats(TComplexList& beats, const std::vector<std::int32_t>& positions, const std::string& classes = {},
    std::int16_t firstRr = 0)
{
    for (std::size_t i = 0; i < positions.size(); ++i) {
        TComplex c = Beat(positions[i], i < classes.size() ? classes[i] : 'N', -5, 5, 20);
        c.Rr = static_cast<std::int16_t>(i == 0 ? firstRr : positions[i] - positions[i - 1]);
        beats.Append(std::make_unique<TComplex>(c));
    }
}

// Beat positions with their classes, built run by run.
struct Rhythm
{
    std::vector<std::int32_t> positions;
    std::string classes;

    // Beats from `from` through `last`, `step` apart.
    Rhythm& Run(std::int32_t from, std::int32_t last, std::int32_t step)
    {
        for (std::int32_t p = from; p <= last; p += step) {
            positions.push_back(p);
            classes += 'N';
        }
        return *this;
    }

    // Six beats read amid ventricular flutter, of which the recognition marked the first two and the
    // last two as artefacts.
    Rhythm& Flutter(const std::array<std::int32_t, 6>& six)
    {
        positions.insert(positions.end(), six.begin(), six.end());
        classes += "AANNAA";
        return *this;
    }
};

TEST(HeartRate, MeanOverAStretch)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> positions;
        std::string classes;
        std::int32_t from, to, rate;
    };
    const std::vector<Case> cases = {
        { "steady 60", { 0, 250, 500, 750 }, "", 0, 1000, 60 },
        { "mean of 200 and 300", { 0, 200, 500 }, "", 0, 600, 60 },
        { "one beat: the follower's RR", { 100, 350 }, "", 0, 200, 60 },
        { "artefact pairs only, follower is an artefact", { 100, 200, 350 }, "NAA", 0, 250, 0 },
        { "artefact pairs only, fallback to the follower", { 100, 200, 300, 550 }, "NAN", 0, 350, 60 },
        { "gap over the largest RR", { 0, 3000 }, "", 0, 3000, 0 },
        { "no beat inside", { 0, 5000 }, "", 1000, 2000, 0 },
        { "empty list", {}, "", 0, 100, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComplexList beats;
        fillBeats(beats, c.positions, c.classes);
        EXPECT_EQ(MeanHeartRate(beats, c.from, c.to, {}), c.rate);
    }
}

TEST(HeartRate, SlicesAndExtremes)
{
    TComplexList beats;
    // 10-s slices: [0, 2500] at 60 per minute, [2500, 5000] at 100, [5000, 7500] at 50.
    const Rhythm rhythm = Rhythm().Run(0, 2250, 250).Run(2500, 4900, 150).Run(5000 + 100, 7200, 300);
    fillBeats(beats, rhythm.positions);
    const THeartRateSettings settings { 2500, 2500 };
    EXPECT_EQ(SliceHeartRate(beats, 2600, settings), MeanHeartRate(beats, 2500, 5000, settings));
    EXPECT_EQ(SliceHeartRate(beats, 2600, settings), 100);
    EXPECT_EQ(SliceHeartRate(TComplexList {}, 2600, settings), 0);

    const THrExtremes all = FindHrExtremes(beats, 0, 7499, settings);
    EXPECT_EQ(all.MaxRate, 100);
    EXPECT_EQ(all.MaxPosition, 2650); // the first beat of the slice with the shortest interval
    EXPECT_EQ(all.MinRate, 50);
    EXPECT_EQ(all.MinPosition, 5400);

    const THrExtremes none = FindHrExtremes(beats, 20000, 30000, settings);
    EXPECT_EQ(none.MaxPosition, -1);
    EXPECT_EQ(none.MinPosition, -1);
    EXPECT_EQ(none.MaxRate, 0);
    EXPECT_EQ(none.MinRate, 0);

    // Two slices at the same highest rate: the earlier one.
    TComplexList twins;
    fillBeats(twins, { 0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000 });
    const THrExtremes tie = FindHrExtremes(twins, 0, 1999, { 1000, 2500 });
    EXPECT_EQ(tie.MaxRate, 75);
    EXPECT_EQ(tie.MaxPosition, 200);
}

// The last seconds of a recording fill only part of their slice: a burst there is no minute's rate.
TEST(HeartRate, ExtremesComeFromWholeSlices)
{
    TComplexList beats;
    // 10-s slices [0, 2500] at 60 and [2500, 5000] at 75; the recording ends at 5599 after a burst
    // of three beats 100 samples apart (150 per minute) in the third slice.
    const Rhythm rhythm = Rhythm().Run(0, 2250, 250).Run(2500, 4900, 200).Run(5300, 5500, 100);
    fillBeats(beats, rhythm.positions);
    const THeartRateSettings settings { 2500, 2500 };
    const THrExtremes all = FindHrExtremes(beats, 0, 5599, settings);
    EXPECT_EQ(all.MaxRate, 75);
    EXPECT_LT(all.MaxPosition, 5000);
    EXPECT_EQ(all.MinRate, 60);
    // A stretch that holds no whole slice still has its rates.
    const THrExtremes tail = FindHrExtremes(beats, 5100, 5599, settings);
    EXPECT_GT(tail.MaxRate, 75);
    EXPECT_GE(tail.MaxPosition, 5300);
}

// Inside ventricular flutter the recognition leaves runs of artefact marks and seconds with no beat
// at all; that empty stretch is no minute's slowest rate. The same four seconds between beats that
// are read, with no marks about them, are a pause and slow the slice down.
TEST(HeartRate, ExtremesSkipIntervalsBesideRefusedSignal)
{
    // 10-s slices: [0, 2500] at 60 per minute, the stretch in [2500, 5000], [5000, 7500] at 75.
    const auto [positions, flutterClasses] = Rhythm()
                                                 .Run(0, 2750, 250)
                                                 .Flutter({ 2825, 2900, 2975, 3975, 4050, 4125 })
                                                 .Run(4200, 4950, 250)
                                                 .Run(5100, 7300, 200);

    const THeartRateSettings settings { 2500, 2500 };
    TComplexList flutter;
    fillBeats(flutter, positions, flutterClasses);
    EXPECT_EQ(MeanHeartRate(flutter, 2500, 5000, settings), 60);
    const THrExtremes skipped = FindHrExtremes(flutter, 0, 7499, settings);
    EXPECT_EQ(skipped.MinRate, 60);
    EXPECT_LT(skipped.MinPosition, 2500);
    EXPECT_EQ(skipped.MaxRate, 75);

    std::vector<std::int32_t> readPositions;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (flutterClasses[i] != 'A')
            readPositions.push_back(positions[i]);
    TComplexList read;
    fillBeats(read, readPositions);
    const THrExtremes paused = FindHrExtremes(read, 0, 7499, settings);
    EXPECT_LT(paused.MinRate, 60);
    EXPECT_EQ(paused.MinPosition, 3975);

    // The profile's shortest pause draws the line: below it the interval is a rate wherever it lies.
    THeartRateSettings longPauses = settings;
    longPauses.MinPause = 1001;
    EXPECT_EQ(FindHrExtremes(flutter, 0, 7499, longPauses).MinPosition, 3975);
}

// A slice that the counted intervals cover for a few seconds only (a short interval between two
// beats read amid ventricular flutter) is no minute's fastest rate while a slice the beats cover
// has a rate; alone, it still gives one.
TEST(HeartRate, ExtremesComeFromSlicesTheBeatsCover)
{
    const Rhythm rhythm
        = Rhythm().Run(0, 2500, 250).Flutter({ 2700, 2800, 3000, 3107, 3300, 3400 }).Run(5000, 7400, 200);
    TComplexList beats;
    fillBeats(beats, rhythm.positions, rhythm.classes);
    const THeartRateSettings settings { 2500, 2500 };
    EXPECT_EQ(MeanHeartRate(beats, 2500, 5000, settings), 140); // the one interval of 107
    const THrExtremes all = FindHrExtremes(beats, 0, 7499, settings);
    EXPECT_EQ(all.MaxRate, 75);
    EXPECT_GE(all.MaxPosition, 5000);
    const THrExtremes alone = FindHrExtremes(beats, 2500, 4999, settings);
    EXPECT_EQ(alone.MaxRate, 140);
    EXPECT_EQ(alone.MaxPosition, 3107);
}

} // namespace
