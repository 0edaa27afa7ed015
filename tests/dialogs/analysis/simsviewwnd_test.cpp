/*
 * Drives the real window over a synthetic study through its buttons, menus, keys and mouse events.
 * The fixture clears the stored window state and fixes the column count and screen size, so that
 * size and sort order are known beforehand; window() then fills three tabs with seven, one and one
 * items. Tests set the target before showing the window, since that decides the tab and item it
 * opens at. Results are read from the labels, the enabled state of the controls, the navigation
 * strip, the model and the study's complexes.
 */
#include "dialogs/analysis/simsviewwnd.h"

#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/bevelbox.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"
#include "outside/vantarfix/vantarfix.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "reviewtest.h"
#include "support/pagecontextkit.h"
#include "support/studybuilder.h"

namespace {

// A null record removes the stored value, so the next window finds no state; otherwise the record
// replaces what was stored.
void storeState(TSettingsStore& store, const TWindowStateRecord* record)
{
    if (record != nullptr) {
        WriteWindowState(store, TSimsViewWnd::StateName, *record);
    } else if (store.openSection(kDesktopSection, true)) {
        store.deleteValue(TSimsViewWnd::StateName);
        store.closeSection();
    }
}

// The event goes straight to the given widget, without moving the real pointer and with no button
// held, and has been handled when this returns.
void moveMouse(QWidget* target, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// Opens the grid's context menu at the item's cell as a right click does, and closes the menu
// once it shows.
void contextMenuAt(TSimsViewWnd& wnd, int index)
{
    QWidget* viewport = wnd.Grid->viewport();
    const QPoint at = wnd.Grid->CellRect(index).center();
    // Queued before the event is sent, because a menu running its own event loop would keep
    // sendEvent from returning until something closed it.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
}

class SimsWindowTest : public ::testing::Test
{
protected:
    SimsWindowTest()
    {
        // A state left in the store would change the size and sort order the tests count on.
        storeState(m_kit.Store, nullptr);
        m_settings.CompCols = 5;
        m_settings.EcgHotKeys = true;
        m_place.OwnerWidth = 1226;
        m_place.Screen = QSize(1920, 1080);
        m_beats = m_built.BeatPositions();
    }

    // Tab 0 gets seven beats, tab 1 the gap after beat 3, and tab 2 a point in beat 5's T wave,
    // which is put there by its explicit group number.
    std::unique_ptr<TSimsViewWnd> window()
    {
        auto wnd = std::make_unique<TSimsViewWnd>(m_kit.Context(*m_built.Study), nullptr, m_place);
        wnd->OnChange = [this] { ++m_changes; };
        {
            // Only the first entry is filled, with absolute samples. The array dies at the end of
            // this block, so the window must not depend on it afterwards.
            std::vector<TCorrectionResult> results(3);
            results[0].Position = m_beats[3] + 150;
            results[0].QrsOnset = results[0].Position - 8;
            results[0].QrsEnd = results[0].Position + 10;
            wnd->SetResultArray(results);
        }
        for (const int i : { 1, 2, 4, 6, 7, 8, 9 })
            wnd->AddItem(m_beats[static_cast<std::size_t>(i)], -1);
        wnd->AddItem(m_beats[3] + 150, -1);
        wnd->AddItem(m_beats[5] + 60, 2);
        return wnd;
    }

    testsupport::BuiltStudy m_built {};
    testsupport::PageContextKit m_kit;
    // Refers into m_kit, so it has to be declared after it: members are initialised in the order
    // of declaration.
    TAppSettings& m_settings = m_kit.Settings;
    TReviewPlace m_place;
    std::vector<std::int32_t> m_beats;
    int m_changes = 0;
};

TEST_F(SimsWindowTest, OpensSizedWithItsTabsAndRetypesAFragment)
{
    auto wnd = window();
    // 5 x ((1226 - 236) div 5) + 32, height x 1080 x 0.8884 / 1920 halves up.
    EXPECT_EQ(wnd->width(), 1022);
    // The width is 5 x 198 + 32 = 1022, and 1022 x 1080 x 0.8884 / 1920 is about 510.7, which
    // rounds to 511.
    EXPECT_EQ(wnd->height(), 511);
    // Ten samples short of the gap item, the nearest of the nine, so the window opens on tab 1.
    wnd->TargetPosition = m_beats[3] + 140;
    wnd->show();
    EXPECT_EQ(wnd->TabControl->currentIndex(), 1);
    EXPECT_EQ(wnd->TabControl->tabText(0), "Найдено в существующих комплексах (7)");
    EXPECT_EQ(wnd->TabControl->tabText(2), "Возможные ситуации наложения R на T (1)");
    EXPECT_EQ(wnd->LabelCount->text(), "1");
    EXPECT_EQ(wnd->LabelSelect->text(), "1");
    // No complex covers the gap item yet, so there is nothing to delete until a letter makes one.
    EXPECT_FALSE(wnd->ButtonDel->isEnabled());
    EXPECT_FALSE(wnd->ButtonUndo->isEnabled());
    EXPECT_EQ(wnd->NavPaint->Strip().Margin(), 3);
    // Button 1 stands for V; button 0 stands for N.
    wnd->LetterButtons[1]->click();
    EXPECT_EQ(m_changes, 1);
    EXPECT_TRUE(wnd->ButtonUndo->isEnabled());
    EXPECT_TRUE(wnd->ButtonDel->isEnabled());
    wnd->TabControl->setCurrentIndex(0);
    EXPECT_EQ(wnd->LabelCount->text(), "7");
    reviewtest::Snapshot(*wnd, "simsviewwnd");
    // Pressed while tab 0 is shown, so undoing has to go back to tab 1, where the edit was made,
    // and to take the new complex out of the study.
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
    const int answer = kMrYes;
    // The script keeps references to both variables, so they are declared first and outlive it.
    ScopedMessageScript script(reviewtest::AnswerDeleteQuestion(asked, answer));
    // One item is marked after opening, and a single deletion goes through without the question.
    wnd->ButtonDel->click();
    EXPECT_EQ(asked, 0);
    wnd->MenuSelectAll->trigger();
    wnd->ButtonDel->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(wnd->LabelCount->text(), "7");
    // Item 3 was not part of the first deletion, so its dash shows that the second one went
    // through after the answer yes. The count of 7 shows that the items themselves stay.
    EXPECT_EQ(wnd->Model.CornerLetter(3), "—");
}

TEST_F(SimsWindowTest, EmptyGroupShowsOneEmptyRowAndNothingToDo)
{
    auto wnd = std::make_unique<TSimsViewWnd>(m_kit.Context(*m_built.Study), nullptr, m_place);
    wnd->AddItem(m_beats[2], 0);
    wnd->show();
    // Nothing was added to group 2. The labels and buttons have to follow the switch, as beat 2 in
    // tab 0 could be edited.
    wnd->TabControl->setCurrentIndex(2);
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
        auto wnd = window();
        wnd->show();
        wnd->resize(700, 300);
        // The window is destroyed at the end of this block, so its state has to be in the store by
        // the time the next one looks for it.
        wnd->ComboSort->setCurrentIndex(1);
    }
    auto again = window();
    ASSERT_TRUE(again->StoredState().has_value());
    EXPECT_EQ(again->StoredState()->Extra2, 1);
    EXPECT_EQ(again->ComboSort->currentIndex(), 1);

    // Each record departs from 700 by 300 with state 0 in one value: width 599, height 239 or
    // state 3. One such value discards the record as a whole, so the sort order falls back to 0 as
    // well.
    const TWindowStateRecord rejected[] = {
        { 10, 10, 599, 300, 0, 0, 1, 0 },
        { 10, 10, 700, 239, 0, 0, 1, 0 },
        { 10, 10, 700, 300, 3, 0, 1, 0 },
    };
    for (const TWindowStateRecord& r : rejected) {
        storeState(m_kit.Store, &r);
        auto wnd = window();
        EXPECT_FALSE(wnd->StoredState().has_value()) << r.Width << "x" << r.Height << " state " << r.State;
        EXPECT_EQ(wnd->ComboSort->currentIndex(), 0);
    }
}

TEST_F(SimsWindowTest, ContextMenuClicksAtItsPointWhenOneItemIsMarked)
{
    auto wnd = window();
    wnd->show();
    ASSERT_EQ(wnd->TabControl->currentIndex(), 0);
    // Makes item 0 differ from item 3, so the menu entries below show which of the two they were
    // set for.
    wnd->LetterButtons[1]->click(); // item 0 becomes V
    ASSERT_EQ(wnd->Model.CornerLetter(0), "V");

    // One mark: it moves to the item under the menu, and the entries follow that item (N).
    contextMenuAt(*wnd, 3);
    EXPECT_EQ(wnd->Model.Grid.Current(), 3);
    EXPECT_EQ(wnd->Model.Grid.MarkedIndexes(), std::vector<int> { 3 });
    EXPECT_EQ(wnd->LabelSelect->text(), "1");
    // Item 3 is N already, so N is off and V is on; for item 0 it would be the other way round.
    EXPECT_FALSE(wnd->MenuLetters[0]->isEnabled());
    EXPECT_TRUE(wnd->MenuLetters[1]->isEnabled());
    EXPECT_TRUE(wnd->MenuUndo->isEnabled());

    // Several marks: the menu acts on them and moves nothing.
    wnd->Grid->SelectAll();
    contextMenuAt(*wnd, 5);
    EXPECT_EQ(wnd->Model.Grid.MarkedCount(), 7);
    EXPECT_EQ(wnd->Model.Grid.Current(), 3);
}

TEST_F(SimsWindowTest, MovingOverTheWindowBevelOrGridForgetsTheHoveredMark)
{
    auto wnd = window();
    wnd->show();
    // Takes the x of item 4's mark from the strip itself, so the pointer is sure to hit a mark.
    const int x = wnd->NavPaint->Strip().SampleToX(wnd->Model.PositionAt(4));
    QWidget* const elsewhere[] = { wnd.get(), wnd->BevelBox, wnd->Grid->viewport() };
    for (QWidget* target : elsewhere) {
        // Hovers anew for each target, since the one before has cleared the mark. Without the
        // check that follows, a missed hover would let the test pass for nothing.
        moveMouse(wnd->NavPaint, QPoint(x, 10));
        ASSERT_TRUE(wnd->NavPaint->Hover().Valid());
        moveMouse(target, QPoint(5, 5));
        EXPECT_FALSE(wnd->NavPaint->Hover().Valid()) << target->metaObject()->className();
    }
}

TEST_F(SimsWindowTest, SwitchingTabsKeepsEachGroupsItemMarkedAloneAndDrawsOnlyAfterwards)
{
    auto wnd = window();
    wnd->show();
    // Item 4 is current because it is marked last. The switch away and back drops the mark on item
    // 1 and keeps item 4.
    reviewtest::Mark(wnd->Model.Grid, { 1, 4 });
    wnd->TabControl->setCurrentIndex(1);
    EXPECT_FALSE(wnd->SuppressDraw);
    EXPECT_EQ(wnd->LabelCount->text(), "1");
    // The strip holds the positions of the shown group alone, here the single gap item.
    EXPECT_EQ(wnd->NavPaint->Strip().Sequences().front().size(), 1u);
    wnd->TabControl->setCurrentIndex(0);
    EXPECT_EQ(wnd->Model.Grid.Current(), 4);
    EXPECT_EQ(wnd->Model.Grid.MarkedIndexes(), std::vector<int> { 4 });
    EXPECT_EQ(wnd->LabelSelect->text(), "1");
    EXPECT_EQ(wnd->NavPaint->Current().Index, 4);

    // While the draw is held off the grid paints no thumbnail; afterwards each visible item's.
    int drawn = 0;
    // Keeps the window's own callback and wraps it, so the grid still gets its pictures while the
    // calls that return one are counted.
    const auto thumb = wnd->Grid->Thumb;
    wnd->Grid->Thumb = [&](int index) {
        const QImage* picture = thumb(index);
        drawn += picture != nullptr ? 1 : 0;
        EXPECT_LT(index, wnd->Model.Count());
        return picture;
    };
    wnd->SuppressDraw = true;
    // Grabbing paints the viewport at once, so the count can be read on the next line.
    wnd->Grid->viewport()->grab();
    EXPECT_EQ(drawn, 0);
    wnd->SuppressDraw = false;
    wnd->Grid->viewport()->grab();
    // One picture for each of the seven items in tab 0, which all fit into the viewport.
    EXPECT_EQ(drawn, 7);
}

TEST_F(SimsWindowTest, LetterKeyMakesAComplexWithTheBoundsOfTheFreedResults)
{
    auto wnd = window(); // its result array is gone already
    wnd->TargetPosition = m_beats[3] + 150;
    wnd->show();
    ASSERT_EQ(wnd->TabControl->currentIndex(), 1);
    // Sent to the grid and not to a button, with the hot keys switched on in the fixture's
    // settings.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
    QApplication::sendEvent(wnd->Grid, &key);
    EXPECT_EQ(m_changes, 1);
    const TComplex* made = m_built.Study->Results->FindComplex(m_beats[3] + 150);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Position, m_beats[3] + 150);
    EXPECT_EQ(made->Class, 'V');
    EXPECT_EQ(made->QrsOnset, -8);
    EXPECT_EQ(made->QrsEnd, 10);
}

