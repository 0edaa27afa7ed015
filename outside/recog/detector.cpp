#include "outside/recog/detector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace recog {
namespace {

constexpr int DiffLag = 6; // 24 ms
constexpr int Window = 25; // 100 ms integration
constexpr int Spread = Ms(180); // a candidate dominates this far on both sides
constexpr int Segment = 2 * SampleRate; // statistics segments of 2 s
constexpr int LevelBefore = 5; // segments before and after one that set its level
constexpr int LevelAfter = 1;
constexpr std::size_t KeptSegments = 16;
constexpr int Refractory = Ms(200);
constexpr double ThresholdShare = 0.3; // of the way from the noise level to the signal level
constexpr int EnergyDelay = 18; // energy peak lags the QRS centre by ~18 samples
constexpr int MuteBefore = Ms(150); // a burst or clipping mutes its lead from this long before
constexpr int MuteAfter = Ms(300); // ... until this long after it
constexpr std::int64_t BurstFactor = 4; // energy of 4 x the lead's level is a burst
constexpr int StepLag = Ms(160);
constexpr std::int32_t StepLimit = 5 * UnitsPerMv * 20; // 5 mV in the low-passed scale (gain 20)
// Energy of a narrow 1 mV complex is about 48,000; nothing below ~0.08 mV counts as a level.
constexpr std::int32_t MinLevel = 4000;
// Lead weights by quality (1000 x level / median energy): nothing at QualityLow, full at High.
constexpr std::int64_t QualityLow = 2500;
constexpr std::int64_t QualityHigh = 8000;
// A segment whose range exceeds the lead's typical range this much (and 1.5 mV) is artefact.
constexpr std::int32_t RangeFactor = 25; // tenths
constexpr std::int32_t RangeFloor = 3 * UnitsPerMv / 2;
constexpr std::size_t RangeHistory = 64;

std::int32_t median(std::vector<std::int32_t> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    if (n % 2 == 1)
        return v[n / 2];
    return static_cast<std::int32_t>((static_cast<std::int64_t>(v[n / 2 - 1]) + v[n / 2]) / 2);
}

// Quarter-octave histogram bins of an energy value, and the bin's representative value.
int logBin(std::int32_t m)
{
    if (m < 4)
        return 0;
    const int width = 32 - __builtin_clz(static_cast<unsigned>(m));
    return std::min(127, 4 * (width - 2) + static_cast<int>((static_cast<unsigned>(m) >> (width - 3)) & 3));
}

std::int32_t binValue(int bin)
{
    if (bin == 0)
        return 2;
    const int width = bin / 4 + 2;
    const std::int64_t v = (std::int64_t { 4 } + (bin % 4)) << (width - 3);
    return static_cast<std::int32_t>(std::min<std::int64_t>(v + (v >> 3), 1 << 30));
}

} // namespace

Detector::Detector(const SignalView& signal, std::int64_t first, std::int64_t last, std::vector<int> leadWeights)
    : m_signal(signal)
    , m_first(first)
    , m_last(last)
{
    m_leads.resize(static_cast<std::size_t>(signal.LeadCount()));
    for (std::size_t i = 0; i < m_leads.size(); ++i) {
        Lead& l = m_leads[i];
        l.x.assign(RingSize, 0);
        l.s5.assign(RingSize, 0);
        l.y.assign(RingSize, 0);
        l.a.assign(RingSize, 0);
        l.e.assign(RingSize, 0);
        l.bad.assign(RingSize, 0);
        l.weight = i < leadWeights.size() ? leadWeights[i] : 256;
    }
    m_energy.assign(RingSize, 0);
    m_start = std::max<std::int64_t>(0, first - Settle);
    m_next = m_start;
    m_combined = m_start;
    m_segmentStart = m_start;
    // Frames past the region are fed (when the signal has them) so that complexes close to
    // its end can be confirmed; their beats must still lie inside the region.
    m_feedEnd = std::min<std::int64_t>(m_signal.Frames(), m_last + 1 + Spread + Ms(300));
}

