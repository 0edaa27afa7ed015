/*
 * Drives the model of the complexes page through its public calls and checks what the page would
 * show: counts, headers, hints, marks, buttons and the navigation strip. The fixture lays out a
 * synthetic study and stands in for the page by means of hooks: the model reports moves through
 * OnPosition, reads the position back through Position and names the complex for the panel through
 * ShowComplexInfo. Tests walk from clusters (level 0) to families (1) and complexes (2), where
 * each level lists the content of the item current one level up. The model and the study's
 * TClusters share the selection, so several tests compare both. A test has to call layOut before
 * anything else.
 */
#include "pages/complexes/compmodel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compstudy.h"
#include "foundation/appsettings.h"
#include "core/format.h"
#include "study/signal/timebase.h"

namespace {

using testsupport::GroupSpec;

// The model over a two-minute study laid out by the specs; the page's position is a plain number
// that every move changes.
class CompModelTest : public ::testing::Test
{
protected:
    // May be called again within a test to replace the classes. The hooks go in before Update
    // because it may call them; clearing the moves afterwards leaves only those the test causes.
    // The position and shownInfo are not reset, so a test that depends on them sets or clears them
    // itself.
    void layOut(const std::vector<GroupSpec>& specs)
    {
        testsupport::LayOutClasses(built, specs);
        settings.CompCols = 6;
        model.OnPosition = [this](std::int32_t sample) {
            moves.push_back(sample);
            position = sample;
        };
        model.Position = [this] { return position; };
        model.ShowComplexInfo = [this](const TComplex* complex) { shownInfo.push_back(complex); };
        model.Update();
        moves.clear();
    }

    TClusters& clusters() { return built.Study->Results->Clusters; }
    // The index refers to the level open at the time of the call, so the same number names a
    // cluster's, a family's or a single complex.
    std::int32_t itemPosition(int index) { return clusters().GetItem(index)->Position; }
    std::string hint(int index) { return model.GridHint(index).toStdString(); }

