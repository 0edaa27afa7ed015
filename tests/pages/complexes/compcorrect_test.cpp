// The corrections of the complexes page on its plain model: the questions, the step back after a
// vanished group, the menus' states and the selection for the ECG page.
#include "pages/complexes/compmodel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compstudy.h"
#include "foundation/appsettings.h"
#include "study/recognize/beats/selector.h"
#include "tests/pages/beateditrecorder.h"

namespace {

using testsupport::GroupSpec;

// Normal: cluster 0 of two families (3 and 2 complexes), cluster 1 of one family of 2, cluster 2
// of one family of one complex; ventricular: one cluster of one family of 2.
const std::vector<GroupSpec> kSmall = {
    { 'N', 0, 0, 3 },
    { 'N', 0, 1, 2 },
    { 'N', 1, 0, 2 },
    { 'N', 2, 0, 1 },
    { 'V', 0, 0, 2 },
};

// The model with what the main window does after a correction: the groups sorted again and the
// page rebuilt. Every question is answered by `answer` and recorded.
class CompCorrectTest : public ::testing::Test
{
protected:
    // Wires the model to closures that play the main window. They capture the fixture itself, so a
    // test can change `answer` or clear a counter between two calls and the next call sees it.
    CompCorrectTest()
    {
        testsupport::LayOutClasses(built, kSmall);
        settings.CompCols = 6;
        model.Position = [] { return 0; };
        model.Confirm = [this](const QString& question) {
            questions.push_back(question.toStdString());
            return answer;
        };
        // The model calls this with true before it edits beats and with false afterwards. Just the
        // opening calls are counted, while `editing` shows whether the last one was closed again.
        model.Editing = [this](bool on) {
            beforeEdits += on ? 1 : 0;
            editing = on;
        };
        model.BeatEdits = &reruns;
        // Sorting comes first because Rebuild takes the page's items from the groups as they then
        // stand. One call per correction is expected, which `changes` lets the tests check.
        reruns.Call = [this](int) {
            ++changes;
            clusters().Sort();
            model.Rebuild();
        };
        model.Update();
    }

    TClusters& clusters() { return built.Study->Results->Clusters; }
    // Counts complexes over the whole class, not within the open group: the layout gives 3 + 2 + 2
    // + 1 = 8 for 'N' and 2 for 'V'.
    int count(char letter) { return testsupport::CountClass(built, letter); }

    // Opens item `cluster` at level 0 and, for tab 2, item `family` of it; then marks `items`.
    void open(int tab, int cluster, int family, const std::vector<int>& items)
    {
        // Goes down one tab at a time, since each tab shows the contents of the item current on
        // the one before. For tab 2, cluster 0, family 1 it chooses cluster 0, opens the families,
        // chooses family 1, opens its two complexes and then marks.
        model.Choose(cluster);
        if (tab >= 1)
            model.ChangeTab(1, true);
        if (tab == 2) {
            model.Choose(family);
            model.ChangeTab(2, true);
        }
        mark(items);
    }

    // The same on the study laid out again.
    void openAfresh(int tab, int cluster, int family, const std::vector<int>& items)
    {
        // An earlier case may have deleted or retyped beats, so the groups are made anew. Update
        // must then bring the model back to tab 0, because `open` goes deeper but never back.
        testsupport::LayOutClasses(built, kSmall);
        model.Update();
        open(tab, cluster, family, items);
    }

    // Marks the items as a user would: a plain choice of the first drops earlier marks, and Ctrl
    // adds the others. The last one listed ends up current. A failed ASSERT leaves this helper but
    // not the test that called it.
    void mark(const std::vector<int>& items)
    {
        ASSERT_FALSE(items.empty());
        model.Grid.SetShift(thumbs::TShift::None);
        ASSERT_TRUE(model.Choose(items[0]));
        model.Grid.SetShift(thumbs::TShift::Ctrl);
        for (std::size_t i = 1; i < items.size(); ++i)
            ASSERT_TRUE(model.Choose(items[i]));
        // Without this the next plain choice in a test would add to the marks instead of replacing
        // them.
        model.Grid.SetShift(thumbs::TShift::None);
    }

