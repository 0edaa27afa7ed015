#include "study/recognize/beats/clusters.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"
#include "support/reportrecorder.h"
#include "support/synthetic_ecg.h"

namespace {

using recognizetest::Beat;
using recognizetest::Environment;

class ClustersTest : public ::testing::Test
{
protected:
    // A beat of a class whose descriptor starts with (a, b) and is 0 elsewhere.
    TComplex* add(char cls, float a, float b = 0)
    {
        TComplex c = Beat(100 * (list.Count() + 1), cls);
        c.Descriptor[0] = a;
        c.Descriptor[1] = b;
        list.Append(std::make_unique<TComplex>(c));
        return list.Last();
    }

    std::vector<std::int32_t> clusterSizes(int c) const
    {
        std::vector<std::int32_t> sizes;
        for (const auto& cluster : clusters.Classes[static_cast<std::size_t>(c)])
            sizes.push_back(cluster->Count);
        return sizes;
    }

    std::vector<std::int32_t> familySizes(int c, int k) const
    {
        std::vector<std::int32_t> sizes;
        for (const auto& family : clusters.Classes[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)]->Families)
            sizes.push_back(static_cast<std::int32_t>(family->Complexes.size()));
        return sizes;
    }

    // Every beat is in the family its indexes name, and the counts add up.
    void expectConsistent() const
    {
        std::int64_t total = 0;
        for (int c = 0; c < ComplexClassCount; ++c) {
            const auto& list_ = clusters.Classes[static_cast<std::size_t>(c)];
            for (std::size_t k = 0; k < list_.size(); ++k) {
                std::int32_t inCluster = 0;
                for (std::size_t f = 0; f < list_[k]->Families.size(); ++f) {
                    const auto& family = *list_[k]->Families[f];
                    EXPECT_FALSE(family.Complexes.empty());
                    EXPECT_EQ(family.Count, static_cast<std::int32_t>(family.Complexes.size()));
                    for (const TComplex* beat : family.Complexes) {
                        EXPECT_EQ(TClusters::ClassIndex(beat->Class), c);
                        EXPECT_EQ(beat->Cluster, static_cast<std::int16_t>(k));
                        EXPECT_EQ(beat->Family, static_cast<std::int16_t>(f));
                    }
                    inCluster += family.Count;
                }
                EXPECT_EQ(list_[k]->Count, inCluster);
                total += inCluster;
            }
        }
        EXPECT_EQ(total, list.Count());
    }

    Environment env;
    TComplexList list;
    TClusters clusters { list, env.Defaults, env.Settings };
};

TEST_F(ClustersTest, BuildSeparatesShapesIntoClustersAndFamilies)
{
    for (int i = 0; i < 7; ++i)
        add('N', 0);
    for (int i = 0; i < 5; ++i)
        add('N', 30); // 900 from the first group: another family (500), not another cluster (4000)
    for (int i = 0; i < 8; ++i)
        add('N', 100 + 0.5f * i);
    add('V', 7, 7);
    add('Q', 0); // an unknown letter counts as N
    clusters.Build();

    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 13, 8 }));
    EXPECT_EQ(familySizes(0, 0), (std::vector<std::int32_t> { 8, 5 }));
    EXPECT_EQ(familySizes(0, 1), (std::vector<std::int32_t> { 8 }));
    EXPECT_EQ(clusterSizes(1), (std::vector<std::int32_t> { 1 }));
    EXPECT_TRUE(clusters.Classes[2].empty());
    expectConsistent();
    EXPECT_EQ(list[0]->Cluster, 0);
    EXPECT_EQ(list[7]->Family, 1);
    EXPECT_EQ(list[12]->Cluster, 1);
}

TEST_F(ClustersTest, LargestCountsBoundTheGroups)
{
    env.Defaults.CurrentProfile.MaxClusters = 1;
    env.Defaults.CurrentProfile.MaxFamilies = 2;
    for (float a : { 0.f, 100.f, 200.f, 300.f, 0.f })
        add('N', a);
    clusters.Build();
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 5 }));
    EXPECT_EQ(familySizes(0, 0).size(), 2u);
    expectConsistent();

    // A profile with no limit set still allows one group.
    env.Defaults.CurrentProfile.MaxClusters = 0;
    env.Defaults.CurrentProfile.MaxFamilies = -4;
    clusters.Build();
    EXPECT_EQ(familySizes(0, 0), (std::vector<std::int32_t> { 5 }));
}

