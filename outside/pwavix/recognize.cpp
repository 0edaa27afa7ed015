#include "outside/pwavix/recognize.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "outside/beatavg/beatavg.h"

namespace pwavix {

namespace {

using beatavg::MaxLeads;

// A P wave lies at most this far before the QRS onset (PR up to 360 ms), so that the T wave of a
// long window stays out of the search.
constexpr std::int32_t SearchSpan = 90;
// At fast rates the P wave rises from the tail of the T wave before, whose end the window starts
// at: this much of the signal before the window is read for the level the wave rises from.
constexpr std::int32_t LeadIn = 24;
// The smoothing half-width: five samples (20 ms) take the edge off muscle noise.
constexpr std::int32_t SmoothHalf = 2;
// The wave's edges: where it falls back to this share of its height above its feet.
constexpr double EdgeShare = 0.15;
// A wave's foot is found where the signal, walking away from the apex, rises again by this share
// of the height reached so far, or by NoiseShare of the least P amplitude, whichever is more; waves
// lower than that are noise and not considered. The noise is also judged from the lead itself: at
// least NoiseOverResidual times the running mean (over the last ~1 / NoiseMemory windows) of how far
// the stored values stray from the smoothed ones, so that a noisy lead's ripples make no waves.
constexpr double FootShare = 0.2;
constexpr double NoiseShare = 0.5;
constexpr double NoiseOverResidual = 2.0;
constexpr double NoiseMemory = 0.1;
// Past the knee of its fall a wave's foot drifts on by at most this share of the fall.
constexpr double DriftShare = 0.4;
// The least spread of the learnt shape (apex share of the width, per mille): a notched P wave
// peaks on either hump.
constexpr double ShapeSpread = 120;
// The least spread of the learnt P size, as a share of its mean.
constexpr double SizeSpread = 0.3;
// How many learnt spreads (mean absolute deviations) the P size and the PR may stray: the spreads
// follow the last few P waves, and a P wave's size breathes with respiration and its PR with the
// rate over longer spans than that; the neighbour's PR keeps the check from beat to beat tight.
constexpr double SizeTolerance = 5.0;
constexpr double PrTolerance = 5.0;
// The lower side of a wave is at least this share of the higher one.
constexpr double BothSides = 0.4;
// Waves considered per lead and window (the tallest are kept).
constexpr int MaxWaves = 32;
// The distribution is trusted once this many P waves were learnt.
constexpr std::int32_t TrustedCount = 8;
// Running means follow the last ~32 P waves.
constexpr std::int32_t MeanMemory = 32;
// Above this probability a P wave teaches the distribution.
constexpr double LearnProbability = 0.5;

// The least share of the probability that the amplitude gives: a P wave of the least amplitude has
// AmplitudeFloor, one of the full amplitude 1.
constexpr double AmplitudeFloor = 0.8;
// The neighbour's part when no P wave was probable yet, and how far (samples) the PR may move from
// the last probable P wave's at one spread: NeighbourSpread, or where a PR was learnt in the lead,
// NeighbourLearnt times its learnt spread, from NeighbourLeast up to NeighbourWidest. The QRS onset
// of a single beat and the apex of a low, flat P wave jitter with the noise of the recording, and
// the learnt spread says how much; before anything is learnt the neighbour is held closer, as
// waves at a PR that jumps from beat to beat would otherwise teach the distribution.
constexpr double NoNeighbourAgreement = 0.75;
constexpr double NeighbourSpread = 3.0;
constexpr double NeighbourLeast = 4.0;
constexpr double NeighbourLearnt = 6.0;
constexpr double NeighbourWidest = 16.0;
// The newest P wave's share in the neighbours' apex over a run of probable ones.
constexpr double NeighbourMemory = 0.5;
// Until the distribution is learnt, a PR near the usual one (160 ms) is likelier: the T wave
// before, when a window starts early, is no P wave to learn.
constexpr double TypicalPr = 40;
constexpr double TypicalPrSpread = 15;
// The RR irregularity (relative change from beat to beat, the median of the last IrregularityBeats:
// an isolated premature beat changes two RRs and leaves the median of sinus rhythm alone, while in
// atrial fibrillation most changes are large) at which the probability has lost ~40 % of
// IrregularWeight.
constexpr int IrregularityBeats = 7;
constexpr double IrregularSpread = 0.07;
constexpr double IrregularWeight = 0.5;
// So many more windows with waves but no probable P wave than with one (counting from the last
// time it fitted): what was learnt no longer fits (or never did), and is learnt anew.
constexpr int Relearn = 32;
// A rival wave of this share of the candidate's height (same lead, same sign, elsewhere in the
// window, as fibrillatory waves come) halves the probability.
constexpr double RivalHalf = 0.7;

constexpr auto ProgressEvery = std::chrono::milliseconds(100);

constexpr std::int32_t StretchCapacity = SearchSpan + LeadIn + 8;

// Smoothed stored values of one lead over [From, From + Count).
struct LeadStretch
{
    std::int64_t From = 0;
    std::array<double, StretchCapacity> Values {};
    std::int32_t Count = 0;
    double Residual = 0; // mean absolute difference of the stored values from the smoothed ones

