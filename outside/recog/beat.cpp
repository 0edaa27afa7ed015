/*
 * Measures beats on a smoothed signal: QRS edges, T-wave end, a baseline-free shape, the samples
 * ahead of the QRS, and the place in a range most like a given shape. The Delineator's readings
 * all go through movingMean, and differences of its output two samples apart serve as slopes. QRS
 * edges are sought outward from the steepest slope on each side of the fiducial point. Delineate
 * must run before FindTEnd, which starts from the QRS offsets it stored. The const methods share
 * scratch buffers, so one Delineator cannot serve two threads at once.
 */
#include "outside/recog/beat.h"

#include <algorithm>
#include <cmath>

namespace recog {
namespace {

constexpr int OnsetSearch = Ms(200); // QRS onset no earlier than this before the fiducial
constexpr int EndSearch = Ms(200); // QRS end no later than this after it
constexpr int CoreHalf = Ms(60); // the steepest slopes lie this close to the fiducial
constexpr int QuietRun = 3; // samples of low slope that end a QRS edge (12 ms)
constexpr float EdgeFraction = 0.12f; // low slope: below this share of the steepest one

} // namespace

int ShapeWidth(const std::array<std::array<float, ShapeLength>, MaxShapeLeads>& shape, int leads, unsigned leadMask)
{
    // The first and last entries stay 0, as a central difference needs a neighbour on both sides.
    std::array<float, ShapeLength> slope {};
    for (int l = 0; l < leads; ++l)
        if ((leadMask >> l) & 1u)
            for (int k = 1; k + 1 < ShapeLength; ++k)
                slope[static_cast<std::size_t>(k)]
                    += std::fabs(shape[static_cast<std::size_t>(l)][static_cast<std::size_t>(k + 1)]
                        - shape[static_cast<std::size_t>(l)][static_cast<std::size_t>(k - 1)]);
    float steepest = 0;
    for (int k = ShapeBefore - CoreHalf; k <= ShapeBefore + CoreHalf; ++k)
        steepest = std::max(steepest, slope[static_cast<std::size_t>(k)]);
    // Also the way out when `leadMask` selects none of the leads: a width of 0 means not
    // measurable.
    if (steepest <= 0)
        return 0;
    const float threshold = EdgeFraction * steepest;
    int onset = 1, end = ShapeLength - 2;
    int run = 0;
    int from = ShapeBefore;
    // The walk outward starts at the steepest flank, not at the fiducial point: around a peak the
    // slope passes through zero, and that short calm would otherwise be taken for the edge.
    for (int k = ShapeBefore - CoreHalf; k <= ShapeBefore; ++k)
        if (slope[static_cast<std::size_t>(k)] > slope[static_cast<std::size_t>(from)])
            from = k;
    for (int k = from; k >= 1; --k) {
        run = slope[static_cast<std::size_t>(k)] < threshold ? run + 1 : 0;
        if (run == QuietRun) {
            // The edge is the quiet sample nearest the complex. With samples 20, 19 and 18 quiet,
            // the run fills at k = 18 and onset becomes 20; if no run fills, onset stays at 1, the
            // outermost usable sample.
            onset = k + QuietRun - 1;
            break;
        }
    }
    from = ShapeBefore;
    for (int k = ShapeBefore; k <= ShapeBefore + CoreHalf; ++k)
        if (slope[static_cast<std::size_t>(k)] > slope[static_cast<std::size_t>(from)])
            from = k;
    // Quiet samples counted at the end of the leftward walk must not carry over into this one.
    run = 0;
    for (int k = from; k + 1 < ShapeLength; ++k) {
        run = slope[static_cast<std::size_t>(k)] < threshold ? run + 1 : 0;
        if (run == QuietRun) {
            // Mirror of the onset: with 40, 41 and 42 quiet the end is 40, which with an onset of
            // 20 gives a width of 20 samples.
            end = k - QuietRun + 1;
            break;
        }
    }
    return std::max(0, end - onset);
}

// Slides the pattern's slopes over the signal's and keeps the place with the highest normalised
// product. The early returns leave all three outputs untouched, so callers must look at the result
// before using them.
bool Delineator::FindLike(const Shape& pattern, std::int64_t from, std::int64_t to, std::int64_t& best,
    float& correlation, float& ratio) const
{
    if (to < from || pattern.Leads <= 0)
        return false;
    // Slopes of the complex itself (60 ms either side of the fiducial point) are compared:
    // slow waves of noise or of the baseline drop out of slopes, and the T wave stays outside.
    constexpr int Half = Ms(60);
    constexpr int Length = 2 * Half + 1;
    const int leads = std::min(pattern.Leads, static_cast<int>(m_shapeLeads.size()));
    std::array<std::array<float, Length>, MaxShapeLeads> slopes {};
    double patternEnergy = 0;
    for (int l = 0; l < leads; ++l) {
        const auto& t = pattern.Lead[static_cast<std::size_t>(l)];
        for (int k = 0; k < Length; ++k) {
            const int at = ShapeBefore - Half + k;
            // The level taken off the pattern cancels in this difference, so the signal needs no
            // baseline removal before the two are compared.
            const float d = t[static_cast<std::size_t>(at + 1)] - t[static_cast<std::size_t>(at - 1)];
            slopes[static_cast<std::size_t>(l)][static_cast<std::size_t>(k)] = d;
            patternEnergy += static_cast<double>(d) * d;
        }
    }
    if (patternEnergy <= 0)
        return false;

    // One spare slope on each side of what the outermost places read; the smoothing below reaches
    // one frame further again for the central differences.
    const std::int64_t lo = from - Half - 1;
    const std::int64_t hi = to + Half + 1;
    std::vector<std::vector<float>> slope(static_cast<std::size_t>(leads));
    std::vector<float> smoothed;
    for (int l = 0; l < leads; ++l) {
        // The same five-sample mean that Delineate applies to shapes, so pattern and signal are
        // equally blurred.
        movingMean(m_shapeLeads[static_cast<std::size_t>(l)], lo - 1, hi + 1, 2, smoothed);
        auto& d = slope[static_cast<std::size_t>(l)];
        d.resize(static_cast<std::size_t>(hi - lo + 1));
        // smoothed[0] is frame lo - 1, so d[k] is the central difference at frame lo + k.
        for (std::size_t k = 0; k < d.size(); ++k)
            d[k] = smoothed[k + 2] - smoothed[k];
    }

    // Four places at a time: their sums are independent chains, each added in the same order
    // as place by place (so the results are exactly the same), which keeps the adders busy.
    constexpr int Block = 4;
    // Below any real correlation, so the first place with some energy is taken; if the whole range
    // is flat, it stays -2 and the result is false.
    correlation = -2;
    for (std::int64_t p0 = from; p0 <= to; p0 += Block) {
        // The last block may be short: for 10 places the blocks hold 4, 4 and 2, and reading a
        // full block there would go past `to`.
        const int places = static_cast<int>(std::min<std::int64_t>(Block, to - p0 + 1));
        double cross[Block] = {}, energy[Block] = {};
        for (int l = 0; l < leads; ++l) {
            // w[k + j] is the slope at frame p0 + j - Half + k, which lines up with the pattern's
            // sample k for a fiducial point at p0 + j.
            const float* w = slope[static_cast<std::size_t>(l)].data() + (p0 - Half - lo);
            const float* t = slopes[static_cast<std::size_t>(l)].data();
            if (places == Block) {
                for (int k = 0; k < Length; ++k) {
                    const double tk = t[k];
                    for (int j = 0; j < Block; ++j) {
                        const double v = w[k + j];
                        cross[j] += v * tk;
                        energy[j] += v * v;
                    }
                }
            } else {
                for (int k = 0; k < Length; ++k) {
                    const double tk = t[k];
                    for (int j = 0; j < places; ++j) {
                        const double v = w[k + j];
                        cross[j] += v * tk;
                        energy[j] += v * v;
                    }
                }
            }
        }
        for (int j = 0; j < places; ++j) {
            if (energy[j] <= 0)
                continue;
            const auto c = static_cast<float>(cross[j] / std::sqrt(energy[j] * patternEnergy));
            // Strictly greater, so of equally good places the earliest wins.
            if (c > correlation) {
                correlation = c;
                best = p0 + j;
                // The root makes this a ratio of amplitudes: the same shape at twice the height
                // gives 2, not 4.
                ratio = static_cast<float>(std::sqrt(energy[j] / patternEnergy));
            }
        }
    }
    return correlation > -2;
}

std::uint8_t Delineator::ShapeTrust(std::uint32_t leadBits) const
{
    std::uint8_t bits = 0;
    // With shape leads {2, 0, 1}, a set bit 2 in `leadBits` becomes bit 0 of the result.
    for (std::size_t s = 0; s < m_shapeLeads.size(); ++s)
        if ((leadBits >> m_shapeLeads[s]) & 1u)
            bits = static_cast<std::uint8_t>(bits | (1u << s));
    return bits;
}

// Keeps a reference to `signal`, which must outlive this object. A `mainLead` out of range is
// passed over and the shape leads are then simply the first ones; main lead 1 of four gives 1, 0,
// 2.
Delineator::Delineator(const SignalView& signal, int mainLead)
    : m_signal(signal)
{
    if (mainLead >= 0 && mainLead < signal.LeadCount())
        m_shapeLeads.push_back(mainLead);
    for (int i = 0; i < signal.LeadCount() && static_cast<int>(m_shapeLeads.size()) < MaxShapeLeads; ++i)
        if (i != mainLead)
            m_shapeLeads.push_back(i);
}

void Delineator::movingMean(int lead, std::int64_t from, std::int64_t to, int half, std::vector<float>& out) const
{
    out.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, to - from + 1)));
    // The values the window passes over, read in one go: [from - half, to + half + 1].
    const std::int64_t first = from - half;
    // One value beyond the last window, because the loop slides the sum once more after its final
    // output. The other bound covers the first sum when the range is empty.
    m_values.resize(static_cast<std::size_t>(std::max<std::int64_t>(to + half + 1, from + half) - first + 1));
    m_signal.Values(lead, first, first + static_cast<std::int64_t>(m_values.size()) - 1, m_values.data());
    const std::int32_t* v = m_values.data() - first; // v[n] is the value at frame n
    // The sum is kept in integers, so adding and dropping values along a long range gathers no
    // rounding error.
    std::int64_t sum = 0;
    for (std::int64_t n = from - half; n <= from + half; ++n)
        sum += v[n];
    const float width = static_cast<float>(2 * half + 1);
    for (std::int64_t n = from; n <= to; ++n) {
        out[static_cast<std::size_t>(n - from)] = static_cast<float>(sum) / width;
        sum += v[n + half + 1] - v[n - half];
    }
}