TEST_F(ClustersTest, ThresholdsScaleWithTheAmplitudeShift)
{
    add('N', 0);
    add('N', 100); // 10000: a new cluster at 10 bits, not at 12 bits (threshold 16 x 4000)
    clusters.Build();
    EXPECT_EQ(clusterSizes(0).size(), 2u);
    clusters.AmplitudeShift = 2;
    clusters.Build();
    EXPECT_EQ(clusterSizes(0).size(), 1u);
    EXPECT_EQ(familySizes(0, 0).size(), 2u); // 10000 >= 16 x 500
}

TEST_F(ClustersTest, CancelledBuildLeavesEveryBeatGrouped)
{
    for (int i = 0; i < 30; ++i)
        add(i % 3 == 0 ? 'V' : 'N', static_cast<float>(i * 37 % 400), static_cast<float>(i * 11 % 90));
    for (int stopAt : { 0, 5, 10, 30, 50, 55, 60, 80 }) {
        SCOPED_TRACE(stopAt);
        std::vector<std::int32_t> reports;
        testsupport::ReportRecorder window;
        window.Answer = [&](const testsupport::ReportRecorder::Entry& report) {
            const auto percent = static_cast<std::int32_t>(report.Done);
            reports.push_back(percent);
            return percent >= stopAt;
        };
        clusters.Progress = &window;
        clusters.Build();
        expectConsistent();
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    }
    testsupport::ReportRecorder goOn;
    clusters.Progress = &goOn;
    clusters.Build();
    expectConsistent();
}

TEST_F(ClustersTest, RestorePacksTheStoredIndexes)
{
    const std::tuple<char, std::int16_t, std::int16_t> stored[] = {
        { 'N', 0, 0 },
        { 'N', 5, 2 },
        { 'N', 5, 2 },
        { 'N', 5, 9 },
        { 'V', 3, 1 },
        { 'N', -1, -1 },
        { 'N', 32767, 32767 },
    };
    for (const auto& [cls, cluster, family] : stored) {
        TComplex* beat = add(cls, static_cast<float>(cluster));
        beat->Cluster = cluster;
        beat->Family = family;
    }
    env.Settings.CompSort = 7; // keep the packed order
    clusters.Restore();
    // N: 0, 5 (families 2 and 9), 32767, and the unplaced beat last.
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 1, 3, 1, 1 }));
    EXPECT_EQ(familySizes(0, 1), (std::vector<std::int32_t> { 2, 1 }));
    EXPECT_EQ(clusterSizes(1), (std::vector<std::int32_t> { 1 }));
    EXPECT_EQ(list[5]->Cluster, 3);
    EXPECT_EQ(list[6]->Cluster, 2);
    EXPECT_EQ(list[3]->Family, 1);
    expectConsistent();
    EXPECT_EQ(clusters.CurClass, 0);
}

// A reopened study shows its classes under the numbers it was saved with, also when groups of the
// same size first appear in the recording in another order than their numbers.
TEST_F(ClustersTest, RestoreKeepsTheNumbersOfEqualGroups)
{
    const std::tuple<std::int16_t, std::int16_t> stored[] = { { 1, 1 }, { 1, 0 }, { 0, 1 }, { 0, 0 }, { 1, 1 },
        { 1, 0 }, { 0, 1 }, { 0, 0 } };
    for (const auto& [cluster, family] : stored) {
        TComplex* beat = add('N', static_cast<float>(10 * cluster + family));
        beat->Cluster = cluster;
        beat->Family = family;
    }
    clusters.Restore();
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list[i]->Cluster, std::get<0>(stored[i])) << i;
        EXPECT_EQ(list[i]->Family, std::get<1>(stored[i])) << i;
    }
    expectConsistent();
}