    double At(std::int64_t t) const { return Values[static_cast<std::size_t>(t - From)]; }
};

void loadStretch(const TSignalView& view, int lead, std::int64_t from, std::int64_t to, LeadStretch& out)
{
    out.From = from;
    out.Count = static_cast<std::int32_t>(to - from + 1);
    const std::int64_t last = view.Samples - 1;
    std::int64_t lo = std::max<std::int64_t>(0, from - SmoothHalf);
    std::int64_t hi = std::min<std::int64_t>(last, from + SmoothHalf);
    double sum = 0;
    for (std::int64_t s = lo; s <= hi; ++s)
        sum += beatavg::StoredValue(view, s, lead);
    double residual = 0;
    for (std::int64_t t = from; t <= to; ++t) {
        const double smoothed = sum / static_cast<double>(hi - lo + 1);
        out.Values[static_cast<std::size_t>(t - from)] = smoothed;
        residual += std::abs(beatavg::StoredValue(view, t, lead) - smoothed);
        if (t - SmoothHalf >= 0) {
            sum -= beatavg::StoredValue(view, t - SmoothHalf, lead);
            ++lo;
        }
        if (t + SmoothHalf + 1 <= last) {
            sum += beatavg::StoredValue(view, t + SmoothHalf + 1, lead);
            ++hi;
        }
    }
    out.Residual = out.Count > 0 ? residual / out.Count : 0;
}

// A wave of one lead: its apex, the feet it rises from (the level is the line joining them) and
// its edges, where it falls back to EdgeShare of its height.
struct Wave
{
    std::int64_t LeftFoot = 0;
    std::int64_t Onset = 0;
    std::int64_t Apex = 0;
    std::int64_t End = 0;
    std::int64_t RightFoot = 0;
    double Sign = 1; // +1 a larger stored value at the apex
    double Height = 0; // above the level, > 0
};

// The level under `t` of a wave with feet `left` and `right` in a lead.
double levelAt(const LeadStretch& s, std::int64_t left, std::int64_t right, std::int64_t t)
{
    const double a = s.At(left);
    return a + (s.At(right) - a) * static_cast<double>(t - left) / static_cast<double>(right - left);
}

// Walks from the apex towards `limit` (step -1 or +1) to the wave's foot: the lowest point (in
// the wave's sign) before the signal rises again by FootShare of the height reached.
std::int64_t footOf(const LeadStretch& s, std::int64_t apex, double sign, std::int64_t limit, int step, double noise)
{
    const double peak = sign * s.At(apex);
    double lowest = peak;
    std::int64_t foot = apex;
    for (std::int64_t t = apex + step; step < 0 ? t >= limit : t <= limit; t += step) {
        const double v = sign * s.At(t);
        if (v < lowest) {
            lowest = v;
            foot = t;
        } else if (v - lowest > std::max(FootShare * (peak - lowest), noise)) {
            break;
        }
    }
    // Past the wave the walk may go on down a drifting baseline (the T wave's tail, a slow swing):
    // the foot is then the knee where the wave's fall gives way to the drift, the point lying
    // farthest below the chord from the apex to where the walk stopped. A knee high on the wave's
    // own fall is no foot: the wave went on falling past it.
    if (foot == apex)
        return foot;
    const auto span = static_cast<double>(foot - apex);
    const double drop = peak - lowest;
    double deepest = 0;
    std::int64_t knee = foot;
    for (std::int64_t t = apex + step; t != foot; t += step) {
        const double below = peak - drop * static_cast<double>(t - apex) / span - sign * s.At(t);
        if (below > deepest) {
            deepest = below;
            knee = t;
        }
    }
    return sign * s.At(knee) - lowest <= DriftShare * drop ? knee : foot;
}

// The wave whose apex is the local extreme at `apex`; false when it has no height.
bool waveAt(const LeadStretch& s, std::int64_t apex, double sign, std::int64_t first, std::int64_t last,
    std::int32_t maxWidth, double noise, Wave& out)
{
    out.Sign = sign;
    out.Apex = apex;
    out.LeftFoot = footOf(s, apex, sign, std::max(first, apex - maxWidth), -1, noise);
    out.RightFoot = footOf(s, apex, sign, std::min(last, apex + maxWidth), 1, noise);
    if (out.LeftFoot >= apex || out.RightFoot <= apex)
        return false;
    const auto above = [&](std::int64_t t) { return sign * (s.At(t) - levelAt(s, out.LeftFoot, out.RightFoot, t)); };
    out.Height = above(apex);
    if (out.Height <= noise)
        return false;
    // A wave falls back on both sides; one cut short by the window's end (or one step of a slope)
    // falls on one side only.
    const double peak = sign * s.At(apex);
    const double leftDrop = peak - sign * s.At(out.LeftFoot);
    const double rightDrop = peak - sign * s.At(out.RightFoot);
    if (std::min(leftDrop, rightDrop) < BothSides * std::max(leftDrop, rightDrop))
        return false;
    const double edge = EdgeShare * out.Height;
    out.Onset = apex;
    while (out.Onset > out.LeftFoot && above(out.Onset) > edge)
        --out.Onset;
    out.End = apex;
    while (out.End < out.RightFoot && above(out.End) > edge)
        ++out.End;
    return true;
}

// The waves of one lead with their apex inside [from, last): the local extremes of either sign that
// stand out of the noise.
int findWaves(const LeadStretch& s, std::int64_t from, std::int64_t last, std::int32_t maxWidth, double noise,
    std::array<Wave, MaxWaves>& out)
{
    int n = 0;
    Wave w;
    for (std::int64_t t = std::max(from, s.From + 2); t < last; ++t) {
        // An extreme over five samples: the ripples of the noise between are no waves.
        const double v = s.At(t);
        const double before = s.At(t - 1);
        const double after = s.At(t + 1);
        const double before2 = s.At(t - 2);
        const double after2 = s.At(t + 2);
        double sign = 0;
        if (v > before && v >= after && v > before2 && v >= after2)
            sign = 1;
        else if (v < before && v <= after && v < before2 && v <= after2)
            sign = -1;
        if (sign == 0 || !waveAt(s, t, sign, s.From, last, maxWidth, noise, w))
            continue;
        if (n < MaxWaves) {
            out[static_cast<std::size_t>(n++)] = w;
            continue;
        }
        const auto lowest = std::min_element(
            out.begin(), out.end(), [](const Wave& a, const Wave& b) { return a.Height < b.Height; });
        if (lowest->Height < w.Height)
            *lowest = w;
    }
    return n;
}

// The median of the last IrregularityBeats relative RR changes.
class Irregularity
{
public:
    void Add(double change)
    {
        m_changes[static_cast<std::size_t>(m_next)] = change;
        m_next = (m_next + 1) % IrregularityBeats;
        m_count = std::min(m_count + 1, IrregularityBeats);
        std::array<double, IrregularityBeats> sorted = m_changes;
        const auto n = static_cast<std::ptrdiff_t>(m_count);
        std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.begin() + n);
        m_median = sorted[static_cast<std::size_t>(n / 2)];
    }
    double Median() const { return m_median; }

private:
    std::array<double, IrregularityBeats> m_changes {};
    int m_next = 0;
    int m_count = 0;
    double m_median = 0;
};

struct Candidate
{
    int Lead = -1;
    Wave W;
    std::int32_t Width = 0;
    double Shape = 0; // apex share of the width, per mille
    double Probability = 0;
};

// How far a value lies from a running mean (both x DistributionScale), squared, in spreads of at
// least `leastSpread` times `tolerance`.
double deviation(double value, std::int32_t mean, std::int32_t spread, double leastSpread, double tolerance)
{
    const double m = static_cast<double>(mean) / DistributionScale;
    const double sd = std::max(static_cast<double>(spread) / DistributionScale, leastSpread) * tolerance;
    const double z = (value - m) / sd;
    return z * z;
}

// Agreement 0..1 of a value with a running mean and spread.
double agreement(double value, std::int32_t mean, std::int32_t spread, double leastSpread, double tolerance)
{
    return std::exp(-deviation(value, mean, spread, leastSpread, tolerance) / 2);
}

// The distribution block as the library keeps it: tags in word 0, then means and spreads.
class Distribution
{
public:
    Distribution(AllDistributionParameters* block, int leads)
        : m_block(block)
    {
        const bool usable
            = block != nullptr && block->First != nullptr && block->Second != nullptr && block->Count >= leads;
        if (!usable) {
            m_block = &m_local;
            m_local = AllDistributionParameters { {}, m_localFirst.data(), m_localSecond.data(), MaxLeads };
        }
        m_leads = std::min(m_block->Count, MaxLeads);
        if (!valid())
            Rebuild();
    }