void Delineator::ReadAtrial(std::int64_t position, AtrialWindow& out) const
{
    out.Leads = std::min(static_cast<int>(m_shapeLeads.size()), static_cast<int>(out.Lead.size()));
    // Starting AtrialShift samples early puts the unshifted window at index AtrialShift, where
    // AtrialTemplate::Learn reads it and around which Compare slides.
    const std::int64_t from = position - AtrialFrom - AtrialShift;
    for (int s = 0; s < out.Leads; ++s) {
        movingMean(m_shapeLeads[static_cast<std::size_t>(s)], from, from + AtrialRead - 1, 2, m_atrialScratch);
        std::copy(m_atrialScratch.begin(), m_atrialScratch.begin() + AtrialRead,
            out.Lead[static_cast<std::size_t>(s)].begin());
    }
}

void Delineator::Delineate(Beat& beat, Shape& shape, std::int64_t previousEnd) const
{
    const std::int64_t pos = beat.Position;
    // The search stops short of the previous beat, yet keeps at least 20 ms before the fiducial
    // point even if that reaches into the previous beat's end.
    const std::int64_t lo = std::min(std::max(pos - OnsetSearch, previousEnd + 1), pos - Ms(20));
    const std::int64_t hi = pos + EndSearch;
    const int length = static_cast<int>(hi - lo + 1);
    const int leads = m_signal.LeadCount();

    // Slope of the low-passed signal summed over the leads: the big leads decide the edges.
    std::vector<float> slope(static_cast<std::size_t>(length), 0.0f);
    std::vector<float> y;
    for (int i = 0; i < leads; ++i) {
        movingMean(i, lo - 1, hi + 1, 2, y);
        for (int k = 0; k < length; ++k)
            slope[static_cast<std::size_t>(k)]
                += std::fabs(y[static_cast<std::size_t>(k + 2)] - y[static_cast<std::size_t>(k)]);
    }
    // Takes absolute frames; valid only within [lo, hi].
    auto at = [&](std::int64_t n) { return slope[static_cast<std::size_t>(n - lo)]; };

    const std::int64_t coreLo = std::max(lo, pos - CoreHalf);
    const std::int64_t coreHi = std::min(hi, pos + CoreHalf);
    std::int64_t up = coreLo, down = pos;
    float steepest = 0;
    for (std::int64_t n = coreLo; n <= pos; ++n)
        if (at(n) > at(up))
            up = n;
    for (std::int64_t n = pos; n <= coreHi; ++n)
        if (at(n) > at(down))
            down = n;
    for (std::int64_t n = coreLo; n <= coreHi; ++n)
        steepest = std::max(steepest, at(n));
    // On a flat signal this is 0 and no slope lies below it, so the edges fall back to lo and hi.
    const float threshold = EdgeFraction * steepest;

    auto quietBefore = [&](std::int64_t from) {
        int run = 0;
        for (std::int64_t n = from; n >= lo; --n) {
            run = at(n) < threshold ? run + 1 : 0;
            if (run == QuietRun)
                return n + QuietRun - 1;
        }
        return lo;
    };
    auto quietAfter = [&](std::int64_t from) {
        int run = 0;
        for (std::int64_t n = from; n <= hi; ++n) {
            run = at(n) < threshold ? run + 1 : 0;
            if (run == QuietRun)
                return n - QuietRun + 1;
        }
        return hi;
    };
    // When one flank is far steeper than the other, the weaker one can be quiet right at the
    // fiducial point; these bounds keep the onset before it and the end after it.
    const std::int64_t onset = std::min(quietBefore(up), pos - 1);
    const std::int64_t end = std::max(quietAfter(down), pos + 1);
    beat.QrsOnset = static_cast<std::int32_t>(onset - pos);
    beat.QrsEnd = static_cast<std::int32_t>(end - pos);

    // The shape, baseline removed, in the shape leads.
    shape.Leads = static_cast<int>(m_shapeLeads.size());
    // The onset may lie up to 200 ms back, well before the shape's first sample, and the baseline
    // is read before the onset.
    const std::int64_t bufferLo = std::min(onset - 3, pos - ShapeBefore);
    const std::int64_t bufferHi = pos + ShapeAfter;
    for (int s = 0; s < shape.Leads; ++s) {
        movingMean(m_shapeLeads[static_cast<std::size_t>(s)], bufferLo, bufferHi, 2, y);
        auto smooth = [&](std::int64_t n) { return y[static_cast<std::size_t>(n - bufferLo)]; };
        // The level just ahead of the QRS is this lead's zero, so slow baseline offsets do not
        // enter the shape.
        const float base = (smooth(onset - 1) + smooth(onset - 2) + smooth(onset - 3)) / 3.0f;
        for (int k = 0; k < ShapeLength; ++k)
            shape.Lead[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)] = smooth(pos - ShapeBefore + k) - base;
    }
}