TEST_F(ClustersTest, AddComplexJoinsTheNearestGroupOrStartsOne)
{
    for (int i = 0; i < 4; ++i)
        add('N', static_cast<float>(i)); // radius of the cluster: about 1.25
    clusters.Build();
    ASSERT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 4 }));

    TComplex* near = add('N', 1.5f);
    EXPECT_EQ(clusters.AddComplex(near), 4);
    EXPECT_EQ(near->Cluster, 0);
    TComplex* far = add('N', 50);
    clusters.AddComplex(far);
    EXPECT_EQ(far->Cluster, 1);
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 5, 1 }));

    // With the largest count reached, a far beat joins the nearest cluster anyway.
    env.Defaults.CurrentProfile.MaxClusters = 2;
    TComplex* farther = add('N', 500);
    clusters.AddComplex(farther);
    EXPECT_EQ(farther->Cluster, 1);
    expectConsistent();

    // A beat of an empty class starts its class.
    TComplex* paced = add('P', 3);
    clusters.AddComplex(paced);
    EXPECT_EQ(clusterSizes(2), (std::vector<std::int32_t> { 1 }));
    EXPECT_EQ(clusters.AddComplex(nullptr), -1);
}

TEST_F(ClustersTest, AddNewClusterMakesOneClusterOfOneFamily)
{
    for (int i = 0; i < 4; ++i)
        add('N', static_cast<float>(i));
    clusters.Build();
    TComplex* beat = list[2];
    clusters.RemoveComplex(beat);
    clusters.AddNewCluster(beat);
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 3, 1 }));
    EXPECT_EQ(beat->Cluster, 1);
    EXPECT_EQ(beat->Family, 0);
    EXPECT_GT(clusters.Classes[0][1]->Radius, 0.0f);
    expectConsistent();
}

TEST_F(ClustersTest, RemovingTheLastBeatsRemovesTheirGroupsAndKeepsTheSelectionValid)
{
    for (int i = 0; i < 3; ++i)
        add('N', 0);
    add('N', 30);
    add('N', 1000);
    clusters.Build();
    ASSERT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 4, 1 }));
    ASSERT_EQ(familySizes(0, 0), (std::vector<std::int32_t> { 3, 1 }));

    clusters.SelectCluster(0);
    clusters.SelectFamily(1);
    clusters.MarkChanged();
    clusters.RemoveComplex(list[3]); // the only beat of family 1
    EXPECT_TRUE(clusters.FamilyRemoved);
    EXPECT_FALSE(clusters.ClusterRemoved);
    EXPECT_EQ(clusters.CurFamily, 0); // held to the families left

    clusters.SelectCluster(1);
    clusters.RemoveComplex(list[4]); // the only beat of cluster 1
    EXPECT_TRUE(clusters.ClusterRemoved);
    EXPECT_EQ(clusters.CurCluster, 0);
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 3 }));
    clusters.ClearChanges();
    EXPECT_FALSE(clusters.Changed || clusters.FamilyRemoved || clusters.ClusterRemoved);

    // A beat whose indexes are stale is found by searching; one that is nowhere changes nothing.
    list[0]->Cluster = -1;
    clusters.RemoveComplex(list[0]);
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 2 }));
    clusters.RemoveComplex(list[0]);
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 2 }));
    clusters.RemoveComplex(nullptr);

    // A beat whose letter changed while grouped is still taken out of its old class.
    list[1]->Class = 'A';
    clusters.SelectClass('V'); // nothing current to search first
    clusters.RemoveComplex(list[1]);
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 1 }));
}

// The beats of each family, as sets of positions, per cluster, per class: the grouping whatever
// order the groups stand in.
std::vector<std::set<std::set<std::set<std::int32_t>>>> groupingOf(const TClusters& clusters)
{
    std::vector<std::set<std::set<std::set<std::int32_t>>>> grouping(ComplexClassCount);
    for (std::size_t c = 0; c < grouping.size(); ++c)
        for (const auto& cluster : clusters.Classes[c]) {
            std::set<std::set<std::int32_t>> families;
            for (const auto& family : cluster->Families) {
                std::set<std::int32_t> beats;
                for (const TComplex* beat : family->Complexes)
                    beats.insert(beat->Position);
                families.insert(beats);
            }
            grouping[c].insert(families);
        }
    return grouping;
}

