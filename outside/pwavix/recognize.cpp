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
// The smoothing half-width: five samples (20 ms) take the edge off muscle noise.
constexpr std::int32_t SmoothHalf = 2;
// The wave's edges: where it falls back to this share of its height.
constexpr double EdgeShare = 0.15;
// The distribution is trusted once this many P waves were learnt.
constexpr std::int32_t TrustedCount = 8;
// Running means follow the last ~32 P waves.
constexpr std::int32_t MeanMemory = 32;
// Above this probability a P wave teaches the distribution.
constexpr double LearnProbability = 0.5;

// The neighbour's part when the beat before had no P wave.
constexpr double NoNeighbourAgreement = 0.75;

constexpr auto ProgressEvery = std::chrono::milliseconds(100);

// Smoothed stored values of one lead over [From, From + Values.size()).
struct LeadStretch
{
    std::int64_t From = 0;
    std::array<double, SearchSpan + 8> Values {};
    std::int32_t Count = 0;

    double At(std::int64_t t) const { return Values[static_cast<std::size_t>(t - From)]; }
};

void loadStretch(const TSignalView& view, int lead, std::int64_t from, std::int64_t to, LeadStretch& out)
{
    out.From = from;
    out.Count = static_cast<std::int32_t>(to - from + 1);
    for (std::int64_t t = from; t <= to; ++t) {
        const std::int64_t lo = std::max<std::int64_t>(0, t - SmoothHalf);
        const std::int64_t hi = std::min<std::int64_t>(view.Samples - 1, t + SmoothHalf);
        double sum = 0;
        for (std::int64_t s = lo; s <= hi; ++s)
            sum += beatavg::StoredValue(view, s, lead);
        out.Values[static_cast<std::size_t>(t - from)] = sum / static_cast<double>(hi - lo + 1);
    }
}

struct Candidate
{
    int Lead = -1;
    std::int64_t Onset = 0;
    std::int64_t Apex = 0;
    std::int32_t Width = 0;
    double Shape = 0; // apex share of the width, per mille
    double Height = 0; // |apex - level before the onset| in the candidate's lead
    double Probability = 0;
};

// The most prominent wave of one lead inside [from, to]: the sample farthest from the level at
// the window's end (the PR segment), bounded on both sides by a return to EdgeShare of its height.
bool findWave(const LeadStretch& s, std::int64_t from, std::int64_t to, Candidate& out)
{
    // The smoothing must not reach the QRS: the level is taken just clear of it.
    to -= SmoothHalf + 1;
    if (to - from < 3)
        return false;
    const double level = s.At(to);
    std::int64_t apex = -1;
    double best = 0;
    for (std::int64_t t = from + 1; t < to; ++t) {
        const double d = std::abs(s.At(t) - level);
        if (d > best) {
            best = d;
            apex = t;
        }
    }
    if (apex < 0 || best <= 0)
        return false;
    const double sign = s.At(apex) > level ? 1.0 : -1.0;
    const double edge = EdgeShare * best;
    std::int64_t onset = apex;
    while (onset > from && sign * (s.At(onset) - level) > edge)
        --onset;
    if (sign * (s.At(onset) - level) > edge)
        return false; // not closed before the window's start: the tail of the wave before
    std::int64_t end = apex;
    while (end < to && sign * (s.At(end) - level) > edge)
        ++end;
    out.Onset = onset;
    out.Apex = apex;
    out.Width = static_cast<std::int32_t>(end - onset);
    out.Shape = out.Width > 0 ? 1000.0 * static_cast<double>(apex - onset) / out.Width : 0;
    return true;
}