TEST_F(SimsWindowTest, LetterButtonsTakeTheColoursOfTheirClassEntries)
{
    TColorTable& colors = m_kit.Colors;
    // Gives the entries differing colours, for example (30, 220, 40) for entry 10, so a button
    // that takes the wrong entry shows up.
    for (int i = 0; i < TColorTable::kCount; ++i)
        colors.SetColor(i, RgbColor(static_cast<std::uint8_t>(3 * i), static_cast<std::uint8_t>(250 - 3 * i), 40));
    const char* entries[] = { "Нормальные комплексы", "Желудочковые комплексы", "Стимулированные комплексы",
        "Артефакты", "Неопределенные комплексы" };
    auto wnd = window();
    for (int letter = 0; letter < 5; ++letter) {
        int entry = 0;
        // Looks the entry up by its caption, so the test does not depend on the table's order. The
        // check after the loop stops a caption that is not found from reading past the last
        // colour.
        while (entry < TColorTable::kCount && TColorTable::Caption(entry) != entries[letter])
            ++entry;
        ASSERT_LT(entry, TColorTable::kCount) << entries[letter];
        EXPECT_EQ(wnd->LetterButtons[letter]->palette().color(QPalette::Active, QPalette::ButtonText),
            ToQColor(colors.Color(entry)))
            << entries[letter];
    }
}