// Removing an emptied group moves the groups after it: their beats take the new indexes, so that
// the indexes stored with the beats rebuild the same classes when the study is opened again.
TEST_F(ClustersTest, RemovingAGroupRenumbersTheBeatsOfTheGroupsAfterIt)
{
    for (int i = 0; i < 3; ++i)
        add('N', 0);
    add('N', 30);
    add('N', 1000);
    add('N', 1000);
    add('V', 5);
    clusters.Build();
    ASSERT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 4, 2 }));
    ASSERT_EQ(familySizes(0, 0), (std::vector<std::int32_t> { 3, 1 }));

    const auto expectReopenedAlike = [this](const char* what) {
        SCOPED_TRACE(what);
        expectConsistent();
        const auto inMemory = groupingOf(clusters);
        TClusters reopened { list, env.Defaults, env.Settings };
        reopened.Restore();
        EXPECT_EQ(groupingOf(reopened), inMemory);
    };
    const auto removeFirst = [this] {
        clusters.RemoveComplex(list[0]);
        list.Take(0);
    };
    for (int i = 0; i < 3; ++i)
        removeFirst(); // family 0 of cluster 0 goes: family 1 moves to 0
    expectReopenedAlike("a family removed");
    removeFirst(); // cluster 0 goes: cluster 1 moves to 0
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 2 }));
    expectReopenedAlike("a cluster removed");
}

TEST_F(ClustersTest, SortOrders)
{
    // Four clusters, made in the order of sizes 4, 1, 2, 3 with radii 1.25, 0, 2.25, 6.
    for (float a : { 0.f, 3.f, 1000.f, 1003.f, 1006.f, 2000.f, 2001.f, 2002.f, 2003.f, 5000.f })
        add('N', a);
    env.Settings.CompSort = 2;
    clusters.Build();
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 4, 1, 2, 3 }));
    clusters.SelectCluster(3);
    clusters.SelectFamily(0);
    clusters.SelectComplex(1);
    const TComplex* selected = clusters.CurrentFamily()->Complexes[1];

    env.Settings.CompSort = 0;
    clusters.Sort();
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 4, 3, 2, 1 }));
    // The selection follows its objects.
    EXPECT_EQ(clusters.CurCluster, 1);
    EXPECT_EQ(clusters.CurrentFamily()->Complexes[static_cast<std::size_t>(clusters.CurComplex)], selected);
    // Within a family, by position.
    const auto& largest = clusters.Classes[0][0]->Families[0]->Complexes;
    EXPECT_TRUE(std::is_sorted(largest.begin(), largest.end(),
        [](const TComplex* a, const TComplex* b) { return a->Position < b->Position; }));

    env.Settings.CompSort = 1;
    clusters.Sort();
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 4, 2, 3, 1 })); // radius 0 last
    EXPECT_FLOAT_EQ(clusters.Classes[0][0]->Radius, 1.25f);

    env.Settings.CompSort = 2;
    clusters.Sort();
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 4, 1, 2, 3 }));

    env.Settings.CompSort = 0;
    clusters.Sort();
    env.Settings.CompSort = 7; // keeps whatever order there is
    clusters.Sort();
    EXPECT_EQ(clusterSizes(0), (std::vector<std::int32_t> { 4, 3, 2, 1 }));
    expectConsistent();
}

TEST_F(ClustersTest, SelectionBrowsesAndRemembers)
{
    for (int i = 0; i < 3; ++i)
        add('N', 0);
    add('N', 30);
    add('N', 1000);
    add('V', 0);
    clusters.Build();

    clusters.BrowseLevel = 0;
    EXPECT_EQ(clusters.GetItemCount(), 2);
    EXPECT_NE(clusters.GetItem(0), nullptr);
    EXPECT_EQ(clusters.GetItem(2), nullptr);

    clusters.SelectCluster(0);
    clusters.SelectFamily(0);
    clusters.SelectComplex(2);
    clusters.SelectFamily(1);
    EXPECT_EQ(clusters.CurComplex, 0);
    clusters.SelectFamily(0); // the family remembers its beat 2
    EXPECT_EQ(clusters.CurComplex, 2);
    clusters.BrowseLevel = 2;
    EXPECT_EQ(clusters.GetItemCount(), 3);
    EXPECT_EQ(clusters.GetItem(2), clusters.CurrentFamily()->Complexes[2]);

    // While held, selecting neither cascades nor changes what a group remembers.
    ++clusters.HoldCurrent;
    clusters.SelectFamily(1);
    clusters.SelectComplex(0);
    --clusters.HoldCurrent;
    clusters.SelectFamily(0);
    EXPECT_EQ(clusters.CurComplex, 2);
    clusters.SelectCluster(1);
    clusters.SelectCluster(0); // the cluster remembers family 0
    EXPECT_EQ(clusters.CurFamily, 0);

    clusters.SelectClass('V');
    EXPECT_EQ(clusters.CurClass, 1);
    EXPECT_EQ(clusters.CurCluster, 0);
    clusters.SelectClass('A');
    EXPECT_EQ(clusters.CurCluster, -1);
    EXPECT_EQ(clusters.CurFamily, -1);
    EXPECT_EQ(clusters.CurrentCluster(), nullptr);
    clusters.BrowseLevel = 1;
    EXPECT_EQ(clusters.GetItemCount(), 0);
    EXPECT_EQ(clusters.GetItem(0), nullptr);
    clusters.SelectCluster(-4);
    EXPECT_EQ(clusters.CurCluster, -1);
}