    testsupport::BuiltStudy built { testsupport::TwoMinutes() };
    TAppSettings settings;
    // Built from the study and the settings, so both must stay declared above it.
    TCompModel model { *built.Study, settings };
    BeatEditRecorder reruns;
    std::vector<std::string> questions;
    bool answer = true;
    int changes = 0;
    int beforeEdits = 0;
    bool editing = false;
};

TEST_F(CompCorrectTest, DeletionAsksExactlyWhenTwoOrMoreComplexesGo)
{
    struct Case
    {
        const char* name;
        int tab, cluster, family;
        std::vector<int> items;
        // With several marked items this is their number, with a single group the complexes inside
        // it: two families give 2 although 5 complexes go, and one family of two gives 2 as well.
        int deleteCount;
        int removed;
        const char* question; // "" none
        const char* quickCaption;
        const char* popupCaption;
    };
    const Case cases[] = {
        { "one complex", 2, 0, 0, { 1 }, 1, 1, "", "Удалить комплекс", "Удалить" },
        { "two complexes", 2, 0, 0, { 0, 2 }, 2, 2, "Удалить все выделенные комплексы?", "Удалить комплексы...",
            "Удалить..." },
        { "a family of one", 1, 2, 0, { 0 }, 1, 1, "", "Удалить семейство", "Удалить" },
        { "a family of two", 1, 0, 0, { 1 }, 2, 2, "Удалить все комплексы в выделенном семействе?",
            "Удалить семейство...", "Удалить..." },
        { "two families", 1, 0, 0, { 0, 1 }, 2, 5, "Удалить все комплексы в выделенных семействах?",
            "Удалить семейства...", "Удалить..." },
        { "a cluster of one", 0, 2, 0, { 2 }, 1, 1, "", "Удалить кластер", "Удалить" },
        { "a cluster of two", 0, 1, 0, { 1 }, 2, 2, "Удалить все комплексы в выделенном кластере?",
            "Удалить кластер...", "Удалить..." },
        { "two clusters", 0, 0, 0, { 1, 2 }, 2, 3, "Удалить все комплексы в выделенных кластерах?",
            "Удалить кластеры...", "Удалить..." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAfresh(c.tab, c.cluster, c.family, c.items);
        EXPECT_EQ(model.DeleteCount(), c.deleteCount);
        EXPECT_EQ(model.DeleteQuestion().toStdString(), c.question);
        EXPECT_EQ(model.QuickDeleteCaption().toStdString(), c.quickCaption);
        EXPECT_EQ(model.PopupState().DeleteCaption.toStdString(), c.popupCaption);

        const int before = count('N');
        questions.clear();
        // Declining first shows that a refused question leaves the count and the marks alone, so
        // the second call can go ahead on the same selection. In a case without a question this
        // first call already deletes, which is why the count was read before it.
        answer = false;
        const bool ran = model.DeleteSelected();
        if (*c.question != 0) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0], c.question);
            EXPECT_FALSE(ran) << "\"Нет\" keeps every complex";
            EXPECT_EQ(count('N'), before);
            answer = true;
            EXPECT_TRUE(model.DeleteSelected());
        } else {
            EXPECT_TRUE(questions.empty());
            EXPECT_TRUE(ran);
        }
        EXPECT_EQ(count('N'), before - c.removed);
    }
}

