/*
 * Checks the code the library gives a quantum's ST segment, by itself and against an etalon. Each
 * case draws a segment in millivolts, has the library measure it into a quantum and compares the
 * resulting code. Displacement beyond the threshold selects the elevated or depressed codes, and
 * slope and curvature choose among them.
 */
#include "outside/segmon/shapes.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "outside/segmon/segmon.h"
#include "tests/outside/segmon/stsignal.h"

namespace {

using sttest::StRecording;
using sttest::StShape;

using sttest::st;

// Thresholds of 0.1 and -0.1 mV.
void initFor(const TSignalView& view)
{
    const TStParams params = sttest::ParamsFor(view);
    st.StInitAnalysis(&params, nullptr, nullptr);
}

// A quantum measured by the library from eight beats with the upright segment `shape` in lead 1.
TStQuant measured(const StShape& shape, int leads = 3)
{
    StRecording recording(3000, leads, 12);
    recording.AddBeats(500, 200, [&](int, StShape(&shapes)[3]) { shapes[0] = shape; });
    // Has to precede StDefineQuant, which measures the signal bound here. That signal ends with
    // this function, so callers may use only entries that work from the quantum and the
    // thresholds.
    initFor(recording.View());
    TStQuant quant;
    st.StDefineQuant(recording.Quantum(0), &quant);
    return quant;
}

struct CharacterCase
{
    const char* name;
    StShape shape;
    std::int32_t code;
};

// Shapes are level, slope and bow. The trough reaches -0.4 - 0.2 = -0.6 mV at the ST point. The
// last case is 36 units against a threshold of 40, so it stays horizontal, although the episode
// scan accepts such a level within its margin.
const CharacterCase Characters[] = {
    { "horizontal", {}, 1 },
    { "rising", { 0, 2, 0 }, 2 },
    { "falling", { 0, -2, 0 }, 3 },
    { "rising slowly counts as horizontal", { 0, 0.8, 0 }, 1 },
    { "depressed horizontal", { -0.2, 0, 0 }, 5 },
    { "depressed descending", { -0.2, -3, 0 }, 6 },
    { "depressed trough", { -0.4, 0, -0.2 }, 7 },
    { "depressed ascending", { -0.2, 3, 0 }, 8 },
    { "elevated horizontal", { 0.2, 0, 0 }, 9 },
    { "elevated ascending", { 0.2, 3, 0 }, 10 },
    { "elevated convex", { 0.2, 0, 0.2 }, 11 },
    { "elevated convex and ascending: convex first", { 0.2, 3, 0.2 }, 11 },
    { "elevated descending", { 0.2, -3, 0 }, 12 },
    { "just below the threshold", { 0.09, 0, 0 }, 1 },
};

TEST(StShapes, CharacterOfTheUprightSegment)
{
    for (const CharacterCase& c : Characters) {
        SCOPED_TRACE(c.name);
        const TStQuant quant = measured(c.shape);
        EXPECT_EQ(st.StCalcCharacters(&quant, 0), c.code);
        // Against the zero etalon the dynamics is the character.
        TStQuant zero;
        zero.Position = -1;
        EXPECT_EQ(st.StCalcDynamics(&zero, &quant, 0), c.code);
    }
}

TEST(StShapes, UndeterminedForEmptyQuantaAndMissingLeads)
{
    TStQuant quant = measured({ 0.2, 0, 0 }, 2);
    EXPECT_EQ(st.StCalcCharacters(&quant, 0), 9);
    EXPECT_EQ(st.StCalcCharacters(&quant, 1), 1);
    for (std::int32_t lead : { 2, 3, -1 }) {
        EXPECT_EQ(st.StCalcCharacters(&quant, lead), 4);
        // A quantum against itself would give 1 on a measured lead, so 4 shows that the missing
        // lead is noticed first.
        EXPECT_EQ(st.StCalcDynamics(&quant, &quant, lead), 4);
    }
    EXPECT_EQ(st.StCalcCharacters(nullptr, 0), 4);
    // The measured levels stay in place; a count of zero alone makes the quantum undetermined.
    quant.ComplexCount = 0;
    EXPECT_EQ(st.StCalcCharacters(&quant, 0), 4);
    EXPECT_EQ(st.StCalcDynamics(&quant, &quant, 0), 4);
}

// A quantum written by other software carries no curvature: convex counts as not convex.
TEST(StShapes, UntaggedQuantaHaveNoCurvature)
{
    TStQuant quant = measured({ 0.2, 0, 0.2 });
    // Without the 11 here, the 9 below would not show that the tag matters.
    ASSERT_EQ(st.StCalcCharacters(&quant, 0), 11);
    quant.ComplexMask &= ~StTagMask;
    EXPECT_EQ(StQuantCurvature(quant, 0), 0);
    EXPECT_EQ(st.StCalcCharacters(&quant, 0), 9);
}

TEST(StShapes, DynamicsAgainstTheEtalon)
{
    struct Case
    {
        const char* name;
        StShape etalon;
        StShape quant;
        std::int32_t code;
    };
    // What counts is the change from the etalon, not the quantum's own level: from -0.2 mV back to
    // 0 is a rise of 80 units and gives 9. Slopes are compared likewise, so -3 to 0 mV/s during a
    // fall gives 8. In the last case 0.05 to -0.04 mV is 36 units, below the threshold of 40.
    const Case cases[] = {
        { "unchanged elevation", { 0.2, 0, 0 }, { 0.2, 0, 0 }, 1 },
        { "T wave's start rising", {}, { 0, 2, 0 }, 2 },
        { "T wave's start falling", { 0, 2, 0 }, {}, 3 },
        { "rising from an elevated etalon", { 0.3, 0, 0 }, { 0.5, 0, 0 }, 9 },
        { "back up from a depressed etalon", { -0.2, 0, 0 }, {}, 9 },
        { "elevation, segment now steeper", { 0, -2, 0 }, { 0.2, 2, 0 }, 10 },
        { "descending fall", {}, { -0.2, -3, 0 }, 6 },
        { "horizontal fall", {}, { -0.2, 0, 0 }, 5 },
        { "trough fall", {}, { -0.4, 0, -0.2 }, 7 },
        { "fall, segment less steep", { 0, -3, 0 }, { -0.2, 0, 0 }, 8 },
        { "falling less than the threshold", { 0.05, 0, 0 }, { -0.04, 0, 0 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStQuant etalon = measured(c.etalon);
        const TStQuant quant = measured(c.quant);
        EXPECT_EQ(st.StCalcDynamics(&etalon, &quant, 0), c.code);
    }
}

} // namespace
