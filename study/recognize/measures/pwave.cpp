/*
 * Prepares the input of the P-wave search, stores its answers in the beats and holds its
 * statistics. BuildPWaveWindows turns beats into search ranges, ApplyPWave writes one description
 * into a beat, and CleanPqOutliers later clears implausibly long PQ values across the list. A
 * POffset of 0 marks a beat without a P wave, which is how the steps recognise cleared beats.
 * TPWaveDistribution keeps and serialises the statistics passed to the search.
 */
#include "study/recognize/measures/pwave.h"

#include <algorithm>
#include <cmath>

using formats::ComplexEnd;

namespace {

constexpr std::int32_t MaxWindow = 625; // samples: 2.5 s
constexpr std::int32_t FirstLead = 125; // samples before the first beat's QRS onset
constexpr std::int32_t FarestP = 76; // samples before the beat position: no longer its P wave

// TPWaveAnalyzer::Analyze tests the same three classes for a single beat; the two tests must
// agree, or that beat would have no window.
bool searched(char cls)
{
    return cls == 'N' || cls == 'P' || cls == 'U';
}

std::int32_t roundHalfUp(double v)
{
    return static_cast<std::int32_t>(std::floor(v + 0.5));
}

} // namespace

void ClearPWave(TComplex& beat)
{
    beat.PWave[0] = beat.PWave[1] = beat.PWave[2] = 0;
    beat.PProbability = 0;
    beat.POffset = 0;
    beat.PConfidence = 0;
}

void ApplyPWave(TComplex& beat, const PWaveInfo& info)
{
    // For a beat at 1000, a P wave at 960 is 40 before it and is stored as offset -40; one at 924
    // is 76 before it and clears the beat.
    const std::int64_t before = static_cast<std::int64_t>(beat.Position) - info.Position;
    if (before >= FarestP || before < -32768) {
        ClearPWave(beat);
        return;
    }
    // A NaN differs from itself, so this comparison turns it into probability 0 before the clamp.
    const double p = std::clamp(info.Probability == info.Probability ? info.Probability : 0.0, 0.0, 1.0);
    beat.PConfidence = p > 0.7 ? 3 : p > 0.5 ? 2 : p > 0.2 ? 1 : 0;
    beat.POffset = static_cast<std::int16_t>(info.Position - beat.Position);
    beat.PProbability = static_cast<std::uint8_t>(roundHalfUp(p * 100.0));
    for (int i = 0; i < 3; ++i) {
        const bool has = info.Amplitudes != nullptr && i < info.AmplitudeCount;
        beat.PWave[i] = has ? static_cast<std::int16_t>(-static_cast<std::int32_t>(info.Amplitudes[i])) : 0;
    }
}

std::vector<PWaveSearchWindow> BuildPWaveWindows(const TComplexList& complexes, std::int32_t first, std::int32_t last)
{
    std::vector<PWaveSearchWindow> windows;
    first = std::max(first, 0);
    last = std::min(last, complexes.Count() - 1);
    if (first > last)
        return windows;
    std::int64_t from = first == 0 ? static_cast<std::int64_t>(complexes[0]->Position) + complexes[0]->QrsOnset - FirstLead
                                   : ComplexEnd(*complexes[first - 1]);
    for (std::int32_t i = first; i <= last; ++i) {
        const TComplex& beat = *complexes[i];
        if (searched(beat.Class)) {
            const std::int64_t to = static_cast<std::int64_t>(beat.Position) + beat.QrsOnset;
            // Keeps the part nearest the QRS: a range 1000..2000 becomes 1375..2000.
            if (to - from > MaxWindow)
                from = to - MaxWindow;
            // The window points at the beat itself, so the beats must outlive the windows.
            windows.push_back(PWaveSearchWindow { static_cast<std::int32_t>(from), static_cast<std::int32_t>(to), &beat });
        }
        // Moves on for beats of other classes too, so that a later window does not reach back over
        // a skipped beat.
        from = ComplexEnd(beat);
    }
    return windows;
}

