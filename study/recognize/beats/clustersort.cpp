// Sorting of TClusters: radii, order, representatives and indexes of every group.
//
// Order by "CompSort": the rounded (beats) or truncated (radii) differences make "equal" wider than
// exact equality, so the comparisons are not transitive. Items are therefore first put in identity
// order and then sorted stably: ties keep identity order, and a merge sort stays within bounds and
// gives the same result on every run whatever the comparison does.
#include "study/recognize/beats/clusters.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// A beat together with the values it is sorted by, worked out once before sorting, so that the
// comparisons only read them and never measure a distance again.
struct BeatKey
{
    TComplex* beat;
    std::int32_t identity;
    long double distance; // to the family mean
};

// Holds ownership of a group while its list is being reordered. The group itself does not move in
// memory, so raw pointers taken before the sort still identify it afterwards.
struct GroupKey
{
    std::unique_ptr<TUnionParams> group;
    long double radius; // radius 0 counts as 2^31
};

// Linear search by equality, giving -1 when the item is absent. Sort uses it with beat pointers to
// turn a remembered beat back into its new index.
template <typename T> std::int32_t indexOf(const std::vector<T>& list, const T& item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : static_cast<std::int32_t>(it - list.begin());
}

// Separate overload because the list holds unique_ptr, which has to be compared through get() with
// the raw pointer the caller kept.
std::int32_t indexOf(const TClusters::TClassList& list, const TUnionParams* item)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Reorders one list of families or clusters in place: 0 puts the largest Count first, 1 the
// smallest radius first, 2 leaves plain identity order. Another value leaves the list untouched.
// Count and Radius must already be up to date.
void sortGroups(TClusters::TClassList& groups, std::int32_t order)
{
    if (order < 0 || order > 2)
        return;
    std::vector<GroupKey> keys;
    keys.reserve(groups.size());
    for (auto& g : groups) {
        // A zero radius, as an empty group gets, would otherwise lead the radius order; the large
        // substitute sends it to the end. The group's own Radius field keeps its 0.
        const long double radius = g->Radius == 0.0f ? 2147483648.0L : static_cast<long double>(g->Radius);
        keys.push_back(GroupKey { std::move(g), radius });
    }
    std::sort(keys.begin(), keys.end(),
        [](const GroupKey& a, const GroupKey& b) { return a.group->Identity < b.group->Identity; });
    // Radii less than 1 apart tie under order 1: 10.2 and 10.9 differ by 0.7, which truncates to
    // 0, so identity decides. 10.2 against 11.5 gives -1.3, truncated to -1, so 10.2 goes first.
    if (order == 0)
        std::stable_sort(keys.begin(), keys.end(),
            [](const GroupKey& a, const GroupKey& b) { return a.group->Count > b.group->Count; });
    else if (order == 1)
        std::stable_sort(keys.begin(), keys.end(),
            [](const GroupKey& a, const GroupKey& b) { return std::trunc(a.radius - b.radius) < 0; });
    // The list has held null pointers since its groups were moved into the keys; this hands each
    // one back in its new place.
    for (std::size_t i = 0; i < keys.size(); ++i)
        groups[i] = std::move(keys[i].group);
}

} // namespace

