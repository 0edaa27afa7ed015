/*
 * Drives the whole profile window with real clicks and key presses and checks the cell shown, the
 * editor in use and the value stored in the profile. The grids share one set of floating editors,
 * which are laid over the selected cell, so much of the checking concerns which editor is visible,
 * where it lies and when its text is written back. Dialogs opened from the window are run through
 * the ExecModal hook and message boxes through a script, so nothing waits for a user. Rows are
 * counted from 1 here, as row 0 of the cell table is its heading. The order of steps matters: the
 * page must be brought to the front before one of its cells is clicked.
 */
#include "dialogs/analysis/profiles/profilewnd.h"

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/numericedit.h"
#include "dialogs/analysis/addagewnd.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/analysis/newprofilewnd.h"
#include "dialogs/analysis/profiles/drawnitems.h"
#include "dialogs/analysis/profiles/profilegridview.h"
#include "foundation/appsettings.h"
#include "foundation/percentiles.h"
#include "support/scratchfolder.h"
#include "support/widgetevents.h"

namespace {

// A user profile made from the built-in one (8 standard ranges, age bound 40 with its
// conclusions), under its own name.
TProfileV27 namedUserProfile(const std::string& name)
{
    TProfileV27 profile = BuiltInProfile();
    profile.Name.fill(0);
    profile.SetName(name);
    profile.BuiltInMarker = 0;
    return profile;
}

// Holds the scratch folder, the settings and the percentile tables that each window is built with,
// plus helpers to open a window and reach a cell.
class ProfileWindow : public ScratchFolderTest
{
protected:
    ProfileDataFiles files() const { return { path("holter.pfa"), path("holter.pfx"), path("holter.pfm") }; }

    void writeProfiles(const std::vector<std::string>& names) const
    {
        std::vector<uint8_t> bytes;
        for (const std::string& name : names)
            EncodeProfile(namedUserProfile(name), bytes);
        writeFile("holter.pfa", bytes);
    }

    // The number counts stored profiles and -1 selects the built-in one, so open(0) lands on list
    // row 1. The window is activated because hasFocus() is true only inside the active window, and
    // many checks rely on it.
    std::unique_ptr<TProfileWnd> open(int current = -1)
    {
        auto wnd = std::make_unique<TProfileWnd>(files(), files(), m_tables, m_settings);
        wnd->SetCurrentProfile(current);
        wnd->show();
        wnd->activateWindow();
        QApplication::setActiveWindow(wnd.get());
        return wnd;
    }

    // A click in the middle of a data cell (row from 1).
    static void clickCell(TProfileGridView* grid, int column, int row)
    {
        // The view's model has no heading row, hence row - 1. The click goes to the viewport, so
        // it takes the same way as a user's click, including the refusal of cells that cannot be
        // selected.
        testsupport::ClickAt(grid->viewport(), grid->visualRect(grid->model()->index(row - 1, column)).center());
    }

    static std::string cell(TProfileGridView* grid, int column, int row) { return grid->Cells().Text(column, row); }