// Agreement of a value with a running mean and spread (both x DistributionScale).
double agreement(double value, std::int32_t mean, std::int32_t spread, double leastSpread, double tolerance)
{
    const double m = static_cast<double>(mean) / DistributionScale;
    const double sd = std::max(static_cast<double>(spread) / DistributionScale, leastSpread);
    const double z = (value - m) / sd;
    return std::exp(-z * z / (2 * tolerance * tolerance));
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
            rebuild();
    }

    std::int32_t Learnt() const { return m_block->Head.Words[4]; }
    const TPWaveDistRecord& First(int lead) const { return m_block->First[lead]; }
    const TPWaveDistRecord& Second(int lead) const { return m_block->Second[lead]; }

    // The P wave's timing and shape teach every lead's records (they describe one wave); its
    // height in a lead teaches that lead's amplitude.
    void Learn(const Candidate& c, double pr, const std::int16_t* amplitudes, int leads)
    {
        const std::int32_t n = std::min(Learnt() + 1, MeanMemory);
        for (int l = 0; l < std::min(leads, m_leads); ++l) {
            TPWaveDistRecord& first = m_block->First[l];
            TPWaveDistRecord& second = m_block->Second[l];
            track(first.Words[1], first.Words[2], std::abs(static_cast<double>(amplitudes[l])), n);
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

    void rebuild()
    {
        m_block->Head = TPWaveDistRecord { { DistributionTag, m_leads, 0, 0, 0 } };
        for (int l = 0; l < m_leads; ++l) {
            m_block->First[l] = TPWaveDistRecord { { DistributionTag, 0, 0, 0, 0 } };
            m_block->Second[l] = TPWaveDistRecord { { DistributionTag, 0, 0, 0, 0 } };
        }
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
    double previousPr = -1; // PR of the P wave of the window before; -1: none

    for (std::int32_t w = 0; w < count; ++w) {
        const PWaveSearchWindow& window = windows[w];
        const std::int64_t to = std::min<std::int64_t>(window.To, view.Samples - 1);
        const std::int64_t from = std::max<std::int64_t>({ window.From, 0, to - SearchSpan });
        double pr = -1;
        if (leads > 0 && to - from >= minWidth + 2) {
            for (int l = 0; l < leads; ++l)
                loadStretch(view, l, from, to, stretch[static_cast<std::size_t>(l)]);
            const std::int64_t qrs = window.Complex != nullptr
                ? static_cast<std::int64_t>(window.Complex->Position) + window.Complex->QrsOnset
                : window.To;
            Candidate best;
            for (int l = 0; l < leads; ++l) {
                if (signal->LeadUsed != nullptr && signal->LeadUsed[l] == 0)
                    continue;
                Candidate c;
                if (!findWave(stretch[static_cast<std::size_t>(l)], from, to, c) || c.Width < minWidth
                    || c.Width > maxWidth || c.Onset <= from)
                    continue;
                c.Lead = l;
                bool reaches = false;
                for (int k = 0; k < leads; ++k) {
                    const LeadStretch& s = stretch[static_cast<std::size_t>(k)];
                    const double h = std::abs(s.At(c.Apex) - s.At(c.Onset - 1));
                    if (k == l)
                        c.Height = h;
                    if ((signal->LeadUsed == nullptr || signal->LeadUsed[k] != 0) && h >= first->PerLead[k])
                        reaches = true;
                }
                if (!reaches)
                    continue;
                const double low = std::max<double>(first->PerLead[l], 1);
                const double high = std::max<double>(second->PerLead[l], low + 1);
                const double full = 0.6 + 0.4 * std::clamp((c.Height - low) / (high - low), 0.0, 1.0);
                const double candidatePr = static_cast<double>(qrs - c.Onset);
                // The beat before: a conducted P wave keeps its PR from beat to beat.
                double agree = previousPr < 0
                    ? NoNeighbourAgreement
                    : agreement(candidatePr, static_cast<std::int32_t>(previousPr * DistributionScale), 0, 5.0, 1.0);
                if (dist.Learnt() >= TrustedCount) {
                    const TPWaveDistRecord& f = dist.First(l);
                    const TPWaveDistRecord& s = dist.Second(l);
                    agree *= agreement(candidatePr, s.Words[1], s.Words[2], 3.0, 2.0)
                        * agreement(c.Width, f.Words[3], f.Words[4], 3.0, 3.0)
                        * agreement(c.Shape, s.Words[3], s.Words[4], 60.0, 3.0);
                }
                c.Probability = std::clamp(full * agree, 0.0, 1.0);
                if (c.Probability > best.Probability || best.Lead < 0)
                    best = c;
            }
            if (best.Lead >= 0) {
                pr = static_cast<double>(qrs - best.Onset);
                for (int k = 0; k < leads; ++k) {
                    const LeadStretch& s = stretch[static_cast<std::size_t>(k)];
                    amplitudes[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(
                        std::clamp(std::lround(s.At(best.Apex) - s.At(best.Onset - 1)), -32768L, 32767L));
                }
                if (best.Probability > LearnProbability)
                    dist.Learn(best, pr, amplitudes.data(), leads);
                const PWaveInfo info { static_cast<std::int32_t>(best.Apex), amplitudes.data(), leads, best.Probability,
                    static_cast<std::int32_t>(best.Onset), 0 };
                if (!events.Send(PWaveEventFound, info))
                    return 0;
            }
        }
        previousPr = pr;
        reached = std::max(reached, static_cast<std::int32_t>(std::max<std::int64_t>(to, 0)));
        if (!events.Progress(reached, false))
            return 0;
    }
    events.Progress(reached, true);
    return 0;
}

} // namespace pwavix