void CleanPqOutliers(TComplexList& complexes)
{
    // Both offsets are relative to the beat position: onset -10 and P offset -45 are 35 samples
    // apart, 140 ms.
    auto pqOf = [](const TComplex& c) { return (static_cast<std::int32_t>(c.QrsOnset) - c.POffset) * 4; };
    bool any = false;
    double lo = 0.0;
    double hi = 0.0;
    std::int32_t counted = 0;
    for (const TComplex* c : complexes.View()) {
        if (c->POffset == 0)
            continue;
        const double pq = pqOf(*c);
        lo = any ? std::min(lo, pq) : pq;
        hi = any ? std::max(hi, pq) : pq;
        any = true;
        ++counted;
    }
    if (!any)
        return;
    // Equal PQ values would give bins of zero width; one ms on each side makes room, and none of
    // them is then cut.
    if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
    const double w = (hi - lo) * 0.1;
    std::int32_t bins[10] = {};
    for (const TComplex* c : complexes.View()) {
        if (c->POffset == 0)
            continue;
        const double pq = pqOf(*c);
        for (int j = 0; j < 10; ++j) {
            // Bins exclude their upper edge, so the last one is widened by 1 to take in the
            // largest PQ.
            const double upper = lo + (j + 1) * w + (j == 9 ? 1.0 : 0.0);
            if (pq >= lo + j * w && pq < upper) {
                ++bins[j];
                break;
            }
        }
    }
    std::int32_t limit = roundHalfUp(hi);
    for (int j = 9; j >= 0; --j) {
        // With 200 counted beats a bin needs 5 to stop the cut. For PQ from 100 to 300 with the
        // top two bins sparse, the limit drops to 260. Sparse bins below the first sufficient one
        // are left alone.
        if (bins[j] * 1000 >= counted * 25) // 2.5 %
            break;
        limit = roundHalfUp(lo + j * w);
    }
    for (TComplex* c : complexes.View())
        if (c->POffset != 0 && pqOf(*c) > limit)
            ClearPWave(*c);
}

void TPWaveDistribution::Resize(std::int32_t leads)
{
    const std::size_t n = static_cast<std::size_t>(std::clamp(leads, 0, 3));
    First.assign(n, TPWaveDistRecord {});
    Second.assign(n, TPWaveDistRecord {});
    Reset();
}

void TPWaveDistribution::Reset()
{
    // The lead count stays, but Filled() turns false, so a later single-beat analysis searches the
    // whole list again.
    Head = TPWaveDistRecord {};
    std::fill(First.begin(), First.end(), TPWaveDistRecord {});
    std::fill(Second.begin(), Second.end(), TPWaveDistRecord {});
}

bool TPWaveDistribution::Read(core::ByteReader& r)
{
    const std::int32_t n = r.i32("p-wave distribution count");
    // The count is checked before Resize, which would clamp a bad one and hide it.
    if (!r.ok() || n < 0 || n > 3) {
        Resize(0);
        return false;
    }
    Resize(n);
    if (n == 0)
        return true;
    Head = formats::ReadPWaveDistRecord(r);
    for (std::int32_t i = 0; i < n; ++i) {
        First[static_cast<std::size_t>(i)] = formats::ReadPWaveDistRecord(r);
        Second[static_cast<std::size_t>(i)] = formats::ReadPWaveDistRecord(r);
    }
    if (!r.ok()) {
        Resize(0);
        return false;
    }
    return true;
}

void TPWaveDistribution::Write(core::ByteWriter& w) const
{
    w.i32(Count());
    if (Count() == 0)
        return;
    formats::WritePWaveDistRecord(w, Head);
    // Records alternate First and Second per lead; Read relies on this order.
    for (std::int32_t i = 0; i < Count(); ++i) {
        formats::WritePWaveDistRecord(w, First[static_cast<std::size_t>(i)]);
        formats::WritePWaveDistRecord(w, Second[static_cast<std::size_t>(i)]);
    }
}
