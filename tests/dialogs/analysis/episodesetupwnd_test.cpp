/*
 * Drives the episode setup window through its real widgets, from keys and clicks down to what the
 * fixture's table holds after closing. Edits go first into Model.Working, and an OK that finds a
 * difference copies them to the caller's table and gives result 1; Cancel, or OK with nothing
 * changed, gives 2. Grid row 0 carries the titles, so grid row r shows record r - 1 throughout.
 * The last tests reopen the store to see what a later program start would read.
 */
#include "dialogs/analysis/episodesetupwnd.h"

#include <memory>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/numericedit.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/recognize/heartrate/episodeparams.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using componenttest::ClickAt;
using componenttest::SendKey;
using settingsdialog::StoredEpisodeTable;

class EpisodeSetupWindow : public settingsdialog::ScratchStoreTest
{
protected:
    // Focus checks and key events need an active window, because hasFocus() is true only inside
    // one. The pending events are run before the window is handed over, so a test starts with the
    // grid shown and focused.
    std::unique_ptr<TEpisodeSetupWnd> shown()
    {
        auto wnd = std::make_unique<TEpisodeSetupWnd>(table, settings, *m_store);
        wnd->show();
        wnd->activateWindow();
        QApplication::setActiveWindow(wnd.get());
        wnd->GridEpisode->setFocus();
        QApplication::processEvents();
        return wnd;
    }

    // Opens the in-place edit over a row's "Эпизодов за час" cell, as a click on it does.
    static void editRow(TEpisodeSetupWnd& wnd, int row)
    {
        // Making the count cell current is enough to open the edit; no key is sent. The row is a
        // grid row, from 1 to LastRow. The events are run so that the edit is in place when the
        // caller looks at it.
        wnd.GridEpisode->setCurrentCell(row, TEpisodeSetupModel::CountColumn);
        QApplication::processEvents();
    }

    // Leaves the text of the in-place edit `text`: the old digits deleted, the new ones typed.
    static void typeInto(TEpisodeSetupWnd& wnd, const QString& text)
    {
        // Key_Delete removes what follows the caret, so the caret must be at the start, where an
        // opening edit puts it. The length is read once, as the text shrinks with each key: "12"
        // takes two strokes.
        for (int i = static_cast<int>(wnd.FloatEdit->text().size()); i > 0; --i)
            SendKey(wnd.FloatEdit, Qt::Key_Delete);
        // The key code is counted up from Key_0, so '7' sends Key_7 with the text "7". Only digits
        // may be passed, as digitValue() is -1 for other characters.
        for (const QChar digit : text)
            SendKey(wnd.FloatEdit, Qt::Key_0 + digit.digitValue(), QString(digit));
    }

    // Reads the painted background of a cell, near its top left corner. visualItemRect() answers
    // in viewport coordinates, hence the grab of the viewport and not of the whole grid.
    QColor pixel(TEpisodeSetupWnd& wnd, int row, int column)
    {
        const QRect cell = wnd.GridEpisode->visualItemRect(wnd.GridEpisode->item(row, column));
        return wnd.GridEpisode->viewport()->grab().toImage().pixelColor(cell.left() + 3, cell.top() + 2);
    }

    // The window changes this table on OK. StoredEpisodeTable() returns a fresh one at each call,
    // so tests can compare the two afterwards.
    TViolateTypeTable table = StoredEpisodeTable();
    TAppSettings settings;
};

} // namespace

TEST_F(EpisodeSetupWindow, TheGridShowsTheStoredTable)
{
    TEpisodeSetupWnd wnd(table, settings, *m_store);
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Настройка эпизодов"));
    EXPECT_EQ(wnd.size(), QSize(483, 506));
    // The title row and 18 episode types.
    ASSERT_EQ(wnd.GridEpisode->rowCount(), 19);
    EXPECT_EQ(wnd.GridEpisode->item(0, 1)->text(), QStringLiteral("Эпизодов за час"));
    EXPECT_EQ(wnd.GridEpisode->item(1, 0)->text(), QString::fromStdString(ViolateName(table[0].Type)));
    EXPECT_EQ(wnd.GridEpisode->item(5, 1)->text(), QStringLiteral("12"));
    EXPECT_FALSE(wnd.FloatEdit->isVisible());
    // The window opens on row 1, which has no episode row above it to change places with.
    EXPECT_FALSE(wnd.ButtonMoveUp->isEnabled());
    EXPECT_TRUE(wnd.ButtonMoveDn->isEnabled());

    // Shown, the name column takes the width the value columns leave.
    wnd.show();
    // The widths follow the viewport, whose final size is known only after the window has been
    // laid out.
    QApplication::processEvents();
    EXPECT_EQ(wnd.GridEpisode->columnWidth(1), wnd.GridEpisode->columnWidth(2));
    // With value columns of width w the name column gets the viewport's width less 2 * w, which
    // leaves nothing to scroll.
    EXPECT_EQ(
        wnd.GridEpisode->columnWidth(0) + 2 * wnd.GridEpisode->columnWidth(1), wnd.GridEpisode->viewport()->width());
    EXPECT_EQ(wnd.GridEpisode->horizontalScrollBar()->value(), 0);
}