    TAppSettings m_settings;
    TPercentiles m_tables;
};

// The QT table shows every caption whole beside its values at the font in use: the dialog grows
// where the designed width is too narrow, and what stands right of its pages stays clear of them.
TEST_F(ProfileWindow, TheQtTableShowsEveryCaptionWhole)
{
    auto wnd = open();
    // Lets pending layout work finish, so the widths measured below are final.
    QApplication::processEvents();
    TProfileGridView* grid = wnd->GridQt;
    const QFontMetrics metrics(grid->font());
    // Measured with the grid's own font, so the check holds on any machine. The 2 pixels added
    // keep a caption from passing when it only just touches the cell edge.
    for (int row = 1; row < grid->Cells().RowCount(); ++row)
        EXPECT_LT(metrics.horizontalAdvance(QString::fromStdString(cell(grid, 0, row))) + 2, grid->columnWidth(0))
            << cell(grid, 0, row);
    EXPECT_GT(wnd->ListExists->x(), wnd->PageControl->geometry().right());
    EXPECT_GE(wnd->width(), wnd->ListExists->geometry().right());
}

TEST_F(ProfileWindow, OpensTheEditorOfEachKindOfCellWithItsBoundsOverTheCell)
{
    writeProfiles({ "Взрослые" });
    auto wnd = open(0);
    ASSERT_EQ(wnd->ListExists->currentRow(), 1);
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Профили анализа ЭКГ"));
    // The designed size, wider where the QT table's captions need it.
    EXPECT_GE(wnd->width(), 695);
    EXPECT_EQ(wnd->height(), 636);
    EXPECT_FALSE(wnd->PageControl->isTabVisible(2));

    using E = TCellEditor;
    // Pointers to members name the page and the grid, so one loop serves all three grids that
    // appear. The bounds, the decimals and the hint count only for rows that expect FloatSpin;
    // elsewhere they are fillers.
    const struct
    {
        QWidget* TProfileWnd::*tab;
        TProfileGridView* TProfileWnd::*grid;
        int column;
        int row;
        E editor;
        double min;
        double max;
        int decimals;
        bool hint;
    } cases[] = {
        { &TProfileWnd::TabEcg, &TProfileWnd::GridEcg, 1, 3, E::FloatYesNo, 0, 0, 0, false },
        { &TProfileWnd::TabEcg, &TProfileWnd::GridEcg, 1, 9, E::FloatYesNo, 0, 0, 0, false },
        { &TProfileWnd::TabEcg, &TProfileWnd::GridQt, 1, 4, E::FloatQtAlg, 0, 0, 0, false },
        { &TProfileWnd::TabVar, &TProfileWnd::GridSvvrs, 3, 1, E::FloatColor, 0, 0, 0, false },
        { &TProfileWnd::TabVar, &TProfileWnd::GridSvvrs, 2, 2, E::FloatEdit, 0, 0, 0, false },
        { &TProfileWnd::TabEcg, &TProfileWnd::GridEcg, 1, 5, E::FloatSpin, 20, 300, 0, false },
        { &TProfileWnd::TabEcg, &TProfileWnd::GridEcg, 1, 14, E::FloatSpin, 0, 1000, 0, true },
        { &TProfileWnd::TabEcg, &TProfileWnd::GridQt, 1, 2, E::FloatSpin, 2, 8, 0, false },
        { &TProfileWnd::TabVar, &TProfileWnd::GridSplits, 3, 8, E::FloatSpin, 1, 10, 2, false },
        { &TProfileWnd::TabVar, &TProfileWnd::GridSplits, 2, 1, E::FloatSpin, 0, 5000, 0, false },
        { &TProfileWnd::TabVar, &TProfileWnd::GridSvvrs, 1, 1, E::FloatSpin, 0, 5000, 0, false },
    };
    // Maps the expected kind to the window's single editor of that kind, so that the visible
    // editor can be compared by address.
    const auto editorOf = [&wnd](E kind) -> QWidget* {
        switch (kind) {
        case E::FloatSpin:
            return wnd->FloatSpin;
        case E::FloatEdit:
            return wnd->FloatEdit;
        case E::FloatColor:
            return wnd->FloatColor;
        case E::FloatYesNo:
            return wnd->FloatYesNo;
        case E::FloatQtAlg:
            return wnd->FloatQtAlg;
        }
        return nullptr;
    };
    for (const auto& c : cases) {
        TProfileGridView* grid = (*wnd).*c.grid;
        QWidget* editor = editorOf(c.editor);
        // The page must be in front first: a cell on a hidden page cannot receive the click.
        wnd->PageControl->setCurrentWidget((*wnd).*c.tab);
        clickCell(grid, c.column, c.row);
        const std::string where = std::to_string(c.column) + "," + std::to_string(c.row);
        ASSERT_EQ(wnd->VisibleCellEditor(), editor) << where;
        EXPECT_TRUE(editor->hasFocus()) << where;
        // The editor is a sibling of the grid and not its child, so its geometry is in the
        // coordinates of their common parent, the same ones CellRectInParent uses.
        EXPECT_EQ(editor->parentWidget(), grid->parentWidget()) << where;
        // The editor covers the cell and one pixel around it. The cell is thus 15 pixels high
        // where the editor is expected to be 17. In the last column of any grid but GridSplits it
        // reaches one pixel further to the right.
        QRect expected = grid->CellRectInParent(c.column, c.row).adjusted(-1, -1, 1, 1);
        if (grid != wnd->GridSplits && c.column == grid->columnCount() - 1)
            expected.adjust(0, 0, 1, 0);
        EXPECT_EQ(editor->geometry(), expected) << where;
        EXPECT_EQ(editor->height(), 17) << where;
        if (editor == wnd->FloatSpin) {
            EXPECT_EQ(wnd->FloatSpin->MinValue(), c.min) << where;
            EXPECT_EQ(wnd->FloatSpin->MaxValue(), c.max) << where;
            EXPECT_EQ(wnd->FloatSpin->Precision(), c.decimals) << where;
            EXPECT_EQ(wnd->FloatSpin->toolTip().isEmpty(), !c.hint) << where;
        }
    }

    // The choice editors start on the cell's item; the colour editor on the nearest palette colour.
    wnd->PageControl->setCurrentWidget(wnd->TabEcg);
    clickCell(wnd->GridQt, 1, 4);
    EXPECT_EQ(wnd->FloatQtAlg->currentText().toStdString(), cell(wnd->GridQt, 1, 4));

    // A cell that is not editable cannot be selected: the current cell and the editor stay.
    wnd->PageControl->setCurrentWidget(wnd->TabVar);
    clickCell(wnd->GridSplits, 3, 2);
    ASSERT_EQ(wnd->VisibleCellEditor(), wnd->FloatSpin);
    // Columns 0 and 1 are tried in an ordinary row, columns 2 and 3 in row 9. After each attempt
    // the current cell must still be column 3, row 2.
    for (const auto& [column, row] : { std::pair { 0, 2 }, { 1, 2 }, { 2, 9 }, { 3, 9 } }) {
        clickCell(wnd->GridSplits, column, row);
        EXPECT_EQ(wnd->GridSplits->currentColumn(), 3) << column << "," << row;
        EXPECT_EQ(wnd->GridSplits->CurrentDataRow(), 2) << column << "," << row;
        // Selecting from code must be refused just like a click; this call counts rows from 0,
        // hence row - 1.
        SelectGridCell(wnd->GridSplits, column, row - 1, false);
        EXPECT_EQ(wnd->GridSplits->currentColumn(), 3) << column << "," << row;
        EXPECT_EQ(wnd->GridSplits->CurrentDataRow(), 2) << column << "," << row;
    }
}

TEST_F(ProfileWindow, TheBuiltInProfileIsShownReadOnly)
{
    writeProfiles({ "Взрослые" });
    auto wnd = open(-1);
    ASSERT_EQ(wnd->ListExists->currentRow(), 0);
    EXPECT_FALSE(wnd->ButtonDelete->isEnabled());
    EXPECT_TRUE(wnd->ButtonNew->isEnabled());
    // Everything that would change the profile is disabled, while the category and parameter lists
    // stay usable so that the built-in norms can still be looked through.
    for (QWidget* control : std::initializer_list<QWidget*> { wnd->EditTitle, wnd->GridEcg, wnd->GridQt,
             wnd->ListStCorr, wnd->EditElev, wnd->GridSplits, wnd->GridSvvrs, wnd->CheckStd8, wnd->AddAgeButton,
             wnd->DelAgeButton, wnd->GridNotes, wnd->ComboPercentile })
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(wnd->ListCategory->isEnabled());
    EXPECT_TRUE(wnd->ListParams->isEnabled());
    for (TProfileGridView* grid : wnd->Grids()) {
        // The selection is made from code because a disabled grid takes no clicks. GridSplits uses
        // column 2, since its column 1 cannot be selected in the first place and would prove
        // nothing.
        wnd->GridsSelectCell(grid, grid == wnd->GridSplits ? 2 : 1, 1);
        EXPECT_EQ(wnd->VisibleCellEditor(), nullptr);
    }
    // The loaded pages still show the built-in values, and the standard split is recognised.
    EXPECT_EQ(cell(wnd->GridSplits, 1, 2), "от 572 до");
    EXPECT_TRUE(wnd->CheckStd8->isChecked());
    // One age bound, 40, makes two categories: below it and above it.
    EXPECT_EQ(wnd->ListAges->count(), 2);
    // The personal-weights label does not toggle its box while it is disabled.
    const bool personal = wnd->CheckPersonal->isChecked();
    testsupport::ClickAt(wnd->LabelPersonal, QPoint(5, 5));
    EXPECT_EQ(wnd->CheckPersonal->isChecked(), personal);

    wnd->PageControl->setCurrentWidget(wnd->TabEcg);
    testsupport::Snapshot(*wnd, "profilewnd_builtin_ecg");
    wnd->PageControl->setCurrentWidget(wnd->TabVar);
    testsupport::Snapshot(*wnd, "profilewnd_builtin_var");

    // A user profile: everything editable, the label toggles its box and the toggle is stored.
    wnd->ListExists->setCurrentRow(1);
    EXPECT_TRUE(wnd->GridEcg->isEnabled());
    EXPECT_TRUE(wnd->ButtonDelete->isEnabled());
    EXPECT_TRUE(wnd->DelAgeButton->isEnabled());
    testsupport::ClickAt(wnd->LabelPersonal, QPoint(5, 5));
    EXPECT_EQ(wnd->CheckPersonal->isChecked(), !personal);
    // The stored field is compared as zero or not zero, since only that decides the state of the
    // box.
    EXPECT_EQ(wnd->Model.CurrentProfile()->PersonalWeights != 0, !personal);
}

TEST_F(ProfileWindow, KeysMoveBetweenCellsOrStayInTheEditor)
{
    writeProfiles({ "Взрослые" });
    auto wnd = open(0);
    wnd->PageControl->setCurrentWidget(wnd->TabEcg);

    // Down in the last row keeps the editor in place; Up in row 1 is swallowed (the numeric edit
    // would otherwise step its value).
    clickCell(wnd->GridEcg, 1, 15);
    // Position and text are taken before the key press. Checking both tells an editor that stayed
    // in place from one that was moved or whose number was stepped.
    const QRect lastRow = wnd->FloatSpin->geometry();
    const QString lastText = wnd->FloatSpin->text();
    testsupport::PressKey(wnd->FloatSpin, Qt::Key_Down);
    EXPECT_EQ(wnd->VisibleCellEditor(), wnd->FloatSpin);
    EXPECT_EQ(wnd->FloatSpin->geometry(), lastRow);
    EXPECT_EQ(wnd->FloatSpin->text(), lastText);
    EXPECT_EQ(wnd->Editor.EditCell.Row, 15);
    clickCell(wnd->GridEcg, 1, 1);
    const QString firstText = wnd->FloatSpin->text();
    testsupport::PressKey(wnd->FloatSpin, Qt::Key_Up);
    EXPECT_EQ(wnd->Editor.EditCell.Row, 1);
    EXPECT_EQ(wnd->FloatSpin->text(), firstText);
    // Down elsewhere moves to the next row and opens its editor there.
    testsupport::PressKey(wnd->FloatSpin, Qt::Key_Down);
    // EditCell is the cell the open editor writes to, so its row shows the move even when the same
    // editor is reused for the next cell.
    EXPECT_EQ(wnd->Editor.EditCell.Row, 2);
    EXPECT_TRUE(wnd->FloatSpin->hasFocus());
    // A choice editor in row 3.
    testsupport::PressKey(wnd->FloatSpin, Qt::Key_Down);
    EXPECT_EQ(wnd->VisibleCellEditor(), wnd->FloatYesNo);

    // Right inside a text moves the caret; at its end it moves to the next cell and opens its editor.
    wnd->PageControl->setCurrentWidget(wnd->TabVar);
    clickCell(wnd->GridSvvrs, 2, 1);
    ASSERT_EQ(wnd->VisibleCellEditor(), wnd->FloatEdit);
    // With the caret at the start, Right has a character to pass, so it belongs to the text and
    // not to the grid.
    wnd->FloatEdit->setCursorPosition(0);
    testsupport::PressKey(wnd->FloatEdit, Qt::Key_Right);
    EXPECT_EQ(wnd->FloatEdit->cursorPosition(), 1);
    EXPECT_EQ(wnd->Editor.EditCell.Column, 2);
    // Moves the caret to the end without selecting, which leaves Right nothing to pass inside the
    // text.
    wnd->FloatEdit->end(false);
    testsupport::PressKey(wnd->FloatEdit, Qt::Key_Right);
    EXPECT_EQ(wnd->Editor.EditCell.Column, 3);
    EXPECT_EQ(wnd->VisibleCellEditor(), wnd->FloatColor);
    EXPECT_TRUE(wnd->FloatColor->hasFocus());
    // Left from the colour cell goes back to the text, whose caret is then at the end.
    testsupport::PressKey(wnd->FloatColor, Qt::Key_Left);
    EXPECT_EQ(wnd->VisibleCellEditor(), wnd->FloatEdit);

    // Enter closes the editor and writes its text as it shows after leaving.
    clickCell(wnd->GridSvvrs, 1, 1);
    // The value is above the cell's maximum of 5000. Leaving the editor holds it at 5000, and this
    // corrected text is what must reach the cell, not the 7000 typed.
    wnd->FloatSpin->setText(QStringLiteral("7000"));
    testsupport::PressKey(wnd->FloatSpin, Qt::Key_Return);
    EXPECT_EQ(wnd->VisibleCellEditor(), nullptr);
    EXPECT_TRUE(wnd->GridSvvrs->hasFocus());
    EXPECT_EQ(cell(wnd->GridSvvrs, 1, 1), "5000");
    // The profile keeps a quarter of what the cell shows: 5000 is stored as 1250.
    EXPECT_EQ(wnd->Model.CurrentProfile()->SvvrNorms[0].Thresholds[0], 1250.0f);
    EXPECT_EQ(wnd->result(), 0); // Enter in an editor is no Ok

    // Leaving a cell with a key writes the text as it shows after leaving too.
    clickCell(wnd->GridSplits, 3, 1);
    // The cell takes two decimals with a comma. "1,234" is shown as "1,23" and stored in
    // hundredths as 123.
    wnd->FloatSpin->setText(QStringLiteral("1,234"));
    testsupport::PressKey(wnd->FloatSpin, Qt::Key_Down);
    EXPECT_EQ(cell(wnd->GridSplits, 3, 1), "1,23");
    EXPECT_EQ(wnd->Model.CurrentProfile()->NnWeights[0], 123);
    // The changed weight means the ranges no longer equal the standard set of 8, so its box clears
    // itself.
    EXPECT_FALSE(wnd->CheckStd8->isChecked());

    // Scrolling the ranges hides the editor.
    clickCell(wnd->GridSplits, 3, 2);
    ASSERT_EQ(wnd->VisibleCellEditor(), wnd->FloatSpin);
    wnd->CheckStd3->click(); // 3 ranges: nothing to scroll
    // Choosing the standard split again restores its weights, so the 123 entered above gives way
    // to 304.
    wnd->CheckStd8->click();
    EXPECT_TRUE(wnd->CheckStd8->isChecked());
    EXPECT_EQ(wnd->Model.CurrentProfile()->NnWeights[0], 304);
    // Typed bounds add ranges at the open end.
    for (int row = 8; row <= 12; ++row) {
        // Each bound typed into the last, open range closes it and adds a new open row below, so
        // the next pass finds its row there. Rows 8 to 12 get 1260, 1280, 1300, 1320 and 1340,
        // which leaves row 13 reading "выше 1340".
        clickCell(wnd->GridSplits, 2, row);
        wnd->FloatSpin->setText(QString::number(1100 + row * 20));
        testsupport::PressKey(wnd->FloatSpin, Qt::Key_Return);
    }
    ASSERT_EQ(cell(wnd->GridSplits, 1, 13), "выше 1340");
    clickCell(wnd->GridSplits, 3, 2);
    ASSERT_EQ(wnd->VisibleCellEditor(), wnd->FloatSpin);
    // The grid now has enough rows to scroll. The editor is not part of the grid's contents and
    // would stay behind over the wrong cell, so it has to close.
    wnd->GridSplits->verticalScrollBar()->setValue(2);
    EXPECT_EQ(wnd->VisibleCellEditor(), nullptr);
}

TEST_F(ProfileWindow, ASessionCreatesRenamesEditsAndWritesAProfile)
{
    auto wnd = open(-1);
    ASSERT_EQ(wnd->ListExists->count(), 1);
    // Takes the place of the modal loop: the hook gets the dialog ready to run, works its controls
    // and returns its result. The cast is valid only because the new-profile button opens this
    // very class, so the hook must fit the button clicked next.
    wnd->ExecModal = [](QDialog& dialog) {
        auto& named = static_cast<TNewProfileWnd&>(dialog);
        named.show();
        EXPECT_EQ(named.ComboExists->currentIndex(), 0);
        named.EditTitle->setText(QStringLiteral("Новый"));
        named.ButtonOk->click();
        return named.result();
    };
    wnd->ButtonNew->click();
    ASSERT_EQ(wnd->ListExists->count(), 2);
    EXPECT_EQ(wnd->ListExists->currentRow(), 1);
    EXPECT_TRUE(wnd->EditTitle->isEnabled());
    EXPECT_EQ(wnd->EditTitle->text(), QStringLiteral("Новый"));

    // The list follows each change of the title at once and shows it without the surrounding
    // blanks.
    wnd->EditTitle->setText(QStringLiteral("  Спортсмены  "));
    EXPECT_EQ(wnd->ListExists->item(1)->text(), QStringLiteral("Спортсмены"));

    wnd->PageControl->setCurrentWidget(wnd->TabVar);
    clickCell(wnd->GridSplits, 3, 2);
    wnd->FloatSpin->setText(QStringLiteral("2,5"));
    testsupport::PressKey(wnd->FloatSpin, Qt::Key_Return);
    clickCell(wnd->GridSvvrs, 3, 1);
    ASSERT_EQ(wnd->VisibleCellEditor(), wnd->FloatColor);
    wnd->FloatColor->setCurrentIndex(6); // fuchsia
    // Takes the focus away from the colour editor, so the picture shows the grid with the choice
    // already made.
    wnd->GridSvvrs->setFocus();
    testsupport::Snapshot(*wnd, "profilewnd_user_var");
    wnd->PageControl->setCurrentWidget(wnd->TabEcg);
    // This cell's editor is still open when Ok is clicked further down, so Ok has to work with an
    // edit in progress.
    clickCell(wnd->GridEcg, 1, 5);
    testsupport::Snapshot(*wnd, "profilewnd_user_ecg");

    wnd->ButtonOk->click();
    ASSERT_EQ(wnd->result(), 1);
    EXPECT_TRUE(wnd->Model.Saved);
    EXPECT_EQ(wnd->Model.ProfileIndex, 1);
    // The first window is gone before the next one opens, so what the second shows can only come
    // from the files.
    wnd.reset();

    auto again = open(0);
    ASSERT_EQ(again->ListExists->count(), 2);
    EXPECT_EQ(again->ListExists->item(1)->text(), QStringLiteral("Спортсмены"));
    EXPECT_EQ(cell(again->GridSplits, 3, 2), "2,50");
    EXPECT_EQ(again->GridSvvrs->Cells().Color(3, 1), RgbColor(255, 0, 255));
    // "2,5" typed becomes "2,50" in the cell and 250 hundredths in the profile.
    EXPECT_EQ(again->Model.CurrentProfile()->NnWeights[1], 250);

    // A duplicate name shows both lines red, and Ok refuses it.
    again->ExecModal = [](QDialog& dialog) {
        auto& named = static_cast<TNewProfileWnd&>(dialog);
        named.show();
        named.EditTitle->setText(QStringLiteral("Второй"));
        named.ButtonOk->click();
        return named.result();
    };
    again->ButtonNew->click();
    again->EditTitle->setText(QStringLiteral("СПОРТСМЕНЫ"));
    // The marking is checked on the painted list, as it is the colour the user sees that counts.
    const QImage list = again->ListExists->viewport()->grab().toImage();
    // Counts clearly red pixels within one line. The limits of 200 and 80 let the blended edges of
    // smoothed letters drop out, so the callers ask only for none or some and not for an exact
    // number.
    const auto redPixels = [&](int row) {
        const QRect line = again->ListExists->visualItemRect(again->ListExists->item(row));
        int count = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x) {
                const QColor c = list.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return count;
    };
    EXPECT_EQ(redPixels(0), 0);
    EXPECT_GT(redPixels(1), 0);
    EXPECT_GT(redPixels(2), 0);
    testsupport::SavePicture(list, "profilewnd_duplicates");
    std::vector<QString> shown;
    {
        ScopedMessageScript script([&](const TMessageWnd& box) {
            shown.push_back(box.Label->text());
            return 1;
        });
        again->ButtonOk->click();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("Наименования профилей не должны повторяться"));
    EXPECT_EQ(again->result(), 0);
    // After the refusal the caret stands in the title field, where the name can be corrected
    // straight away.
    EXPECT_TRUE(again->EditTitle->hasFocus());
}

TEST_F(ProfileWindow, DeletingAProfileAsksAndSelectsTheEntryAtItsPlace)
{
    writeProfiles({ "Первый", "Второй", "" });
    // Number 2 is the third stored profile and therefore list row 3, the last one.
    auto wnd = open(2);
    EXPECT_EQ(wnd->ListExists->item(3)->text(), QStringLiteral("(Без имени)"));
    std::vector<QString> asked;
    {
        ScopedMessageScript script([&](const TMessageWnd& box) {
            asked.push_back(box.windowTitle() + "|" + box.Label->text());
            // Answers yes to the question.
            return 6;
        });
        wnd->ButtonDelete->click();
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("Удаление|Удалить профиль анализа «(Без имени)»?"));
    ASSERT_EQ(wnd->ListExists->count(), 3);
    // The deleted row was the last, so the selection steps back to the new last row, 2.
    EXPECT_EQ(wnd->ListExists->currentRow(), 2);
    EXPECT_EQ(wnd->EditTitle->text(), QStringLiteral("Второй"));
}

TEST_F(ProfileWindow, PageControlsStoreIntoTheSelectedProfile)
{
    writeProfiles({ "Взрослые" });
    auto wnd = open(0);
    // This reference stays useful because the test neither creates nor deletes a profile; either
    // could move the records in memory.
    TProfileV27& profile = *wnd->Model.CurrentProfile();

    // The value is stored in hundredths. 0.29 * 100 comes out just below 29 in a double, so
    // cutting off the fraction would give 28; the expected 29 needs rounding. A depression is
    // typed as a positive number and stored as a negative one.
    wnd->EditElev->setText(QStringLiteral("0,29"));
    wnd->EditDepr->setText(QStringLiteral("0,25"));
    EXPECT_EQ(profile.StElevation, 29);
    EXPECT_EQ(profile.StDepression, -25);
    // Item 6 alone sets 256, which is bit 8 and not bit 6, so the lead mask does not follow the
    // row numbers of the list.
    for (int i = 0; i < wnd->ListStCorr->count(); ++i)
        wnd->ListStCorr->item(i)->setCheckState(i == 6 ? Qt::Checked : Qt::Unchecked);
    EXPECT_EQ(profile.StLeadMask, 256);
    EXPECT_EQ(wnd->ListStCorr->item(6)->text(), QStringLiteral("По отведениям № 1,2,3  (канал X,Y,Z)"));

    // Leaving the short-QT level above the long one brings it down to the long one.
    wnd->EditQtMaxLevel->setText(QStringLiteral("440"));
    // The field has to hold the focus first, because the correction comes when it is left and not
    // while typing: 500 is above the long level of 440 and becomes 440.
    wnd->EditQtMinLevel->setFocus();
    wnd->EditQtMinLevel->setText(QStringLiteral("500"));
    wnd->EditTitle->setFocus();
    EXPECT_EQ(wnd->EditQtMinLevel->text(), QStringLiteral("440"));
    EXPECT_EQ(profile.QtShortLevel, 440);

    // Age categories: added through the age dialog, the last one deleted.
    ASSERT_EQ(wnd->ListAges->count(), 2);
    int lowerAge = -1;
    // Besides closing the dialog, the hook notes the lower age the window passed in. It must be
    // 40, the last bound already present.
    wnd->ExecModal = [&lowerAge](QDialog& dialog) {
        auto& age = static_cast<TAddAgeWnd&>(dialog);
        age.show();
        lowerAge = age.Model.LowerAge;
        age.EditAge->setText(QStringLiteral("75"));
        age.ButtonOk->click();
        return age.result();
    };
    wnd->AddAgeButton->click();
    EXPECT_EQ(lowerAge, 40);
    ASSERT_EQ(wnd->ListAges->count(), 3);
    EXPECT_EQ(wnd->ListAges->item(2)->text(), QStringLiteral("Старше 75 лет"));
    wnd->DelAgeButton->click();
    EXPECT_EQ(wnd->ListAges->count(), 2);
    // Deleting the category sets its bound back to 0, the value that marks an unused place.
    EXPECT_EQ(profile.AgeBounds[1], 0);
    // Nine bounds leave no room for another category.
    for (int i = 0; i < 9; ++i)
        profile.AgeBounds[static_cast<std::size_t>(i)] = 10 * (i + 1);
    // The bounds were written straight into the record, past the controls, so the page has to be
    // loaded again. Nine bounds, 10 to 90, make ten categories.
    wnd->LoadProfileToControls();
    EXPECT_EQ(wnd->ListAges->count(), 10);
    EXPECT_FALSE(wnd->AddAgeButton->isEnabled());
    EXPECT_TRUE(wnd->DelAgeButton->isEnabled());

    // The hidden BP page still follows its lists.
    wnd->ListCategory->setCurrentRow(4);
    EXPECT_EQ(wnd->ListParams->count(), 12);
    EXPECT_TRUE(wnd->ListPeriod->isEnabled());
    wnd->ListParams->setCurrentRow(2);
    EXPECT_FALSE(wnd->ListPeriod->isEnabled());
    testsupport::SavePicture(wnd->ListPeriod->grab().toImage(), "profilewnd_period_disabled");

    // Going to the built-in profile disables the pages and clears the ST list's selection.
    wnd->ListStCorr->setCurrentRow(2);
    wnd->ListExists->setCurrentRow(0);
    EXPECT_TRUE(wnd->ListStCorr->selectedItems().isEmpty());
    EXPECT_FALSE(wnd->ListStCorr->isEnabled());
    EXPECT_TRUE(wnd->ListCategory->isEnabled());
    // Read as an implication: if the editor says that a period applies, the period list must be
    // enabled. When none applies, either state passes.
    EXPECT_TRUE(wnd->ListPeriod->isEnabled() || !wnd->Editor.Bp.PeriodEnabled);
}

} // namespace
