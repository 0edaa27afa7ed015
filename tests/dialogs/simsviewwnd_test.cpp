/*
 * Checks the window that sorts found fragments into tabs and lets them be retyped or deleted. The
 * fixture builds a study and fills the window in a set order: results first, then items, with
 * show() left to the test. Edits go into the study's results and are announced through OnChange,
 * which m_changes counts. The window state lives in a settings store shared by the process, so it
 * outlasts a window and is cleared before each test.
 */
#include "dialogs/simsviewwnd.h"

#include <memory>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "outside/vantarfix/vantarfix.h"
#include "pages/common/navstripview.h"
#include "reviewtest.h"
#include "support/studybuilder.h"

namespace {

// Stores the given window state, or deletes the stored one on null. If the section cannot be
// opened on null, nothing is done.
void storeState(const TWindowStateRecord* record)
{
    TSettingsStore& store = ProcessSettingsStore();
    if (record != nullptr) {
        WriteWindowState(store, TSimsViewWnd::StateName, *record);
    } else if (store.openSection(kDesktopSection, true)) {
        store.deleteValue(TSimsViewWnd::StateName);
        store.closeSection();
    }
}

class SimsWindowTest : public ::testing::Test
{
protected:
    SimsWindowTest()
    {
        // A size or sort order kept by an earlier test would otherwise replace the defaults
        // expected here.
        storeState(nullptr);
        m_settings.CompCols = 5;
        m_settings.EcgHotKeys = true;
        m_context.Settings = &m_settings;
        m_context.OwnerWidth = 1226;
        m_context.Screen = QSize(1920, 1080);
        m_beats = m_built.BeatPositions();
    }

    std::unique_ptr<TSimsViewWnd> window()
    {
        auto wnd = std::make_unique<TSimsViewWnd>(*m_built.Study, nullptr, m_context);
        wnd->OnChange = [this] { ++m_changes; };
        {
            // Only the first result is filled in: a find 150 samples after beat 3, reaching from 8
            // samples before its position to 10 after it. Its position equals that of the item
            // added below.
            std::vector<TCorrectionResult> results(3);
            results[0].Position = m_beats[3] + 150;
            results[0].QrsOnset = results[0].Position - 8;
            results[0].QrsEnd = results[0].Position + 10;
            wnd->SetResultArray(results);
        }
        // Group -1 leaves the choice to the window. These seven stand on existing beats and land
        // in the first tab; the item 150 samples after beat 3 has no complex and lands in the
        // second. The last item names its group, 2, itself.
        for (const int i : { 1, 2, 4, 6, 7, 8, 9 })
            wnd->AddItem(m_beats[static_cast<std::size_t>(i)], -1);
        wnd->AddItem(m_beats[3] + 150, -1);
        wnd->AddItem(m_beats[5] + 60, 2);
        return wnd;
    }