TEST_F(EpisodeSetupWindow, OkWithoutAChangeAnswersTwo)
{
    auto wnd = shown();
    wnd->ButtonOk->click();
    // The same answer as Cancel: the caller has nothing to take over, and no section was written
    // to the store.
    EXPECT_EQ(wnd->result(), 2);
    EXPECT_FALSE(sectionExists("Preference"));
}

TEST_F(EpisodeSetupWindow, ATypedValueGoesIntoTheWorkingCopyAndCancelDiscardsIt)
{
    auto wnd = shown();
    editRow(*wnd, 3);
    ASSERT_TRUE(wnd->FloatEdit->isVisible());
    EXPECT_TRUE(wnd->FloatEdit->hasFocus());
    EXPECT_EQ(wnd->FloatEdit->text(), QStringLiteral("2"));
    EXPECT_EQ(wnd->FloatEdit->cursorPosition(), 0);
    // With OK as the default button, Return could close the window instead of finishing the edit.
    // It becomes the default again once the edit is gone.
    EXPECT_FALSE(wnd->ButtonOk->isDefault()) << "Enter belongs to the edit";
    settingsdialog::Snapshot(*wnd, "episodesetupwnd-editing");

    typeInto(*wnd, QStringLiteral("7"));
    SendKey(wnd->FloatEdit, Qt::Key_Return);
    EXPECT_FALSE(wnd->FloatEdit->isVisible());
    EXPECT_TRUE(wnd->GridEpisode->hasFocus());
    EXPECT_TRUE(wnd->ButtonOk->isDefault());
    // Row 3 is record 2. Leaving the edit writes to the working copy only, which is why Cancel
    // below has nothing to undo in the fixture's table.
    EXPECT_EQ(wnd->Model.Working[2].Threshold, 7);
    EXPECT_EQ(wnd->GridEpisode->item(3, 1)->text(), QStringLiteral("7"));
    EXPECT_EQ(wnd->GridEpisode->currentRow(), 3) << "Enter only returns to the grid";

    wnd->ButtonCancel->click();
    EXPECT_EQ(wnd->result(), 2);
    // The encoded forms are compared, so one check covers all that would be stored and not just
    // the edited record.
    EXPECT_EQ(EncodeEpisodeParams(table), EncodeEpisodeParams(StoredEpisodeTable()));
    EXPECT_FALSE(settings.EpisodeParams.has_value());
}

