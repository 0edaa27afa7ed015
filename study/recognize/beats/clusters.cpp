/*
 * Keeps beats in a tree of class, cluster and family, in step with the 16-bit indexes stored in
 * each beat and with the current selection. Restore rebuilds the tree from those indexes,
 * AddComplex and AddNewCluster grow it, and RemoveComplex records a place from which PutBack can
 * undo it. A group is known by its position, so erasing or inserting one means renumbering the
 * beats behind it and then calling Reselect. Thresholds for new groups come from the radii of
 * existing ones. The Select methods work down from class to beat, and GetItem reads the level set
 * in BrowseLevel.
 */
#include "study/recognize/beats/clusters.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "foundation/progress.h"

namespace {

// A smaller radius counts as not known: usableRadii leaves the group out of the averages, and
// AddComplex tests against the average instead of the group's own radius.
constexpr float MinRadius = 1e-6f;
constexpr std::int32_t MaxGroupIndex = 32767; // indexes are 16-bit in the beats

// The values less their largest, unless it is the only one.
std::vector<float> radiiWithoutLargest(std::vector<float> values)
{
    // Leaving one value out keeps a single very wide group from raising the threshold: 100, 300
    // and 900 give a mean of 200, not 433. Of equal largest values just one goes, so 4 and 4 leave
    // 4. A lone value stays, so a list that is not empty still has a mean.
    if (values.size() > 1)
        values.erase(std::max_element(values.begin(), values.end()));
    return values;
}

// The mean, summed in long double; none of no values.
std::optional<long double> meanRadius(const std::vector<float>& values)
{
    if (values.empty())
        return std::nullopt;
    long double sum = 0;
    for (float v : values)
        sum += v;
    return sum / static_cast<long double>(values.size());
}

// Mean of the values without one largest value (when there is more than one).
std::optional<long double> meanWithoutLargest(std::vector<float> values)
{
    return meanRadius(radiiWithoutLargest(std::move(values)));
}

std::vector<float> usableRadii(const TClusters::TClassList& groups)
{
    std::vector<float> radii;
    for (const auto& g : groups)
        if (g->Radius >= MinRadius)
            radii.push_back(g->Radius);
    return radii;
}

// An index of -1 or one past the end gives null, so the selection and the indexes stored in beats
// can be passed in unchecked. The second overload does the same for owned groups and hands out a
// pointer that is valid until the group is erased.
template <typename T> T* itemAt(const std::vector<T*>& list, std::int32_t index)
{
    return index >= 0 && index < static_cast<std::int32_t>(list.size()) ? list[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

template <typename T> T* itemAt(const std::vector<std::unique_ptr<T>>& list, std::int32_t index)
{
    return index >= 0 && index < static_cast<std::int32_t>(list.size()) ? list[static_cast<std::size_t>(index)].get()
                                                                        : nullptr;
}

// A negative index stays "none" and is not moved to the first item, while one past the end falls
// back to the last: of 3 items, 5 gives 2 and -1 gives -1.
std::int32_t clampIndex(std::int32_t index, std::size_t count)
{
    if (count == 0 || index < 0)
        return -1;
    return std::min(index, static_cast<std::int32_t>(count) - 1);
}

} // namespace

// The three arguments are kept as references, so they must outlive this object. Nothing is read
// from them here, and later changes to the settings take effect at the next call of limits().
TClusters::TClusters(const TComplexList& beats, const TDefaults& defaults, const TAppSettings& settings)
    : m_beats(beats)
    , m_defaults(defaults)
    , m_settings(settings)
{
}

TClusters::~TClusters()
{
    ClearAll();
}

// The result is a valid index into Classes whatever the letter, which is why callers use it
// without a range check: 'A' gives 3, and an unknown letter shares place 0 with 'N'.
std::int32_t TClusters::ClassIndex(char letter)
{
    for (std::int32_t i = 0; i < ComplexClassCount; ++i)
        if (ComplexClassLetters[i] == letter)
            return i;
    return 0;
}

TClusters::TLimits TClusters::limits() const
{
    TLimits l;
    const TProfileV27& profile = m_defaults.CurrentProfile;
    l.MaxClusters = std::clamp(profile.MaxClusters, 1, MaxGroupIndex);
    l.MaxFamilies = std::clamp(profile.MaxFamilies, 1, MaxGroupIndex);
    l.Passes = std::clamp(m_settings.KMeansCount, 1, 256);
    l.SortOrder = m_settings.CompSort;
    // The shift is held to 30 so that the square stays at or below 2^60. A shift of 2 gives A = 4
    // and Scale2 = 16, hence fallback thresholds of 64000 for clusters and 8000 for families.
    const long double a = AmplitudeShift < 0 ? 1.0L : std::ldexp(1.0L, std::min(AmplitudeShift, 30));
    l.Scale2 = a * a;
    return l;
}

// A null mean leaves the twelve zeros for the caller to fill in; any other pointer must lead to at
// least 12 floats. Radius and Count stay 0, so the caller sets these too. Each call uses up one
// identity, and ClearAll does not reset the counter.
std::unique_ptr<TUnionParams> TClusters::makeGroup(const float* mean)
{
    auto group = std::make_unique<TUnionParams>();
    if (mean != nullptr)
        std::copy(mean, mean + 12, group->Mean.begin());
    group->Identity = m_nextIdentity++;
    return group;
}

// With no Progress set the answer is false, meaning "go on".
bool TClusters::report(std::int32_t percent)
{
    return Progress != nullptr && Progress->Report(AnalysisStepClusters, percent, 100);
}

// Clearing the lists frees the groups through their owning pointers. The beats are held by plain
// pointers and keep their stored Cluster and Family, and Restore depends on that: it clears first
// and reads those indexes afterwards.
void TClusters::ClearAll()
{
    for (TClassList& list : Classes)
        list.clear();
    CurClass = 0;
    CurCluster = -1;
    CurFamily = -1;
    CurComplex = -1;
}

void TClusters::Restore()
{
    ClearAll();
    struct FamilyBuild
    {
        std::unique_ptr<TUnionParams> group;
        std::array<long double, 12> sum {};
    };
    struct ClusterBuild
    {
        std::unique_ptr<TUnionParams> group;
        // Sums are kept in long double and divided once at the end, so that adding up many beats
        // loses little precision before the mean is rounded to float.
        std::array<long double, 12> sum {};
        std::map<std::int32_t, FamilyBuild> families;
    };
    // Keys in index order pack the gaps out; a negative index stands for "not placed" and goes
    // after every placed group. The maps keep memory bounded by the beats, whatever the indexes.
    auto keyOf = [](std::int16_t index) { return index < 0 ? INT32_MAX : std::int32_t { index }; };
    // One ordered map for each class letter. Beats stored with clusters 0, 3 and -1 get the keys
    // 0, 3 and INT32_MAX, and the walk below turns these into positions 0, 1 and 2.
    std::array<std::map<std::int32_t, ClusterBuild>, ComplexClassCount> build;
    for (TComplex* beat : m_beats.View()) {
        ClusterBuild& cb = build[static_cast<std::size_t>(ClassIndex(beat->Class))][keyOf(beat->Cluster)];
        // A group is made when its first beat arrives, so each group in the maps has a Count of at
        // least 1 and the divisions below cannot meet a zero.
        if (!cb.group)
            cb.group = makeGroup(nullptr);
        FamilyBuild& fb = cb.families[keyOf(beat->Family)];
        if (!fb.group)
            fb.group = makeGroup(nullptr);
        ++cb.group->Count;
        ++fb.group->Count;
        for (std::size_t i = 0; i < 12; ++i) {
            // The cluster sums its beats directly instead of averaging its family means, so a
            // family of 100 beats weighs a hundred times as much as a family of one.
            cb.sum[i] += beat->Descriptor[i];
            fb.sum[i] += beat->Descriptor[i];
        }
        fb.group->Complexes.push_back(beat);
    }
    // Groups take their identity in stored index order, not in the order their first beats come:
    // ties of the sort then keep the stored numbering, so a reopened study shows the same classes.
    for (std::size_t c = 0; c < build.size(); ++c) {
        for (auto& [key, cb] : build[c]) {
            // This replaces the identity makeGroup gave when the first beat was met. The numbers
            // skipped that way do no harm, since identities matter by their order, not their
            // value.
            cb.group->Identity = m_nextIdentity++;
            for (std::size_t i = 0; i < 12; ++i)
                cb.group->Mean[i] = static_cast<float>(cb.sum[i] / cb.group->Count);
            for (auto& [fkey, fb] : cb.families) {
                fb.group->Identity = m_nextIdentity++;
                for (std::size_t i = 0; i < 12; ++i)
                    fb.group->Mean[i] = static_cast<float>(fb.sum[i] / fb.group->Count);
                cb.group->Families.push_back(std::move(fb.group));
            }
            Classes[c].push_back(std::move(cb.group));
        }
    }
    Sort();
    SelectClass(formats::ComplexClassNormal);
}

// The threshold is looked up in three steps: the mean of this class's own usable radii, then the
// pooled radii of the other classes, then the fixed value scaled by A squared. The first step
// fails just when this class has no usable radius, so it adds nothing to the pool either.
float TClusters::averageClusterRadius(std::int32_t classIndex, const TLimits& lim) const
{
    if (auto own = meanWithoutLargest(usableRadii(Classes[static_cast<std::size_t>(classIndex)])))
        return static_cast<float>(*own);
    std::vector<float> all;
    for (const TClassList& list : Classes) {
        // Each class drops its own largest radius before pooling, so one wide group per class is
        // left out, not one overall. The pooled mean then counts every remaining radius equally.
        const std::vector<float> radii = radiiWithoutLargest(usableRadii(list));
        all.insert(all.end(), radii.begin(), radii.end());
    }
    if (auto others = meanRadius(all))
        return static_cast<float>(*others);
    return static_cast<float>(lim.Scale2 * 4000);
}

// Takes the same three steps as averageClusterRadius, one level down. For a cluster just made,
// which has no families yet, the first step finds nothing and the families of all clusters in all
// classes decide.
float TClusters::averageFamilyRadius(const TUnionParams& cluster, const TLimits& lim) const
{
    if (auto own = meanWithoutLargest(usableRadii(cluster.Families)))
        return static_cast<float>(*own);
    std::vector<float> all;
    for (const TClassList& list : Classes)
        for (const auto& other : list) {
            const std::vector<float> radii = radiiWithoutLargest(usableRadii(other->Families));
            all.insert(all.end(), radii.begin(), radii.end());
        }
    if (auto others = meanRadius(all))
        return static_cast<float>(*others);
    return static_cast<float>(lim.Scale2 * 500);
}

// Finds the nearest cluster by squared distance to its mean, then the nearest family inside it,
// and makes a new group at either level when the nearest is too far. New groups go at the end, so
// no other beat needs a new index. The mean and radius of a group that is joined are left as they
// were. A null beat gives -1.
std::int32_t TClusters::AddComplex(TComplex* beat)
{
    if (beat == nullptr)
        return -1;
    const TLimits lim = limits();
    const std::int32_t c = ClassIndex(beat->Class);
    TClassList& clusters = Classes[static_cast<std::size_t>(c)];

    std::int32_t best = -1;
    long double bestDistance = 0;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        const long double d = Distance(beat->Descriptor, clusters[k]->Mean.data());
        // The strict comparison keeps the lower index when two clusters are equally near, so the
        // result does not vary between runs.
        if (best < 0 || d < bestDistance) {
            best = static_cast<std::int32_t>(k);
            bestDistance = d;
        }
    }
    // Taken before a new cluster is added, so that the new one does not affect the average it
    // receives as its own radius.
    const float clusterAverage = averageClusterRadius(c, lim);
    if (best >= 0) {
        const float radius = clusters[static_cast<std::size_t>(best)]->Radius;
        const long double limit = radius < MinRadius ? clusterAverage : radius;
        // Radius is a mean of squared distances, so it compares directly with the squared distance
        // here. With a radius of 5000 a beat at 5000 joins and one at 6000 starts a new cluster.
        // Once the class has MaxClusters clusters, the beat joins the nearest however far away it
        // is.
        if (bestDistance > limit && static_cast<std::int32_t>(clusters.size()) < lim.MaxClusters)
            best = -1;
    }
    if (best < 0) {
        auto cluster = makeGroup(beat->Descriptor);
        cluster->Radius = clusterAverage;
        clusters.push_back(std::move(cluster));
        best = static_cast<std::int32_t>(clusters.size()) - 1;
    }
    TUnionParams& cluster = *clusters[static_cast<std::size_t>(best)];
    // The stored index is 16-bit, so a position above 32767 is written as 32767.
    beat->Cluster = static_cast<std::int16_t>(std::min(best, MaxGroupIndex));
    ++cluster.Count;

    std::int32_t family = -1;
    bestDistance = 0;
    for (std::size_t k = 0; k < cluster.Families.size(); ++k) {
        const long double d = Distance(beat->Descriptor, cluster.Families[k]->Mean.data());
        if (family < 0 || d < bestDistance) {
            family = static_cast<std::int32_t>(k);
            bestDistance = d;
        }
    }
    // When the cluster was made just above, it has no families: the loop found none, and the
    // average comes from the other clusters or the fixed value.
    const float familyAverage = averageFamilyRadius(cluster, lim);
    if (family >= 0) {
        const float radius = cluster.Families[static_cast<std::size_t>(family)]->Radius;
        const long double limit = radius < MinRadius ? familyAverage : radius;
        if (bestDistance > limit && static_cast<std::int32_t>(cluster.Families.size()) < lim.MaxFamilies)
            family = -1;
    }
    if (family < 0) {
        auto group = makeGroup(beat->Descriptor);
        group->Radius = familyAverage;
        cluster.Families.push_back(std::move(group));
        family = static_cast<std::int32_t>(cluster.Families.size()) - 1;
    }
    TUnionParams& target = *cluster.Families[static_cast<std::size_t>(family)];
    beat->Family = static_cast<std::int16_t>(std::min(family, MaxGroupIndex));
    ++target.Count;
    target.Complexes.push_back(beat);
    return static_cast<std::int32_t>(target.Complexes.size()) - 1;
}

// Makes both groups without any distance test and without looking at the cluster limit. The beat's
// descriptor serves as the mean of each, as it is their one member.
void TClusters::AddNewCluster(TComplex* beat)
{
    if (beat == nullptr)
        return;
    const TLimits lim = limits();
    const std::int32_t c = ClassIndex(beat->Class);
    TClassList& clusters = Classes[static_cast<std::size_t>(c)];
    auto cluster = makeGroup(beat->Descriptor);
    cluster->Radius = averageClusterRadius(c, lim);
    auto family = makeGroup(beat->Descriptor);
    // Must run before the family is moved into the cluster, while the cluster is still empty, so
    // that the new family's zero radius plays no part.
    family->Radius = averageFamilyRadius(*cluster, lim);
    family->Count = 1;
    family->Complexes.push_back(beat);
    cluster->Count = 1;
    cluster->Families.push_back(std::move(family));
    clusters.push_back(std::move(cluster));
    beat->Cluster = static_cast<std::int16_t>(std::min(static_cast<std::int32_t>(clusters.size()) - 1, MaxGroupIndex));
    beat->Family = 0;
}

// Call this after an erase or insert, with the first position whose index may have changed. Groups
// before it keep their indexes, and their beats are not touched.
void TClusters::renumberFamilies(TUnionParams& cluster, std::size_t first)
{
    for (std::size_t k = first; k < cluster.Families.size(); ++k)
        for (TComplex* member : cluster.Families[k]->Complexes)
            member->Family = static_cast<std::int16_t>(std::min<std::size_t>(k, MaxGroupIndex));
}

void TClusters::renumberClusters(TClassList& clusters, std::size_t first)
{
    for (std::size_t k = first; k < clusters.size(); ++k)
        for (const auto& family : clusters[k]->Families)
            for (TComplex* member : family->Complexes)
                member->Cluster = static_cast<std::int16_t>(std::min<std::size_t>(k, MaxGroupIndex));
}

bool TClusters::removeFrom(
    TClassList& clusters, std::int32_t c, std::int32_t f, const TComplex* beat, TGroupPlace& place)
{
    TUnionParams* cluster = itemAt(clusters, c);
    TUnionParams* family = cluster != nullptr ? itemAt(cluster->Families, f) : nullptr;
    if (family == nullptr)
        return false;
    // Searches from the back, so a beat added lately is found soon, and if a pointer were listed
    // twice the later entry would go.
    auto it = std::find(family->Complexes.rbegin(), family->Complexes.rend(), beat);
    if (it == family->Complexes.rend())
        return false;
    // A reverse iterator's base() points one element further on, so it is advanced by one first to
    // name the same element for erase.
    family->Complexes.erase(std::next(it).base());
    --family->Count;
    --cluster->Count;
    place.State = TGroupPlace::TState::Taken;
    place.Cluster = c;
    place.Family = f;
    // The groups after an emptied one move down a place: their beats take the new index, which
    // is what the study file keeps and a reopened study rebuilds the classes from.
    if (family->Complexes.empty()) {
        // Erasing frees the family, so the pointer to it must not be used from here on; the counts
        // above were lowered first for that reason. The same holds for the cluster below.
        cluster->Families.erase(cluster->Families.begin() + f);
        FamilyRemoved = true;
        place.FamilyRemoved = true;
        renumberFamilies(*cluster, static_cast<std::size_t>(f));
    }
    if (cluster->Families.empty()) {
        clusters.erase(clusters.begin() + c);
        ClusterRemoved = true;
        place.ClusterRemoved = true;
        renumberClusters(clusters, static_cast<std::size_t>(c));
    }
    return true;
}

// Tries the cheapest place first: the indexes stored in the beat, then the current cluster, then
// the beat's whole class, then the other classes. The later searches find beats whose stored index
// is out of date or was cut to 32767. The beat is const and keeps its old indexes; where it really
// was is in the returned place.
TGroupPlace TClusters::RemoveComplex(const TComplex* beat)
{
    TGroupPlace place;
    if (beat == nullptr)
        return place;
    place.State = TGroupPlace::TState::Ungrouped;
    const std::int32_t own = ClassIndex(beat->Class);
    TClassList& clusters = Classes[static_cast<std::size_t>(own)];
    place.Class = own;
    bool removed = removeFrom(clusters, beat->Cluster, beat->Family, beat, place);
    if (!removed) {
        if (TUnionParams* current = CurrentCluster()) {
            TClassList& currentClass = Classes[static_cast<std::size_t>(CurClass)];
            // The member count is read once, before the loop, because a successful removal may
            // free the current cluster. The loop then ends on the removed flag without touching it
            // again.
            for (std::int32_t f = current->MemberCount() - 1; f >= 0 && !removed; --f)
                removed = removeFrom(currentClass, CurCluster, f, beat, place);
            if (removed)
                place.Class = CurClass;
        }
    }
    // Both loops run from the end and test the flag before each step. After a hit, which may have
    // erased the cluster or family, neither list is indexed again.
    auto searchClass = [&](TClassList& list) {
        for (std::int32_t c = static_cast<std::int32_t>(list.size()) - 1; c >= 0 && !removed; --c)
            for (std::int32_t f = static_cast<std::int32_t>(list[static_cast<std::size_t>(c)]->Families.size()) - 1;
                 f >= 0 && !removed; --f)
                removed = removeFrom(list, c, f, beat, place);
    };
    searchClass(clusters);
    // A beat whose letter changed since it was grouped is looked for in the other classes too,
    // so that no class keeps a beat that is about to be freed.
    for (std::int32_t k = 0; k < ComplexClassCount && !removed; ++k)
        if (k != own) {
            searchClass(Classes[static_cast<std::size_t>(k)]);
            if (removed)
                place.Class = k;
        }
    Reselect();
    return place;
}

void TClusters::PutBack(TComplex* beat, const TGroupPlace& place)
{
    if (beat == nullptr || place.State == TGroupPlace::TState::Ungrouped)
        return;
    // The class must also match the beat's present letter. If the letter was changed since the
    // removal, the old place is in the wrong class and the beat is placed anew.
    TClassList* clusters = place.Class >= 0 && place.Class < ComplexClassCount && place.Class == ClassIndex(beat->Class)
        ? &Classes[static_cast<std::size_t>(place.Class)]
        : nullptr;
    // Negative values are raised to 0 so that the conversion to size_t cannot wrap to a huge
    // number; the test below still rejects them through the signed originals.
    const auto c = static_cast<std::size_t>(std::max(place.Cluster, 0));
    const auto f = static_cast<std::size_t>(std::max(place.Family, 0));
    TUnionParams* cluster = clusters != nullptr ? itemAt(*clusters, place.Cluster) : nullptr;
    // A removed group may go back at the end, so its index may equal the size, while a group that
    // still exists needs an index below it. If cluster 2 of 4 was deleted, 3 are left and 2 is
    // accepted. A deleted cluster had just one family left, so its family index must be 0.
    const bool fits = place.State == TGroupPlace::TState::Taken && clusters != nullptr && place.Cluster >= 0
        && place.Family >= 0
        && (place.ClusterRemoved ? c <= clusters->size() && f == 0
                                 : cluster != nullptr
                    && (place.FamilyRemoved ? f <= cluster->Families.size() : f < cluster->Families.size()));
    if (!fits || c > MaxGroupIndex || f > MaxGroupIndex) {
        // AddComplex only appends groups, so the selected indexes still name the same groups and
        // no Reselect is needed.
        AddComplex(beat);
        return;
    }
    const TLimits lim = limits();
    if (place.ClusterRemoved) {
        auto made = makeGroup(beat->Descriptor);
        made->Radius = averageClusterRadius(place.Class, lim);
        // The plain pointer is taken before ownership moves into the list. It stays good, because
        // inserting moves the owning pointers and not the group itself.
        cluster = made.get();
        clusters->insert(clusters->begin() + static_cast<std::ptrdiff_t>(c), std::move(made));
        renumberClusters(*clusters, c + 1);
    }
    if (place.ClusterRemoved || place.FamilyRemoved) {
        auto made = makeGroup(beat->Descriptor);
        made->Radius = averageFamilyRadius(*cluster, lim);
        cluster->Families.insert(cluster->Families.begin() + static_cast<std::ptrdiff_t>(f), std::move(made));
        // The groups pushed up by the insertion start one place later. The returning beat is not
        // in the family yet and gets its indexes below.
        renumberFamilies(*cluster, f + 1);
    }
    TUnionParams& family = *cluster->Families[f];
    ++cluster->Count;
    ++family.Count;
    family.Complexes.push_back(beat);
    beat->Cluster = static_cast<std::int16_t>(c);
    beat->Family = static_cast<std::int16_t>(f);
    Reselect();
}

// Compares pointers through the whole class of the beat's present letter and does not rely on the
// stored indexes. The three outputs are written only on success, so after false they hold whatever
// the caller put there.
bool TClusters::Locate(const TComplex* beat, std::int32_t& cluster, std::int32_t& place, std::int32_t& family) const
{
    if (beat == nullptr)
        return false;
    const TClassList& clusters = Classes[static_cast<std::size_t>(ClassIndex(beat->Class))];
    for (std::size_t c = 0; c < clusters.size(); ++c)
        for (std::size_t f = 0; f < clusters[c]->Families.size(); ++f) {
            const auto& members = clusters[c]->Families[f]->Complexes;
            const auto it = std::find(members.begin(), members.end(), beat);
            if (it != members.end()) {
                cluster = static_cast<std::int32_t>(c);
                family = static_cast<std::int32_t>(f);
                place = static_cast<std::int32_t>(it - members.begin());
                return true;
            }
        }
    return false;
}

TUnionParams* TClusters::CurrentCluster() const
{
    if (CurClass < 0 || CurClass >= ComplexClassCount)
        return nullptr;
    return itemAt(Classes[static_cast<std::size_t>(CurClass)], CurCluster);
}

TUnionParams* TClusters::CurrentFamily() const
{
    const TUnionParams* cluster = CurrentCluster();
    return cluster != nullptr ? itemAt(cluster->Families, CurFamily) : nullptr;
}

// Choosing the class already shown changes nothing, so the selection in it survives. For another
// class the three calls pick the first cluster, family and beat, overriding what was remembered;
// while HoldCurrent is set they are also what fills the lower levels, since nothing cascades then.
void TClusters::SelectClass(char letter)
{
    const std::int32_t c = ClassIndex(letter);
    if (c == CurClass)
        return;
    CurClass = c;
    SelectCluster(0);
    SelectFamily(0);
    SelectComplex(0);
}

// While HoldCurrent is above 0 the family and beat indexes stay as they were and may not fit the
// new cluster, so the caller has to select those levels next, as Reselect does.
void TClusters::SelectCluster(std::int32_t index)
{
    const bool validClass = CurClass >= 0 && CurClass < ComplexClassCount;
    CurCluster = validClass ? clampIndex(index, Classes[static_cast<std::size_t>(CurClass)].size()) : -1;
    TUnionParams* cluster = CurrentCluster();
    if (cluster == nullptr) {
        CurFamily = -1;
        CurComplex = -1;
        return;
    }
    if (HoldCurrent > 0)
        return;
    SelectFamily(cluster->Remembered);
}

void TClusters::SelectFamily(std::int32_t index)
{
    TUnionParams* cluster = CurrentCluster();
    CurFamily = cluster != nullptr ? clampIndex(index, cluster->Families.size()) : -1;
    TUnionParams* family = CurrentFamily();
    if (family == nullptr) {
        CurComplex = -1;
        return;
    }
    if (HoldCurrent > 0)
        return;
    // Stores the index after clamping, so coming back to this cluster through SelectCluster leads
    // to the same family.
    cluster->Remembered = CurFamily;
    SelectComplex(family->Remembered);
}

void TClusters::SelectComplex(std::int32_t index)
{
    TUnionParams* family = CurrentFamily();
    CurComplex = family != nullptr ? clampIndex(index, family->Complexes.size()) : -1;
    if (CurComplex < 0 || HoldCurrent > 0)
        return;
    family->Remembered = CurComplex;
}

// Brings the selection back into range after groups were deleted or inserted. It works by index
// and does not follow a group that moved: with family 3 selected and 3 families left, family 2
// becomes current.
void TClusters::Reselect()
{
    // Saved first, because SelectCluster sets both to -1 when no cluster is left to select.
    const std::int32_t family = CurFamily;
    const std::int32_t complex = CurComplex;
    // The hold stops SelectCluster and SelectFamily from jumping to remembered members, which
    // would replace the indexes being restored. It is a counter, so a hold set by a caller is
    // still in force after the decrement, and then nothing is remembered either.
    ++HoldCurrent;
    SelectCluster(CurCluster);
    SelectFamily(family);
    SelectComplex(complex);
    --HoldCurrent;
    if (HoldCurrent > 0)
        return;
    if (TUnionParams* cluster = CurrentCluster(); cluster != nullptr && CurFamily >= 0)
        cluster->Remembered = CurFamily;
    if (TUnionParams* f = CurrentFamily(); f != nullptr && CurComplex >= 0)
        f->Remembered = CurComplex;
}

std::int32_t TClusters::GetItemCount() const
{
    switch (BrowseLevel) {
    case 0:
        return CurClass >= 0 && CurClass < ComplexClassCount
            ? static_cast<std::int32_t>(Classes[static_cast<std::size_t>(CurClass)].size())
            : 0;
    case 1:
        if (const TUnionParams* cluster = CurrentCluster())
            return static_cast<std::int32_t>(cluster->Families.size());
        return 0;
    case 2:
        if (const TUnionParams* family = CurrentFamily())
            return static_cast<std::int32_t>(family->Complexes.size());
        return 0;
    default:
        return 0;
    }
}

// Gives the beat that stands for an item of the current level: for a cluster the representative
// beat of its representative family, for a family its representative beat, and at level 2 the beat
// itself. A representative of -1 ends in null through itemAt.
TComplex* TClusters::GetItem(std::int32_t index) const
{
    const TUnionParams* family = nullptr;
    switch (BrowseLevel) {
    case 0: {
        if (CurClass < 0 || CurClass >= ComplexClassCount)
            return nullptr;
        const TUnionParams* cluster = itemAt(Classes[static_cast<std::size_t>(CurClass)], index);
        if (cluster == nullptr)
            return nullptr;
        family = itemAt(cluster->Families, cluster->Representative);
        break;
    }
    case 1: {
        const TUnionParams* cluster = CurrentCluster();
        family = cluster != nullptr ? itemAt(cluster->Families, index) : nullptr;
        break;
    }
    case 2:
        family = CurrentFamily();
        return family != nullptr ? itemAt(family->Complexes, index) : nullptr;
    default:
        return nullptr;
    }
    return family != nullptr ? itemAt(family->Complexes, family->Representative) : nullptr;
}

// The two removal flags are set by removeFrom and stay set until this or ClearChanges runs, so
// read them before calling either.
void TClusters::MarkChanged()
{
    Changed = true;
    ClusterRemoved = false;
    FamilyRemoved = false;
}

void TClusters::ClearChanges()
{
    Changed = false;
    ClusterRemoved = false;
    FamilyRemoved = false;
}