// Ctrl can take the mark off the current item: the one marked item, not the current group, is what
// a deletion removes, so it decides the question.
TEST_F(CompCorrectTest, TheQuestionCountsTheMarkedItemNotTheCurrentOne)
{
    // Marks clusters 0 and 2, then takes the mark off 2 with Ctrl, which leaves 2 current but
    // unmarked.
    open(0, 0, 0, { 0, 2 });
    model.Grid.SetShift(thumbs::TShift::Ctrl);
    model.Choose(2);
    model.Grid.SetShift(thumbs::TShift::None);
    ASSERT_EQ(model.Grid.MarkedIndexes(), std::vector<int> { 0 });
    ASSERT_EQ(model.Grid.Current(), 2) << "a cluster of one complex";
    // Cluster 0 has 3 + 2 complexes; the current cluster of one would give 1 and no question at
    // all.
    EXPECT_EQ(model.DeleteCount(), 5);
    EXPECT_EQ(model.DeleteQuestion().toStdString(), "Удалить все комплексы в выделенном кластере?");
    answer = false;
    EXPECT_FALSE(model.DeleteSelected());
    EXPECT_EQ(count('N'), 8);
}

TEST_F(CompCorrectTest, AVanishedGroupStepsBackATab)
{
    struct Case
    {
        const char* name;
        int tab, cluster, family;
        std::vector<int> items;
        bool retype; // else delete
        // The deepest tab that still has something to show. Losing family 1 of cluster 0 leaves
        // its family of 3, so tab 1; losing the single family of cluster 1 takes the cluster with
        // it, so tab 0.
        int tabAfter;
    };
    // After the sort, normal cluster 0 holds families of 3 and 2, cluster 1 one family of 2.
    const Case cases[] = {
        { "a family of a cluster of two families, retyped on tab 2", 2, 0, 1, { 0, 1 }, true, 1 },
        { "the only family of a cluster, retyped on tab 2", 2, 1, 0, { 0, 1 }, true, 0 },
        { "every family of a cluster, retyped on tab 1", 1, 0, 0, { 0, 1 }, true, 0 },
        { "one family of two, retyped on tab 1", 1, 0, 0, { 1 }, true, 1 },
        { "a cluster, retyped on tab 0", 0, 1, 0, { 1 }, true, 0 },
        { "some complexes of a family, retyped on tab 2", 2, 0, 0, { 0 }, true, 2 },
        { "a family of a cluster of two families, deleted on tab 2", 2, 0, 1, { 0, 1 }, false, 1 },
        { "every family of a cluster, deleted on tab 1", 1, 0, 0, { 0, 1 }, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAfresh(c.tab, c.cluster, c.family, c.items);
        ASSERT_EQ(model.Tab(), c.tab);
        const std::int32_t edits = built.Study->Results->EditCounter;
        const int ventricular = count('V');
        // Counted before the correction, because afterwards the marks belong to the rebuilt
        // groups.
        const auto marked = static_cast<int>(model.MarkedComplexesDescending().size());
        changes = 0;
        EXPECT_TRUE(c.retype ? model.MoveToClass(1) : model.DeleteSelected());
        EXPECT_EQ(model.Tab(), c.tabAfter);
        EXPECT_EQ(model.Level(), model.Tab());
        // One re-run for the whole batch, however many beats were marked.
        EXPECT_EQ(changes, 1);
        EXPECT_FALSE(clusters().Changed);
        EXPECT_FALSE(clusters().ClusterRemoved || clusters().FamilyRemoved);
        EXPECT_EQ(count('V'), ventricular + (c.retype ? marked : 0));
        EXPECT_EQ(built.Study->Results->EditCounter, edits + marked) << "every beat through the journal";
    }
}

TEST_F(CompCorrectTest, RetypingToTheShownClassDoesNothing)
{
    open(1, 0, 0, { 0, 1 });
    const std::int32_t edits = built.Study->Results->EditCounter;
    // Class 0 is already shown, so the call returns before it announces an edit or re-runs
    // anything.
    EXPECT_FALSE(model.MoveToClass(0));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(beforeEdits, 0);
    EXPECT_EQ(built.Study->Results->EditCounter, edits);
    EXPECT_EQ(count('N'), 8);
    EXPECT_FALSE(model.PopupState().ClassVisible[0]);
    EXPECT_TRUE(model.PopupState().ClassVisible[1]);

    // Both families of cluster 0 go, 3 + 2 complexes.
    EXPECT_TRUE(model.MoveToClass(4));
    EXPECT_EQ(beforeEdits, 1) << "the superimposition let go of the beats first";
    EXPECT_FALSE(editing);
    EXPECT_EQ(count('U'), 5);
}

TEST_F(CompCorrectTest, TheWalkGoesFromTheLastItemDown)
{
    open(0, 0, 0, { 0, 1 });
    const std::vector<const TComplex*> walk = model.MarkedComplexesDescending();
    ASSERT_EQ(walk.size(), 7u);
    std::vector<const TComplex*> expected;
    // Items from last to first, and the complexes inside each one reversed too: 2 of cluster 1,
    // then 5 of cluster 0.
    for (const int item : { 1, 0 }) {
        const std::vector<const TComplex*> complexes = model.ItemComplexes(item);
        expected.insert(expected.end(), complexes.rbegin(), complexes.rend());
    }
    EXPECT_EQ(walk, expected);
    EXPECT_EQ(clusters().CurCluster, 1) << "the walk leaves the browse selection as it was";
}

TEST_F(CompCorrectTest, QuickMenuOnlyOverAMarkedThumbnail)
{
    open(0, 0, 0, { 1 });
    EXPECT_TRUE(model.QuickMenuAllowed(1));
    EXPECT_FALSE(model.QuickMenuAllowed(0));
    EXPECT_FALSE(model.QuickMenuAllowed(-1));
    EXPECT_FALSE(model.QuickMenuAllowed(3)) << "an empty cell";

    testsupport::LayOutClasses(built, {});
    model.Update();
    EXPECT_FALSE(model.QuickMenuAllowed(0));
}

TEST_F(CompCorrectTest, SelectingInTheEcgTakesExactlyTheComplexesOfTheMarkedItems)
{
    TSelector& selection = *built.Study->Selection;
    // Leaves an older selection in place, so the comparison below also shows that the new one
    // replaces it rather than adding to it.
    selection.SelectInterval(10, 5000);
    int notices = 0;
    model.OnSelectionChanged = [&notices] { ++notices; };
    open(0, 0, 0, { 0, 2 });
    ASSERT_TRUE(model.SelectInEcg());
    EXPECT_EQ(notices, 1);

    std::vector<std::int32_t> expected;
    for (const int item : { 0, 2 })
        for (const TComplex* complex : model.ItemComplexes(item))
            expected.push_back(built.Study->Results->FindComplexIndex(complex->Position));
    // The items were walked by group, while the selection is expected in ascending order of
    // complex index.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selection.Complexes, expected);
    EXPECT_EQ(selection.Intervals.size(), expected.size());
    EXPECT_TRUE(selection.ComplexMode);
}

TEST_F(CompCorrectTest, SortingSetsTheSettingAndKeepsTheGroups)
{
    model.SetSort(2);
    EXPECT_EQ(settings.CompSort, 2);
    EXPECT_TRUE(model.PopupState().SortChecked[2]);
    EXPECT_FALSE(model.PopupState().SortChecked[0]);
    EXPECT_EQ(model.TotalCount(), 3);
}

TEST_F(CompCorrectTest, OpeningGoesToTheNextTabWithItsCaption)
{
    EXPECT_EQ(model.PopupState().OpenUnionCaption.toStdString(), "Раскрыть кластер");
    EXPECT_TRUE(model.PopupState().OpenUnion);
    model.OpenUnion();
    EXPECT_EQ(model.Tab(), 1);
    EXPECT_EQ(model.PopupState().OpenUnionCaption.toStdString(), "Раскрыть семейство");
    model.OpenUnion();
    EXPECT_EQ(model.Tab(), 2);
    EXPECT_EQ(model.PopupState().OpenUnionCaption.toStdString(), "Раскрыть");
    EXPECT_FALSE(model.PopupState().OpenUnion) << "the last tab";
    // On the last tab there is nothing left to open, so the call must change nothing.
    model.OpenUnion();
    EXPECT_EQ(model.Tab(), 2);
}

} // namespace