// Classes and indexes of every beat, and the group sizes, in list order.
using Grouping = std::vector<std::tuple<char, std::int16_t, std::int16_t>>;

Grouping groupingOf(const TComplexList& list)
{
    Grouping g;
    for (const TComplex* beat : list.View())
        g.emplace_back(beat->Class, beat->Cluster, beat->Family);
    return g;
}

TEST(ClustersOnSyntheticBeats, ShapesAreSeparatedAndTheSameBeatsAlwaysGiveTheSameClasses)
{
    const testsupport::SyntheticEcg ecg = recognizetest::EcgWithPvcs(240, 7, 5);
    recognizetest::TestSignal signal(ecg);
    Environment env;

    // Every beat labelled N, as if the recognition had not told the ventricular ones: the shapes
    // alone must keep them apart.
    auto analyse = [&](TRecognize& r, bool reversedMemory) {
        std::vector<std::unique_ptr<TComplex>> beats(ecg.Beats.size());
        for (std::size_t k = 0; k < beats.size(); ++k) {
            const std::size_t i = reversedMemory ? beats.size() - 1 - k : k;
            beats[i] = std::make_unique<TComplex>(Beat(static_cast<std::int32_t>(ecg.Beats[i].Position), 'N'));
        }
        for (auto& beat : beats)
            r.Complexes.Append(std::move(beat));
        r.SetDescriptorLeads(true, true, true);
        r.BuildClusters();
    };
    TRecognize first(&signal.Source(), env.Defaults, env.Settings, nullptr);
    analyse(first, false);

    const auto& classN = first.Clusters.Classes[0];
    ASSERT_GE(classN.size(), 2u);
    std::set<std::int16_t> ventricularClusters, normalClusters;
    for (std::size_t i = 0; i < ecg.Beats.size(); ++i)
        (ecg.Beats[i].Class == 'V' ? ventricularClusters : normalClusters)
            .insert(first.Complexes[static_cast<std::int32_t>(i)]->Cluster);
    for (std::int16_t c : ventricularClusters)
        EXPECT_EQ(normalClusters.count(c), 0u) << "cluster " << c << " mixes shapes";
    EXPECT_EQ(classN[0]->Count,
        static_cast<std::int32_t>(
            std::count_if(ecg.Beats.begin(), ecg.Beats.end(), [](const auto& b) { return b.Class == 'N'; })));

    const Grouping once = groupingOf(first.Complexes);
    first.BuildClusters();
    EXPECT_EQ(groupingOf(first.Complexes), once);

    TRecognize second(&signal.Source(), env.Defaults, env.Settings, nullptr);
    analyse(second, true);
    EXPECT_EQ(groupingOf(second.Complexes), once);

    // The RR interval weighs in when the profile says so.
    env.Defaults.CurrentProfile.RrInClustering = 1;
    first.RecalcRR();
    first.BuildClusters();
    EXPECT_EQ(first.Complexes[3]->Descriptor[0], 4.0f * first.Complexes[3]->Rr);
    EXPECT_EQ(first.Complexes[3]->Descriptor[6], 4.0f * first.Complexes[3]->Rr);
}

} // namespace
