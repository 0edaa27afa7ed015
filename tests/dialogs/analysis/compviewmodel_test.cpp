/*
 * Checks the list of heart complexes under review against a synthetic study: opening at a target,
 * retyping and deleting the marked ones, and the window and button geometry. The caller fills
 * Complexes and ClassLetter, then calls Open; from there commands act on the marks in Grid, change
 * the beats in the study itself, update the list and fire OnChange. The tests therefore look at
 * three places after a command: the list, the study and the change counter.
 */
#include "dialogs/analysis/compviewmodel.h"

#include <climits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "reviewtest.h"
#include "support/studybuilder.h"

namespace {

testsupport::SyntheticOptions withPvcs()
{
    // One minute at 250 samples a second, with enough 'V' beats among the others for the tests
    // that need a list of one class.
    testsupport::SyntheticOptions o;
    o.Frames = 250 * 60;
    o.PvcEvery = 3;
    return o;
}

char classAt(const TResearch& study, std::int32_t position)
{
    const TComplex* beat = study.Results->FindComplex(position);
    // Returns 0 when no beat covers the position, which lets a test tell a deleted beat from a
    // retyped one.
    return beat != nullptr ? beat->Class : 0;
}

class CompViewModelTest : public ::testing::Test
{
protected:
    std::unique_ptr<TCompViewModel> open(std::vector<std::int32_t> positions, char classLetter)
    {
        auto model = std::make_unique<TCompViewModel>(*m_built.Study);
        // The callback holds the fixture's address, so the model must not outlive the test that
        // opened it.
        model->OnChange = [this] { ++m_changes; };
        model->Complexes = std::move(positions);
        model->ClassLetter = classLetter;
        model->Grid.SetColumns(4);
        // Open comes last because it works from the positions, class letter and column count set
        // above.
        model->Open();
        return model;
    }

