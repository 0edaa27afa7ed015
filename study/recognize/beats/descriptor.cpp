/*
 * Turns the signal around a beat into a short vector describing the shape of its two-lead loop.
 * ComputeShapeDescriptor cuts two windows that begin at the same frame, and LoopCoefficients
 * reduces each to six numbers: it centres the loop, resamples it at equal steps of arc length and
 * projects x and y on three cosines. Intermediate sums use long double and are rounded to float at
 * fixed places, so regrouping the arithmetic can change the results.
 */
#include "study/recognize/beats/descriptor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "study/signal/ecgsource.h"

namespace {

constexpr int ResampledPoints = 16;
// Capacity of the point arrays in LoopCoefficients. It must not fall below WindowB, or the longer
// window would be cut short.
constexpr int MaxWindow = 64;
constexpr int WindowA = 35;
constexpr int WindowB = 61;

// cos(pi k (2n + 1) / 32) for k = 1..3, n = 0..15, in extended precision.
const std::array<std::array<long double, ResampledPoints>, 3>& cosineTable()
{
    // Built on the first call and shared afterwards; the language makes the initialisation of a
    // local static thread-safe.
    static const auto table = [] {
        std::array<std::array<long double, ResampledPoints>, 3> t {};
        const long double pi = 3.141592653589793238462643383279502884L;
        for (int k = 1; k <= 3; ++k)
            for (int n = 0; n < ResampledPoints; ++n)
                t[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(n)]
                    = std::cos(pi * k * (2 * n + 1) / (2.0L * ResampledPoints));
        return t;
    }();
    return table;
}

// Projects 16 values on cosine k, which must be 1 to 3, and divides by half the number of points.
// Each of these cosines sums to zero over the points, so a constant offset in v contributes
// nothing beyond rounding.
float coefficient(const std::array<float, ResampledPoints>& v, int k)
{
    const auto& c = cosineTable()[static_cast<std::size_t>(k - 1)];
    long double sum = 0;
    for (int n = 0; n < ResampledPoints; ++n)
        sum += static_cast<long double>(v[static_cast<std::size_t>(n)]) * c[static_cast<std::size_t>(n)];
    return static_cast<float>(sum / 8.0L);
}

// The usable leads are limited by both counts: with 12 leads but 8 channels, lead 10 becomes 7.
// Without leads the result is 0.
std::int32_t clampLead(std::int32_t lead, const TSignalView& s)
{
    const std::int32_t leads = std::min(s.Leads, s.Channels);
    return std::clamp(lead, 0, std::max(leads - 1, 0));
}

} // namespace