    std::int32_t Learnt() const { return m_block->Head.Words[4]; }
    const TPWaveDistRecord& First(int lead) const { return m_block->First[lead]; }
    const TPWaveDistRecord& Second(int lead) const { return m_block->Second[lead]; }

    // Empty records: nothing learnt.
    void Rebuild()
    {
        m_block->Head = TPWaveDistRecord { { DistributionTag, m_leads, 0, 0, 0 } };
        for (int l = 0; l < m_leads; ++l) {
            m_block->First[l] = TPWaveDistRecord { { DistributionTag, 0, 0, 0, 0 } };
            m_block->Second[l] = TPWaveDistRecord { { DistributionTag, 0, 0, 0, 0 } };
        }
    }

    // The P wave's height in every lead teaches that lead's amplitude; its timing and shape, as
    // the lead it was found in measures them (edges lie apart from lead to lead), that lead's.
    void Learn(const Candidate& c, double pr, const std::int16_t* amplitudes, int leads)
    {
        const std::int32_t n = std::min(Learnt() + 1, MeanMemory);
        for (int l = 0; l < std::min(leads, m_leads); ++l)
            track(m_block->First[l].Words[1], m_block->First[l].Words[2], std::abs(static_cast<double>(amplitudes[l])),
                n);
        if (c.Lead < m_leads) {
            TPWaveDistRecord& first = m_block->First[c.Lead];
            TPWaveDistRecord& second = m_block->Second[c.Lead];
            track(first.Words[3], first.Words[4], c.Width, n);
            track(second.Words[1], second.Words[2], pr, n);
            track(second.Words[3], second.Words[4], c.Shape, n);
        }
        if (m_block->Head.Words[4] < std::numeric_limits<std::int32_t>::max())
            ++m_block->Head.Words[4];
    }

private:
    static constexpr std::int32_t MaxValue = 40000 * DistributionScale;

