/*
 * Picks the beats of a quantum that resemble each other and averages them into one complex, on
 * which flat stretches can then be searched. ChooseBeats filters by class, window and correlation
 * with a median beat, then hands its mask to CompleteChoice, which settles the common length after
 * the position. AverageBeats takes that choice together with the same signal and beat list, since
 * mask bits are indexes into the list. The functions share no state: results travel in the choice
 * and the averaged beat, and WindowInside guards the sample reads.
 */
#include "outside/beatavg/beatavg.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace beatavg {

namespace {

constexpr std::int32_t CompareLength = CompareTo - CompareFrom;

// Beats past the eighth are ignored, because a mask has only eight bits and the local arrays eight
// slots.
std::size_t beatCount(std::span<TComplex* const> beats)
{
    return std::min<std::size_t>(beats.size(), MaxBeats);
}

// One lead of one beat over the comparison stretch, centred on its own mean.
using Stretch = std::array<double, CompareLength>;

// Reads without a bounds check, so the caller must first have passed the beat through WindowInside
// for the comparison stretch.
void readStretch(const TSignalView& signal, std::int64_t position, int lead, Stretch& out)
{
    double sum = 0;
    for (std::int32_t i = 0; i < CompareLength; ++i) {
        out[static_cast<std::size_t>(i)] = StoredValue(signal, position + CompareFrom + i, lead);
        sum += out[static_cast<std::size_t>(i)];
    }
    const double mean = sum / CompareLength;
    for (double& v : out)
        v -= mean;
}

// Correlation of a beat with the median over the leads of a group, each lead centred on its own
// mean, so that the leads' different offsets do not count as likeness.
double groupCorrelation(const std::array<Stretch, MaxLeads>& beat, const std::array<Stretch, MaxLeads>& median,
    std::uint8_t group, int leads)
{
    // The sums run over all leads of the group before the division, so a lead with larger
    // deflections weighs more than a small one.
    double xy = 0, xx = 0, yy = 0;
    for (int l = 0; l < leads; ++l) {
        if ((group >> l & 1) == 0)
            continue;
        for (std::size_t i = 0; i < beat[static_cast<std::size_t>(l)].size(); ++i) {
            const double x = beat[static_cast<std::size_t>(l)][i];
            const double y = median[static_cast<std::size_t>(l)][i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
    }
    if (xx == 0 && yy == 0)
        return 1; // both flat: alike
    // One side flat and the other not would divide by zero; it counts as no likeness.
    if (xx == 0 || yy == 0)
        return 0;
    return xy / std::sqrt(xx * yy);
}

// Sorts eight values with a fixed network of compare-exchanges: no data-dependent branch, where
// an insertion sort's mispredicted swaps cost most of a day's ST and QT measurement.
void sortEight(std::array<double, MaxBeats>& v)
{
    static_assert(MaxBeats == 8);
    static constexpr std::array<std::pair<std::size_t, std::size_t>, 19> network { { { 0, 2 }, { 1, 3 }, { 4, 6 },
        { 5, 7 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 }, { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 }, { 2, 4 }, { 3, 5 },
        { 1, 4 }, { 3, 6 }, { 1, 2 }, { 3, 4 }, { 5, 6 } } };
    for (const auto& [a, b] : network) {
        // The smaller value is held in a local because v[a] is still needed for the maximum before
        // it is overwritten.
        const double low = std::min(v[a], v[b]);
        v[b] = std::max(v[a], v[b]);
        v[a] = low;
    }
}

// RR that follows beat k: to the next beat of the list, or the beat's own RR for the last one.
std::int64_t followingRr(std::span<TComplex* const> beats, std::size_t k)
{
    const std::size_t n = beatCount(beats);
    if (k + 1 < n && beats[k + 1] != nullptr)
        return static_cast<std::int64_t>(beats[k + 1]->Position) - beats[k]->Position;
    // A null next beat in mid-list gives 0, which callers take as no known RR; the beat's own RR
    // serves only the last beat.
    return k + 1 == n ? beats[k]->Rr : 0;
}

} // namespace

int ReadableLeads(const TSignalView& signal)
{
    if (signal.Data == nullptr || signal.Samples <= 0 || signal.Channels <= 0)
        return 0;
    // The clamp turns a negative lead count into 0 and keeps lead indexes inside the fixed arrays
    // of MaxLeads.
    return std::clamp(std::min(signal.Leads, signal.Channels), 0, MaxLeads);
}

bool WindowInside(const TSignalView& signal, std::int64_t position, std::int32_t from, std::int32_t to)
{
    // The end is exclusive, so position + to may equal Samples. A signal with no readable lead
    // fails here too, which keeps callers from touching null data.
    return ReadableLeads(signal) > 0 && position + from >= 0 && position + to <= signal.Samples && from < to;
}

std::int32_t LongestRun(std::uint8_t mask)
{
    std::int32_t best = 0, run = 0;
    for (int k = 0; k < MaxBeats; ++k) {
        // A clear bit restarts the run: mask 01101110 has runs of 3 and 2 and gives 3.
        run = (mask >> k & 1) != 0 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TBeatChoice CompleteChoice(const TSignalView& signal, std::span<TComplex* const> beats, std::uint8_t mask)
{
    const std::size_t n = beatCount(beats);
    // Bits beyond the list or on null beats are cleared first, so the loops below may dereference
    // every beat whose bit is set.
    for (std::size_t k = n; k < MaxBeats; ++k)
        mask &= static_cast<std::uint8_t>(~(1u << k));
    for (std::size_t k = 0; k < n; ++k)
        if (beats[k] == nullptr)
            mask &= static_cast<std::uint8_t>(~(1u << k));
    // Dropping a beat can only lengthen W, which may push another beat's stretch out of the
    // signal; at most eight rounds.
    std::int32_t after = 0;
    for (int round = 0; round <= MaxBeats && mask != 0; ++round) {
        // Starting from this sum makes W come out as MaxAfter, 471, when no RR is known or all are
        // long.
        std::int64_t shortest = MaxAfter + NextBeatMargin;
        for (std::size_t k = 0; k < n; ++k) {
            const std::int64_t rr = (mask >> k & 1) != 0 ? followingRr(beats, k) : 0;
            if (rr > 0)
                shortest = std::min(shortest, rr);
        }
        // With a shortest RR of 200 samples W is 170; an RR of 30 or less still leaves one sample,
        // so the window is never empty.
        after = static_cast<std::int32_t>(std::max<std::int64_t>(shortest - NextBeatMargin, 1));
        // Drops are gathered in a copy so that the whole round is judged against one W; the
        // shortest RR is then taken again from the beats that remain.
        std::uint8_t kept = mask;
        for (std::size_t k = 0; k < n; ++k)
            if ((mask >> k & 1) != 0 && !WindowInside(signal, beats[k]->Position, -Before, after))
                kept &= static_cast<std::uint8_t>(~(1u << k));
        if (kept == mask)
            break;
        // Each pass that gets here has cleared at least one bit, so the loop ends by a stable mask
        // or an empty one.
        mask = kept;
    }
    TBeatChoice choice;
    if (mask == 0)
        return choice;
    // The fields are filled only for a mask that survived, so an empty choice keeps its zero
    // defaults.
    choice.Mask = mask;
    choice.Count = std::popcount(mask);
    choice.LongestRun = LongestRun(mask);
    choice.After = after;
    return choice;
}

TBeatChoice ChooseBeats(const TSignalView& signal, std::span<TComplex* const> beats, const TChoiceRules& rules)
{
    const std::size_t n = beatCount(beats);
    const int leads = ReadableLeads(signal);
    std::uint8_t mask = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (beats[k] != nullptr && beats[k]->Class == rules.Class
            && WindowInside(signal, beats[k]->Position, CompareFrom, CompareTo))
            mask |= static_cast<std::uint8_t>(1u << k);

    bool anyGroup = false;
    // Group bits for leads the signal lacks are masked off: with 2 leads the mask is 3, so a group
    // of lead 2 alone is skipped and cannot reject a beat.
    for (std::uint8_t group : rules.LeadGroups)
        anyGroup = anyGroup || (group & ((1u << leads) - 1)) != 0;
    if (mask != 0 && anyGroup) {
        // Left uninitialised for speed of entry: only slots of beats in the mask are filled, and
        // later reads test the same bits, which are only ever cleared.
        std::array<std::array<Stretch, MaxLeads>, MaxBeats> stretches;
        for (std::size_t k = 0; k < n; ++k)
            if ((mask >> k & 1) != 0)
                for (int l = 0; l < leads; ++l)
                    readStretch(signal, beats[k]->Position, l, stretches[k][static_cast<std::size_t>(l)]);
        // The median beat, sample by sample, of the beats of the class.
        std::array<Stretch, MaxLeads> median {};
        std::array<double, MaxBeats> column {};
        for (int l = 0; l < leads; ++l)
            for (std::size_t i = 0; i < static_cast<std::size_t>(CompareLength); ++i) {
                std::size_t m = 0;
                for (std::size_t k = 0; k < n; ++k)
                    if ((mask >> k & 1) != 0)
                        column[m++] = stretches[k][static_cast<std::size_t>(l)][i];
                // The unused slots sort past the real values, which stay first.
                for (std::size_t k = m; k < MaxBeats; ++k)
                    column[k] = std::numeric_limits<double>::infinity();
                sortEight(column);
                // With 5 beats the median is column[2]; with 4 it is the mean of column[1] and
                // column[2]. The mask is not empty here, so m is at least 1 and no infinity is
                // picked.
                median[static_cast<std::size_t>(l)][i]
                    = m % 2 == 1 ? column[m / 2] : 0.5 * (column[m / 2 - 1] + column[m / 2]);
            }
        // The median stays as computed from all beats of the class while beats are dropped, so the
        // outcome does not depend on their order.
        for (std::size_t k = 0; k < n; ++k) {
            if ((mask >> k & 1) == 0)
                continue;
            for (std::uint8_t group : rules.LeadGroups) {
                if ((group & ((1u << leads) - 1)) == 0)
                    continue;
                if (groupCorrelation(stretches[k], median, group, leads) < rules.MinCorrelation) {
                    // One failing group is enough to drop the beat.
                    mask &= static_cast<std::uint8_t>(~(1u << k));
                    break;
                }
            }
        }
    }
    return CompleteChoice(signal, beats, mask);
}

double TAveragedBeat::At(int lead, std::int32_t offset) const
{
    if (Count <= 0 || lead < 0 || lead >= MaxLeads)
        return 0;
    // Offsets outside the stretch take its first or last value: with Count 210, offset -50 reads
    // slot 0 and offset 300 reads slot 209.
    const std::int32_t i = std::clamp(offset + Before, 0, Count - 1);
    return Values[lead][i];
}

void AverageBeats(
    const TSignalView& signal, std::span<TComplex* const> beats, const TBeatChoice& choice, TAveragedBeat& out)
{
    out.Leads = ReadableLeads(signal);
    out.Count = 0;
    const std::size_t n = beatCount(beats);
    // The clamp keeps count within Slots whatever After a caller-made choice holds.
    const std::int32_t count = Before + std::clamp(choice.After, 0, MaxAfter);
    std::int32_t averaged = 0;
    std::int64_t sums[MaxLeads][TAveragedBeat::Slots] = {};
    for (std::size_t k = 0; k < n; ++k) {
        // The window is tested again because the choice may not come from ChooseBeats for this
        // signal; the divisor counts only beats actually summed.
        if ((choice.Mask >> k & 1) == 0 || beats[k] == nullptr
            || !WindowInside(signal, beats[k]->Position, -Before, count - Before))
            continue;
        ++averaged;
        const std::int64_t first = static_cast<std::int64_t>(beats[k]->Position) - Before;
        for (int l = 0; l < out.Leads; ++l)
            for (std::int32_t i = 0; i < count; ++i)
                sums[l][i] += StoredValue(signal, first + i, l);
    }
    // Every slot is written, unused ones with 0, so an output object can be reused without values
    // of an earlier average showing through.
    for (int l = 0; l < MaxLeads; ++l)
        for (std::int32_t i = 0; i < TAveragedBeat::Slots; ++i)
            out.Values[l][i]
                = averaged > 0 && l < out.Leads && i < count ? static_cast<double>(sums[l][i]) / averaged : 0;
    out.Count = averaged > 0 ? count : 0;
}

std::int32_t IsoelectricStretch(const TAveragedBeat& average, std::int32_t qrsOnset)
{
    // For an onset at -10 the starts run from -25 to -15; the last window covers -15 to -12 and so
    // ends two samples before the onset.
    return FlattestStretch(average, std::max(-Before, qrsOnset - IsoelectricReach),
        qrsOnset - IsoelectricGap - (IsoelectricWidth - 1), IsoelectricWidth);
}

bool MeanOffset(std::span<TComplex* const> beats, std::uint8_t mask, std::int16_t TComplex::*field, double& mean)
{
    double sum = 0;
    int count = 0;
    for (std::size_t k = 0; k < beatCount(beats); ++k)
        if ((mask >> k & 1) != 0 && beats[k] != nullptr && beats[k]->*field != 0) {
            sum += beats[k]->*field;
            ++count;
        }
    // On false the caller's mean is left untouched.
    if (count == 0)
        return false;
    mean = sum / count;
    return true;
}

std::int32_t FlattestStretch(const TAveragedBeat& average, std::int32_t from, std::int32_t last, std::int32_t width)
{
    std::int32_t best = from;
    // Infinity lets the first candidate win, whatever its spread.
    double flattest = std::numeric_limits<double>::infinity();
    for (std::int32_t b = from; b <= last; ++b) {
        double spread = 0;
        for (int l = 0; l < average.Leads; ++l) {
            double low = average.At(l, b), high = low;
            for (std::int32_t i = b + 1; i < b + width; ++i) {
                low = std::min(low, average.At(l, i));
                high = std::max(high, average.At(l, i));
            }
            spread += high - low;
        }
        // Accepting equality moves the result to the later of equal stretches; a strict comparison
        // would keep the earliest.
        if (spread <= flattest) {
            flattest = spread;
            best = b;
        }
    }
    return best;
}

// Uses each beat's own RR, not the distance to the next beat in the list as the choice of W does;
// RR values of 0 or below are left out of both sum and count.
double MeanRr(std::span<TComplex* const> beats, std::uint8_t mask)
{
    double sum = 0;
    int count = 0;
    for (std::size_t k = 0; k < beatCount(beats); ++k)
        if ((mask >> k & 1) != 0 && beats[k] != nullptr && beats[k]->Rr > 0) {
            sum += beats[k]->Rr;
            ++count;
        }
    return count > 0 ? sum / count : 0;
}

} // namespace beatavg