void LoopCoefficients(std::span<const float> x, std::span<const float> y, std::span<float, 6> out)
{
    // Zeros are written first, so the early returns below leave a defined result.
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t n = std::min({ x.size(), y.size(), static_cast<std::size_t>(MaxWindow) });
    if (n == 0)
        return;

    const auto [minX, maxX] = std::minmax_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    const auto [minY, maxY] = std::minmax_element(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    // The centre is the middle of the bounding box, not the average, so it does not depend on how
    // long the loop dwells in one spot.
    const float midX = static_cast<float>((static_cast<long double>(*minX) + *maxX) / 2);
    const float midY = static_cast<float>((static_cast<long double>(*minY) + *maxY) / 2);

    // The centred loop without repeated points, with segment and cumulative arc lengths.
    std::array<float, MaxWindow> px {}, py {}, seg {}, cum {};
    int kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float xi = static_cast<float>(static_cast<long double>(x[i]) - midX);
        const float yi = static_cast<float>(static_cast<long double>(y[i]) - midY);
        // Only the last kept point is compared, so a loop that later returns to an earlier place
        // keeps both points. Dropping the repeats avoids segments between identical points.
        if (kept > 0 && xi == px[static_cast<std::size_t>(kept - 1)] && yi == py[static_cast<std::size_t>(kept - 1)])
            continue;
        const auto k = static_cast<std::size_t>(kept);
        px[k] = xi;
        py[k] = yi;
        if (kept == 0) {
            seg[k] = 0;
            cum[k] = 0;
        } else {
            const long double dx = static_cast<long double>(xi) - px[k - 1];
            const long double dy = static_cast<long double>(yi) - py[k - 1];
            seg[k] = static_cast<float>(std::sqrt(dx * dx + dy * dy));
            cum[k] = static_cast<float>(static_cast<long double>(cum[k - 1]) + seg[k]);
        }
        ++kept;
    }
    // Three points or fewer are not resampled, which leaves a flat signal with six zeros.
    if (kept <= 3)
        return;

    const auto last = static_cast<std::size_t>(kept - 1);
    const float length = cum[last];
    std::array<float, ResampledPoints> target {};
    // Sixteen points span fifteen steps: a length of 30 gives targets 0, 2, 4 up to 30. Adding a
    // rounded step can drift, so the targets are rescaled below to end at the length.
    const float step = static_cast<float>(static_cast<long double>(length) / (ResampledPoints - 1));
    for (std::size_t i = 1; i < ResampledPoints; ++i)
        target[i] = static_cast<float>(static_cast<long double>(target[i - 1]) + step);
    if (target[ResampledPoints - 1] > 0) {
        const long double scale = static_cast<long double>(length) / target[ResampledPoints - 1];
        for (float& t : target)
            t = static_cast<float>(t * scale);
    }

    std::array<float, ResampledPoints> rx {}, ry {};
    rx[0] = px[0];
    ry[0] = py[0];
    rx[ResampledPoints - 1] = px[last];
    ry[ResampledPoints - 1] = py[last];
    // The targets ascend, so p only moves forward and a single pass over the loop serves them all.
    // It stops at the first point lying beyond the target.
    std::size_t p = 1;
    for (std::size_t i = 1; i < ResampledPoints - 1; ++i) {
        while (p < last && !(cum[p] > target[i]))
            ++p;
        // Rounding can leave a target at the very end of the loop: the last point then serves.
        const long double f
            = seg[p] > 0 ? std::clamp((static_cast<long double>(cum[p]) - target[i]) / seg[p], 0.0L, 1.0L) : 0.0L;
        // The fraction is the weight of the earlier point. With cum[p] 10, seg[p] 4 and target 7
        // it is 0.75: the target lies one unit past the earlier point at 6, so that point counts
        // for three quarters.
        const float ff = static_cast<float>(f);
        rx[i] = static_cast<float>((1.0L - ff) * px[p] + static_cast<long double>(ff) * px[p - 1]);
        ry[i] = static_cast<float>((1.0L - ff) * py[p] + static_cast<long double>(ff) * py[p - 1]);
    }

    // Results alternate between x and y: out[0] and out[1] belong to k = 1, out[4] and out[5] to k
    // = 3.
    for (int k = 1; k <= 3; ++k) {
        out[static_cast<std::size_t>(2 * (k - 1))] = coefficient(rx, k);
        out[static_cast<std::size_t>(2 * (k - 1) + 1)] = coefficient(ry, k);
    }
}

void ComputeShapeDescriptor(const TSignalView& signal, std::int32_t position, std::int32_t firstLead,
    std::int32_t secondLead, std::span<float, ShapeDescriptorSize> out)
{
    std::fill(out.begin(), out.end(), 0.0f);
    if (signal.Data == nullptr || signal.Samples <= 0 || signal.Channels <= 0)
        return;
    const std::int32_t a = clampLead(firstLead, signal);
    const std::int32_t b = clampLead(secondLead, signal);

    // position - 17.5 cut toward zero.
    const std::int64_t start = position >= 18 ? std::int64_t { position } - 18 : std::int64_t { position } - 17;
    std::array<float, WindowB> x {}, y {};
    for (std::int64_t i = 0; i < WindowB; ++i) {
        // Frames outside the record repeat its first or last frame. For position 10 the window
        // starts at -7, so its first seven points all read frame 0.
        const std::int64_t frame = std::clamp<std::int64_t>(start + i, 0, signal.Samples - 1);
        // Channels are interleaved, so a frame starts at its number times the channel count.
        const std::int16_t* f = signal.Data + frame * signal.Channels;
        x[static_cast<std::size_t>(i)] = static_cast<float>(f[a]);
        y[static_cast<std::size_t>(i)] = static_cast<float>(f[b]);
    }
    // The first six values describe only the leading 35 samples, the next six all 61. For position
    // 100 that is frames 82 to 116 and 82 to 142.
    LoopCoefficients(
        std::span<const float>(x.data(), WindowA), std::span<const float>(y.data(), WindowA), out.subspan<0, 6>());
    LoopCoefficients(x, y, out.subspan<6, 6>());
    // The k = 1 terms of the longer window, x and y, are reduced to a tenth; the other values keep
    // their scale. Descriptors can be compared only if both were made with this factor.
    out[6] = static_cast<float>(out[6] * 0.1L);
    out[7] = static_cast<float>(out[7] * 0.1L);
}

void ComputeShapeDescriptor(const TEcgSource& signal, std::int32_t position, std::int32_t firstLead,
    std::int32_t secondLead, std::span<float, ShapeDescriptorSize> out)
{
    ComputeShapeDescriptor(SignalViewOf(&signal), position, firstLead, secondLead, out);
}
