/*
 * Runs the real review windows, for complexes and for events, over a synthetic study and checks
 * that their widgets and their Model stay in step. The fixture first clears the stored window
 * state and fixes settings and screen size; a test then builds a window, sets its list and target,
 * shows it, and acts by clicks and key events. Results come back through the window's own fields,
 * result() and OnChange. Window size is shared state: a window writes it when destroyed and a
 * later one reads it.
 */
#include "dialogs/analysis/compviewwnd.h"

#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/analysis/eventviewwnd.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "reviewtest.h"
#include "support/pagecontextkit.h"
#include "support/studybuilder.h"

namespace {

// Without this, a size stored by an earlier window would replace the computed one. The section is
// closed only if it was opened.
void forgetStoredState(TSettingsStore& store)
{
    if (store.openSection(kDesktopSection, true)) {
        store.deleteValue(TReviewForm::StateName);
        store.closeSection();
    }
}

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers at once, so the effects of the key are in place when press returns, and
    // the events can live on the stack.
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &up);
}

class ReviewWindowTest : public ::testing::Test
{
protected:
    ReviewWindowTest()
    {
        forgetStoredState(m_kit.Store);
        m_settings.CompCols = 6;
        m_settings.EcgHotKeys = true;
        // The same figures as in the layout test (1226, six columns, 1920 x 1080), which give a
        // width of 855.
        m_place.OwnerWidth = 1226;
        m_place.Screen = QSize(1920, 1080);
    }

    std::unique_ptr<TCompViewWnd> complexWindow(std::vector<std::int32_t> positions, char classLetter)
    {
        auto wnd = std::make_unique<TCompViewWnd>(m_kit.Context(*m_built.Study), nullptr, m_place);
        wnd->setWindowTitle(QStringLiteral("Все выделенные комплексы"));
        wnd->OnChange = [this] { ++m_changes; };
        // The list and its class have to be in place before show, so the tests set any target
        // between this call and show.
        wnd->Complexes = std::move(positions);
        wnd->ClassLetter = classLetter;
        return wnd;
    }

    static testsupport::SyntheticOptions options()
    {
        testsupport::SyntheticOptions o;
        o.Frames = 250 * 120;
        o.PvcEvery = 4;
        return o;
    }

    testsupport::PageContextKit m_kit;
    // Refers into m_kit, so m_kit must be declared first. Windows built from the kit see later
    // changes made through it.
    TAppSettings& m_settings = m_kit.Settings;
    TReviewPlace m_place;
    testsupport::BuiltStudy m_built { options() };
    int m_changes = 0;
};

TEST_F(ReviewWindowTest, ComplexWindowOpensAtItsComputedSizeWithTheComplexes)
{
    auto wnd = complexWindow(m_built.BeatPositions('V'), 'V');
    // Checked before show: the computed size does not wait for the window to appear.
    EXPECT_EQ(wnd->width(), 855);
    wnd->TargetPosition = wnd->Complexes[3];
    wnd->show();
    EXPECT_EQ(wnd->Model.Grid.Current(), 3);
    EXPECT_EQ(wnd->LabelCount->text(), QString::number(wnd->Complexes.size()));
    EXPECT_EQ(wnd->LabelSelect->text(), "1");
    EXPECT_TRUE(wnd->ButtonOk->isEnabled());
    // Index 1 is the 'V' button. Retyping 'V' to 'V' would do nothing, so it is hidden as well as
    // disabled.
    EXPECT_TRUE(wnd->LetterButtons[1]->isHidden()) << "the class of the list has no button";
    EXPECT_FALSE(wnd->LetterButtons[1]->isEnabled());
    EXPECT_TRUE(wnd->LetterButtons[0]->isEnabled());
    // The grid has six item columns, the thumbnails are the cells less 4 each way.
    const thumbs::TCellSize cell = wnd->Grid->CellSize();
    EXPECT_GT(cell.Width, 100);
    EXPECT_EQ(wnd->Painter().Bounds.right(), cell.ThumbWidth);
    EXPECT_EQ(wnd->Painter().Bounds.bottom(), cell.ThumbHeight);
    reviewtest::Snapshot(*wnd, "compviewwnd");

    // "Перейти" hands back the current complex.
    wnd->ButtonOk->click();
    // Going closes with 1 and leaves the current index and position in the window's fields for the
    // caller to read.
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(wnd->CurrentIndex, 3);
    EXPECT_EQ(wnd->TargetPosition, wnd->Complexes[3]);
}

