/*
 * Checks the twelve-value shape descriptor of a beat, which treats two leads as the x and y of a
 * loop. A slow reference in double precision is built here from two windows of the signal and
 * compared with the real function on synthetic beats. The other tests cover shifted and scaled
 * signals, windows that run off either end, leads out of range, empty input and loops with too few
 * points.
 */
#include "study/recognize/beats/descriptor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"
#include "support/synthetic_ecg.h"

namespace {

using Descriptor = std::array<float, 12>;

Descriptor descriptorAt(TEcgSource& s, std::int32_t position, std::int32_t a = 0, std::int32_t b = 1)
{
    Descriptor d {};
    ComputeShapeDescriptor(s, position, a, b, d);
    return d;
}

// The descriptor written plainly from its definition, in double precision, with the arc-length
// targets L x i / 15 and a fresh search for each: what ours must agree with to float rounding.
std::array<double, 6> referenceLoop(std::vector<double> x, std::vector<double> y)
{
    std::array<double, 6> out {};
    // Centring on the middle between minimum and maximum, not on the mean, removes each lead's
    // offset: values from 100 to 300 become -100 to 100.
    const double mx = (*std::min_element(x.begin(), x.end()) + *std::max_element(x.begin(), x.end())) / 2;
    const double my = (*std::min_element(y.begin(), y.end()) + *std::max_element(y.begin(), y.end())) / 2;
    std::vector<double> px, py, cum;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double xi = x[i] - mx, yi = y[i] - my;
        // Repeated neighbours are dropped because they would give a segment of zero length, and
        // the interpolation below divides by segment length.
        if (!px.empty() && xi == px.back() && yi == py.back())
            continue;
        cum.push_back(px.empty() ? 0.0 : cum.back() + std::hypot(xi - px.back(), yi - py.back()));
        px.push_back(xi);
        py.push_back(yi);
    }
    // Three points or fewer leave all six coefficients at zero.
    if (px.size() <= 3)
        return out;
    const double length = cum.back();
    std::array<double, 16> rx {}, ry {};
    // Both end points are copied, so only the 14 targets between them are interpolated.
    rx[0] = px.front();
    ry[0] = py.front();
    rx[15] = px.back();
    ry[15] = py.back();
    for (int i = 1; i < 15; ++i) {
        const double t = length * i / 15;
        // Finds the first point whose arc length exceeds the target, stopping at the last point so
        // that the index stays in range.
        std::size_t p = 1;
        while (p + 1 < px.size() && !(cum[p] > t))
            ++p;
        // f is the weight of the earlier point. With arc lengths 10 and 20 around a target of 12,
        // f is 0.8, so the result is 0.2 of the later point plus 0.8 of the earlier one.
        const double f = (cum[p] - t) / (cum[p] - cum[p - 1]);
        rx[static_cast<std::size_t>(i)] = (1 - f) * px[p] + f * px[p - 1];
        ry[static_cast<std::size_t>(i)] = (1 - f) * py[p] + f * py[p - 1];
    }
    for (int k = 1; k <= 3; ++k)
        for (int n = 0; n < 16; ++n) {
            // A cosine transform over the 16 resampled points, scaled by 2/16. Harmonics 1 to 3
            // are kept, with x at even places and y at odd ones: k = 2 fills out[2] and out[3].
            const double c = std::cos(M_PI * k * (2 * n + 1) / 32.0) / 8;
            out[static_cast<std::size_t>(2 * k - 2)] += rx[static_cast<std::size_t>(n)] * c;
            out[static_cast<std::size_t>(2 * k - 1)] += ry[static_cast<std::size_t>(n)] * c;
        }
    return out;
}

std::array<double, 12> referenceDescriptor(
    const std::vector<std::int16_t>& samples, int channels, std::int64_t frames, std::int32_t position, int a, int b)
{
    // This is position - 17.5 cut toward zero in whole numbers: 18 gives 0.5 and so 0, 17 gives
    // -0.5 and so also 0, and 10 gives -7.5 and so -7.
    const std::int64_t s = position >= 18 ? position - 18 : position - 17;
    auto window = [&](int length) {
        std::vector<double> x, y;
        for (int i = 0; i < length; ++i) {
            // Frames outside the signal repeat the nearest end frame. Samples are interleaved by
            // channel, hence the index f * channels + lead.
            const std::int64_t f = std::clamp<std::int64_t>(s + i, 0, frames - 1);
            x.push_back(samples[static_cast<std::size_t>(f * channels + a)]);
            y.push_back(samples[static_cast<std::size_t>(f * channels + b)]);
        }
        return referenceLoop(x, y);
    };
    // Both windows start at the same frame and differ in length: for position 100 they cover 82 to
    // 116 and 82 to 142.
    const auto wa = window(35);
    const auto wb = window(61);
    std::array<double, 12> d {};
    std::copy(wa.begin(), wa.end(), d.begin());
    std::copy(wb.begin(), wb.end(), d.begin() + 6);
    // Only the first harmonic of the long window, its x and y, is scaled down.
    d[6] *= 0.1;
    d[7] *= 0.1;
    return d;
}

