#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/complex.h"
#include "study/recognize/beats/complexlist.h"

class IProgress;
struct TDefaults;
struct TAppSettings;

// The beat classes of a study for the complexes page: per class letter of "NVPAU" a list of
// clusters, each cluster a list of families, each family a list of beats. Beats are grouped by
// the squared Euclidean distance of their shape descriptors; the beats themselves belong to the
// beat list and are never owned here.
//
// Contract:
// - Each beat carries its cluster index (TComplex::Cluster, within its class) and its family
//   index within that cluster (TComplex::Family), -1 when not placed; they are stored with the
//   beats and Restore() rebuilds the groups from them. Whenever groups move (a group emptied by
//   RemoveComplex is deleted, Sort() reorders) the beats of the moved groups take their new
//   indexes, so the stored indexes always name the groups in memory; Restore() packs gaps.
// - Sort orders ("CompSort"): 0 beats by position, groups by count descending; 1 beats by distance
//   to their family's mean, groups by radius ascending (radius 0 last); 2 by identity; any other
//   value keeps the order. Identity, which also breaks every tie, is a beat's index in the beat
//   list and a group's order of creation, never a memory address: the same study always gives
//   the same classes.
// - Build: a group that the refinement leaves empty is dropped; a cancelled build gathers the
//   beats not placed yet in one more cluster or family, so every beat always ends in a group.
// - Thresholds scale with the amplitude shift (ADC bits - 10): A = 2^shift (1 below 0); a new
//   cluster needs a squared distance of A^2 x 4000 in the automatic build, a new family A^2 x 500.
// - Settings read at each use: "KMeansCount" (refinement passes, 1..256) and "CompSort" from the
//   application settings; the largest numbers of clusters per class and of families per cluster
//   from the current profile (held to 1..32767, since the indexes are 16-bit).
// - Selection: CurClass, CurCluster, CurFamily, CurComplex are indexes (-1 none) into the groups
//   of the current class; CurrentCluster() and CurrentFamily() give the groups they name. While
//   HoldCurrent is above 0, selecting neither cascades nor updates what each group remembers.
// - User-interface thread only.

inline constexpr char ComplexClassLetters[] = "NVPAU";
inline constexpr int ComplexClassCount = 5;

// Where RemoveComplex took a beat from, so that an undo can put it back in the same place.
struct TGroupPlace
{
    enum class TState : std::uint8_t
    {
        Unknown, // not recorded: the beat is placed anew (AddComplex)
        Ungrouped, // the beat was in no group
        Kept, // the beat stayed in its group (only its bounds changed)
        Taken // taken from Class / Cluster / Family; the removal deleted the groups flagged
    };
    TState State = TState::Unknown;
    std::int32_t Class = 0;
    std::int32_t Cluster = -1;
    std::int32_t Family = -1;
    bool FamilyRemoved = false;
    bool ClusterRemoved = false;
};

// One cluster (its members are families) or one family (its members are beats).
struct TUnionParams
{
    std::vector<std::unique_ptr<TUnionParams>> Families; // a cluster's families
    std::vector<TComplex*> Complexes; // a family's beats, not owned
    std::array<float, 12> Mean {}; // mean descriptor of the members
    float Distance = 3.40282347e+38f; // after Sort: squared distance of the nearest member to the mean
    float Radius = 0; // after Sort: mean squared distance of the beats to the mean
    std::int32_t Count = 0; // beats in the group (a cluster: all beats of its families)
    std::int32_t Representative = -1; // member nearest to the mean, -1 none
    std::int32_t Remembered = 0; // member last selected in this group
    std::uint32_t Identity = 0; // order of creation

    std::int32_t MemberCount() const
    {
        return static_cast<std::int32_t>(Families.empty() ? Complexes.size() : Families.size());
    }
};

class TClusters
{
public:
    using TClassList = std::vector<std::unique_ptr<TUnionParams>>;

    // Groups the beats of `beats`; reads the settings from `defaults` and `settings` at each use.
    TClusters(const TComplexList& beats, const TDefaults& defaults, const TAppSettings& settings);
    ~TClusters();
    TClusters(const TClusters&) = delete;
    TClusters& operator=(const TClusters&) = delete;