// Frames [from, to) of one lead. The leads do not depend on each other between two segment
// ends (the lead's level changes only there), so each lead runs through a block on its own.
void Detector::stepLead(std::size_t i, std::int64_t from, std::int64_t to)
{
    // The lead's state lives in locals through the block: the byte ring of marks could alias
    // any of it, which would otherwise make the compiler reload it all after every mark.
    Lead& l = m_leads[i];
    const SignalView::LeadReader reader = m_signal.Reader(static_cast<int>(i));
    std::int32_t* const xs = l.x.data();
    std::int32_t* const s5s = l.s5.data();
    std::int32_t* const ys = l.y.data();
    std::int32_t* const as = l.a.data();
    std::int32_t* const es = l.e.data();
    std::uint8_t* const bads = l.bad.data();
    std::int32_t* const histogram = l.histogram;
    std::int64_t sum5 = l.sum5, sum4 = l.sum4, mwi = l.mwi;
    std::int64_t clipUntil = l.clipUntil, burstUntil = l.burstUntil;
    std::int32_t segMax = l.segMax, low = l.low, high = l.high;
    const std::int64_t level = l.level;
    const std::int64_t start = m_start;
    const std::int64_t segmentStart = m_segmentStart;
    auto at = [](std::int64_t n) { return static_cast<std::size_t>(n & RingMask); };
    for (std::int64_t n = from; n < to; ++n) {
        bool clipped = false;
        const std::int32_t x = reader.Read(n, clipped);

        sum5 += x - xs[at(n - 5)];
        xs[at(n)] = x;
        const auto s5 = static_cast<std::int32_t>(sum5);
        sum4 += s5 - s5s[at(n - 4)];
        s5s[at(n)] = s5;
        const auto y = static_cast<std::int32_t>(sum4);
        ys[at(n)] = y;
        const std::int32_t a = std::abs(y - ys[at(n - DiffLag)]);
        mwi += a - as[at(n - Window)];
        as[at(n)] = a;
        const auto m = static_cast<std::int32_t>(std::min<std::int64_t>(mwi, 1 << 30));
        es[at(n)] = m;

        // Marks: clipping, bursts of energy far above the lead's level, steps of the signal.
        const bool burst = (level > 0 && m > BurstFactor * level) || std::abs(y - ys[at(n - StepLag)]) > StepLimit;
        std::uint8_t mark = 0;
        if (clipped) {
            if (clipUntil < n)
                for (std::int64_t k = std::max(start, n - MuteBefore); k < n; ++k)
                    bads[at(k)] |= 1;
            clipUntil = n + MuteAfter;
        }
        if (burst) {
            if (burstUntil < n)
                for (std::int64_t k = std::max(start, n - MuteBefore); k < n; ++k)
                    bads[at(k)] |= 2;
            burstUntil = n + MuteAfter;
        }
        if (n <= clipUntil)
            mark |= 1;
        if (n <= burstUntil)
            mark |= 2;
        bads[at(n)] = mark;

        if (n == segmentStart) {
            low = high = x;
        } else {
            low = std::min(low, x);
            high = std::max(high, x);
        }
        if (!clipped) {
            segMax = std::max(segMax, m);
            ++histogram[logBin(m)];
        }
    }
    l.sum5 = sum5;
    l.sum4 = sum4;
    l.mwi = mwi;
    l.clipUntil = clipUntil;
    l.burstUntil = burstUntil;
    l.segMax = segMax;
    l.low = low;
    l.high = high;
}

void Detector::closeSegment(std::int64_t end)
{
    SegmentStats seg;
    seg.start = m_segmentStart;
    for (Lead& l : m_leads) {
        std::int32_t count = 0;
        for (std::int32_t h : l.histogram)
            count += h;
        std::int32_t med = 0;
        if (count > 0) {
            std::int32_t cumulative = 0;
            int bin = 0;
            while (bin < 127 && (cumulative + l.histogram[bin]) * 2 < count)
                cumulative += l.histogram[bin++];
            med = binValue(bin);
        }
        seg.maximum.push_back(l.segMax);
        seg.median.push_back(med);
        const std::int32_t range = l.high - l.low;
        l.ranges.push_back(range);
        if (l.ranges.size() > RangeHistory)
            l.ranges.pop_front();
        seg.range.push_back(range);
        seg.typical.push_back(median(std::vector<std::int32_t>(l.ranges.begin(), l.ranges.end())));
        l.segMax = 0;
        std::fill(std::begin(l.histogram), std::end(l.histogram), 0);
    }
    m_segments.push_back(std::move(seg));
    m_segmentStart = end;
}