void Delineator::FindTEnd(Beat& beat, std::int64_t nextPosition) const
{
    const std::int64_t pos = beat.Position;
    const std::int64_t end = pos + beat.QrsEnd;
    // With no next beat, a cycle of one second is assumed.
    const std::int64_t rr = nextPosition > pos ? nextPosition - pos : Ms(1000);
    // The peak is sought within two thirds of the cycle, at most 560 ms: at 600 ms between beats
    // the limit is 400 ms.
    const std::int64_t upper = pos + std::min<std::int64_t>(Ms(560), rr * 2 / 3);
    const std::int64_t lower = end + Ms(40);
    beat.TEnd = 0;
    // Too little room between the QRS and the limit, as at very short cycles; TEnd stays 0,
    // meaning not found.
    if (upper <= lower + Ms(40))
        return;

    const std::int64_t onset = pos + beat.QrsOnset;
    const std::int64_t bufferLo = std::min(onset - 5, lower);
    // The tangent search runs 40 ms past `upper` and reads one sample beyond that.
    const std::int64_t bufferHi = upper + Ms(40) + 1;
    std::vector<std::vector<float>> smoothed(m_shapeLeads.size());
    for (std::size_t s = 0; s < m_shapeLeads.size(); ++s)
        movingMean(m_shapeLeads[s], bufferLo, bufferHi, 4, smoothed[s]);
    auto heavy = [&](std::size_t shapeLead, std::int64_t n) {
        return smoothed[shapeLead][static_cast<std::size_t>(n - bufferLo)];
    };

    // The lead whose T wave stands out most from the level before the complex.
    float bestHeight = 0;
    std::size_t bestLead = 0;
    std::int64_t peak = -1;
    float bestBase = 0;
    for (std::size_t lead = 0; lead < m_shapeLeads.size(); ++lead) {
        // The nine-sample mean centred here covers onset - 9 to onset - 1, so it ends just before
        // the QRS.
        const float base = heavy(lead, onset - 5);
        for (std::int64_t n = lower; n <= upper; ++n) {
            const float h = std::fabs(heavy(lead, n) - base);
            if (h > bestHeight) {
                bestHeight = h;
                bestLead = lead;
                peak = n;
                bestBase = base;
            }
        }
    }
    // A T wave under ~0.05 mV is not delineated.
    if (peak < 0 || bestHeight < 0.05f * UnitsPerMv)
        return;
    // Turns an inverted T wave upright, so that one search for a falling slope serves both.
    const float sign = heavy(bestLead, peak) > bestBase ? 1.0f : -1.0f;

    // Tangent at the steepest return to the baseline, crossed with the baseline.
    float steepest = 0;
    std::int64_t at = -1;
    for (std::int64_t n = peak + 1; n <= upper + Ms(40); ++n) {
        const float d = -sign * (heavy(bestLead, n + 1) - heavy(bestLead, n - 1)) / 2.0f;
        if (d > steepest) {
            steepest = d;
            at = n;
        }
    }
    if (at < 0)
        return;
    const float excess = sign * (heavy(bestLead, at) - bestBase);
    // With 60 units left above the baseline and a fall of 5 per sample, the end lies 12 samples
    // after the steepest point.
    std::int64_t tEnd = at + static_cast<std::int64_t>(std::lround(excess / steepest));
    tEnd = std::clamp<std::int64_t>(tEnd, peak + 1, upper + Ms(80));
    // Applied after the clamp, so the next beat has the last word; an end pushed back to the QRS
    // end or before it is dropped below.
    if (nextPosition > pos)
        tEnd = std::min<std::int64_t>(tEnd, nextPosition - Ms(60));
    if (tEnd > end)
        beat.TEnd = static_cast<std::int32_t>(tEnd - pos);
}

} // namespace recog