    testsupport::BuiltStudy m_built {};
    TAppSettings m_settings;
    TReviewContext m_context;
    std::vector<std::int32_t> m_beats;
    int m_changes = 0;
};

TEST_F(SimsWindowTest, OpensSizedWithItsTabsAndRetypesAFragment)
{
    auto wnd = window();
    // 5 x ((1226 - 236) div 5) + 32, height x 1080 x 0.8884 / 1920 halves up.
    EXPECT_EQ(wnd->width(), 1022);
    // 990 div 5 is 198, and 5 x 198 + 32 gives the width 1022. The height comes to about 510.7 and
    // is rounded to 511.
    EXPECT_EQ(wnd->height(), 511);
    // The target need not hit a fragment exactly: it lies 10 samples before the find, and the
    // window still opens on that find's tab.
    wnd->TargetPosition = m_beats[3] + 140;
    wnd->show();
    EXPECT_EQ(wnd->TabControl->currentIndex(), 1);
    EXPECT_EQ(wnd->TabControl->tabText(0), "Найдено в существующих комплексах (7)");
    EXPECT_EQ(wnd->TabControl->tabText(2), "Возможные ситуации наложения R на T (1)");
    EXPECT_EQ(wnd->LabelCount->text(), "1");
    EXPECT_EQ(wnd->LabelSelect->text(), "1");
    // No complex exists at the found position yet, so there is nothing to delete until a letter
    // button creates one.
    EXPECT_FALSE(wnd->ButtonDel->isEnabled());
    EXPECT_FALSE(wnd->ButtonUndo->isEnabled());
    EXPECT_EQ(wnd->NavPaint->Strip().Margin(), 3);
    wnd->LetterButtons[1]->click();
    EXPECT_EQ(m_changes, 1);
    EXPECT_TRUE(wnd->ButtonUndo->isEnabled());
    EXPECT_TRUE(wnd->ButtonDel->isEnabled());
    wnd->TabControl->setCurrentIndex(0);
    EXPECT_EQ(wnd->LabelCount->text(), "7");
    reviewtest::Snapshot(*wnd, "simsviewwnd");
    // Pressed from another tab, undo has to return to the tab of its fragment, take the new
    // complex out of the study and report a change of its own.
    wnd->ButtonUndo->click();
    EXPECT_EQ(m_changes, 2);
    EXPECT_EQ(wnd->TabControl->currentIndex(), 1);
    EXPECT_EQ(m_built.Study->Results->FindComplex(m_beats[3] + 150), nullptr);
    EXPECT_FALSE(wnd->ButtonUndo->isEnabled());
}

TEST_F(SimsWindowTest, DeletingAsksOnlyForSeveralAndTheItemsStay)
{
    auto wnd = window();
    wnd->show();
    int asked = 0;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        ++asked;
        EXPECT_EQ(box.MessageText(), "Удалить все выделенные комплексы?");
        EXPECT_EQ(box.windowTitle(), "Удаление");
        EXPECT_EQ(box.Kind(), 3);
        return kMrYes;
    });
    // One fragment is selected after opening, so this click deletes without a question. With all
    // seven selected, the next one asks once.
    wnd->ButtonDel->click();
    EXPECT_EQ(asked, 0);
    wnd->MenuSelectAll->trigger();
    wnd->ButtonDel->click();
    EXPECT_EQ(asked, 1);
    // Deleted complexes keep their place in the grid and show a dash for a letter, so the count
    // stays at 7.
    EXPECT_EQ(wnd->LabelCount->text(), "7");
    EXPECT_EQ(wnd->Model.CornerLetter(3), "—");
}

TEST_F(SimsWindowTest, EmptyGroupShowsOneEmptyRowAndNothingToDo)
{
    auto wnd = std::make_unique<TSimsViewWnd>(*m_built.Study, nullptr, m_context);
    // The group is given outright and there are no results, so the third tab stays empty.
    wnd->AddItem(m_beats[2], 0);
    wnd->show();
    wnd->TabControl->setCurrentIndex(2);
    // Even an empty group has two grid rows rather than none.
    EXPECT_EQ(wnd->Model.Grid.RowCount(), 2);
    EXPECT_EQ(wnd->LabelSelect->text(), "0");
    for (QToolButton* b : wnd->LetterButtons)
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(wnd->ButtonDel->isEnabled());
    EXPECT_FALSE(wnd->ButtonOk->isEnabled());
    reviewtest::Snapshot(*wnd, "simsviewwnd-empty");
}

TEST_F(SimsWindowTest, StoredStateKeepsTheSortAndRejectsSmallOrOddOnes)
{
    {
        // The inner scope destroys this window before the next one opens, so its sort order is in
        // the store by then.
        auto wnd = window();
        wnd->show();
        wnd->resize(700, 300);
        wnd->ComboSort->setCurrentIndex(1);
    }
    auto again = window();
    ASSERT_TRUE(again->StoredState().has_value());
    EXPECT_EQ(again->StoredState()->Extra2, 1);
    EXPECT_EQ(again->ComboSort->currentIndex(), 1);

    // A size of 700 by 300 was accepted above, so each record is turned down for one value: width
    // 599, height 239 or state 3.
    const TWindowStateRecord rejected[] = {
        { 10, 10, 599, 300, 0, 0, 1, 0 },
        { 10, 10, 700, 239, 0, 0, 1, 0 },
        { 10, 10, 700, 300, 3, 0, 1, 0 },
    };
    for (const TWindowStateRecord& r : rejected) {
        // Written anew in each pass, so that the window reads this record and not something left
        // from the pass before.
        storeState(&r);
        auto wnd = window();
        EXPECT_FALSE(wnd->StoredState().has_value()) << r.Width << "x" << r.Height << " state " << r.State;
        EXPECT_EQ(wnd->ComboSort->currentIndex(), 0);
    }
}

} // namespace