// Gains of a segment from its neighbourhood: level from the maxima of the segments around,
// weight from the worst median of the segment and its two neighbours.
void Detector::settleGains(std::size_t index)
{
    SegmentStats& seg = m_segments[index];
    const std::size_t from = index >= LevelBefore ? index - LevelBefore : 0;
    const std::size_t to = std::min(m_segments.size() - 1, index + LevelAfter);
    std::vector<std::int64_t> levels(m_leads.size());
    std::vector<std::int64_t> weights(m_leads.size());
    std::int64_t weightSum = 0;
    for (std::size_t i = 0; i < m_leads.size(); ++i) {
        // Segments where the lead was flat or clipping say nothing of its level.
        std::vector<std::int32_t> maxima;
        for (std::size_t s = from; s <= to; ++s)
            if (m_segments[s].maximum[i] >= MinLevel)
                maxima.push_back(m_segments[s].maximum[i]);
        const std::int64_t level = std::max(MinLevel, median(maxima));
        std::int64_t noise = 1;
        bool jumpy = false;
        for (std::size_t s = index > 0 ? index - 1 : 0; s <= std::min(m_segments.size() - 1, index + 1); ++s) {
            const SegmentStats& near = m_segments[s];
            noise = std::max<std::int64_t>(noise, near.median[i]);
            if (near.range[i] > RangeFloor && near.range[i] * 10 > near.typical[i] * RangeFactor)
                jumpy = true;
        }
        const std::int64_t quality = 1000 * level / noise;
        std::int64_t w = std::clamp<std::int64_t>((quality - QualityLow) * 256 / (QualityHigh - QualityLow), 2, 256);
        if (jumpy)
            w = 2;
        levels[i] = level;
        weights[i] = std::max<std::int64_t>(1, w * m_leads[i].weight / 256);
        weightSum += weights[i];
        m_leads[i].level = level;
    }
    seg.gain.resize(m_leads.size());
    seg.share = weights;
    for (std::size_t i = 0; i < m_leads.size(); ++i)
        // Q24: a complex at the lead's level contributes 1000 x weight / total weight.
        seg.gain[i] = (std::int64_t { 1000 } * weights[i] << 24) / (levels[i] * weightSum);
}

// Combined energy at frame k: a lead that clips is left out; a lead with a burst of artefact
// is left out while another lead stays calm (the calm leads then stand for all).
void Detector::combineFrame(std::int64_t k, const SegmentStats& seg)
{
    std::int64_t energy = 0;
    std::int64_t calmEnergy = 0;
    std::int64_t weightAll = 0;
    std::int64_t weightCalm = 0;
    for (std::size_t i = 0; i < m_leads.size(); ++i) {
        const Lead& l = m_leads[i];
        const std::uint8_t bad = ringAt(l.bad, k);
        if ((bad & 1) != 0)
            continue;
        const std::int64_t v = (static_cast<std::int64_t>(ringAt(l.e, k)) * seg.gain[i]) >> 24;
        energy += v;
        weightAll += seg.share[i];
        if ((bad & 2) == 0) {
            calmEnergy += v;
            weightCalm += seg.share[i];
        }
    }
    if (weightCalm > 0 && weightCalm < weightAll)
        energy = calmEnergy * weightAll / weightCalm;
    ring(m_energy, k) = static_cast<std::int32_t>(std::min<std::int64_t>(energy, 1 << 30));
}