// Works in two passes because the order of groups depends on totals of their beats: the first
// measures and orders the beats of each family, the second orders families and then clusters. The
// means are only read. Indexes that must survive are held as pointers meanwhile and looked up
// again at the end.
void TClusters::Sort()
{
    const TLimits lim = limits();
    const std::int32_t order = lim.SortOrder;

    // A beat's identity is its index in m_beats, which makes tie-breaking independent of memory
    // addresses. The map spares a search of the list for every beat.
    std::unordered_map<const TComplex*, std::int32_t> identity;
    identity.reserve(static_cast<std::size_t>(m_beats.Count()));
    for (std::int32_t i = 0; i < m_beats.Count(); ++i)
        identity.emplace(m_beats[i], i);
    // A beat that is not in m_beats gets the highest identity and so sorts behind the known ones.
    auto identityOf = [&](const TComplex* beat) {
        const auto it = identity.find(beat);
        return it == identity.end() ? INT32_MAX : it->second;
    };

    // What is selected now, to be found again after the order changed.
    TUnionParams* selectedCluster = CurrentCluster();
    TUnionParams* selectedFamily = CurrentFamily();
    TComplex* selectedBeat = nullptr;
    // CurComplex may be negative or beyond the family's beats; selectedBeat then stays null and
    // CurComplex is not rewritten below.
    if (selectedFamily != nullptr && CurComplex >= 0
        && CurComplex < static_cast<std::int32_t>(selectedFamily->Complexes.size()))
        selectedBeat = selectedFamily->Complexes[static_cast<std::size_t>(CurComplex)];

    for (TClassList& clusters : Classes) {
        for (auto& cluster : clusters) {
            long double clusterSum = 0;
            std::int32_t clusterCount = 0;
            for (auto& family : cluster->Families) {
                std::vector<TComplex*>& beats = family->Complexes;
                // Kept as a pointer because the index loses its meaning once the beats are
                // reordered. An index outside the family gives null, and Remembered is then left
                // as it was.
                TComplex* remembered
                    = family->Remembered >= 0 && family->Remembered < static_cast<std::int32_t>(beats.size())
                    ? beats[static_cast<std::size_t>(family->Remembered)]
                    : nullptr;
                std::vector<BeatKey> keys;
                keys.reserve(beats.size());
                long double familySum = 0;
                for (TComplex* beat : beats) {
                    const long double d = Distance(beat->Descriptor, family->Mean.data());
                    familySum += d;
                    // The cluster radius averages the distances of the beats to the cluster's own
                    // mean, so it cannot be derived from the family radii.
                    clusterSum += Distance(beat->Descriptor, cluster->Mean.data());
                    keys.push_back(BeatKey { beat, identityOf(beat), d });
                }
                clusterCount += static_cast<std::int32_t>(beats.size());
                family->Count = static_cast<std::int32_t>(beats.size());
                // Mean distance of the beats to the family mean: distances 4, 6 and 11 give 21 / 3
                // = 7. The empty case is handled apart to avoid dividing by zero.
                family->Radius = beats.empty() ? 0.0f : static_cast<float>(familySum / beats.size());

                if (order >= 0 && order <= 2) {
                    std::sort(keys.begin(), keys.end(),
                        [](const BeatKey& a, const BeatKey& b) { return a.identity < b.identity; });
                    // Order 0 is by time, order 1 by rounded distance to the mean. Under order 1,
                    // distances 3.0 and 3.4 tie because -0.4 rounds to 0, while 3.0 precedes 3.6
                    // because -0.6 rounds to -1. Order 2 keeps the identity order just made.
                    if (order == 0)
                        std::stable_sort(keys.begin(), keys.end(),
                            [](const BeatKey& a, const BeatKey& b) { return a.beat->Position < b.beat->Position; });
                    else if (order == 1)
                        std::stable_sort(keys.begin(), keys.end(), [](const BeatKey& a, const BeatKey& b) {
                            return std::nearbyint(a.distance - b.distance) < 0;
                        });
                    for (std::size_t i = 0; i < keys.size(); ++i)
                        beats[i] = keys[i].beat;
                }

                // Chosen after the reordering because it is an index into the new order. The
                // strict comparison keeps the first of equally near beats, and an empty family
                // ends with -1 and a Distance of 0.
                family->Representative = -1;
                long double nearest = 0;
                for (std::size_t i = 0; i < beats.size(); ++i) {
                    const long double d = Distance(beats[i]->Descriptor, family->Mean.data());
                    if (family->Representative < 0 || d < nearest) {
                        family->Representative = static_cast<std::int32_t>(i);
                        nearest = d;
                    }
                }
                family->Distance = static_cast<float>(nearest);
                if (remembered != nullptr)
                    family->Remembered = indexOf(beats, remembered);
            }
            cluster->Count = clusterCount;
            cluster->Radius = clusterCount == 0 ? 0.0f : static_cast<float>(clusterSum / clusterCount);
        }
    }

    // Groups are ordered after their radii and counts are known.
    for (TClassList& clusters : Classes) {
        for (auto& cluster : clusters) {
            const TUnionParams* remembered
                = cluster->Remembered >= 0 && cluster->Remembered < static_cast<std::int32_t>(cluster->Families.size())
                ? cluster->Families[static_cast<std::size_t>(cluster->Remembered)].get()
                : nullptr;
            // The families' Count and Radius come from the first pass, which is why this cannot be
            // done inside it.
            sortGroups(cluster->Families, order);
            if (remembered != nullptr)
                cluster->Remembered = indexOf(cluster->Families, remembered);
            // For a cluster the representative is the family whose mean lies nearest to the
            // cluster mean, again the first one on a tie and -1 without families.
            cluster->Representative = -1;
            long double nearest = 0;
            for (std::size_t f = 0; f < cluster->Families.size(); ++f) {
                const long double d = Distance(cluster->Families[f]->Mean.data(), cluster->Mean.data());
                if (cluster->Representative < 0 || d < nearest) {
                    cluster->Representative = static_cast<std::int32_t>(f);
                    nearest = d;
                }
            }
            cluster->Distance = static_cast<float>(nearest);
        }
        // Clusters are ordered before the beats are labelled, since each beat stores the final
        // index of its cluster and family.
        sortGroups(clusters, order);
        for (std::size_t c = 0; c < clusters.size(); ++c)
            for (std::size_t f = 0; f < clusters[c]->Families.size(); ++f)
                for (TComplex* beat : clusters[c]->Families[f]->Complexes) {
                    // The labels are 16 bits wide: an index of 40000 is stored as 32767 instead of
                    // wrapping to a negative number.
                    beat->Cluster = static_cast<std::int16_t>(std::min<std::size_t>(c, 32767));
                    beat->Family = static_cast<std::int16_t>(std::min<std::size_t>(f, 32767));
                }
    }

    // The selection follows its objects, not its old numbers: a cluster that moved from index 0 to
    // 3 leaves CurCluster at 3. Without a selected cluster the three indexes stay unchanged.
    if (selectedCluster != nullptr && CurClass >= 0 && CurClass < ComplexClassCount) {
        CurCluster = indexOf(Classes[static_cast<std::size_t>(CurClass)], selectedCluster);
        if (selectedFamily != nullptr)
            CurFamily = indexOf(selectedCluster->Families, selectedFamily);
        if (selectedFamily != nullptr && selectedBeat != nullptr)
            CurComplex = indexOf(selectedFamily->Complexes, selectedBeat);
    }
    // Comes last, when the current indexes and the labels in the beats agree with the new order.
    Reselect();
}
