/*
 * Checks the colour legend at two levels: the functions that choose groups for the pages in view
 * and turn them into lines, and the window that shows those lines in one or two lists. The model
 * tests need only a view or a list of groups. The window tests fill in the page fields after
 * construction and then show the window, whose size follows from its line counts. The last one
 * goes from the edit button through a replaced modal call into the colour dialog, then back to the
 * shared colour table and the list drawn from it.
 */
#include "dialogs/setup/legendwnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/setup/colorframe.h"
#include "dialogs/setup/colorsetupwnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using settingsdialog::Snapshot;
using Groups = std::vector<TLegendGroupId>;

TEST(LegendModel, TheShortLegendShowsTheGroupsOfThePagesInView)
{
    constexpr int Ecg = 0, Conclusion = 1;
    // A view gives the upper page, its sub-page, the lower page and a flag that is false in the
    // cases without a study. The vectors are compared in order: upper page 4 with sub-page 2 gives
    // G4 and G5, and the ECG below adds G2 at the end. An upper page with no groups of its own
    // falls back to G2, so the legend is not left empty.
    const struct
    {
        const char* what;
        TLegendView view;
        Groups groups;
    } cases[] = {
        { "no study, navigator over ECG", { 0, -1, Ecg, false }, { G2 } },
        { "no study, trends over ECG", { 7, -1, Ecg, false }, { G2 } },
        { "no study, navigator over conclusion", { 0, -1, Conclusion, false }, { G2 } },
        { "navigator over ECG", { 0, 0, Ecg, true }, { G1, G2 } },
        { "complexes over ECG", { 1, 0, Ecg, true }, { G2 } },
        { "trends over conclusion", { 7, 0, Conclusion, true }, { G2 } },
        { "HRV 0", { 4, 0, Conclusion, true }, { G4, G1 } },
        { "HRV 2 over ECG", { 4, 2, Ecg, true }, { G4, G5, G2 } },
        { "HRV 2 over conclusion", { 4, 2, Conclusion, true }, { G4, G5 } },
        { "HRV 4", { 4, 4, Conclusion, true }, { G6 } },
        { "HRV 5", { 4, 5, Conclusion, true }, { G6 } },
        { "HRV 6", { 4, 6, Conclusion, true }, { G4, G7 } },
        { "ST 0", { 5, 0, Conclusion, true }, { G9 } },
        { "ST 1: no quantum colours", { 5, 1, Conclusion, true }, { G2 } },
        { "ST 2", { 5, 2, Conclusion, true }, { G9, G8 } },
        { "ST 3", { 5, 3, Conclusion, true }, { G10 } },
        { "QT 1", { 6, 1, Ecg, true }, { G2 } },
        { "QT 2", { 6, 2, Conclusion, true }, { G9 } },
        { "QT 3", { 6, 3, Ecg, true }, { G10, G2 } },
        { "no such page", { 8, 0, Conclusion, true }, { G2 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortLegendGroups(c.view), c.groups) << c.what;
}

TEST(LegendModel, GroupsBecomeAHeaderAndTheirEntries)
{
    // Each group gives one header and then its entries, so index 0 is the header of G8 and index 5
    // the last entry of G10.
    const std::vector<TLegendLine> lines = LegendLines({ G8, G10 });
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].Mark, kLegendHeaderMark);
    EXPECT_EQ(lines[0].Text, "Динамика сегмента ST");
    EXPECT_EQ(lines[1].Mark, color::StSignificant);
    EXPECT_EQ(lines[1].Text, "Значительная динамика");
    EXPECT_EQ(lines[5].Mark, color::RegressionXOnY);
    // The full legend: 26 lines on the left, 23 on the right.
    EXPECT_EQ(LegendLines(FullLegendGroups(false)).size(), 26u);
    EXPECT_EQ(LegendLines(FullLegendGroups(true)).size(), 23u);
    EXPECT_EQ(LegendLines({ G6 })[4].Text, "Распределение интервалов RR");
}

class LegendWindow : public settingsdialog::ScratchStoreTest
{
protected:
    TAppSettings settings;
    // The window changes colours in this same object, so a test can read the outcome here after
    // the colour dialog has closed.
    TColorTable colors;
};