    static void track(std::int32_t& mean, std::int32_t& spread, double value, std::int32_t n)
    {
        const double v = std::clamp(value * DistributionScale, 0.0, static_cast<double>(MaxValue));
        if (mean == 0 && spread == 0)
            n = 1; // nothing learnt here yet
        const double m = mean + (v - mean) / n;
        const double s = spread + (std::abs(v - m) - spread) / n;
        mean = static_cast<std::int32_t>(std::lround(m));
        spread = static_cast<std::int32_t>(std::lround(s));
    }

    static bool validRecord(const TPWaveDistRecord& r)
    {
        if (r.Words[0] != DistributionTag)
            return false;
        return std::all_of(r.Words + 1, r.Words + 5, [](std::int32_t w) { return w >= 0 && w <= MaxValue; });
    }

    bool valid() const
    {
        const TPWaveDistRecord& head = m_block->Head;
        if (head.Words[0] != DistributionTag || head.Words[1] != m_leads || head.Words[2] != 0 || head.Words[3] != 0
            || head.Words[4] < 0)
            return false;
        for (int l = 0; l < m_leads; ++l)
            if (!validRecord(m_block->First[l]) || !validRecord(m_block->Second[l]))
                return false;
        return true;
    }

    AllDistributionParameters* m_block;
    AllDistributionParameters m_local {};
    std::array<TPWaveDistRecord, MaxLeads> m_localFirst {};
    std::array<TPWaveDistRecord, MaxLeads> m_localSecond {};
    int m_leads = 0;
};

class Events
{
public:
    explicit Events(const PWaveEventSink* sink)
        : m_sink(sink != nullptr && sink->Function != nullptr ? sink : nullptr)
        , m_last() // the first window's end is reported at once
    {
    }

