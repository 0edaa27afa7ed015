// The automatic clustering of TClusters: farthest-point seeding, then incremental k-means, first
// of the clusters of each class, then of the families inside each cluster.
#include "study/recognize/beats/clusters.h"

#include <algorithm>

namespace {

using Descriptor = std::array<float, 12>;

// The groups of one class (or one cluster) and the beats that may join them, in list order.
struct Unit
{
    TClusters::TClassList* groups = nullptr;
    std::vector<std::int32_t> members;
};

// A group that loses its last member keeps its last mean, so that it can win members back in the
// same pass; groups still empty after the refinement are dropped.
void leave(TUnionParams& g, const float* x)
{
    --g.Count;
    if (g.Count <= 0) {
        g.Count = 0;
        return;
    }
    for (std::size_t i = 0; i < 12; ++i)
        g.Mean[i] = static_cast<float>((static_cast<long double>(g.Count + 1) * g.Mean[i] - x[i]) / g.Count);
}

void join(TUnionParams& g, const float* x)
{
    ++g.Count;
    for (std::size_t i = 0; i < 12; ++i)
        g.Mean[i] = static_cast<float>((static_cast<long double>(g.Count - 1) * g.Mean[i] + x[i]) / g.Count);
}

std::int32_t nearestGroup(const TClusters::TClassList& groups, const float* x)
{
    std::int32_t best = -1;
    long double bestDistance = 0;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const long double d = TClusters::Distance(x, groups[k]->Mean.data());
        if (best < 0 || d < bestDistance) {
            best = static_cast<std::int32_t>(k);
            bestDistance = d;
        }
    }
    return best;
}

// The member nearest to a mean (the first one on ties), -1 for no member.
std::int32_t nearestMember(
    const std::vector<std::int32_t>& members, const std::vector<Descriptor>& d, const float* mean)
{
    std::int32_t best = -1;
    long double bestDistance = 0;
    for (std::int32_t i : members) {
        const long double dist = TClusters::Distance(d[static_cast<std::size_t>(i)].data(), mean);
        if (best < 0 || dist < bestDistance) {
            best = i;
            bestDistance = dist;
        }
    }
    return best;
}

void dropEmptyGroups(std::vector<Unit>& units, std::vector<std::int32_t>& assign)
{
    for (Unit& unit : units) {
        TClusters::TClassList& groups = *unit.groups;
        std::vector<std::int32_t> remap(groups.size(), -1);
        TClusters::TClassList kept;
        for (std::size_t k = 0; k < groups.size(); ++k)
            if (groups[k]->Count > 0) {
                remap[k] = static_cast<std::int32_t>(kept.size());
                kept.push_back(std::move(groups[k]));
            }
        groups = std::move(kept);
        for (std::int32_t i : unit.members) {
            std::int32_t& a = assign[static_cast<std::size_t>(i)];
            if (a >= 0)
                a = remap[static_cast<std::size_t>(a)];
        }
    }
}

} // namespace

