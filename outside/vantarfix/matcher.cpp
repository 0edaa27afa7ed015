#include "outside/vantarfix/matcher.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "outside/vantarfix/shape.h"

namespace vantarfix {

namespace {

constexpr int LeadLimit = 12;
// A fragment lies at least this far (52 ms, the first whole sample 50 ms away) from every
// listed position, from the template point and from another fragment.
constexpr std::int64_t FragmentSpacing = 13;
// Fragment peaks must reach this share of the template's own peak slope energy (1/16: a
// quarter of its slope).
constexpr std::int64_t PeakEnergyShare = 16;

std::int32_t absolute(std::int64_t position, std::int16_t offset)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position + offset, INT32_MIN, INT32_MAX));
}

// The distance from `sample` to the nearest position of the sorted beats (LLONG_MAX when none).
std::int64_t distanceToNearest(const std::vector<Matcher::Beat>& beats, std::int64_t sample)
{
    const auto after = std::lower_bound(
        beats.begin(), beats.end(), sample, [](const Matcher::Beat& b, std::int64_t s) { return b.Position < s; });
    std::int64_t nearest = LLONG_MAX;
    if (after != beats.end())
        nearest = after->Position - sample;
    if (after != beats.begin())
        nearest = std::min(nearest, sample - std::prev(after)->Position);
    return nearest;
}

// Of fragments closer than FragmentSpacing keeps the more similar one (the earlier on a tie);
// `fragments` is in position order, so the ones too close to a fragment are its neighbours.
void keepDistinct(std::vector<TCorrectionResult>& fragments)
{
    std::vector<std::size_t> order(fragments.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return fragments[a].Similarity > fragments[b].Similarity; });
    std::vector<char> kept(fragments.size(), 0);
    auto near = [&](std::size_t a, std::size_t b) {
        return std::llabs(static_cast<long long>(fragments[a].Position) - fragments[b].Position) < FragmentSpacing;
    };
    for (const std::size_t i : order) {
        bool clash = false;
        for (std::size_t j = i; j > 0 && near(j - 1, i) && !clash; --j)
            clash = kept[j - 1] != 0;
        for (std::size_t j = i + 1; j < fragments.size() && near(j, i) && !clash; ++j)
            clash = kept[j] != 0;
        kept[i] = clash ? 0 : 1;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < fragments.size(); ++i)
        if (kept[i] != 0)
            fragments[out++] = fragments[i];
    fragments.resize(out);
}

} // namespace

void Matcher::Init(const TCorrectionSignal* signal)
{
    m_signal = {};
    if (signal == nullptr || signal->Samples == nullptr || signal->SampleCount <= 0 || signal->Channels <= 0)
        return;
    const int count = signal->Leads.Count;
    if (count < 0 || count > LeadLimit)
        return;
    std::vector<int> leads;
    for (int i = 0; i < count; ++i) {
        const int lead = signal->Leads.Leads[i];
        if (lead < signal->Channels && std::find(leads.begin(), leads.end(), lead) == leads.end())
            leads.push_back(lead);
    }
    if (leads.empty())
        return;
    m_signal.Samples = signal->Samples;
    m_signal.Frames = signal->SampleCount;
    m_signal.Channels = signal->Channels;
    m_signal.Leads = std::move(leads);
}

void Matcher::Synchronize(TComplex* const* complexes, std::int32_t count)
{
    m_beats.clear();
    if (complexes == nullptr || count <= 0)
        return;
    m_beats.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const TComplex* c = complexes[i];
        if (c == nullptr)
            continue;
        m_beats.push_back({ c->Position, formats::ComplexStart(*c), formats::ComplexEnd(*c), c->QrsOnset, c->QrsEnd,
            c->TEnd, c->Class });
    }
    auto byPosition = [](const Beat& a, const Beat& b) { return a.Position < b.Position; };
    if (!std::is_sorted(m_beats.begin(), m_beats.end(), byPosition))
        std::stable_sort(m_beats.begin(), m_beats.end(), byPosition);
}

void Matcher::Clear()
{
    m_signal = {};
    m_beats.clear();
    m_beats.shrink_to_fit();
}