// Left belongs to the text while the caret has a character to pass, and to the grid after that. Up
// and Down leave the edit, except at the first and last episode rows, where they are swallowed and
// change neither focus nor value.
TEST_F(EpisodeSetupWindow, NavigationKeysLeaveTheEditUnlessTheyStillMeanSomethingThere)
{
    auto wnd = shown();
    editRow(*wnd, 1);
    SendKey(wnd->FloatEdit, Qt::Key_Up); // the first row: swallowed, and no step either
    EXPECT_TRUE(wnd->FloatEdit->hasFocus());
    EXPECT_EQ(wnd->FloatEdit->text(), QStringLiteral("2"));

    typeInto(*wnd, QStringLiteral("15"));
    wnd->FloatEdit->setCursorPosition(1);
    SendKey(wnd->FloatEdit, Qt::Key_Left); // inside the text: the caret moves
    EXPECT_TRUE(wnd->FloatEdit->hasFocus());
    EXPECT_EQ(wnd->FloatEdit->cursorPosition(), 0);

    SendKey(wnd->FloatEdit, Qt::Key_Down); // to the grid, which goes one row down and edits there
    // Leaving by an arrow key stores the typed value just as Return does.
    EXPECT_EQ(wnd->Model.Working[0].Threshold, 15);
    EXPECT_EQ(wnd->GridEpisode->currentRow(), 2);
    ASSERT_TRUE(wnd->FloatEdit->isVisible());
    // The edit is open again, now with the count of row 2 and not the 15 typed a moment ago.
    EXPECT_EQ(wnd->FloatEdit->text(), QStringLiteral("9"));

    wnd->FloatEdit->setCursorPosition(0);
    SendKey(wnd->FloatEdit, Qt::Key_Left); // at the start: back to the grid, one column left
    // The name column has no in-place edit, so moving into it leaves the edit closed.
    EXPECT_FALSE(wnd->FloatEdit->isVisible());
    EXPECT_EQ(wnd->GridEpisode->currentColumn(), 0);
    EXPECT_EQ(wnd->GridEpisode->currentRow(), 2);

    editRow(*wnd, TEpisodeSetupModel::LastRow);
    SendKey(wnd->FloatEdit, Qt::Key_Down); // the last row: swallowed
    EXPECT_TRUE(wnd->FloatEdit->hasFocus());
    EXPECT_EQ(wnd->GridEpisode->currentRow(), TEpisodeSetupModel::LastRow);
}