void TClusters::Build()
{
    const TLimits lim = limits();
    ClearAll();
    const std::int32_t n = m_beats.Count();
    std::vector<Descriptor> d(static_cast<std::size_t>(n));
    std::vector<std::int32_t> clusterOf(static_cast<std::size_t>(n), -1);
    std::vector<std::int32_t> familyOf(static_cast<std::size_t>(n), -1);
    std::vector<long double> nearest(static_cast<std::size_t>(n), 0);
    std::vector<Unit> classUnits(ComplexClassCount);
    for (std::size_t c = 0; c < classUnits.size(); ++c)
        classUnits[c].groups = &Classes[c];
    for (std::int32_t i = 0; i < n; ++i) {
        TComplex& beat = *m_beats[i];
        beat.Cluster = -1;
        beat.Family = -1;
        std::copy(std::begin(beat.Descriptor), std::end(beat.Descriptor), d[static_cast<std::size_t>(i)].begin());
        classUnits[static_cast<std::size_t>(ClassIndex(beat.Class))].members.push_back(i);
    }

    // Farthest-point seeding: each round, per unit, the unplaced beat farthest from its nearest
    // group starts a new group when it is at least `threshold` away. The groups do not move while
    // seeding, so each beat's nearest distance is kept up to date with the new groups alone.
    auto seed = [&](std::vector<Unit>& units, std::vector<std::int32_t>& assign, std::int32_t rounds,
                    long double threshold, std::int32_t base) {
        for (std::int32_t round = 1; round <= rounds; ++round) {
            bool seeded = false;
            for (Unit& unit : units) {
                std::int32_t best = -1;
                long double bestDistance = 0;
                for (std::int32_t i : unit.members)
                    if (assign[static_cast<std::size_t>(i)] < 0
                        && (best < 0 || nearest[static_cast<std::size_t>(i)] > bestDistance)) {
                        best = i;
                        bestDistance = nearest[static_cast<std::size_t>(i)];
                    }
                if (best < 0 || !(bestDistance >= threshold))
                    continue;
                auto group = makeGroup(d[static_cast<std::size_t>(best)].data());
                group->Count = 1;
                assign[static_cast<std::size_t>(best)] = static_cast<std::int32_t>(unit.groups->size());
                const float* mean = group->Mean.data();
                unit.groups->push_back(std::move(group));
                for (std::int32_t i : unit.members)
                    nearest[static_cast<std::size_t>(i)] = std::min(
                        nearest[static_cast<std::size_t>(i)], Distance(d[static_cast<std::size_t>(i)].data(), mean));
                seeded = true;
            }
            if (!seeded)
                break;
            if (report(base + round * 10 / rounds))
                return true;
        }
        return false;
    };

    // Incremental k-means: every beat joins its nearest group of the unit, means follow each move.
    auto refine = [&](std::vector<Unit>& units, std::vector<std::int32_t>& assign, std::int32_t base) {
        for (std::int32_t pass = 1; pass <= lim.Passes; ++pass) {
            std::int64_t moves = 0;
            for (Unit& unit : units) {
                TClassList& groups = *unit.groups;
                for (std::int32_t i : unit.members) {
                    const float* x = d[static_cast<std::size_t>(i)].data();
                    const std::int32_t best = nearestGroup(groups, x);
                    std::int32_t& current = assign[static_cast<std::size_t>(i)];
                    if (best < 0 || best == current)
                        continue;
                    if (current >= 0)
                        leave(*groups[static_cast<std::size_t>(current)], x);
                    join(*groups[static_cast<std::size_t>(best)], x);
                    current = best;
                    ++moves;
                }
            }
            if (report(base + pass * 40 / lim.Passes))
                return true;
            if (moves == 0)
                break;
        }
        return false;
    };

    // A unit's first group holds the beat `first` alone, and every member's nearest distance is
    // the one to that beat.
    auto startFirstGroup = [&](Unit& unit, std::int32_t first, std::vector<std::int32_t>& assign) {
        const float* seedBeat = d[static_cast<std::size_t>(first)].data();
        auto group = makeGroup(seedBeat);
        group->Count = 1;
        unit.groups->push_back(std::move(group));
        assign[static_cast<std::size_t>(first)] = 0;
        for (std::int32_t i : unit.members)
            nearest[static_cast<std::size_t>(i)] = Distance(d[static_cast<std::size_t>(i)].data(), seedBeat);
    };

    // Clusters: one seed per class, the beat nearest to the class mean.
    for (Unit& unit : classUnits) {
        if (unit.members.empty())
            continue;
        std::array<long double, 12> sum {};
        for (std::int32_t i : unit.members)
            for (std::size_t k = 0; k < 12; ++k)
                sum[k] += d[static_cast<std::size_t>(i)][k];
        Descriptor mean {};
        for (std::size_t k = 0; k < 12; ++k)
            mean[k] = static_cast<float>(sum[k] / static_cast<long double>(unit.members.size()));
        startFirstGroup(unit, nearestMember(unit.members, d, mean.data()), clusterOf);
    }
    if (seed(classUnits, clusterOf, lim.MaxClusters - 1, lim.Scale2 * 4000, 0) || report(10)
        || refine(classUnits, clusterOf, 10)) {
        abortBuild(clusterOf, familyOf, lim);
        return;
    }
    dropEmptyGroups(classUnits, clusterOf);
    if (report(50)) {
        abortBuild(clusterOf, familyOf, lim);
        return;
    }

    // Families: each cluster starts with its beat nearest to the cluster mean.
    std::vector<Unit> clusterUnits;
    for (std::size_t c = 0; c < classUnits.size(); ++c) {
        const std::size_t first = clusterUnits.size();
        for (auto& cluster : Classes[c])
            clusterUnits.push_back(Unit { &cluster->Families, {} });
        for (std::int32_t i : classUnits[c].members)
            clusterUnits[first + static_cast<std::size_t>(clusterOf[static_cast<std::size_t>(i)])].members.push_back(i);
        for (std::size_t k = 0; k < Classes[c].size(); ++k) {
            Unit& unit = clusterUnits[first + k];
            const std::int32_t rep = nearestMember(unit.members, d, Classes[c][k]->Mean.data());
            if (rep >= 0)
                startFirstGroup(unit, rep, familyOf);
        }
    }
    if (seed(clusterUnits, familyOf, lim.MaxFamilies - 1, lim.Scale2 * 500, 50) || report(60)
        || refine(clusterUnits, familyOf, 60)) {
        abortBuild(clusterOf, familyOf, lim);
        return;
    }
    dropEmptyGroups(clusterUnits, familyOf);

    for (TClassList& clusters : Classes)
        for (auto& cluster : clusters) {
            cluster->Count = 0;
            for (auto& family : cluster->Families)
                family->Count = 0;
        }
    for (std::int32_t i = 0; i < n; ++i) {
        TComplex* beat = m_beats[i];
        TUnionParams& cluster = *Classes[static_cast<std::size_t>(ClassIndex(beat->Class))]
                                        [static_cast<std::size_t>(clusterOf[static_cast<std::size_t>(i)])];
        TUnionParams& family = *cluster.Families[static_cast<std::size_t>(familyOf[static_cast<std::size_t>(i)])];
        family.Complexes.push_back(beat);
        ++family.Count;
        ++cluster.Count;
        beat->Cluster = static_cast<std::int16_t>(clusterOf[static_cast<std::size_t>(i)]);
        beat->Family = static_cast<std::int16_t>(familyOf[static_cast<std::size_t>(i)]);
    }
    report(100);
    Sort();
}

void TClusters::abortBuild(
    std::vector<std::int32_t>& clusterOf, std::vector<std::int32_t>& familyOf, const TLimits& lim)
{
    // Beats not placed yet gather in one more cluster or family after the others.
    for (std::int32_t i = 0; i < m_beats.Count(); ++i) {
        const std::int32_t c = clusterOf[static_cast<std::size_t>(i)];
        const std::int32_t f = familyOf[static_cast<std::size_t>(i)];
        m_beats[i]->Cluster = static_cast<std::int16_t>(c < 0 ? lim.MaxClusters : c);
        m_beats[i]->Family = static_cast<std::int16_t>(f < 0 ? lim.MaxFamilies : f);
    }
    Restore();
}
