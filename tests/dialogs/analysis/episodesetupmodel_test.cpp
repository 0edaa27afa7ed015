/*
 * Checks the editing of the episode table: showing its records as grid rows, moving them, changing
 * the hourly threshold and the report flag, and storing the outcome. Load fills Working, the edits
 * and Reset change that copy, and Ok compares it with the caller's table before it stores
 * anything. Row 0 is the heading, so row r stands for record r - 1, and the last two records stay
 * out of the grid and out of reach of its edits.
 */
#include "dialogs/analysis/episodesetupmodel.h"

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using settingsdialog::StoredEpisodeTable;

// Supplies a scratch store for the test of Ok; the other tests work on the model alone and need no
// store.
class EpisodeSetupStore : public settingsdialog::ScratchStoreTest
{
protected:
    TAppSettings m_settings;
};

using TKey = TEpisodeSetupModel::TKey;
using TKeyAction = TEpisodeSetupModel::TKeyAction;

} // namespace

TEST(EpisodeSetupModel, TheGridShowsHeadingsAndTheFirstEighteenRecords)
{
    TEpisodeSetupModel model;
    model.Load(StoredEpisodeTable());
    EXPECT_EQ(model.CellText(0, 0), "Наименование эпизодов");
    EXPECT_EQ(model.CellText(1, 0), "Эпизодов за час");
    EXPECT_EQ(model.CellText(2, 0), "Включать в отчет");
    EXPECT_EQ(model.CellText(0, 1), ViolateName(271));
    EXPECT_EQ(model.CellText(1, 2), "9");
    // The report column has no text even for an included record; the tick is read through
    // Included.
    EXPECT_EQ(model.CellText(2, 3), "");
    EXPECT_TRUE(model.Included(3));
    EXPECT_FALSE(model.Included(1));
    EXPECT_EQ(model.CellText(0, TEpisodeSetupModel::LastRow), ViolateName(513));
    EXPECT_EQ(model.CellText(0, TEpisodeSetupModel::RowCount), "") << "the heart-rate records are not shown";
    EXPECT_FALSE(model.Included(TEpisodeSetupModel::RowCount));
}

TEST(EpisodeSetupModel, MovesStayWithinTheShownRecords)
{
    TEpisodeSetupModel model;
    model.Load(StoredEpisodeTable());
    struct Case
    {
        int row;
        bool up;
        bool down;
    };
    // A move needs a shown record on the other side: row 1 has just the heading above it, and the
    // last row has the hidden heart-rate records below it.
    for (const Case c : { Case { 0, false, false }, Case { 1, false, true }, Case { 2, true, true },
             Case { TEpisodeSetupModel::LastRow, true, false } }) {
        model.CurrentRow = c.row;
        EXPECT_EQ(model.CanMoveUp(), c.up) << c.row;
        EXPECT_EQ(model.CanMoveDown(), c.down) << c.row;
    }

    // From the heading row nothing moves: there is no record above the first one to swap with.
    model.CurrentRow = 0;
    model.MoveDown();
    model.MoveUp();
    // Encoding turns the whole table into one value, so a single comparison covers its records and
    // their order.
    EXPECT_EQ(EncodeEpisodeParams(model.Working), EncodeEpisodeParams(StoredEpisodeTable()));
    EXPECT_EQ(model.CurrentRow, 0);

    // Row 3 is record 2. Moving it up swaps records 2 and 1, and the current row goes along to 2,
    // so the MoveDown that follows undoes the swap exactly.
    model.CurrentRow = 3;
    model.MoveUp();
    EXPECT_EQ(model.CurrentRow, 2);
    EXPECT_EQ(model.Working[1].Type, StoredEpisodeTable()[2].Type);
    EXPECT_EQ(model.Working[2].Type, StoredEpisodeTable()[1].Type);
    model.MoveDown();
    EXPECT_EQ(model.CurrentRow, 3);
    EXPECT_EQ(EncodeEpisodeParams(model.Working), EncodeEpisodeParams(StoredEpisodeTable()));
}

TEST(EpisodeSetupModel, TheHeartRateRecordsKeepTheirValuesThroughEveryEdit)
{
    TEpisodeSetupModel model;
    model.Load(StoredEpisodeTable());
    // Runs on past the last shown row on purpose: with eighteen records shown, rows 19 and 20
    // would be the hidden records 18 and 19, and every edit there must be ignored.
    for (int row = 0; row <= TEpisodeSetupModel::RowCount + 1; ++row) {
        model.CurrentRow = row;
        model.MoveDown();
        // MoveDown may have shifted the current row, so it is set again before the opposite move.
        model.CurrentRow = row;
        model.MoveUp();
        model.ToggleInclude(row);
        model.SetEpisodesPerHour(row, 77.0);
    }
    // Pushes repeatedly at the lower edge, where one move too many would swap a shown record with
    // a heart-rate one.
    model.CurrentRow = TEpisodeSetupModel::LastRow;
    for (int i = 0; i < 5; ++i)
        model.MoveDown();
    for (const std::size_t record : { 18u, 19u }) {
        EXPECT_EQ(model.Working[record].Type, StoredEpisodeTable()[record].Type);
        EXPECT_EQ(model.Working[record].Threshold, StoredEpisodeTable()[record].Threshold);
        EXPECT_EQ(model.Working[record].Include, StoredEpisodeTable()[record].Include);
    }
}

