/*
 * Checks which RR intervals may count as a heart rate, given the beats around them. A helper lays
 * out beats from a list of intervals and a string of classes, and the tests ask RrCounts about one
 * beat by index. An interval must join two beats that are not artefacts and stay within the
 * limits; a long one is also judged by what lies next to it.
 */
#include "study/recognize/beats/rrcount.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;

// Beats `rr` samples apart from sample 1000 (rr[0] is the first beat's own RR), classes in order.
void fill(TComplexList& beats, const std::vector<std::int32_t>& rr, const std::string& classes)
{
    std::int32_t position = 1000;
    for (std::size_t i = 0; i < rr.size(); ++i) {
        // The first interval is stored but moves nothing: { 0, 250, 800 } puts beats at 1000, 1250
        // and 2050.
        position += i == 0 ? 0 : rr[i];
        TComplex c = Beat(position, classes[i], -5, 5, 20);
        // Rr has 16 bits, so longer intervals are held at 32767 while the position keeps the full
        // distance.
        c.Rr = static_cast<std::int16_t>(std::min(rr[i], 32767));
        beats.Append(std::make_unique<TComplex>(c));
    }
}

TEST(RrCount, WhichIntervalsAreRates)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> rr;
        std::string classes;
        std::int32_t index; // the beat whose RR is asked about
        bool counts;
    };
    // An interval is long from the shortest pause on, 350 by default. It is refused beside two
    // marks in a row or a gap above 2500, unless the marks lie outside the first or last beat. The
    // 300 in the last case is short, so marks on both sides do not matter.
    const std::vector<Case> cases = {
        { "between two beats", { 0, 250, 800, 250 }, "NNNN", 2, true },
        { "from an artefact", { 0, 250, 250, 250 }, "NANN", 2, false },
        { "to an artefact", { 0, 250, 250, 250 }, "NNAN", 2, false },
        { "longer than MaxRr", { 0, 250, 2501, 250 }, "NNNN", 2, false },
        { "not set", { 0, 250, 0, 250 }, "NNNN", 2, false },
        { "the first beat's", { 300, 250 }, "NN", 0, false },
        { "long, two marks before its opening beat", { 0, 250, 75, 75, 800, 250 }, "NAANNN", 4, false },
        { "long, two marks after its closing beat", { 0, 250, 800, 75, 75, 75 }, "NNNAAN", 2, false },
        { "long, a gap before its opening beat", { 0, 2600, 800, 250 }, "NNNN", 2, false },
        { "long, a gap after its closing beat", { 0, 250, 800, 2600 }, "NNNN", 2, false },
        { "long, one mark beside it", { 0, 100, 150, 800, 100, 150 }, "NANNAN", 3, true },
        { "long, two beats away from the marks", { 0, 75, 75, 75, 250, 800 }, "NAANNN", 5, true },
        { "long, marks before the first beat", { 0, 75, 75, 800, 250 }, "AANNN", 3, true },
        { "long, marks after the last beat", { 0, 250, 800, 75, 75 }, "NNNAA", 2, true },
        { "short, between runs of marks", { 0, 75, 75, 75, 300, 75, 75 }, "NAANNAA", 4, true },
    };
    for (const Case& c : cases) {
        TComplexList beats;
        fill(beats, c.rr, c.classes);
        EXPECT_EQ(RrCounts(beats, c.index, TRrLimits {}), c.counts) << c.what;
    }
}

TEST(RrCount, TheProfilesLimits)
{
    TComplexList beats;
    fill(beats, { 0, 250, 75, 75, 800, 250 }, "NAANNN");
    EXPECT_FALSE(RrCounts(beats, 4, { 350, 2500 }));
    // The interval of 800 follows two marks, so raising the shortest pause to 801 makes it short
    // and lets it count.
    EXPECT_TRUE(RrCounts(beats, 4, { 801, 2500 })); // shorter than the shortest pause
    EXPECT_FALSE(RrCounts(beats, 4, { 0, 0 })); // zero stands for the built-in 350 and 2,500
    EXPECT_FALSE(RrCounts(beats, 4, { 350, 799 }));
    EXPECT_FALSE(RrCounts(beats, -1, {}));
    // Count() is one past the last index and is refused just as -1 is.
    EXPECT_FALSE(RrCounts(beats, beats.Count(), {}));
}

} // namespace