TEST_F(EpisodeSetupWindow, TheIncludeFlagTogglesOnItsImageAndWithSpace)
{
    auto wnd = shown();
    // The rectangle is in viewport coordinates, so the clicks below go to the viewport and not to
    // the grid.
    const QRect image = wnd->IncludeImageRect(4);
    ClickAt(wnd->GridEpisode->viewport(), image.center());
    EXPECT_TRUE(wnd->Model.Included(4));
    ClickAt(wnd->GridEpisode->viewport(), QPoint(image.right() + 20, image.center().y())); // beside it
    // A second toggle would have cleared the flag, so its staying set shows that a click 20 pixels
    // beside the image does nothing.
    EXPECT_TRUE(wnd->Model.Included(4));

    wnd->GridEpisode->setCurrentCell(6, TEpisodeSetupModel::IncludeColumn);
    SendKey(wnd->GridEpisode, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(wnd->Model.Included(6));
    wnd->GridEpisode->setCurrentCell(6, TEpisodeSetupModel::NameColumn);
    SendKey(wnd->GridEpisode, Qt::Key_Space, QStringLiteral(" ")); // not in the include column
    // The key was pressed on the same row but in the name column; a toggle there would have
    // cleared the flag set just before.
    EXPECT_TRUE(wnd->Model.Included(6));
    settingsdialog::Snapshot(*wnd, "episodesetupwnd");
}

TEST_F(EpisodeSetupWindow, TheCurrentRowIsLightBlueAndTheBandFollowsIt)
{
    auto wnd = shown();
    const QColor band(200, 230, 255);
    // QColor keeps 16 bits per channel and compares them all. Going through rgb() reduces the
    // palette colour to 8 bits, as a pixel read from an image has.
    const QColor base = QColor::fromRgb(wnd->GridEpisode->palette().color(QPalette::Base).rgb());
    wnd->GridEpisode->setCurrentCell(3, TEpisodeSetupModel::IncludeColumn);
    EXPECT_EQ(pixel(*wnd, 3, 0), band);
    EXPECT_EQ(pixel(*wnd, 4, 0), base);
    EXPECT_NE(pixel(*wnd, 3, 2), band) << "the selected cell of the focused grid is highlighted";
    wnd->GridEpisode->setCurrentCell(5, TEpisodeSetupModel::NameColumn);
    // The row that was left must be repainted as well, or two bands would be seen.
    EXPECT_EQ(pixel(*wnd, 3, 0), base);
    EXPECT_EQ(pixel(*wnd, 5, 1), band);
}

TEST_F(EpisodeSetupWindow, TheMoveButtonsFollowTheCurrentRow)
{
    auto wnd = shown();
    const TViolateTypeRow first = table[0];
    wnd->ButtonMoveDn->click();
    // No event loop runs here to become idle, so the idle handler is called by hand before the
    // state of the buttons is read.
    wnd->ApplicationEventsIdle();
    EXPECT_EQ(wnd->GridEpisode->currentRow(), 2);
    // Record 1 is grid row 2: the current row went along with the moved record, so a second click
    // would move the same one further.
    EXPECT_EQ(wnd->Model.Working[1].Type, first.Type);
    EXPECT_TRUE(wnd->ButtonMoveUp->isEnabled());
    EXPECT_TRUE(wnd->GridEpisode->hasFocus());
    wnd->ButtonMoveUp->click();
    wnd->ApplicationEventsIdle();
    EXPECT_EQ(wnd->GridEpisode->currentRow(), 1);
    EXPECT_FALSE(wnd->ButtonMoveUp->isEnabled());

    wnd->GridEpisode->setCurrentCell(TEpisodeSetupModel::LastRow, 0);
    wnd->ApplicationEventsIdle();
    EXPECT_FALSE(wnd->ButtonMoveDn->isEnabled());
    wnd->ButtonOk->click();
    // OK judges by the contents of the table, not by whether something was clicked.
    EXPECT_EQ(wnd->result(), 2) << "a move up and back down is no change";
}

TEST_F(EpisodeSetupWindow, ResetThenOkStoresTheBuiltInTable)
{
    auto wnd = shown();
    // The button is found by its object name, so renaming it in the window breaks this line at run
    // time and not at compile time.
    testsupport::Child<QToolButton>(*wnd, "ButtonReset")->click();
    EXPECT_EQ(wnd->GridEpisode->item(1, 0)->text(), QStringLiteral("Желудочковые экстрасистолы"));
    EXPECT_EQ(wnd->GridEpisode->item(1, 1)->text(), QStringLiteral("2"));
    EXPECT_FALSE(wnd->Model.Included(1));
    wnd->ButtonOk->click();
    // The built-in table differs from the stored one the window was opened with, so OK reports a
    // change.
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(EncodeEpisodeParams(table), EncodeEpisodeParams(DefaultViolateTypeTable()));
}

// The settings file had no "Preference" section: the edited table is stored all the same and is
// the one the program takes at its next start.
TEST_F(EpisodeSetupWindow, ANewTableOutlivesARestartWithoutAPreferenceSection)
{
    ASSERT_FALSE(sectionExists("Preference"));
    auto wnd = shown();
    wnd->ButtonMoveDn->click();
    editRow(*wnd, 7);
    typeInto(*wnd, QStringLiteral("33"));
    SendKey(wnd->FloatEdit, Qt::Key_Return);
    ClickAt(wnd->GridEpisode->viewport(), wnd->IncludeImageRect(TEpisodeSetupModel::LastRow).center());
    // A copy, because the window and its model are destroyed before the last comparison.
    const TViolateTypeTable edited = wnd->Model.Working;
    EXPECT_EQ(edited[6].Threshold, 33);
    wnd->ButtonOk->click();
    ASSERT_EQ(wnd->result(), 1);
    EXPECT_EQ(EncodeEpisodeParams(table), EncodeEpisodeParams(edited));
    // These two records lie beyond the 18 the grid shows. The user can't reach them, and OK must
    // hand them on as they were.
    for (const std::size_t record : { 18u, 19u }) {
        EXPECT_EQ(table[record].Threshold, StoredEpisodeTable()[record].Threshold);
        EXPECT_EQ(table[record].Include, StoredEpisodeTable()[record].Include);
    }
    // The window was given the store by reference, so it goes before the store is closed.
    wnd.reset();
    closeStore();

    // A second hive over the same file plays the next program start: only what reached the disk
    // can be found in it.
    core::RegistryHive hive(path("settings.reg"));
    TSettingsStore store(hive);
    TAppSettings restarted;
    TDefaults defaults;
    LoadPreferences(store, restarted, defaults, [](const std::string&) { return true; });
    // Starting from the built-in table makes the comparison meaningful, as the edits can come only
    // from the stored parameters.
    TViolateTypeTable loaded = DefaultViolateTypeTable();
    EXPECT_TRUE(ApplyStoredEpisodeParams(restarted, loaded));
    EXPECT_EQ(EncodeEpisodeParams(loaded), EncodeEpisodeParams(edited));
}

TEST_F(EpisodeSetupWindow, ThePlacementIsKeptWhileSavePlaceIsOn)
{
    // The helper gets a function that makes the window, so it can create one again over the same
    // settings and store.
    settingsdialog::ExpectPlacementKept(
        settings.SavePlace, [this] { return std::make_unique<TEpisodeSetupWnd>(table, settings, *m_store); });
}