TEST(EpisodeSetupModel, ATypedValueIsTruncatedIntoTheEditsRange)
{
    struct Case
    {
        double typed;
        int stored;
    };
    // The fraction is dropped, not rounded, so 7.99 gives 7. The result is held to 0..100: 250
    // becomes 100 and -3 becomes 0.
    for (const Case c : { Case { 7.0, 7 }, Case { 7.99, 7 }, Case { 0.4, 0 }, Case { 100.0, 100 }, Case { 250.0, 100 },
             Case { -3.0, 0 } }) {
        TEpisodeSetupModel model;
        model.Load(DefaultViolateTypeTable());
        model.SetEpisodesPerHour(4, c.typed);
        // Row 4 edits record 3.
        EXPECT_EQ(model.Working[3].Threshold, c.stored) << c.typed;
        EXPECT_EQ(model.CellText(1, 4), std::to_string(c.stored));
    }
}

TEST(EpisodeSetupModel, KeysInTheEditGoBackToTheGridExceptWhereTheyStillMeanSomethingThere)
{
    constexpr int last = TEpisodeSetupModel::LastRow;
    struct Case
    {
        TKey key;
        int caret;
        int row;
        TKeyAction action;
    };
    // The columns are key, caret, row and action. Left leaves the edit at caret 0 and Right at
    // caret 2, the end of the text; elsewhere they move the caret. At the first row Up is
    // swallowed while PageUp stays with the edit, and Down and PageDown mirror this at the last
    // row. Home and End go to the grid even from the edge rows.
    const Case cases[] = {
        { TKey::Enter, 1, 5, TKeyAction::FocusGrid },
        { TKey::Left, 0, 5, TKeyAction::PassToGrid },
        { TKey::Left, 1, 5, TKeyAction::Edit },
        { TKey::Right, 2, 5, TKeyAction::PassToGrid }, // the text is 2 characters long
        { TKey::Right, 1, 5, TKeyAction::Edit },
        { TKey::Up, 1, 5, TKeyAction::PassToGrid },
        { TKey::Up, 1, 1, TKeyAction::Swallow },
        { TKey::PageUp, 1, 5, TKeyAction::PassToGrid },
        { TKey::PageUp, 1, 1, TKeyAction::Edit },
        { TKey::Down, 1, 5, TKeyAction::PassToGrid },
        { TKey::Down, 1, last, TKeyAction::Swallow },
        { TKey::PageDown, 1, last, TKeyAction::Edit },
        { TKey::PageDown, 1, 1, TKeyAction::PassToGrid },
        { TKey::Home, 1, 1, TKeyAction::PassToGrid },
        { TKey::End, 1, last, TKeyAction::PassToGrid },
        { TKey::Other, 0, 5, TKeyAction::Edit },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TEpisodeSetupModel::EditKeyAction(c.key, c.caret, 2, c.row), c.action)
            << static_cast<int>(c.key) << " row " << c.row << " caret " << c.caret;
}

TEST_F(EpisodeSetupStore, OkStoresOnlyAChangedTable)
{
    TViolateTypeTable current = StoredEpisodeTable();
    TEpisodeSetupModel model;
    model.Load(current);
    // Ok returns 2 when Working equals the caller's table, and then leaves the settings without an
    // entry.
    EXPECT_EQ(model.Ok(*m_store, m_settings, current), 2);
    EXPECT_FALSE(m_settings.EpisodeParams.has_value());

    model.CurrentRow = 4;
    model.MoveUp();
    model.MoveDown();
    EXPECT_EQ(model.Ok(*m_store, m_settings, current), 2) << "a move up and back down is no change";
    // Not even an empty section may appear in the store when nothing has changed.
    EXPECT_FALSE(sectionExists("Preference"));

    // Reset puts the default table into Working alone; the caller's table and the settings follow
    // with the next Ok, which sees a difference and returns 1.
    model.Reset();
    EXPECT_EQ(model.CellText(0, 1), "Желудочковые экстрасистолы");
    EXPECT_EQ(model.CellText(1, 1), "2");
    EXPECT_FALSE(model.Included(1));
    EXPECT_EQ(model.Ok(*m_store, m_settings, current), 1);
    // The caller's table is passed by reference and takes the new contents, so a later Ok would
    // compare against these.
    EXPECT_EQ(EncodeEpisodeParams(current), EncodeEpisodeParams(DefaultViolateTypeTable()));
    // Stops the test here if the optional is empty, since the next line reads its value.
    ASSERT_TRUE(m_settings.EpisodeParams.has_value());
    EXPECT_EQ(*m_settings.EpisodeParams, EncodeEpisodeParams(DefaultViolateTypeTable()));
}