void Matcher::Query(std::int32_t position, const TCorrectionQuery* query)
{
    m_results.clear();
    if (query == nullptr || std::isnan(query->Threshold) || m_signal.Leads.empty() || position < 0
        || position >= m_signal.Frames)
        return;
    try {
        search(position, *query);
    } catch (...) {
        m_results.clear();
    }
}

void Matcher::search(std::int32_t position, const TCorrectionQuery& query)
{
    const LeadSignal signal { m_signal.Samples, m_signal.Frames, m_signal.Channels, m_signal.Leads };

    // The template point: the position of the beat that covers the sample, the nearest one when
    // several do.
    const Beat* own = nullptr;
    for (const Beat& b : m_beats) {
        if (b.Start <= position && position <= b.End && b.Position >= 0 && b.Position < signal.Frames
            && (own == nullptr
                || std::llabs(static_cast<long long>(b.Position) - position)
                    < std::llabs(static_cast<long long>(own->Position) - position)))
            own = &b;
    }
    const std::int64_t point = own != nullptr ? own->Position : position;
    const Shape shape(signal, point);
    if (shape.Flat())
        return;

    for (const Beat& b : m_beats) {
        if (b.Position == point || b.Position < 0 || b.Position >= signal.Frames)
            continue;
        const Score score = shape.Match(b.Position, AllShifts);
        if (!score.Scored || score.Similarity < query.Threshold)
            continue;
        TCorrectionResult r;
        r.Similarity = score.Similarity;
        r.Shift = score.Shift;
        r.IsComplex = 1;
        r.Position = b.Position;
        r.QrsOnset = absolute(b.Position, b.QrsOnset);
        r.QrsEnd = absolute(b.Position, b.QrsEnd);
        r.TEnd = b.TEnd != 0 ? absolute(b.Position, b.TEnd) : 0;
        m_results.push_back(r);
    }

    if (query.Mode == 2) {
        // The template's own peak of slope energy, and how far it lies from the template point.
        std::int64_t anchor = point;
        std::int64_t anchorEnergy = -1;
        for (std::int64_t n = std::max<std::int64_t>(1, point - PeakReach);
             n <= std::min(signal.Frames - 2, point + PeakReach); ++n) {
            const std::int64_t e = signal.SlopeEnergy(n);
            if (e > anchorEnergy) {
                anchor = n;
                anchorEnergy = e;
            }
        }
        std::vector<TCorrectionResult> fragments;
        if (anchorEnergy > 0) {
            const std::int64_t lead = anchor - point;
            const std::int64_t floor = (anchorEnergy + PeakEnergyShare - 1) / PeakEnergyShare;
            auto apart = [&](std::int64_t sample) {
                return std::llabs(sample - point) >= FragmentSpacing
                    && distanceToNearest(m_beats, sample) >= FragmentSpacing;
            };
            for (const std::int64_t peak : SlopePeaks(signal, floor)) {
                const std::int64_t candidate = peak - lead;
                if (!apart(candidate))
                    continue;
                ShiftMask allowed = 0;
                for (int s = -MaxShift; s <= MaxShift; ++s)
                    if (apart(candidate + s))
                        allowed |= ShiftMask { 1 } << (s + MaxShift);
                const Score score = shape.Match(candidate, allowed);
                if (!score.Scored || score.Similarity < query.Threshold)
                    continue;
                const std::int64_t match = candidate + score.Shift;
                TCorrectionResult r;
                r.Similarity = score.Similarity;
                r.Shift = score.Shift;
                r.IsComplex = 0;
                r.Position = static_cast<std::int32_t>(match);
                r.QrsOnset = own != nullptr ? absolute(match, own->QrsOnset) : r.Position;
                r.QrsEnd = own != nullptr ? absolute(match, own->QrsEnd) : r.Position;
                r.TEnd = own != nullptr && own->TEnd != 0 ? absolute(match, own->TEnd) : 0;
                fragments.push_back(r);
            }
        }
        keepDistinct(fragments);
        m_results.insert(m_results.end(), fragments.begin(), fragments.end());
    }

    std::sort(m_results.begin(), m_results.end(), [](const TCorrectionResult& a, const TCorrectionResult& b) {
        if (a.Similarity != b.Similarity)
            return a.Similarity > b.Similarity;
        if (a.Position != b.Position)
            return a.Position < b.Position;
        return a.IsComplex > b.IsComplex;
    });
}

} // namespace vantarfix