void Detector::combine(std::int64_t from, std::int64_t to, const SegmentStats& seg)
{
    constexpr std::size_t MaxLeads = 16;
    const std::size_t leads = m_leads.size();
    if (leads > MaxLeads) {
        for (std::int64_t k = from; k < to; ++k)
            combineFrame(k, seg);
        return;
    }
    const std::uint8_t* bads[MaxLeads];
    const std::int32_t* energies[MaxLeads];
    for (std::size_t i = 0; i < leads; ++i) {
        bads[i] = m_leads[i].bad.data();
        energies[i] = m_leads[i].e.data();
    }
    const std::int64_t* gain = seg.gain.data();
    const std::int64_t* share = seg.share.data();
    std::int32_t* out = m_energy.data();
    for (std::int64_t k = from; k < to; ++k) {
        const auto at = static_cast<std::size_t>(k & RingMask);
        std::int64_t energy = 0;
        std::int64_t calmEnergy = 0;
        std::int64_t weightAll = 0;
        std::int64_t weightCalm = 0;
        for (std::size_t i = 0; i < leads; ++i) {
            const std::uint8_t bad = bads[i][at];
            if ((bad & 1) != 0)
                continue;
            const std::int64_t v = (static_cast<std::int64_t>(energies[i][at]) * gain[i]) >> 24;
            energy += v;
            weightAll += share[i];
            if ((bad & 2) == 0) {
                calmEnergy += v;
                weightCalm += share[i];
            }
        }
        if (weightCalm > 0 && weightCalm < weightAll)
            energy = calmEnergy * weightAll / weightCalm;
        out[at] = static_cast<std::int32_t>(std::min<std::int64_t>(energy, 1 << 30));
    }
}

bool Detector::Advance(std::int64_t frames)
{
    const std::int64_t stop = std::min(m_feedEnd, m_next + frames);
    for (std::int64_t n = m_next; n < stop;) {
        const std::int64_t blockEnd = std::min(stop, m_segmentStart + Segment);
        for (std::size_t i = 0; i < m_leads.size(); ++i)
            stepLead(i, n, blockEnd);
        n = blockEnd;
        if (n - m_segmentStart < Segment)
            continue;
        closeSegment(n);
        // The segment before the one just closed now has both neighbours: combine it.
        const std::size_t count = m_segments.size();
        if (count >= 2) {
            const std::size_t index = count - 2;
            settleGains(index);
            const SegmentStats& seg = m_segments[index];
            // A segment's combined energy first, then the search over it: the search reads
            // only frames up to the one it examines.
            combine(seg.start, m_segments[index + 1].start, seg);
            for (std::int64_t k = seg.start; k < m_segments[index + 1].start; ++k)
                findCandidates(k);
            m_combined = m_segments[index + 1].start;
        }
        while (m_segments.size() > KeptSegments)
            m_segments.pop_front();
    }
    m_next = stop;
    if (m_next >= m_feedEnd) {
        finish();
        return false;
    }
    return true;
}

void Detector::findCandidates(std::int64_t n)
{
    if (n < m_first - Spread)
        return;
    const std::int32_t e = ringAt(m_energy, n);
    // Frames since the last examined peak, kept as a falling staircase (each is smaller than
    // the ones before it in the list): its first entry after a frame is the first largest
    // value from there on, so a search can restart without scanning again.
    while (!m_staircase.empty() && m_staircase.back().second < e)
        m_staircase.pop_back();
    m_staircase.emplace_back(n, e);
    if (m_maxAt < 0 || e > m_maxValue) {
        m_maxAt = n;
        m_maxValue = e;
    }
    if (n - m_maxAt < Spread)
        return;
    // The running maximum has stood for `Spread` frames: it is a candidate when nothing in
    // the `Spread` frames before it is higher either.
    bool dominant = m_maxValue > 0;
    for (std::int64_t k = std::max(m_maxAt - Spread, m_start); k < m_maxAt && dominant; ++k)
        if (ringAt(m_energy, k) >= m_maxValue)
            dominant = false;
    const std::int64_t at = m_maxAt;
    if (dominant)
        decide(makeCandidate(at));
    // Restart the search after the examined peak: the first largest value of (at, n].
    while (!m_staircase.empty() && m_staircase.front().first <= at)
        m_staircase.pop_front();
    m_maxAt = -1;
    m_maxValue = 0;
    if (!m_staircase.empty()) {
        m_maxAt = m_staircase.front().first;
        m_maxValue = m_staircase.front().second;
    }
}