TEST_F(LegendWindow, TheWindowSizesItselfToItsLists)
{
    TLegendWnd wnd(settings, colors, *m_store);
    // The pages are fields, not constructor arguments, and have to be set before show(). Upper
    // page 4 with sub-page 6 over the conclusion gives G4 and G7, which make 8 lines with their
    // headers.
    wnd.UpperPageIndex = 4;
    wnd.UpperSubPage = 6;
    wnd.LowerPageIndex = 1;
    wnd.StudyHasEcg = true;
    wnd.show();
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Легенда"));
    EXPECT_EQ(wnd.ChemeOne->count(), 8);
    EXPECT_FALSE(wnd.ChemeTwo->isVisible());
    // Lines are 13 high, so the list takes 104 and the whole window 104 + 48 + 51 = 203.
    EXPECT_EQ(wnd.ChemeOne->height(), 8 * 13);
    // One list: box 234 + 18 by 104 + 48, client 16 wider and 51 higher.
    EXPECT_EQ(wnd.size(), QSize(234 + 18 + 16, 104 + 48 + 51));
    EXPECT_EQ(wnd.ButtonOk->y(), wnd.height() - 32);
    // The tip names the view that a click leads to, not the one on show.
    EXPECT_EQ(wnd.ButtonView->toolTip(), QStringLiteral("Полная легенда"));
    // Lets queued layout and paint events run before the picture is taken.
    QApplication::processEvents();
    Snapshot(wnd, "legendwnd");

    // Title, tip and size all have to follow the one flag. The longer left list sets the height,
    // 26 x 13 + 18 + 51 = 407; the right one is only 299 high.
    wnd.ButtonView->click();
    EXPECT_TRUE(wnd.FullLegend);
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Полная легенда"));
    EXPECT_TRUE(wnd.ChemeTwo->isVisible());
    // Two lists: box 2 x 234 + 26 by the first list + 18.
    EXPECT_EQ(wnd.size(), QSize(2 * 234 + 26 + 16, 26 * 13 + 18 + 51));
    EXPECT_EQ(wnd.ChemeTwo->height(), 23 * 13);
    EXPECT_EQ(wnd.ButtonView->toolTip(), QStringLiteral("Сокращенная легенда"));
    Snapshot(wnd, "legendwnd-full");
}

TEST_F(LegendWindow, AColourChangedInTheSchemeDialogShowsAtOnce)
{
    TLegendWnd wnd(settings, colors, *m_store);
    wnd.UpperPageIndex = 1; // complexes: the ECG marks
    int applied = 0;
    wnd.OnApplyColors = [&] { ++applied; };
    QPoint setupPlace;
    // With red in the low byte this value reads as red 255, green 128, blue 0.
    const TColor orange = 0x0080FF;
    // Replaces the blocking modal call. It runs inside the click on ButtonEdit, works the dialog
    // as a user would and returns the result code the window acts on. The reference cast throws if
    // another kind of dialog arrives.
    wnd.ExecModal = [&](QDialog& dialog) {
        auto& setup = dynamic_cast<TColorSetupWnd&>(dialog);
        setupPlace = setup.pos();
        setup.ColorFrame->ListBox->setCurrentRow(color::ClassNormal);
        setup.ColorFrame->PaintBoxClick(18); // pale blue first, to be overwritten
        // Must be set before the custom button is clicked, because that click asks it for the
        // colour.
        setup.ColorFrame->PickColor = [&](const QColor&) { return std::optional<QColor>(ToQColor(orange)); };
        setup.ColorFrame->ButtomCustomClick();
        // Without this click result() would still report a rejected dialog.
        setup.ButtonOk->click();
        return setup.result();
    };
    wnd.show();
    // Row 0 is the header, so the first colour entry is row 1. The pixel check below means nothing
    // if another entry stands there, hence the ASSERT.
    ASSERT_EQ(wnd.ChemeOne->item(1)->data(Qt::UserRole).toInt(), color::ClassNormal);
    wnd.ButtonEdit->click();

    // The top left corner of the dialog, not its middle, lies at the centre of the screen.
    EXPECT_EQ(setupPlace, QGuiApplication::primaryScreen()->geometry().center());
    // Two colours were set in the dialog, but the colours are applied once, on acceptance.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(colors.Color(color::ClassNormal), orange);
    // The square of the normal complexes' line.
    const QRect line = wnd.ChemeOne->visualItemRect(wnd.ChemeOne->item(1));
    // visualItemRect() answers in viewport coordinates, so the viewport is grabbed rather than the
    // whole list, and the same coordinates find the pixel.
    const QImage picture = wnd.ChemeOne->viewport()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(line.left() + 6, line.center().y()), ToQColor(orange));

    // A dialog closed with Cancel changes nothing.
    wnd.ExecModal = [](QDialog&) { return 2; };
    wnd.ButtonEdit->click();
    EXPECT_EQ(applied, 1);
}

} // namespace