    // The model is built from the study and the settings, so both are declared before it.
    testsupport::BuiltStudy built { testsupport::TwoMinutes() };
    TAppSettings settings;
    TCompModel model { *built.Study, settings };
    std::int32_t position = 0;
    std::vector<std::int32_t> moves;
    std::vector<const TComplex*> shownInfo;
};

// Four normal clusters: 21 complexes in one family, 12 in three, 5 in two, 2 in one; two
// ventricular clusters; one artefact.
const std::vector<GroupSpec> kMixed = {
    { 'N', 0, 0, 21 },
    { 'N', 1, 0, 5 },
    { 'N', 1, 1, 4 },
    { 'N', 1, 2, 3 },
    { 'N', 2, 0, 3 },
    { 'N', 2, 1, 2 },
    { 'N', 3, 0, 2 },
    { 'V', 0, 0, 3 },
    { 'V', 1, 0, 2 },
    { 'A', 0, 0, 1 },
};

TEST(CompWords, EndingsFollowTheNumber)
{
    struct Case
    {
        int n;
        const char* complex;
        const char* family;
    };
    // The last digit decides, except that 11 to 14 take the plural: 21 and 101 go like 1, but 111
    // goes like 11. The family word has only two forms, one for numbers that go like 1 and one for
    // the rest.
    const Case cases[] = { { 1, "", "е" }, { 2, "а", "ах" }, { 4, "а", "ах" }, { 5, "ов", "ах" }, { 11, "ов", "ах" },
        { 12, "ов", "ах" }, { 14, "ов", "ах" }, { 21, "", "е" }, { 22, "а", "ах" }, { 111, "ов", "ах" },
        { 101, "", "е" }, { 0, "ов", "ах" } };
    for (const Case& c : cases) {
        EXPECT_EQ(ComplexWordEnding(c.n).toStdString(), c.complex) << c.n;
        EXPECT_EQ(FamilyWordEnding(c.n).toStdString(), c.family) << c.n;
    }
}

TEST_F(CompModelTest, UpdateShowsTheNormalClustersWithCountsAndHeader)
{
    layOut(kMixed);
    EXPECT_EQ(model.ClassRow(), 0);
    EXPECT_EQ(model.Tab(), 0);
    EXPECT_EQ(model.Level(), 0);
    EXPECT_EQ(model.HeaderText().toStdString(), "Нормальные комплексы: Кластеры");
    EXPECT_EQ(model.TotalCount(), 4);
    EXPECT_EQ(model.SelectedCount(), 1);
    // The normal row sums its clusters, 21 + 12 + 5 + 2 = 40, and the ventricular row 3 + 2 = 5. A
    // dash marks a class without complexes in a study that has some.
    const char* counts[] = { "40", "5", "—", "1", "—" };
    for (int row = 0; row < kCompClassRows; ++row)
        EXPECT_EQ(model.CountText(row).toStdString(), counts[row]) << row;
    EXPECT_EQ(model.RowStyle(0), TClassRowStyle::Current);
    EXPECT_EQ(model.RowStyle(1), TClassRowStyle::Normal);
    EXPECT_EQ(model.RowStyle(2), TClassRowStyle::Grey);
    model.DropRow = 2;
    EXPECT_EQ(model.RowStyle(2), TClassRowStyle::DropTarget) << "the drop target comes first";
}

TEST_F(CompModelTest, GreyRowsCannotBeChosenAndAStudyWithoutComplexesShowsNoCounts)
{
    layOut(kMixed);
    EXPECT_FALSE(model.ChooseClassRow(2));
    EXPECT_EQ(model.ClassRow(), 0);

    // With no complexes at all the counts are empty strings instead of dashes, no row can be
    // chosen and the header names only the level. The class buttons stay visible but disabled, 24
    // pixels apart from 8 to 104.
    layOut({});
    EXPECT_FALSE(model.ClassShown());
    for (int row = 0; row < kCompClassRows; ++row) {
        EXPECT_EQ(model.CountText(row).toStdString(), "") << row;
        EXPECT_FALSE(model.ChooseClassRow(row)) << row;
    }
    EXPECT_EQ(model.HeaderText().toStdString(), "Кластеры");
    EXPECT_EQ(model.TotalCount(), 0);
    EXPECT_EQ(model.SelectedCount(), 0);
    const TClassButtons buttons = model.Buttons();
    for (int row = 0; row < kCompClassRows; ++row) {
        EXPECT_TRUE(buttons.Visible[row]);
        EXPECT_FALSE(buttons.Enabled[row]);
        EXPECT_EQ(buttons.Left[row], 8 + 24 * row);
    }
    EXPECT_FALSE(buttons.Delete);
}

TEST_F(CompModelTest, ShowClassFallsBackToTheNextClassWithComplexes)
{
    struct Case
    {
        const char* name;
        std::vector<GroupSpec> specs;
        char shown; // the class shown before
        char asked;
        int row; // the row shown after
    };
    // When the class asked for is empty, the search starts after the class shown before, not after
    // the one asked for: from A, asking for P ends at U (row 4), although A itself has a complex.
    // If nothing follows, it starts again from the top.
    const Case cases[] = {
        { "after V comes A", kMixed, 'V', 'P', 3 },
        { "after V nothing: from the top", { { 'N', 0, 0, 3 }, { 'V', 0, 0, 2 } }, 'V', 'P', 0 },
        { "after A nothing but U", { { 'N', 0, 0, 3 }, { 'A', 0, 0, 1 }, { 'U', 0, 0, 1 } }, 'A', 'P', 4 },
        { "a class with complexes is shown", kMixed, 'N', 'V', 1 },
        { "an unknown letter shows none", kMixed, 'N', 'X', -1 },
        { "no complexes at all", {}, 'N', 'P', -1 },
    };
    for (const Case& c : cases) {
        layOut(c.specs);
        model.ShowClass(c.shown);
        model.ShowClass(c.asked);
        EXPECT_EQ(model.ClassRow(), c.row) << c.name;
    }
}

// The division is whole: 23 / 6 = 3, plus 2 makes 5 rows. Item 22 lies in row 22 / 6 + 1 = 4, the
// last one when rows are counted from 0.
TEST_F(CompModelTest, TwentyThreeItemsInSixColumnsTakeFiveRows)
{
    std::vector<GroupSpec> specs;
    for (int c = 0; c < 23; ++c)
        specs.push_back({ 'N', c, 0, 1 });
    layOut(specs);
    EXPECT_EQ(model.TotalCount(), 23);
    EXPECT_EQ(model.Grid.Columns(), 6);
    EXPECT_EQ(model.Grid.RowCount(), 5) << "23 div 6 + 2";
    EXPECT_EQ(model.Grid.CellOf(22).Row, 4);
}

TEST_F(CompModelTest, HeadersByClassAndLevel)
{
    layOut(kMixed);
    model.ChooseClassRow(1);
    EXPECT_EQ(model.HeaderText().toStdString(), "Желудочковые комплексы: Кластеры");
    model.ChangeTab(1, true);
    EXPECT_EQ(model.HeaderText().toStdString(), "Желудочковые комплексы: Семейства");
    // At the level of single complexes the header drops its level part and names just the class.
    model.ChangeTab(2, true);
    EXPECT_EQ(model.HeaderText().toStdString(), "Желудочковые комплексы");
}

TEST_F(CompModelTest, AnotherClassReturnsToTabZeroAndTheSameClassStays)
{
    layOut(kMixed);
    model.ChangeTab(2, true);
    ASSERT_EQ(model.Level(), 2);
    // Choosing the class already shown succeeds but keeps the open tab; only a real change of
    // class goes back to the clusters and asks for a new superimposition.
    EXPECT_TRUE(model.ChooseClassRow(0));
    EXPECT_EQ(model.Tab(), 2) << "the class shown: nothing changes";
    EXPECT_TRUE(model.ChooseClassRow(1));
    EXPECT_EQ(model.ClassRow(), 1);
    EXPECT_EQ(model.Tab(), 0);
    EXPECT_EQ(model.Level(), 0);
    EXPECT_TRUE(model.ImpoPending);
}

TEST_F(CompModelTest, ClassButtonsSkipTheShownClass)
{
    layOut(kMixed);
    model.ChooseClassRow(1);
    const TClassButtons buttons = model.Buttons();
    EXPECT_FALSE(buttons.Visible[1]);
    EXPECT_FALSE(buttons.Enabled[1]);
    // The buttons close up over the hidden one, so row 2 takes the place at 32 that row 1 would
    // have had. The -1 is a filler for the hidden row and is not compared. The empty classes of
    // rows 2 and 4 keep their buttons enabled.
    const int lefts[] = { 8, -1, 32, 56, 80 };
    for (int row : { 0, 2, 3, 4 }) {
        EXPECT_TRUE(buttons.Enabled[row]);
        EXPECT_EQ(buttons.Left[row], lefts[row]) << row;
    }
    EXPECT_TRUE(buttons.Delete);
}

TEST_F(CompModelTest, HintsNameTheGroupSizes)
{
    layOut(kMixed);
    // Item 0 is current after layOut, and its hint is the one that also offers the quick menu.
    EXPECT_EQ(hint(0),
        "|Состав кластера: 21 комплекс в 1 семействе     <Shift>, <Ctrl> - выделение     <Пробел> - быстрое меню");
    EXPECT_EQ(hint(1), "|Состав кластера: 12 комплексов в 3 семействах     <Shift>, <Ctrl> - выделение");
    EXPECT_EQ(hint(2), "|Состав кластера: 5 комплексов в 2 семействах     <Shift>, <Ctrl> - выделение");
    EXPECT_EQ(hint(4), "") << "no item";
    EXPECT_EQ(model.ThumbAt(1).Label.toStdString(), "12");
    EXPECT_EQ(model.ThumbAt(1).Letter.toStdString(), "N");

    model.Choose(1);
    model.ChangeTab(1, true);
    EXPECT_EQ(hint(1), "|Состав семейства: 4 комплекса     <Shift>, <Ctrl> - выделение");
    EXPECT_EQ(model.ThumbAt(2).Label.toStdString(), "3");

    model.ChangeTab(2, true);
    const std::int32_t at = clusters().GetItem(0)->Position;
    const std::string moment = core::FormatDateTime("ddddd tt", SampleToDateTime(built.Study->TimeBase(), at));
    // rfind with start 0 can match only at the beginning, so this is a prefix test that leaves the
    // rest of the hint open.
    EXPECT_EQ(hint(0).rfind("|Позиция комплекса: " + moment + "     <Shift>, <Ctrl> - выделение", 0), 0u) << hint(0);
    EXPECT_EQ(model.ThumbAt(0).Label.toStdString(), core::TimeToStr(SampleToDateTime(built.Study->TimeBase(), at)));
}

TEST_F(CompModelTest, CountingLeavesTheSelectionAsItWas)
{
    layOut(kMixed);
    // Indexes other than 0 are chosen at every level, so a call that reset the selection instead
    // of restoring it would be noticed.
    model.Choose(1);
    model.ChangeTab(1, true);
    model.Choose(2);
    model.ChangeTab(2, true);
    model.Choose(1);
    // A reference to the live clusters, while the next line copies the four indexes; the
    // comparison further down therefore sees any change.
    const TClusters& c = clusters();
    const auto before = std::vector<std::int32_t> { c.CurClass, c.CurCluster, c.CurFamily, c.CurComplex };
    model.CountClasses();
    (void)model.GridHint(0);
    model.DrawNavStrip();
    EXPECT_EQ((std::vector<std::int32_t> { c.CurClass, c.CurCluster, c.CurFamily, c.CurComplex }), before);
    EXPECT_EQ(c.HoldCurrent, 0);
}

TEST_F(CompModelTest, ChoosingCellsUnderTheShiftState)
{
    layOut(kMixed);
    model.ChangeTab(1, true); // the 21 complexes' family
    model.ChangeTab(2, true);
    ASSERT_EQ(model.TotalCount(), 21);

    const std::vector<int> before = model.Grid.MarkedIndexes();
    const int current = model.Grid.Current();
    // The items run from 0 to 20, so 21 is a cell without an item: the call reports failure and
    // must leave marks, current item and position alone.
    EXPECT_FALSE(model.Choose(21)) << "the empty cell of the last row";
    EXPECT_EQ(model.Grid.MarkedIndexes(), before);
    EXPECT_EQ(model.Grid.Current(), current);
    EXPECT_TRUE(moves.empty());

    model.Grid.SetCount(model.Grid.Count()); // nothing marked
    // Shift marks the whole range from the current item, 0, to the one chosen, 3, which makes
    // four.
    model.Grid.SetShift(thumbs::TShift::Shift);
    EXPECT_TRUE(model.Choose(3));
    EXPECT_EQ(model.Grid.MarkedIndexes(), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(model.SelectedCount(), 4);

    model.Grid.SetShift(thumbs::TShift::None);
    model.Choose(5);
    // Ctrl would normally take the mark off item 5, but the last mark is kept, so the selection
    // does not become empty.
    model.Grid.SetShift(thumbs::TShift::Ctrl);
    EXPECT_TRUE(model.Choose(5));
    EXPECT_EQ(model.Grid.MarkedIndexes(), (std::vector<int> { 5 })) << "the only mark stays";
}

TEST_F(CompModelTest, ArrowsWrapBetweenRowsAndStopAtTheLastItem)
{
    layOut(kMixed);
    model.ChangeTab(1, true);
    model.ChangeTab(2, true); // 21 complexes: rows of 6, the last row 3
    model.Choose(5);
    // Item 5 ends the first row of six, so a step to the right goes on to item 6 at the start of
    // the next row.
    model.Choose(model.Grid.MoveTarget(thumbs::TGridMove::Right, 3));
    EXPECT_EQ(model.Grid.Current(), 6);
    EXPECT_EQ(model.Grid.CellOf(6).Column, 1);
    model.Choose(20);
    // A negative target means there is nowhere to go. Choose refuses it and keeps the current
    // item, so callers can pass the result on unchecked.
    EXPECT_LT(model.Grid.MoveTarget(thumbs::TGridMove::Right, 3), 0);
    EXPECT_FALSE(model.Choose(model.Grid.MoveTarget(thumbs::TGridMove::Right, 3)));
    EXPECT_EQ(model.Grid.Current(), 20);
    model.Choose(model.Grid.MoveTarget(thumbs::TGridMove::Last, 3));
    EXPECT_EQ(model.Grid.Current(), 20);
}

// With SyncByKeys on, choosing an item moves the position and Enter adds nothing; with it off,
// choosing leaves the position alone and Enter or a left press moves it. The setting is changed
// after the model was built, so the model has to read it at each call.
TEST_F(CompModelTest, SyncByKeysDecidesWhetherChoosingMovesThePosition)
{
    layOut(kMixed);
    settings.SyncByKeys = true;
    model.Choose(2);
    EXPECT_EQ(moves, (std::vector<std::int32_t> { itemPosition(2) }));

    moves.clear();
    settings.SyncByKeys = false;
    model.Choose(3);
    EXPECT_TRUE(moves.empty()) << "arrows and clicks leave the position";
    model.Enter();
    EXPECT_EQ(moves, (std::vector<std::int32_t> { itemPosition(3) }));
    moves.clear();
    model.Press(true);
    EXPECT_EQ(moves, (std::vector<std::int32_t> { itemPosition(3) })) << "a left press moves it";
    moves.clear();
    model.Press(false);
    EXPECT_TRUE(moves.empty());
    settings.SyncByKeys = true;
    model.Enter();
    EXPECT_TRUE(moves.empty());
}

TEST_F(CompModelTest, DoubleClickOpensTheFamiliesWithoutMovingThePosition)
{
    layOut(kMixed);
    settings.SyncByKeys = false;
    model.Choose(1);
    // Written directly and not through OnPosition, so it leaves no entry in moves.
    position = 7;
    model.DoubleClick(1);
    // The calls come in this order because the pending double click is used up by the press that
    // follows. That press must not move the position; the one after it acts normally again.
    model.Press(true); // the press of the double click
    EXPECT_EQ(model.Tab(), 1);
    EXPECT_EQ(model.Level(), 1);
    EXPECT_EQ(model.TotalCount(), 3) << "the families of the cluster clicked";
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(model.DblClickPending());
    model.Press(true);
    EXPECT_EQ(moves.size(), 1u) << "the next press is a press again";

    model.DoubleClick(-1);
    model.Press(true);
    EXPECT_EQ(model.Tab(), 1) << "no item under the mouse: no level opens";
}

TEST_F(CompModelTest, OpeningTheComplexesAtThePositionSelectsThatComplex)
{
    layOut(kMixed);
    model.Choose(1);
    model.ChangeTab(1, true); // the families of the 12-complex cluster: 5, 4, 3
    model.Choose(0);
    const TUnionParams* family = clusters().CurrentFamily();
    // Guards the index 3 below, which counts from 0 and therefore needs at least four complexes.
    ASSERT_EQ(family->Complexes.size(), 5u);
    const TComplex* third = family->Complexes[3];
    // The position lies 50 samples past the complex's own, so the match has to go by extent and
    // not by an equal position.
    position = third->Position + 50; // inside its extent
    shownInfo.clear();
    model.DoubleClick(0);
    model.Press(true);
    EXPECT_EQ(model.Level(), 2);
    EXPECT_EQ(model.Grid.Current(), 3);
    EXPECT_EQ(clusters().CurComplex, 3);
    // Exactly one call is expected: the panel must not first show another complex of the family
    // and then change to this one.
    EXPECT_EQ(shownInfo, (std::vector<const TComplex*> { third }));
}

// Starts at the normal clusters, so class, cluster, family and complex all have to change in one
// call.
TEST_F(CompModelTest, ShowComplexClassOpensTabTwoOnTheComplex)
{
    layOut(kMixed);
    // The second ventricular cluster's second complex.
    const TUnionParams& cluster = *clusters().Classes[1][1];
    const TComplex* complex = cluster.Families[0]->Complexes[1];
    EXPECT_TRUE(model.ShowComplexClass(complex));
    EXPECT_EQ(model.ClassRow(), 1);
    EXPECT_EQ(model.Tab(), 2);
    EXPECT_EQ(model.Level(), 2);
    EXPECT_EQ(model.Grid.Current(), 1);
    EXPECT_EQ(model.Grid.MarkedIndexes(), (std::vector<int> { 1 }));
    EXPECT_EQ(clusters().GetItem(model.Grid.Current()), complex);
    EXPECT_EQ(model.HeaderText().toStdString(), "Желудочковые комплексы");

    // The copy has equal fields but another address, so the complex must be found by identity. A
    // failed search leaves the grid as it was.
    TComplex stranger = *complex;
    EXPECT_FALSE(model.ShowComplexClass(&stranger)) << "not grouped";
    EXPECT_FALSE(model.ShowComplexClass(nullptr));
    EXPECT_EQ(model.Grid.Current(), 1);
}

TEST_F(CompModelTest, RebuildGivesWayWhenTheClassLostItsComplexes)
{
    layOut(kMixed);
    model.ChooseClassRow(3); // the one artefact
    TComplex* artefact = clusters().GetItem(0);
    // This changes the clusters without the model's knowledge, so Rebuild has to follow before its
    // rows and counts are read.
    clusters().RemoveComplex(artefact);
    model.Rebuild();
    EXPECT_EQ(model.ClassRow(), 0) << "nothing after A but U, empty: from the top";
    EXPECT_EQ(model.CountText(3).toStdString(), "—");
}

TEST_F(CompModelTest, StripOfAClusterTicksEveryFamilyAndPicksTheNearestAcrossThem)
{
    layOut(kMixed);
    model.Choose(1); // three families
    // At cluster level the strip has one sequence per family, here with 5 + 4 + 3 = 12 positions.
    const auto& strip = model.StripPositions();
    ASSERT_EQ(strip.size(), 3u);
    EXPECT_EQ(strip[0].size() + strip[1].size() + strip[2].size(), 12u);
    EXPECT_FALSE(model.StripCurrent().Valid()) << "no current line above level 2";

    thumbs::TNavStrip nav;
    // The spans only point into the strip's own vectors, so those must stay in place while the
    // spans are in use.
    std::vector<std::span<const std::int32_t>> sequences(strip.begin(), strip.end());
    nav.SetSequences(sequences);
    nav.SetStudyLength(static_cast<std::int32_t>(built.Ecg.Frames));
    nav.SetWidth(1000);
    const std::int32_t target = strip[2][1];
    // Two minutes over 1000 pixels make 120 ms per pixel, so the x value alone cannot give the
    // sample back. The hover has to find the nearest tick and return its exact position.
    const thumbs::TStripItem hover = nav.HoverAt(nav.SampleToX(target));
    EXPECT_EQ(model.StripSample(hover), target);
    EXPECT_NE(model.StripHint(0, hover).toStdString().find(
                  core::FormatDateTime("ddddd tt", SampleToDateTime(built.Study->TimeBase(), target))),
        std::string::npos);

    model.StripPick(hover);
    EXPECT_EQ(moves.back(), target);
    // Above the complexes a click on the strip moves the position but opens no level.
    EXPECT_EQ(model.Level(), 0);
}

TEST_F(CompModelTest, StripClickAtLevelTwoMakesTheComplexThereCurrent)
{
    layOut(kMixed);
    model.ChangeTab(1, true);
    model.ChangeTab(2, true);
    // With the setting off, Choose would leave the position alone; a click on the strip moves it
    // all the same.
    settings.SyncByKeys = false;
    // Sequence 0, entry 7: at this level the strip entry and the grid index are the same number,
    // so the grid, the strip's current line and CurComplex must all agree on 7.
    const thumbs::TStripItem item { 0, 7 };
    model.StripPick(item);
    EXPECT_EQ(position, model.StripPositions()[0][7]);
    EXPECT_EQ(model.Grid.Current(), 7);
    EXPECT_EQ(model.StripCurrent(), item);
    EXPECT_EQ(clusters().CurComplex, 7);
}

} // namespace