    // Each test gets its own study, so retyped and deleted beats do not carry over to the next
    // one.
    testsupport::BuiltStudy m_built { withPvcs() };
    int m_changes = 0;
};

TEST_F(CompViewModelTest, RetypingOutOfTheClassRemovesTheComplexes)
{
    const std::vector<std::int32_t> ventricular = m_built.BeatPositions('V');
    ASSERT_GE(ventricular.size(), 8u);
    auto model = open(ventricular, 'V');
    reviewtest::Mark(model->Grid, { 2, 3, 5 });
    EXPECT_TRUE(model->Retype('N'));
    EXPECT_EQ(m_changes, 1);
    // The list holds class 'V', so beats turned into 'N' no longer belong to it. Taking out 2, 3
    // and 5 leaves old indexes 0, 1, 4, 6, 7 and so on, which puts old 4 at index 2 and old 6 at
    // index 3.
    EXPECT_EQ(model->Count(), static_cast<int>(ventricular.size()) - 3);
    for (const int i : { 2, 3, 5 })
        EXPECT_EQ(classAt(*m_built.Study, ventricular[i]), 'N') << i;
    // The first complex after the first removed one is current, and alone marked.
    EXPECT_EQ(model->Grid.Current(), 2);
    EXPECT_EQ(model->PositionAt(2), ventricular[4]);
    EXPECT_EQ(model->Grid.MarkedIndexes(), std::vector<int> { 2 });
    EXPECT_EQ(model->Positions()[3], ventricular[6]);
}

TEST_F(CompViewModelTest, RetypingMixedComplexesKeepsThemAndShowsTheNewLetter)
{
    const std::vector<std::int32_t> all = m_built.BeatPositions();
    const std::vector<std::int32_t> some(all.begin(), all.begin() + 6);
    // A class letter of 0 means a list of mixed classes, so a retyped beat has no reason to leave
    // it.
    auto model = open(some, 0);
    model->Grid.SelectAll();
    EXPECT_TRUE(model->Retype('A'));
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(model->Count(), 6);
    EXPECT_EQ(model->Grid.MarkedCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(model->CornerLetter(i), "A") << i;
    EXPECT_TRUE(model->AllMarkedAre('A'));
    EXPECT_FALSE(model->AllMarkedAre('N'));

    // The class they already have: nothing changes, nothing fires.
    EXPECT_FALSE(model->Retype('A'));
    EXPECT_EQ(m_changes, 1);
}

TEST_F(CompViewModelTest, DeletingTheLastComplexesLeavesAnEmptyGrid)
{
    const std::vector<std::int32_t> all = m_built.BeatPositions();
    const std::int32_t before = m_built.Study->Results->Complexes.Count();
    auto model = open({ all[1], all[2] }, 0);
    model->Grid.SelectAll();
    EXPECT_TRUE(model->DeleteMarked());
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(model->Count(), 0);
    // Deletion reaches the study's own beat list, not just the window's list of positions.
    EXPECT_EQ(m_built.Study->Results->Complexes.Count(), before - 2);
    EXPECT_EQ(classAt(*m_built.Study, all[1]), 0);
    EXPECT_EQ(model->Grid.Current(), -1);
    EXPECT_EQ(model->Grid.MarkedCount(), 0);
    const TCompViewModel::TButtons b = model->Buttons();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(b.LetterEnabled[i]) << i;
    EXPECT_FALSE(b.Delete);
    EXPECT_FALSE(b.Go);
    // With nothing marked, the command reports false and OnChange stays silent.
    EXPECT_FALSE(model->DeleteMarked());
    EXPECT_EQ(m_changes, 1);
}

TEST_F(CompViewModelTest, OpensAtTheTargetComplexOrTheCallersIndex)
{
    const std::vector<std::int32_t> all = m_built.BeatPositions();
    const std::vector<std::int32_t> listed { all[3], all[5], all[7], all[9] };
    std::int32_t gap = all[4];
    // Steps sample by sample out of the beat's extent to the first position no beat covers. The
    // assertion then makes sure this lies before the next beat.
    while (m_built.Study->Results->FindComplex(gap) != nullptr)
        ++gap;
    ASSERT_LT(gap, all[5]);
    // The numbers are target position, caller's index and index to open at. A target inside a
    // listed beat wins over the caller's index: all[7] is item 2 of the list, though the caller
    // says 1. An index of 9 is cut to 3, the last of four.
    const std::vector<reviewtest::OpenCase> cases = {
        { "a listed complex, inside its extent", all[7] + 3, 1, 2 },
        { "a complex not in the list: the first", all[4], 3, 0 },
        { "no complex there: the caller's index", gap, 3, 3 },
        { "-1: the caller's index", -1, 1, 1 },
        { "an index beyond the list is held to it", -1, 9, 3 },
    };
    for (const reviewtest::OpenCase& c : cases) {
        TCompViewModel model(*m_built.Study);
        model.Complexes = listed;
        reviewtest::ExpectOpensAt(model, c);
    }
}

TEST_F(CompViewModelTest, ListStaysRightWhenTheCallerReanalysesBetweenCommands)
{
    // The caller's OnChange rebuilds the whole beat list from copies, as a new analysis does:
    // every record the window might have held is freed.
    TResearch& study = *m_built.Study;
    auto model = open(m_built.BeatPositions(), 0);
    model->OnChange = [&] {
        ++m_changes;
        std::vector<TComplex> copies;
        // The values are copied out before Clear, which destroys the records they are read from.
        for (std::int32_t i = 0; i < study.Results->Complexes.Count(); ++i)
            copies.push_back(*study.Results->Complexes[i]);
        study.Results->Complexes.Clear();
        for (const TComplex& c : copies)
            study.Results->Complexes.Append(std::make_unique<TComplex>(c));
    };
    reviewtest::Mark(model->Grid, { 0 });
    EXPECT_TRUE(model->Retype('V'));
    reviewtest::Mark(model->Grid, { 1, 2 });
    EXPECT_TRUE(model->Retype('U'));
    reviewtest::Mark(model->Grid, { 2 });
    EXPECT_TRUE(model->DeleteMarked());
    EXPECT_EQ(m_changes, 3);
    // The positions are read afresh after the deletion. The model started with all beats and lost
    // the same one as the study, so the two counts must agree.
    const std::vector<std::int32_t> all = m_built.BeatPositions();
    EXPECT_EQ(classAt(study, model->PositionAt(0)), 'V');
    EXPECT_EQ(classAt(study, model->PositionAt(1)), 'U');
    EXPECT_EQ(model->CornerLetter(1), "U");
    EXPECT_EQ(model->Count(), static_cast<int>(all.size()));
}

TEST(CompViewLayout, InitialSizeAndButtonRow)
{
    // Six columns under a 1,226-pixel main window: 5 x 166 + 25.
    const TReviewSize size = ReviewWindowSize(1226, 6, 1920, 1080);
    EXPECT_EQ(size.Width, 855);
    EXPECT_EQ(size.Height, 427); // 855 x 1080 x 0.8884 / 1920 = 427.3
    // With no screen size there is no ratio to scale by, so the height comes from the width and a
    // fixed factor.
    EXPECT_EQ(ReviewWindowSize(1226, 6, 0, 0).Height, 570); // 855 x 0.6663 = 569.7

    // Delete at 400, 23 wide: c = 24; the rightmost visible button at 400 - 48 + 1.
    EXPECT_EQ(
        LetterButtonLefts(400, 23, { true, true, true, true, true }), (std::array<int, 5> { 257, 281, 305, 329, 353 }));
    const std::array<int, 5> withoutV = LetterButtonLefts(400, 23, { true, false, true, true, true });
    EXPECT_EQ(withoutV[0], 281); // N takes the hidden V's room
    EXPECT_EQ(withoutV[4], 353);
}

} // namespace
