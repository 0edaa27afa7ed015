#include "outside/segmon/scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "outside/segmon/shapes.h"

namespace segmon {

namespace {

double median(std::vector<double>& values)
{
    const std::size_t n = values.size();
    std::sort(values.begin(), values.end());
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

bool elevation(std::int32_t type)
{
    return type == StEpisodeIschaemicElevation || type == StEpisodeSignificantElevation;
}

bool ischaemic(std::int32_t type)
{
    return type == StEpisodeIschaemicElevation || type == StEpisodeIschaemicDepression;
}

// One episode being gathered for a lead and direction.
struct Gathering
{
    bool Open = false;
    bool InRun = false; // the last measured quantum was deviated this way

    std::int32_t First = 0;
    std::int32_t Last = 0;
    std::int32_t Deviated = 0;
    std::int32_t Ischaemic = 0;
    std::int32_t MaxPosition = 0;
    double MaxDeviation = 0;
};

void close(Gathering& g, int lead, bool up, std::vector<TStEvent>& out)
{
    if (g.Open && static_cast<std::int64_t>(g.Last) - g.First >= StEpisodeMinSpan) {
        TStEvent e;
        e.Lead = lead;
        e.Start = g.First;
        e.Duration = g.Last - g.First + 1;
        const bool mostlyIschaemic = 2 * g.Ischaemic >= g.Deviated;
        e.Type = up ? (mostlyIschaemic ? StEpisodeIschaemicElevation : StEpisodeSignificantElevation)
                    : (mostlyIschaemic ? StEpisodeIschaemicDepression : StEpisodeSignificantDepression);
        e.MaxPosition = g.MaxPosition;
        e.MaxDeviation = static_cast<std::int32_t>(std::lround(g.MaxDeviation));
        out.push_back(e);
    }
    g = Gathering {};
}

} // namespace

std::int32_t FindAutoEtalon(Quanta quanta, const TStParams& params)
{
    const int leads = std::max(ParamLeads(params), 1);
    auto eligible = [](const TStQuant* q) { return q != nullptr && q->LongestRun >= formats::StEtalonMinRun; };
    std::vector<std::int32_t> candidates;
    const TStQuant* first = quanta.empty() ? nullptr : quanta[0];
    if (first != nullptr) {
        const std::int64_t end = static_cast<std::int64_t>(first->Position) + StEtalonSearch;
        for (std::size_t i = 0; i < quanta.size(); ++i)
            if (eligible(quanta[i]) && quanta[i]->Position < end)
                candidates.push_back(static_cast<std::int32_t>(i));
    }
    if (candidates.empty())
        for (std::size_t i = 0; i < quanta.size(); ++i)
            if (eligible(quanta[i]))
                candidates.push_back(static_cast<std::int32_t>(i));
    if (candidates.empty())
        return -1;

    double medianDisplacement[3] = {}, medianSlope[3] = {};
    std::vector<double> values(candidates.size());
    for (int l = 0; l < leads; ++l) {
        for (std::size_t k = 0; k < candidates.size(); ++k)
            values[k] = static_cast<double>(quanta[candidates[k]]->Level1[l]) - quanta[candidates[k]]->Level2[l];
        medianDisplacement[l] = median(values);
        for (std::size_t k = 0; k < candidates.size(); ++k)
            values[k] = static_cast<double>(quanta[candidates[k]]->Level2[l]) - quanta[candidates[k]]->Level3[l];
        medianSlope[l] = median(values);
    }
    std::int32_t best = -1;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::int32_t index : candidates) {
        const TStQuant& q = *quanta[static_cast<std::size_t>(index)];
        double distance = 0;
        for (int l = 0; l < leads; ++l)
            distance += std::abs(static_cast<double>(q.Level1[l]) - q.Level2[l] - medianDisplacement[l])
                + std::abs(static_cast<double>(q.Level2[l]) - q.Level3[l] - medianSlope[l]);
        if (distance < nearest) {
            nearest = distance;
            best = index;
        }
    }
    return best;
}

std::vector<TStEvent> ScanEpisodes(const TStQuant& etalon, Quanta quanta, const TStParams& params)
{
    std::vector<TStEvent> events;
    for (int lead = 0; lead < ParamLeads(params); ++lead) {
        const double etalonDisplacement = ShapeOf(etalon, lead, params).Displacement;
        Gathering up, down;
        for (const TStQuant* q : quanta) {
            if (q == nullptr || q->ComplexCount == 0)
                continue;
            const std::int32_t type = DeviationOf(etalon, *q, lead, params);
            if (type == 0) {
                up.InRun = down.InRun = false;
                continue;
            }
            Gathering& g = elevation(type) ? up : down;
            (elevation(type) ? down : up).InRun = false;
            // A run goes on over quanta without beats; runs less than StEpisodeJoin apart join.
            if (g.Open && !g.InRun && static_cast<std::int64_t>(q->Position) - g.Last >= StEpisodeJoin)
                close(g, lead, elevation(type), events);
            const double deviation = ShapeOf(*q, lead, params).Displacement - etalonDisplacement;
            if (!g.Open) {
                g.Open = true;
                g.First = q->Position;
                g.MaxPosition = q->Position;
                g.MaxDeviation = deviation;
            } else if (std::abs(deviation) > std::abs(g.MaxDeviation)) {
                g.MaxPosition = q->Position;
                g.MaxDeviation = deviation;
            }
            g.Last = q->Position;
            g.InRun = true;
            ++g.Deviated;
            if (ischaemic(type))
                ++g.Ischaemic;
        }
        close(up, lead, true, events);
        close(down, lead, false, events);
    }
    std::stable_sort(events.begin(), events.end(),
        [](const TStEvent& a, const TStEvent& b) { return a.Start != b.Start ? a.Start < b.Start : a.Lead < b.Lead; });
    return events;
}

TStDeflex BrowseDepth(const TStQuant& etalon, Quanta quanta, int lead, const TStParams& params)
{
    TStDeflex counts;
    for (const TStQuant* q : quanta) {
        if (q == nullptr)
            continue;
        switch (DeviationOf(etalon, *q, lead, params)) {
        case StEpisodeIschaemicElevation:
            ++counts.IschaemicElevation;
            break;
        case StEpisodeSignificantElevation:
            ++counts.SignificantElevation;
            break;
        case StEpisodeIschaemicDepression:
            ++counts.IschaemicDepression;
            break;
        case StEpisodeSignificantDepression:
            ++counts.SignificantDepression;
            break;
        default:
            break;
        }
    }
    return counts;
}

} // namespace segmon
