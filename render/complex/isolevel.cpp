/*
 * Finds the resting level of a trace in 30 samples by looking for flat runs. EstimateIsoLevel
 * records runs while it widens a tolerance, settles on a reference sample, then picks one recorded
 * run near it and returns that run's mean. LevelStepOf supplies the widening step, so that signals
 * of finer resolution do not need more passes for the same slope.
 */
#include "render/complex/isolevel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "render/strip/ecgviewmath.h"

namespace render {

namespace {

// A recorded run and the tolerance of the pass that found it. Runs are stored pass by pass, so
// tolerances never fall along the list; the selection below relies on that.
struct Candidate
{
    int Start = 0;
    int Length = 0;
    std::int32_t Tolerance = 0;
};

constexpr std::size_t kMaxCandidates = 100;

} // namespace

std::int32_t LevelStepOf(int adcBits)
{
    // 12 bits give a step of 4 and 16 bits give 64; 8 bits give 1.
    const int b = std::clamp(adcBits, 1, 16);
    return b <= 10 ? 1 : (1 << (b - 10));
}

std::int32_t EstimateIsoLevel(std::span<const std::int32_t, 30> s, std::int32_t levelStep)
{
    const std::int32_t step = std::max(levelStep, 1);
    std::vector<Candidate> candidates;
    candidates.reserve(kMaxCandidates);
    int bestStart = -1;
    int bestLength = 0;
    std::int32_t tolerance = 0;
    std::int32_t lastTolerance = 0;
    bool full = false;
    while (true) {
        for (int i = 0; i < 15 && !full; ++i) {
            int k = 1;
            // Samples are compared with the start of the run, not with their neighbour, so a slow
            // drift ends it too. The differences are taken in 64 bits to avoid overflow.
            while (i + k <= 29
                && std::llabs(std::int64_t(s[static_cast<std::size_t>(i + k)]) - s[static_cast<std::size_t>(i)])
                    <= tolerance)
                ++k;
            if (k >= 15 && k >= bestLength) {
                bestStart = i;
                bestLength = k;
            }
            if (k >= 7) {
                candidates.push_back({ i, k, tolerance });
                full = candidates.size() >= kMaxCandidates;
            }
        }
        lastTolerance = tolerance;
        if (bestStart >= 0 || full)
            break;
        tolerance += step;
    }

    if (bestStart < 0) {
        // No flat run of 15: the flattest point by the five-point slope.
        std::int64_t smallest = -1;
        // The last start is 25 because the slope reads up to d + 4, sample 29. Samples 10, 9, 7,
        // 5, 4 give 6 + 4 / 2 = 8; the middle one has no part. The first of equal slopes wins.
        for (int d = 0; d <= 25; ++d) {
            const std::int64_t g = (std::int64_t(s[static_cast<std::size_t>(d)]) - s[static_cast<std::size_t>(d + 4)])
                + (std::int64_t(s[static_cast<std::size_t>(d + 1)]) - s[static_cast<std::size_t>(d + 3)]) / 2;
            const std::int64_t magnitude = g < 0 ? -g : g;
            if (smallest < 0 || magnitude < smallest) {
                smallest = magnitude;
                bestStart = d;
            }
        }
    }
    const std::int32_t reference = s[static_cast<std::size_t>(bestStart)];

    const Candidate* taken = nullptr;
    for (const Candidate& c : candidates) {
        // Once a run is taken, a wider tolerance ends the scan, as no later entry can match it.
        if (taken != nullptr && c.Tolerance > taken->Tolerance)
            break;
        if (taken == nullptr) {
            if (std::llabs(std::int64_t(s[static_cast<std::size_t>(c.Start)]) - reference) <= lastTolerance)
                taken = &c;
        } else if (c.Tolerance == taken->Tolerance && c.Length >= taken->Length)
            taken = &c;
    }
    if (taken == nullptr) {
        if (candidates.empty())
            return reference;
        taken = &candidates.front();
    }
    std::int64_t sum = 0;
    for (int k = taken->Start; k < taken->Start + taken->Length; ++k)
        sum += s[static_cast<std::size_t>(k)];
    return detail::RoundHalfUp(static_cast<double>(sum) / taken->Length);
}

} // namespace render