    // The automatic build reports its percentage as AnalysisStepClusters (null: no reports); a
    // report that answers true ends the build early with a consistent grouping.
    IProgress* Progress = nullptr; // not owned
    std::array<TClassList, ComplexClassCount> Classes;
    std::uint8_t BrowseLevel = 0; // 0 the class's clusters, 1 the current cluster's families, 2 its beats
    std::int32_t AmplitudeShift = 0;
    std::int32_t CurClass = 0;
    std::int32_t CurCluster = -1;
    std::int32_t CurFamily = -1;
    std::int32_t CurComplex = -1;
    std::int32_t HoldCurrent = 0; // browse lock
    bool Changed = false;
    bool ClusterRemoved = false; // a cluster (level-0 group) vanished
    bool FamilyRemoved = false; // a family (level-1 group) vanished

    // Position of the letter in "NVPAU"; any other letter counts as 0.
    static std::int32_t ClassIndex(char letter);

    // Automatic clustering of every beat of the list: farthest-point seeding and incremental
    // k-means, first of clusters per class, then of families per cluster.
    void Build();
    // Groups rebuilt from the indexes stored in the beats; gaps are packed out, and beats with a
    // negative index form a group after the others.
    void Restore();
    // Places one beat in the nearest cluster and family, or in new ones; returns its place in the
    // family.
    std::int32_t AddComplex(TComplex* beat);
    // A new cluster holding one new family holding the beat.
    void AddNewCluster(TComplex* beat);
    // Takes the beat out; an emptied family or cluster is deleted. Returns where it was.
    TGroupPlace RemoveComplex(const TComplex* beat);
    // Puts a beat back where RemoveComplex took it from, as the place says: into its family, or
    // into a family and cluster made again at the places of those the removal deleted (the groups
    // after them move up a place again). A place that is unknown or names no such group (the
    // groups were rebuilt or sorted since) places the beat anew with AddComplex; a beat that was
    // in no group stays out.
    void PutBack(TComplex* beat, const TGroupPlace& place);
    // Radii, order and representatives of every group; the selection follows the same objects.
    void Sort();
    // Cluster index, place in its family and family index of a beat; false when not grouped.
    bool Locate(const TComplex* beat, std::int32_t& cluster, std::int32_t& place, std::int32_t& family) const;
    // Frees every group (not the beats); class 0, nothing selected.
    void ClearAll();

    void SelectClass(char letter);
    void SelectCluster(std::int32_t index);
    void SelectFamily(std::int32_t index);
    void SelectComplex(std::int32_t index);
    void Reselect();
    TUnionParams* CurrentCluster() const;
    TUnionParams* CurrentFamily() const;

    std::int32_t GetItemCount() const;
    TComplex* GetItem(std::int32_t index) const;

    void MarkChanged();
    void ClearChanges();

    // Squared distance of two descriptors, summed in extended precision.
    static long double Distance(const float* a, const float* b)
    {
        long double sum = 0;
        for (int i = 0; i < 12; ++i) {
            const long double d = static_cast<long double>(a[i]) - b[i];
            sum += d * d;
        }
        return sum;
    }

private:
    struct TLimits
    {
        std::int32_t MaxClusters = 1;
        std::int32_t MaxFamilies = 1;
        std::int32_t Passes = 16;
        std::int32_t SortOrder = 0;
        long double Scale2 = 1; // A^2
    };
    TLimits limits() const;
    std::unique_ptr<TUnionParams> makeGroup(const float* mean);
    float averageClusterRadius(std::int32_t classIndex, const TLimits& lim) const;
    float averageFamilyRadius(const TUnionParams& cluster, const TLimits& lim) const;
    bool removeFrom(TClassList& clusters, std::int32_t c, std::int32_t f, const TComplex* beat, TGroupPlace& place);
    static void renumberFamilies(TUnionParams& cluster, std::size_t first);
    static void renumberClusters(TClassList& clusters, std::size_t first);
    void abortBuild(std::vector<std::int32_t>& clusterOf, std::vector<std::int32_t>& familyOf, const TLimits& lim);
    bool report(std::int32_t percent);

    const TComplexList& m_beats;
    const TDefaults& m_defaults;
    const TAppSettings& m_settings;
    std::uint32_t m_nextIdentity = 0;
};