Candidate Detector::makeCandidate(std::int64_t peak)
{
    Candidate c;
    c.Peak = peak;
    c.Height = ringAt(m_energy, peak);

    std::int32_t before = 1 << 30, after = 1 << 30;
    for (std::int64_t k = peak - Ms(250); k <= peak - Ms(100); ++k)
        before = std::min(before, ringAt(m_energy, k));
    for (std::int64_t k = peak + Ms(100); k <= peak + Spread; ++k)
        after = std::min(after, ringAt(m_energy, k));
    c.Floor = std::max(before, after);
    c.LowFloor = std::min(before, after);

    const SegmentStats* seg = &m_segments.front();
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        if (it->start <= peak && !it->gain.empty()) {
            seg = &*it;
            break;
        }

    // Dominant lead: the largest normalised contribution at the peak among the usable leads.
    bool anyCalm = false;
    bool allClipped = true;
    for (const Lead& l : m_leads) {
        if (ringAt(l.bad, peak) == 0)
            anyCalm = true;
        if ((ringAt(l.bad, peak) & 1) == 0)
            allClipped = false;
    }
    c.Clipped = allClipped ? 1 : 0;
    int best = 0;
    std::int64_t bestContribution = -1;
    std::int64_t slope = 0;
    std::int64_t topShare = 1;
    for (std::int64_t share : seg->share)
        topShare = std::max(topShare, share);
    for (std::size_t i = 0; i < m_leads.size(); ++i) {
        const Lead& l = m_leads[i];
        const std::uint8_t bad = ringAt(l.bad, peak);
        if ((bad & 2) != 0)
            c.Muted = 1;
        // A lead is trusted for the shape when it is calm and weighs at least a quarter of the
        // best lead (its complexes stand out of its noise).
        if (bad == 0 && i < 32 && !seg->share.empty() && seg->share[i] * 4 >= topShare)
            c.Trusted |= 1u << i;
        if (bad != 0 && (anyCalm || seg->gain.empty()))
            continue;
        std::int64_t mwi = 0;
        std::int64_t leadSlope = 0;
        for (std::int64_t k = peak - Window + 1; k <= peak; ++k) {
            const std::int32_t a = ringAt(l.a, k);
            mwi += a;
            leadSlope = std::max<std::int64_t>(leadSlope, a);
        }
        const std::int64_t gain = seg->gain.empty() ? 0 : seg->gain[i];
        const std::int64_t contribution = (mwi * gain) >> 24;
        const std::int64_t normSlope = (leadSlope * gain) >> 24;
        slope = std::max(slope, normSlope);
        if (contribution > bestContribution) {
            bestContribution = contribution;
            best = static_cast<int>(i);
        }
    }
    c.Slope = static_cast<std::int32_t>(std::min<std::int64_t>(slope, 1 << 30));

    const Lead& l = m_leads[static_cast<std::size_t>(best)];
    // The complex lies within the energy window before the peak (y[k] is centred on signal
    // time k - 3.5; the slope at k spans y[k - 6] .. y[k]). Its baseline is the flattest point
    // just before the window; the fiducial point is the value farthest from it.
    std::int64_t flattest = peak - Window - 6;
    for (std::int64_t k = peak - Window - 20; k <= peak - Window; ++k)
        if (ringAt(l.a, k) < ringAt(l.a, flattest))
            flattest = k;
    const std::int32_t base = ringAt(l.y, flattest - 3);
    std::int64_t extremum = peak - EnergyDelay;
    std::int32_t extent = -1;
    for (std::int64_t k = peak - Window - 6; k <= peak; ++k) {
        const std::int32_t d = std::abs(ringAt(l.y, k) - base);
        if (d > extent) {
            extent = d;
            extremum = k;
        }
    }
    // The timing point is the centre of the squared slope over the usable leads at their gains:
    // the sample farthest from the baseline jumps between two waves of a complex (R and S of
    // nearly equal size, or another lead taking the lead) from beat to beat, and RR intervals
    // would then alternate in error. The centre moves only with the complex itself.
    const std::int64_t from = peak - Window - 6;
    double moment = 0, weights = 0;
    for (std::size_t i = 0; i < m_leads.size() && !seg->gain.empty(); ++i) {
        const Lead& lead = m_leads[i];
        if (ringAt(lead.bad, peak) != 0 && anyCalm)
            continue;
        const double gain = static_cast<double>(seg->gain[i]) / static_cast<double>(1 << 24);
        for (std::int64_t k = from; k <= peak; ++k) {
            const double v = ringAt(lead.a, k) * gain;
            moment += v * v * static_cast<double>(k - from);
            weights += v * v;
        }
    }
    c.Fiducial = weights > 0 ? from + std::llround(moment / weights) - 7 : extremum - 4;
    return c;
}