TEST(ShapeDescriptor, AgreesWithItsDefinitionOnSyntheticBeats)
{
    const testsupport::SyntheticEcg ecg = recognizetest::EcgWithPvcs(30, 4);
    recognizetest::TestSignal signal(ecg);
    ASSERT_GT(ecg.Beats.size(), 20u);
    int checked = 0;
    for (const auto& beat : ecg.Beats) {
        for (auto [a, b] : { std::pair { 0, 1 }, std::pair { 0, 2 } }) {
            const auto position = static_cast<std::int32_t>(beat.Position);
            const Descriptor ours = descriptorAt(signal.Source(), position, a, b);
            const auto reference = referenceDescriptor(ecg.Samples, ecg.Channels, ecg.Frames, position, a, b);
            // The tolerance has a fixed part and one that grows with the value, as float rounding
            // does: a coefficient of 1000 may differ by 0.012.
            for (std::size_t i = 0; i < 12; ++i)
                ASSERT_NEAR(ours[i], reference[i], 2e-3 + 1e-5 * std::abs(reference[i]))
                    << "beat at " << position << " value " << i;
            ++checked;
        }
    }
    // More than 20 beats with two lead pairs each make at least 42 comparisons, so the loop cannot
    // pass by skipping beats.
    EXPECT_GT(checked, 40);
}

TEST(ShapeDescriptor, IgnoresOffsetAndScalesWithAmplitude)
{
    auto wave = [](std::int64_t f, int c) {
        const double t = static_cast<double>(f - 100);
        // Rounding happens inside the wave, so the shifted and doubled signals are exact integer
        // copies of the base and add no rounding of their own.
        return static_cast<int>(std::lround((c == 0 ? 300.0 : -120.0) * std::exp(-t * t / 40.0) + 0.4 * t));
    };
    recognizetest::TestSignal base(400, 2, wave);
    recognizetest::TestSignal shifted(400, 2, [&](std::int64_t f, int c) { return wave(f, c) + (c == 0 ? 250 : -77); });
    recognizetest::TestSignal doubled(400, 2, [&](std::int64_t f, int c) { return 2 * wave(f, c); });
    const Descriptor d = descriptorAt(base.Source(), 100);
    // Exact equality is expected because the centring removes a whole-number offset without
    // remainder.
    EXPECT_EQ(d, descriptorAt(shifted.Source(), 100));
    const Descriptor d2 = descriptorAt(doubled.Source(), 100);
    // Without this check, a descriptor of all zeros would satisfy the scaling test too.
    bool anyNonZero = false;
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(d2[i], 2 * d[i], 1e-3 + 1e-5 * std::abs(d[i])) << i;
        anyNonZero = anyNonZero || d[i] != 0.0f;
    }
    EXPECT_TRUE(anyNonZero);
}

TEST(ShapeDescriptor, EdgesOfTheSignalAndOfTheInputs)
{
    recognizetest::TestSignal flat(200, 2, [](std::int64_t, int) { return 512; });
    EXPECT_EQ(descriptorAt(flat.Source(), 100), Descriptor {});

    recognizetest::TestSignal ramp(120, 2, [](std::int64_t f, int c) { return static_cast<int>(f * f / (c + 2)); });
    // position - 17.5 cut toward zero: 17 and 18 read the same windows.
    EXPECT_EQ(descriptorAt(ramp.Source(), 17), descriptorAt(ramp.Source(), 18));
    EXPECT_NE(descriptorAt(ramp.Source(), 18), descriptorAt(ramp.Source(), 19));
    // Beats at either end read the end frames repeated, never outside the signal: far outside,
    // the window is one frame repeated, a flat loop.
    for (std::int32_t p : { 0, 5, 100, 119 })
        descriptorAt(ramp.Source(), p);
    EXPECT_EQ(descriptorAt(ramp.Source(), -5000), Descriptor {});
    EXPECT_EQ(descriptorAt(ramp.Source(), 5000), Descriptor {});
    // At the last frame the window starts at 101, so 19 real frames remain before the repeats and
    // the loop still has a shape.
    EXPECT_NE(descriptorAt(ramp.Source(), 119), Descriptor {});
    // A lead the signal lacks is held to the last lead.
    EXPECT_EQ(descriptorAt(ramp.Source(), 60, 0, 7), descriptorAt(ramp.Source(), 60, 0, 1));
    EXPECT_EQ(descriptorAt(ramp.Source(), 60, -3, 1), descriptorAt(ramp.Source(), 60, 0, 1));

    Descriptor empty {};
    // Filled with 9 first, so that the comparison shows the function clears its output even when
    // there is no signal.
    empty.fill(9.0f);
    ComputeShapeDescriptor(TSignalView {}, 100, 0, 1, empty);
    EXPECT_EQ(empty, Descriptor {});

    // Three distinct points are too few for a loop; repeated points count once.
    std::array<float, 6> out {};
    const std::vector<float> x { 1, 1, 2, 2, 3 }, y { 0, 0, 5, 5, 0 };
    LoopCoefficients(x, y, out);
    EXPECT_EQ(out, (std::array<float, 6> {}));
}

} // namespace