// With no length to scale over, positions from 0 to 90000 all land at x 3, the strip's margin, and
// so does the only tick.
TEST_F(SimsWindowTest, StudyOfLengthZeroOrOnePutsEveryMarkAtThree)
{
    for (const std::int64_t frames : { 0, 1 }) {
        testsupport::SyntheticOptions options;
        options.Frames = 1;
        // Built with one frame in both rounds; closing the signal afterwards gives the study of
        // length 0.
        testsupport::BuiltStudy tiny(options);
        if (frames == 0)
            tiny.Study->Signal->Close();
        TSimsViewWnd wnd(m_kit.Context(*tiny.Study), nullptr, m_place);
        // Group 0 is named outright, so the items land in the first tab whether or not a complex
        // covers them.
        for (const std::int32_t p : { 0, 1, 2, 500, 90000 })
            wnd.AddItem(p, 0);
        wnd.show();
        const thumbs::TNavStrip& strip = wnd.NavPaint->Strip();
        ASSERT_EQ(strip.Sequences().front().size(), 5u) << frames;
        for (const std::int32_t p : strip.Sequences().front())
            EXPECT_EQ(strip.SampleToX(p), 3) << frames << " frames, item at " << p;
        EXPECT_EQ(strip.TickXs(), std::vector<int> { 3 }) << frames;
        // Reads the drawn picture too, so the mark is known to be painted at x 3 and not just
        // computed there.
        EXPECT_EQ(wnd.NavPaint->BackPicture().pixelColor(3, 10), ToQColor(m_kit.Colors.Color(color::NavigatorMarks)))
            << frames;
        reviewtest::Snapshot(wnd, frames == 0 ? "simsviewwnd-length0" : "simsviewwnd-length1");
    }
}

} // namespace