void Detector::accept(const Candidate& c, bool searchBack)
{
    if (m_haveBeat) {
        const std::int64_t rr = c.Fiducial - m_lastBeat.Fiducial;
        m_lastRr = rr;
        if (rr > 0) {
            m_rr.push_back(static_cast<std::int32_t>(rr));
            if (m_rr.size() > 8)
                m_rr.erase(m_rr.begin());
            std::int64_t sum = 0;
            for (std::int32_t v : m_rr)
                sum += v;
            m_rrAverage = static_cast<double>(sum) / static_cast<double>(m_rr.size());
        }
    }
    const double w = searchBack ? 0.25 : 0.125;
    // One outsized peak (an artefact that passed) must not lift the level for long.
    m_signalLevel = w * std::min<double>(c.Height, 2.0 * m_signalLevel) + (1.0 - w) * m_signalLevel;
    m_haveBeat = true;
    m_lastBeat = c;
    m_beats.push_back(c);
    m_pending.clear();
}

// How far after the last beat its T wave may reach: 360 ms, more after a long interval (the QT
// interval grows with the square root of the cycle: about 600 ms after the 2.5 s of a slow
// escape rhythm, whose wide, tall T wave would otherwise be taken for a beat).
std::int64_t Detector::tWaveReach() const
{
    const double rr = static_cast<double>(m_lastRr) / SampleRate;
    const double qt = 0.38 * std::sqrt(std::max(rr, 0.0));
    return std::clamp<std::int64_t>(std::llround(qt * SampleRate), Ms(360), Ms(600));
}

void Detector::decide(const Candidate& c)
{
    // Search-back: a long gap since the last beat means one was missed; take the largest
    // candidate of the gap when it reaches half the threshold.
    const double threshold = m_noiseLevel + ThresholdShare * (m_signalLevel - m_noiseLevel);
    if (m_haveBeat && c.Peak - m_lastBeat.Peak > static_cast<std::int64_t>(1.66 * m_rrAverage)) {
        const Candidate* best = nullptr;
        for (const Candidate& p : m_pending)
            if (p.Peak - m_lastBeat.Peak >= tWaveReach() && c.Peak - p.Peak >= Refractory
                && (best == nullptr || p.Height > best->Height))
                best = &p;
        if (best != nullptr && best->Height > 0.5 * threshold) {
            const Candidate found = *best;
            accept(found, true);
        }
    }

    if (m_haveBeat && c.Peak - m_lastBeat.Peak < Refractory) {
        return;
    }
    const double thr = threshold;
    if (c.Height > thr) {
        if (m_haveBeat && c.Peak - m_lastBeat.Peak < tWaveReach() && 2 * c.Slope < m_lastBeat.Slope) {
            // A T wave: its slopes are much gentler than the complex before it.
            m_noiseLevel = 0.125 * c.Height + 0.875 * m_noiseLevel;
            m_pending.push_back(c);
            return;
        }
        accept(c, false);
        return;
    }
    m_noiseLevel = 0.125 * c.Height + 0.875 * m_noiseLevel;
    m_pending.push_back(c);
}

void Detector::finish()
{
    // The last segments have no (or a partial) successor: settle them with what there is.
    if (m_next > m_segmentStart)
        closeSegment(m_next);
    for (std::size_t index = 0; index < m_segments.size(); ++index) {
        if (!m_segments[index].gain.empty())
            continue;
        settleGains(index);
        const std::int64_t end = index + 1 < m_segments.size() ? m_segments[index + 1].start : m_next;
        const std::int64_t from = std::max(m_combined, m_segments[index].start);
        combine(from, end, m_segments[index]);
        for (std::int64_t k = from; k < end; ++k)
            findCandidates(k);
        m_combined = std::max(m_combined, end);
    }
    // The last running maximum has no successor to confirm it; judge it as it stands.
    if (m_maxAt >= 0 && m_maxValue > 0) {
        for (std::int64_t k = m_combined; k <= m_maxAt + Spread; ++k)
            ring(m_energy, k) = 0;
        decide(makeCandidate(m_maxAt));
        m_maxAt = -1;
    }
}

} // namespace recog