    // False: the program asked to stop.
    bool Send(std::int32_t kind, const PWaveInfo& info)
    {
        if (m_sink == nullptr)
            return true;
        const PWaveEvent event { kind, &info };
        return m_sink->Function(m_sink->Context, &event) != 0;
    }

    bool Progress(std::int32_t position, bool force)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - m_last < ProgressEvery)
            return true;
        m_last = now;
        const PWaveInfo info { 0, nullptr, 0, 0.0, position, 0 };
        return Send(PWaveEventProgress, info);
    }

private:
    const PWaveEventSink* m_sink;
    std::chrono::steady_clock::time_point m_last;
};

} // namespace

std::int32_t Recognize(const PWaveSearchWindow* windows, std::int32_t count, const ECGBaseInform* signal,
    AllDistributionParameters* distribution, const PWaveParameters* first, const PWaveParameters* second,
    const PWaveEventSink* sink, const PWaveOptions*)
{
    if (count < 0 || (count > 0 && windows == nullptr) || signal == nullptr || first == nullptr || second == nullptr)
        return -1;
    const TSignalView view { signal->Data, signal->Channels, signal->Leads,
        signal->Data != nullptr ? signal->Samples : 0, 10 };
    const int leads = beatavg::ReadableLeads(view);
    if (first->PerLead == nullptr || second->PerLead == nullptr || first->Count < leads || second->Count < leads)
        return -1;
    const std::int32_t minWidth = std::max(first->Value, 1);
    const std::int32_t maxWidth = std::max(second->Value, minWidth);

    Distribution dist(distribution, leads);
    Events events(sink);
    std::array<LeadStretch, MaxLeads> stretch;
    std::array<std::int16_t, MaxLeads> amplitudes {};
    std::int32_t reached = 0;
    // The last probable P wave: its apex before the QRS onset (the apex, unlike the onset, lies alike
    // in every lead), -1 none yet.
    double previousApex = -1;
    std::int32_t lastProbable = -2; // window of the last probable P wave
    int misses = 0; // windows whose best wave was improbable less those with a probable one
    std::int32_t previousRr = 0; // between the last two searched beats when they follow each other
    const TComplex* previousBeat = nullptr;
    Irregularity irregularity;
    const auto used = [&](int l) { return signal->LeadUsed == nullptr || signal->LeadUsed[l] != 0; };

    std::array<std::array<Wave, MaxWaves>, MaxLeads> waves;
    std::array<int, MaxLeads> waveCount {};
    std::array<double, MaxLeads> residual; // running mean of LeadStretch::Residual, -1 none yet
    residual.fill(-1);
    for (std::int32_t w = 0; w < count; ++w) {
        const PWaveSearchWindow& window = windows[w];
        const std::int64_t to = std::min<std::int64_t>(window.To, view.Samples - 1);
        const std::int64_t from = std::max<std::int64_t>({ window.From, 0, to - SearchSpan });
        // The smoothing must not reach the QRS: the waves end just clear of it.
        const std::int64_t last = to - SmoothHalf - 1;
        if (leads > 0 && last - from >= minWidth) {
            const std::int64_t readFrom = std::max<std::int64_t>(0, from - LeadIn);
            for (int l = 0; l < leads; ++l) {
                LeadStretch& s = stretch[static_cast<std::size_t>(l)];
                loadStretch(view, l, readFrom, to, s);
                double& r = residual[static_cast<std::size_t>(l)];
                r = r < 0 ? s.Residual : r + (s.Residual - r) * NoiseMemory;
                const double noise = std::max(NoiseShare * first->PerLead[l], NoiseOverResidual * r);
                waveCount[static_cast<std::size_t>(l)]
                    = used(l) ? findWaves(s, from + 1, last, maxWidth, noise, waves[static_cast<std::size_t>(l)]) : 0;
            }
            const std::int64_t qrs = window.Complex != nullptr
                ? static_cast<std::int64_t>(window.Complex->Position) + window.Complex->QrsOnset
                : window.To;
            // A rhythm that stays irregular from beat to beat is no conducted sinus rhythm.
            // Only RRs between searched beats count: an ectopic beat between (no window of its
            // own) breaks the pair, so that bigeminy is not taken for an irregular rhythm.
            const TComplex* beat = window.Complex;
            const bool follows = beat != nullptr && previousBeat != nullptr && beat->Rr > 0
                && std::abs(beat->Position - beat->Rr - previousBeat->Position) <= 2;
            const std::int32_t rr = follows ? beat->Rr : 0;
            if (rr > 0 && previousRr > 0)
                irregularity.Add(std::abs(rr - previousRr) / static_cast<double>(previousRr));
            previousRr = rr;
            previousBeat = beat;
            const double regular = 1
                - IrregularWeight
                    * (1
                        - std::exp(
                            -irregularity.Median() * irregularity.Median() / (2 * IrregularSpread * IrregularSpread)));
            Candidate best;
            double fresh = 0; // the best probability with nothing learnt
            for (int l = 0; l < leads; ++l) {
                const auto& mine = waves[static_cast<std::size_t>(l)];
                for (int i = 0; i < waveCount[static_cast<std::size_t>(l)]; ++i) {
                    Candidate c;
                    c.Lead = l;
                    c.W = mine[static_cast<std::size_t>(i)];
                    c.Width = static_cast<std::int32_t>(c.W.End - c.W.Onset);
                    // A P wave may rise from the tail of the T wave before, its onset at or before the
                    // T end the window starts at (fast rates, a long QT): its apex inside the window
                    // still makes it a candidate, reported from the window's first sample on.
                    if (c.Width < minWidth || c.Width > maxWidth
                        || (c.W.Onset <= from && (from != window.From || c.W.Apex <= from)))
                        continue;
                    c.Shape = 1000.0 * static_cast<double>(c.W.Apex - c.W.Onset) / c.Width;
                    // Its height in every searched lead, over the same feet.
                    // A P wave keeps its size in every lead from beat to beat.
                    const bool trusted = dist.Learnt() >= TrustedCount;
                    double full = -1;
                    // The shape's deviations (size per lead, width, apex share) count by their mean: a
                    // real P wave strays a little in each.
                    double shape = 0;
                    int shapeTerms = 0;
                    for (int k = 0; k < leads; ++k) {
                        if (!used(k))
                            continue;
                        const LeadStretch& s = stretch[static_cast<std::size_t>(k)];
                        const double h = std::abs(s.At(c.W.Apex) - levelAt(s, c.W.LeftFoot, c.W.RightFoot, c.W.Apex));
                        const double low = std::max<double>(first->PerLead[k], 1);
                        const double high = std::max<double>(second->PerLead[k], low + 1);
                        if (h >= low)
                            full = std::max(full, std::clamp((h - low) / (high - low), 0.0, 1.0));
                        if (trusted) {
                            const TPWaveDistRecord& f = dist.First(k);
                            const double mean = static_cast<double>(f.Words[1]) / DistributionScale;
                            shape += deviation(
                                h, f.Words[1], f.Words[2], std::max(low / 2, SizeSpread * mean), SizeTolerance);
                            ++shapeTerms;
                        }
                    }
                    if (full < 0)
                        continue; // reaches the least amplitude in no searched lead
                    // Fibrillatory waves come again and again: a rival of the same sign elsewhere.
                    double rival = 0;
                    for (int j = 0; j < waveCount[static_cast<std::size_t>(l)]; ++j) {
                        const Wave& o = mine[static_cast<std::size_t>(j)];
                        const std::int64_t width = o.End - o.Onset;
                        if (j != i && o.Sign == c.W.Sign && (o.End < c.W.Onset || o.Onset > c.W.End)
                            && width >= minWidth && width <= maxWidth)
                            rival = std::max(rival, o.Height);
                    }
                    const double r = rival / (RivalHalf * c.W.Height);
                    const double unique = 1 / (1 + r * r * r * r);
                    const double candidatePr = static_cast<double>(qrs - c.W.Onset);
                    const TPWaveDistRecord& f = dist.First(l);
                    const TPWaveDistRecord& sr = dist.Second(l);
                    const bool timed = trusted && sr.Words[1] > 0; // a PR learnt in this lead
                    const double neighbourSpread = timed
                        ? std::clamp(NeighbourLearnt * sr.Words[2] / DistributionScale, NeighbourLeast, NeighbourWidest)
                        : NeighbourSpread;
                    // The beat before: a conducted P wave keeps its PR from beat to beat.
                    double agree = previousApex < 0
                        ? NoNeighbourAgreement
                        : agreement(static_cast<double>(qrs - c.W.Apex),
                            static_cast<std::int32_t>(previousApex * DistributionScale), 0, neighbourSpread, 1.0);
                    if (!timed)
                        agree *= agreement(candidatePr, TypicalPr * DistributionScale, 0, TypicalPrSpread, 1.0);
                    if (trusted) {
                        if (timed) {
                            shape += deviation(c.Width, f.Words[3], f.Words[4], 4.0, 3.0)
                                + deviation(c.Shape, sr.Words[3], sr.Words[4], ShapeSpread, 3.0);
                            shapeTerms += 2;
                            agree *= agreement(candidatePr, sr.Words[1], sr.Words[2], 4.0, PrTolerance);
                        }
                        agree *= std::exp(-shape / (2 * std::max(shapeTerms, 1)));
                    }
                    const double amplitude = AmplitudeFloor + (1 - AmplitudeFloor) * full;
                    c.Probability = std::clamp(amplitude * agree * unique * regular, 0.0, 1.0);
                    fresh = std::max(fresh,
                        amplitude * unique * regular * NoNeighbourAgreement
                            * agreement(candidatePr, TypicalPr * DistributionScale, 0, TypicalPrSpread, 1.0));
                    if (c.Probability > best.Probability || best.Lead < 0)
                        best = c;
                }
            }
            // A miss (no probable P wave where one would be, judged afresh) counts up, a probable P
            // wave down: what fits a few beats only is no fit either.
            if (best.Probability > LearnProbability)
                misses = std::max(misses - 1, 0);
            else if (fresh > LearnProbability)
                ++misses;
            if (misses >= Relearn && dist.Learnt() >= TrustedCount) {
                dist.Rebuild();
                previousApex = -1;
                misses = 0;
            }
            if (best.Lead >= 0) {
                // The neighbour to agree with is the last probable P wave: a wrong pick in a window that
                // lost its P wave (to the T wave before, at fast rates) must not sink the next.
                if (best.Probability > LearnProbability) {
                    // Over a run of probable P waves the neighbours' apex is their running mean
                    // (the apex of a flat P wave jitters); after a gap, the newest alone.
                    const double apex = static_cast<double>(qrs - best.W.Apex);
                    previousApex = previousApex < 0 || lastProbable != w - 1
                        ? apex
                        : previousApex + (apex - previousApex) * NeighbourMemory;
                    lastProbable = w;
                }
                for (int k = 0; k < leads; ++k) {
                    const LeadStretch& s = stretch[static_cast<std::size_t>(k)];
                    const double h = s.At(best.W.Apex) - levelAt(s, best.W.LeftFoot, best.W.RightFoot, best.W.Apex);
                    amplitudes[static_cast<std::size_t>(k)]
                        = static_cast<std::int16_t>(std::clamp(std::lround(h), -32768L, 32767L));
                }
                if (best.Probability > LearnProbability)
                    dist.Learn(best, static_cast<double>(qrs - best.W.Onset), amplitudes.data(), leads);
                const PWaveInfo info { static_cast<std::int32_t>(best.W.Apex), amplitudes.data(), leads,
                    best.Probability, static_cast<std::int32_t>(std::max(best.W.Onset, from + 1)), 0 };
                if (!events.Send(PWaveEventFound, info))
                    return 0;
            }
        }
        reached = std::max(reached, static_cast<std::int32_t>(std::max<std::int64_t>(to, 0)));
        if (!events.Progress(reached, false))
            return 0;
    }
    events.Progress(reached, true);
    return 0;
}

} // namespace pwavix
