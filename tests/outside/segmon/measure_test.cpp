#include "outside/segmon/measure.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "outside/segmon/segmon.h"
#include "tests/outside/segmon/stsignal.h"

namespace {

using sttest::BeatMv;
using sttest::StRecording;
using sttest::StShape;

using sttest::st;

TStParams paramsFor(const TSignalView& view)
{
    return sttest::ParamsFor(view);
}

// Mean of the model over 3 samples around an offset, in mV.
double mean3(std::int32_t offset, const StShape& shape)
{
    return (BeatMv(offset - 1, shape) + BeatMv(offset, shape) + BeatMv(offset + 1, shape)) / 3;
}

struct LevelCase
{
    const char* name;
    int bits;
    StShape shapes[3];
};

// Levels, slope and curvature of a quantum of eight equal beats, against the model at the borders
// the library found: displacement positive for an upright elevation, slope positive for a rising
// segment, curvature positive for a segment bowing upward.
TEST(StMeasure, LevelsFollowTheUprightSegment)
{
    const LevelCase cases[] = {
        { "flat, 12 bits", 12, { {}, {}, {} } },
        { "elevated 0.2 mV in lead 1", 12, { { 0.2, 0, 0 }, {}, {} } },
        { "depressed 0.15 mV in lead 2, 10 bits", 10, { {}, { -0.15, 0, 0 }, {} } },
        { "rising 2 mV/s in lead 3", 12, { {}, {}, { 0, 2, 0 } } },
        { "falling 3 mV/s, depressed", 12, { { -0.1, -3, 0 }, {}, {} } },
        { "bowing up 0.1 mV", 12, { { 0.2, 0, 0.1 }, {}, {} } },
        { "trough 0.1 mV, 11 bits", 11, { { -0.2, 0, -0.1 }, {}, {} } },
        { "curvature past the 7 bits", 12, { { 0, 0, 1.5 }, { 0, 0, -1.5 }, {} } },
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        StRecording recording(3000, 3, c.bits);
        recording.AddBeats(500, 200, [&](int, StShape(&shapes)[3]) {
            for (int l = 0; l < 3; ++l)
                shapes[l] = c.shapes[l];
        });
        const TSignalView view = recording.View();
        const TStParams params = paramsFor(view);
        st.StInitAnalysis(&params, nullptr, nullptr);
        TStQuant quant;
        st.StDefineQuant(recording.Quantum(0), &quant);
        EXPECT_EQ(quant.Position, 500);
        EXPECT_EQ(quant.ComplexCount, 8);
        EXPECT_EQ(quant.LongestRun, 8);
        EXPECT_EQ(quant.ComplexMask & 0xFFu, 0xFFu);
        EXPECT_EQ(quant.ComplexMask & StTagMask, StMeasuredTag);

        TStBorders borders;
        st.StCalcBorders(recording.Quantum(0), &quant, &borders, &view);
        ASSERT_TRUE(borders.Valid());
        const double units = recording.UnitsPerMv();
        const std::int32_t m = (borders.StLeft + borders.StRight) / 2;
        for (int l = 0; l < 3; ++l) {
            SCOPED_TRACE(l);
            const StShape& s = c.shapes[l];
            double base = 0;
            for (std::int32_t i = borders.BaseLeft; i <= borders.BaseRight; ++i)
                base += BeatMv(i, s);
            base /= borders.BaseRight - borders.BaseLeft + 1;
            const double atPoint = mean3(m, s), left = mean3(borders.StLeft, s), right = mean3(borders.StRight, s);
            EXPECT_NEAR(quant.Level1[l] - quant.Level2[l], (atPoint - base) * units, 1.01);
            EXPECT_NEAR(quant.Level2[l] - quant.Level3[l], (right - left) * units, 1.01);
            const double bow = std::clamp((atPoint - (left + right) / 2) * 100, -64.0, 63.0);
            EXPECT_NEAR(StQuantCurvature(quant, l), bow, 1.01);
            // The named shape shows in the measured signs.
            if (s.LevelMv != 0) {
                EXPECT_EQ(quant.Level1[l] - quant.Level2[l] > 0, s.LevelMv > 0);
            }
            if (s.SlopeMvPerS != 0) {
                EXPECT_EQ(quant.Level2[l] - quant.Level3[l] > 0, s.SlopeMvPerS > 0);
            }
            if (s.BowMv != 0) {
                EXPECT_EQ(StQuantCurvature(quant, l) > 0, s.BowMv > 0);
            }
        }
    }
}

TEST(StMeasure, BordersOnTheAveragedComplex)
{
    struct Case
    {
        const char* name;
        std::int32_t rr;
        std::int32_t afterJ;
    };
    const Case cases[] = {
        { "75/min", 200, StPointAfterJ },
        { "125/min", 120, StPointAfterJFast },
        { "94/min: in between", 160, 18 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StRecording recording(3000, 2, 12);
        recording.AddBeats(500, c.rr, [](int, StShape(&shapes)[3]) { shapes[0].LevelMv = 0.1; });
        const TSignalView view = recording.View();
        TStQuant quant;
        quant.ComplexMask = 0xFF;
        TStBorders borders;
        st.StCalcBorders(recording.Quantum(0), &quant, &borders, &view);
        // The isoelectric window: 4 samples between -40 and 2 before the QRS onset, off the P wave.
        EXPECT_EQ(borders.BaseRight - borders.BaseLeft, StBaseWidth - 1);
        EXPECT_GE(borders.BaseLeft, -40);
        EXPECT_LE(borders.BaseRight, sttest::QrsOnset - StBaseGap);
        EXPECT_TRUE(borders.BaseRight < -35 || borders.BaseLeft > -20);
        // The ST window around J + 20 (J + 15 from 125/min), J where the QRS ends.
        const std::int32_t point = (borders.StLeft + borders.StRight) / 2;
        EXPECT_EQ(borders.StRight - borders.StLeft, 2 * StHalfWindow);
        EXPECT_GE(point - c.afterJ, sttest::QrsEnd);
        EXPECT_LE(point - c.afterJ, sttest::QrsEnd + 1);
    }
}

// A broad P wave close to the QRS (a P wave of about 100 ms, PR about 140 ms): its rounded apex is
// flatter than its tail, yet the isoelectric level is where the tail meets the QRS onset. A flat
// ST segment must measure about zero displacement, whatever the P wave's height.
TEST(StMeasure, ShortPrKeepsTheIsoelectricWindowOffThePWave)
{
    for (const double pMv : { 0.1, 0.2, 0.3 }) {
        SCOPED_TRACE(pMv);
        StRecording recording(3000, 2, 12);
        recording.AddBeats(500, 200, [](int, StShape(&)[3]) {});
        const StShape flat;
        for (const auto& beat : recording.Beats()) {
            const std::int64_t r = beat->Position;
            for (int l = 0; l < 2; ++l)
                recording.Add(l, r - 60, r + sttest::QrsOnset, [&](std::int64_t n) {
                    // The drawn beat's own P wave gives way to the broad one.
                    const auto t = static_cast<double>(n - r);
                    const double u = (t + 31) / 6.5;
                    return pMv * std::exp(-u * u / 2) - BeatMv(t, flat);
                });
        }
        const TSignalView view = recording.View();
        const TStParams params = paramsFor(view);
        st.StInitAnalysis(&params, nullptr, nullptr);
        TStQuant quant;
        st.StDefineQuant(recording.Quantum(0), &quant);
        const double units = recording.UnitsPerMv();
        for (int l = 0; l < 2; ++l)
            EXPECT_LT(std::abs(quant.Level1[l] - quant.Level2[l]), 0.03 * units) << "lead " << l;
    }
}

TEST(StMeasure, DefaultBordersWhenNothingCanBeFound)
{
    StRecording recording(3000, 1, 12);
    recording.AddBeats(500, 200, [](int, StShape(&)[3]) {});
    const TSignalView view = recording.View();
    TStQuant quant; // no averaged beat
    TStBorders borders;
    st.StCalcBorders(recording.Quantum(0), &quant, &borders, &view);
    EXPECT_EQ(borders, StDefaultBorders);
    quant.ComplexMask = 0xFF;
    const TSignalView empty;
    st.StCalcBorders(recording.Quantum(0), &quant, &borders, &empty);
    EXPECT_EQ(borders, StDefaultBorders);
    st.StCalcBorders(nullptr, &quant, &borders, &view);
    EXPECT_EQ(borders, StDefaultBorders);
    st.StCalcBorders(recording.Quantum(0), &quant, nullptr, &view); // nothing to fill: no crash
}

// With marking allowed the given borders serve every quantum.
TEST(StMeasure, MarkingBordersServeEveryQuantum)
{
    StRecording recording(3000, 1, 12);
    const StShape rising { 0, 2, 0 };
    recording.AddBeats(500, 200, [&](int, StShape(&shapes)[3]) { shapes[0] = rising; });
    const TSignalView view = recording.View();
    TStParams params = paramsFor(view);
    params.AllowMarking = true;
    params.Borders = { -40, -37, 40, 50 };
    st.StInitAnalysis(&params, nullptr, nullptr);
    TStQuant quant;
    st.StUpdateQuant(recording.Quantum(0), &quant);
    const double units = recording.UnitsPerMv();
    EXPECT_NEAR(quant.Level1[0] - quant.Level2[0], mean3(45, rising) * units, 1.01);
    EXPECT_NEAR(quant.Level2[0] - quant.Level3[0], (mean3(50, rising) - mean3(40, rising)) * units, 1.01);
    // Invalid marking borders: the quantum's own.
    params.Borders = { 10, 5, 40, 50 };
    st.StInitAnalysis(&params, nullptr, nullptr);
    TStQuant own;
    st.StDefineQuant(recording.Quantum(0), &own);
    EXPECT_NEAR(own.Level1[0] - own.Level2[0], 0, 3.5); // at J + 20, about the model's zero level
}

// The picture: the averaged beats on the isoelectric level, the reference point at sample 40.
TEST(StMeasure, PictureOfTheAveragedBeats)
{
    StRecording recording(3000, 2, 12);
    recording.AddBeats(500, 200, [](int, StShape(&shapes)[3]) { shapes[0].LevelMv = 0.2; });
    const TSignalView view = recording.View();
    const TStParams params = paramsFor(view);
    st.StInitAnalysis(&params, nullptr, nullptr);
    TStQuant quant;
    st.StDefineQuant(recording.Quantum(0), &quant);
    TQuantPicture picture;
    st.StMakePicture(recording.Quantum(0), &quant, &picture, &view);
    EXPECT_EQ(picture.Origin, 40);
    EXPECT_EQ(picture.Count, 40 + 200 - 30);
    const double units = recording.UnitsPerMv();
    for (int l = 0; l < 2; ++l) {
        // The isoelectric stretch is 0; the R peak is drawn up (a smaller stored value).
        EXPECT_EQ(picture.Samples[l][40 - 17], 0);
        EXPECT_EQ(picture.Samples[l][40], -std::lround(units));
        EXPECT_EQ(picture.Samples[l][picture.Count], 0); // nothing past Count
    }
    // The elevated segment lies 0.2 mV above the baseline.
    EXPECT_EQ(picture.Samples[0][40 + 32], -std::lround(0.2 * units));
    EXPECT_EQ(picture.Samples[2][40], 0); // a lead the signal lacks

    TStQuant empty = quant;
    empty.ComplexMask = 0;
    st.StMakePicture(recording.Quantum(0), &empty, &picture, &view);
    EXPECT_EQ(picture.Count, 0);
    const TSignalView none;
    st.StMakePicture(recording.Quantum(0), &quant, &picture, &none);
    EXPECT_EQ(picture.Count, 0);
}

// Nothing outside the signal is read: the recording sits between extreme values, which would
// show in the levels of a quantum whose beats reach the ends.
TEST(StMeasure, QuantaAtTheEndsOfTheSignal)
{
    StRecording recording(1800, 3, 12);
    recording.AddBeats(10, 200, [](int, StShape(&)[3]) {});
    const TSignalView view = recording.View();
    const TStParams params = paramsFor(view);
    st.StInitAnalysis(&params, nullptr, nullptr);
    TStQuant quant;
    st.StDefineQuant(recording.Quantum(0), &quant);
    // The first beat (at 10) and the last (at 1410, W = 170 reaching 1580 < 1800) ...
    EXPECT_EQ(quant.ComplexMask & 0xFFu, 0xFEu);
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(quant.Level1[l], quant.Level2[l]);
        EXPECT_EQ(quant.Level2[l], quant.Level3[l]);
    }
    // A view cut short just after the last beat's window start.
    TSignalView cut = view;
    cut.Samples = 1410 + 50;
    TStParams shortParams = paramsFor(cut);
    st.StInitAnalysis(&shortParams, nullptr, nullptr);
    TStQuant shorter;
    st.StDefineQuant(recording.Quantum(0), &shorter);
    EXPECT_EQ(shorter.ComplexMask & 0xFFu, 0x7Eu);
    EXPECT_EQ(shorter.Level1[0], shorter.Level2[0]);
    TQuantPicture picture;
    st.StMakePicture(recording.Quantum(0), &shorter, &picture, &cut);
    for (std::int32_t i = 0; i < picture.Count; ++i)
        ASSERT_LT(std::abs(picture.Samples[0][i]), 500) << i;

    // Null and empty inputs.
    TStQuant untouched;
    st.StDefineQuant(nullptr, &untouched);
    EXPECT_EQ(untouched.ComplexCount, 0);
    st.StDefineQuant(recording.Quantum(0), nullptr);
    const TSignalView empty;
    TStParams emptyParams = paramsFor(empty);
    st.StInitAnalysis(&emptyParams, nullptr, nullptr);
    st.StDefineQuant(recording.Quantum(0), &untouched);
    EXPECT_EQ(untouched.ComplexCount, 0);
    EXPECT_EQ(untouched.Position, 10);
}

} // namespace