TEST_F(ReviewWindowTest, DeletingSeveralAsksFirstAndOneDoesNot)
{
    const std::vector<std::int32_t> all = m_built.BeatPositions();
    auto wnd = complexWindow({ all[0], all[1], all[2], all[3] }, 0);
    wnd->show();
    int asked = 0;
    int answer = kMrNo;
    // The script works on both variables by reference: it counts in asked and takes answer at the
    // time of the question, so the change to kMrYes below needs no new script.
    ScopedMessageScript script(reviewtest::AnswerDeleteQuestion(asked, answer));
    press(wnd->Grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(wnd->LabelSelect->text(), "4");
    // Going needs a single complex; with four marked there is no one place to go to.
    EXPECT_FALSE(wnd->ButtonOk->isEnabled());
    wnd->ButtonDel->click();
    EXPECT_EQ(asked, 1);
    // Answering no leaves the list as it was and fires no change.
    EXPECT_EQ(wnd->Complexes.size(), 4u);
    EXPECT_EQ(m_changes, 0);

    answer = kMrYes;
    press(wnd->Grid, Qt::Key_Delete); // the hot key clicks the button
    EXPECT_EQ(asked, 2);
    // The window's own list is updated as soon as the command runs, before the window closes.
    EXPECT_TRUE(wnd->Complexes.empty());
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(wnd->LabelCount->text(), "0");
    EXPECT_EQ(wnd->LabelSelect->text(), "0");
    for (QToolButton* b : wnd->LetterButtons)
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(wnd->ButtonDel->isEnabled());
    EXPECT_FALSE(wnd->ButtonOk->isEnabled());
    // Called directly to refresh the menu items without popping the menu up.
    wnd->PrepareMenu();
    EXPECT_FALSE(wnd->MenuDelete->isEnabled());
    EXPECT_FALSE(wnd->MenuSelectAll->isEnabled());
    reviewtest::Snapshot(*wnd, "compviewwnd-empty");

    // One marked complex is deleted without a question.
    auto second = complexWindow({ all[5], all[6] }, 0);
    second->show();
    // No target was set, so the window opened with its first complex marked, and all[5] is the one
    // that goes.
    second->ButtonDel->click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(second->Complexes, std::vector<std::int32_t> { all[6] });
}

TEST_F(ReviewWindowTest, LetterKeysRetypeAndTheMenuShowsTheClass)
{
    const std::vector<std::int32_t> ventricular = m_built.BeatPositions('V');
    auto wnd = complexWindow(ventricular, 'V');
    wnd->show();
    press(wnd->Grid, Qt::Key_V); // hidden button of the list's class: nothing
    EXPECT_EQ(m_changes, 0);
    wnd->PrepareMenu();
    EXPECT_TRUE(wnd->MenuLetters[1]->isChecked());
    // Only the first complex is marked. Once it becomes 'N' it leaves the 'V' list, which shrinks
    // by one.
    press(wnd->Grid, Qt::Key_N);
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(wnd->Complexes.size(), ventricular.size() - 1);
    EXPECT_EQ(wnd->LabelCount->text(), QString::number(ventricular.size() - 1));

    // The setting is consulted at each key press, so switching it off affects a window already
    // open. A complex is still marked here, so the unchanged counter is due to the setting.
    m_settings.EcgHotKeys = false;
    press(wnd->Grid, Qt::Key_N);
    EXPECT_EQ(m_changes, 1);
}

TEST_F(ReviewWindowTest, StoredStateIsWrittenOnDestructionAndTakenBack)
{
    {
        auto wnd = complexWindow(m_built.BeatPositions('V'), 'V');
        wnd->show();
        wnd->resize(700, 500);
    }
    // A window of the other kind reads the state back, which shows that both kinds share one
    // stored entry.
    auto again = std::make_unique<TEventViewWnd>(m_kit.Context(*m_built.Study), nullptr, m_place);
    ASSERT_TRUE(again->StoredState().has_value());
    EXPECT_EQ(again->StoredState()->Width, 700);
    EXPECT_EQ(again->StoredState()->Height, 500);
    again->show();
    EXPECT_EQ(again->width(), 700);
}

TEST_F(ReviewWindowTest, EventWindowWithAnEmptyListClosesWithTwo)
{
    TEventViewWnd wnd(m_kit.Context(*m_built.Study), nullptr, m_place);
    wnd.setWindowTitle(QStringLiteral("Желудочковые экстрасистолы"));
    wnd.TargetPosition = 500;
    wnd.show();
    EXPECT_EQ(wnd.LabelCount->text(), "0");
    EXPECT_EQ(wnd.LabelSelect->text(), "0");
    EXPECT_FALSE(wnd.ButtonOk->isEnabled());
    reviewtest::Snapshot(wnd, "eventviewwnd-empty");
    wnd.ButtonCancel->click();
    EXPECT_EQ(wnd.result(), 2);
}

TEST_F(ReviewWindowTest, EventWindowSortsAndGoes)
{
    TEventViewWnd wnd(m_kit.Context(*m_built.Study), nullptr, m_place);
    wnd.setWindowTitle(QStringLiteral("Желудочковые экстрасистолы"));
    int rate = 60;
    for (const std::int32_t p : m_built.BeatPositions('V'))
        wnd.Events.push_back(TEventViewItem { p, 'V', p - 20, rate++ % 90 + 50, 43 });
    // Index 4 is used next, so the list must be long enough.
    ASSERT_GE(wnd.Events.size(), 6u);
    const std::int32_t chosen = wnd.Events[4].Position;
    wnd.TargetPosition = chosen;
    wnd.show();
    EXPECT_EQ(wnd.Model.Grid.Current(), 4);
    reviewtest::Snapshot(wnd, "eventviewwnd");
    wnd.SortCombo->setCurrentIndex(1);
    // Sort item 1 puts the highest heart rate first.
    EXPECT_EQ(wnd.Events.front().HeartRate,
        std::max_element(wnd.Events.begin(), wnd.Events.end(), [](const TEventViewItem& a, const TEventViewItem& b) {
            return a.HeartRate < b.HeartRate;
        })->HeartRate);
    // The current mark follows the event and not its old index, and the navigation strip has to
    // move with it.
    EXPECT_EQ(wnd.Model.PositionAt(wnd.Model.Grid.Current()), chosen);
    EXPECT_EQ(wnd.NavPaint->Current().Index, wnd.Model.Grid.Current());
    wnd.ButtonOk->click();
    EXPECT_EQ(wnd.result(), 1);
    EXPECT_EQ(wnd.TargetPosition, chosen);
}

} // namespace
