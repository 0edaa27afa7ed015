#include "outside/beatavg/beatavg.h"

#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/outside/segmon/stsignal.h"

namespace {

using namespace beatavg;
using sttest::StRecording;
using sttest::StShape;

const StShape Flat[3] = {};

// Eight beats every 200 samples from sample 1000 on a 3-lead, 12-bit recording.
class BeatChoice : public ::testing::Test
{
protected:
    BeatChoice()
        : recording(4000, 3, 12)
    {
        for (int k = 0; k < 8; ++k)
            recording.AddBeat(1000 + 200 * k, Flat);
    }

    TBeatChoice choose(std::vector<std::uint8_t> groups)
    {
        TChoiceRules rules;
        rules.LeadGroups = groups;
        const TSignalView view = recording.View();
        return ChooseBeats(view, std::span<TComplex* const>(recording.Quantum(0), 8), rules);
    }

    StRecording recording;
};

TEST_F(BeatChoice, OnlyNormalBeatsLikeTheMedianBeatTakePart)
{
    // Beat 2 is ventricular; beat 5 is of another shape in lead 2 only (its QRS upside down).
    recording.Beats()[2]->Class = 'V';
    recording.Add(1, 1000 + 200 * 5 - 12, 1000 + 200 * 5 + 12,
        [](std::int64_t n) { return -2 * sttest::BeatMv(static_cast<double>(n - 2000), {}); });

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> groups;
        std::uint8_t mask;
    };
    const Case cases[] = {
        { "class alone", {}, 0b11111011 },
        { "lead 1 checked", { 0b001 }, 0b11111011 },
        { "lead 2 checked", { 0b010 }, 0b11011011 },
        { "leads 1+2 joined", { 0b011 }, 0b11011011 },
        { "a lead the signal lacks", { 0b1000 }, 0b11111011 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBeatChoice choice = choose(c.groups);
        EXPECT_EQ(choice.Mask, c.mask);
        EXPECT_EQ(choice.Count, std::popcount(c.mask));
        EXPECT_EQ(choice.LongestRun, LongestRun(c.mask));
    }
    EXPECT_EQ(LongestRun(0b11011011), 2);
    EXPECT_EQ(LongestRun(0b11111011), 5);
}

TEST_F(BeatChoice, TheWindowEndsBeforeTheNextBeat)
{
    // RR 200 everywhere: W = 170; the last beat's own RR counts too.
    EXPECT_EQ(choose({}).After, 200 - NextBeatMargin);
    recording.Beats()[7]->Rr = 150;
    EXPECT_EQ(choose({}).After, 150 - NextBeatMargin);
    // A beat followed closely shortens it only when it is averaged.
    recording.Beats()[7]->Rr = 200;
    recording.Beats()[3]->Position = 1000 + 200 * 4 - 120;
    recording.Beats()[3]->Class = 'A';
    EXPECT_EQ(choose({}).After, 200 - NextBeatMargin);
    recording.Beats()[3]->Class = 'N';
    EXPECT_EQ(choose({}).After, 120 - NextBeatMargin);

    // Long RRs: at most 471, so that the averaged stretch fits a picture.
    StRecording slow(12000, 1, 10);
    for (int k = 0; k < 8; ++k)
        slow.AddBeat(1000 + 800 * k, Flat);
    TChoiceRules rules;
    EXPECT_EQ(ChooseBeats(slow.View(), std::span<TComplex* const>(slow.Quantum(0), 8), rules).After, MaxAfter);
}

// Nothing outside [0, Samples) is read, whatever the beats and the view say.
TEST(BeatAveraging, BeatsWhoseWindowLeavesTheSignalAreLeftOut)
{
    StRecording recording(1350, 3, 12);
    const int positions[] = { 20, 230, 430, 630, 830, 1030, 1230, 1390 };
    for (int p : positions)
        recording.AddBeat(p, Flat);
    const TSignalView view = recording.View();
    std::span<TComplex* const> beats(recording.Quantum(0), 8);
    const TBeatChoice choice = ChooseBeats(view, beats, {});
    // The first starts 40 samples before 20, the last lies past the end; with W = 130 (the RR of
    // 160 after the seventh) the seventh's window ends past 1350, and without it W is 170.
    EXPECT_EQ(choice.Mask, 0b00111110);
    EXPECT_EQ(choice.After, 170);
    TAveragedBeat average;
    AverageBeats(view, beats, choice, average);
    ASSERT_EQ(average.Count, Before + 170);
    // Flat ECG with beats: the baseline ahead of the P wave averages to the stored zero (2048).
    EXPECT_DOUBLE_EQ(average.At(0, -40), 2048);
    EXPECT_DOUBLE_EQ(average.At(2, -37), 2048);
    // The R peak: 1 mV upright, stored 400 units lower.
    EXPECT_DOUBLE_EQ(average.At(0, 0), 2048 - 400);

    // Odd views and beats: nothing averaged, nothing read.
    TSignalView empty;
    EXPECT_EQ(ChooseBeats(empty, beats, {}).Count, 0);
    TSignalView noLeads = view;
    noLeads.Leads = 0;
    EXPECT_EQ(ChooseBeats(noLeads, beats, {}).Count, 0);
    TSignalView fewChannels = view;
    fewChannels.Channels = 0;
    EXPECT_EQ(ChooseBeats(fewChannels, beats, {}).Count, 0);
    std::vector<TComplex> odd(8);
    std::vector<TComplex*> pointers;
    const std::int32_t wild[] = { INT32_MIN, -1, 0, 39, 1350 - 1, INT32_MAX, INT32_MAX - 100, 1350 };
    for (int k = 0; k < 8; ++k) {
        odd[static_cast<std::size_t>(k)].Position = wild[k];
        odd[static_cast<std::size_t>(k)].Class = 'N';
        odd[static_cast<std::size_t>(k)].Rr = static_cast<std::int16_t>(k == 7 ? -5 : 0);
        pointers.push_back(&odd[static_cast<std::size_t>(k)]);
    }
    pointers[4] = nullptr;
    const TBeatChoice none = ChooseBeats(view, pointers, {});
    EXPECT_EQ(none.Mask, 0);
    AverageBeats(view, pointers, none, average);
    EXPECT_EQ(average.Count, 0);
    EXPECT_EQ(ChooseBeats(view, std::span<TComplex* const>(), {}).Count, 0);
    // A mask asking for beats the view cannot hold averages none of them.
    TBeatChoice forced;
    forced.Mask = 0xFF;
    forced.After = MaxAfter;
    AverageBeats(view, pointers, forced, average);
    EXPECT_EQ(average.Count, 0);
}

TEST(BeatAveraging, MeansOfTheBeatFields)
{
    TComplex a, b, c;
    a.QrsEnd = 10;
    b.QrsEnd = 0; // not set: not counted
    c.QrsEnd = 13;
    a.Rr = 100;
    c.Rr = 150;
    TComplex* beats[] = { &a, &b, &c };
    double mean = 0;
    ASSERT_TRUE(MeanOffset(beats, 0b111, &TComplex::QrsEnd, mean));
    EXPECT_DOUBLE_EQ(mean, 11.5);
    EXPECT_FALSE(MeanOffset(beats, 0b010, &TComplex::QrsEnd, mean));
    EXPECT_DOUBLE_EQ(MeanRr(beats, 0b101), 125);
    EXPECT_DOUBLE_EQ(MeanRr(beats, 0b010), 0);
}

} // namespace
