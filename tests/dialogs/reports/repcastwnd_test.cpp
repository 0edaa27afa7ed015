/*
 * Drives the report structure window through its real controls and checks the tree, the options
 * and the settings file. The window is built on the fixture's options and store, and both keep
 * their old contents until Ok is pressed. Mouse presses on the tree images and the space key
 * change the tree, and the results are read back from the tree items themselves. The last tests
 * cover what outlives a window: the input history and the stored position.
 */
#include "dialogs/reports/repcastwnd.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "widgets/controls/checktree.h"
#include "foundation/appsettings.h"
#include "widgets/kit/inputhistory.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

// Clicks the middle of the item's image. The event goes to the viewport, because that is where Qt
// item views receive the mouse; callers show the window and process events first so that the tree
// is laid out.
void pressImage(TRepCastWnd& wnd, int item)
{
    auto* tree = testsupport::Child<TCheckTree>(wnd, "TreeView");
    componenttest::ClickAt(tree->viewport(), tree->ImageRect(wnd.TreeItem(item)).center());
}

// Reads the image from the tree item and not from the model, so a change that never reached the
// screen would be noticed.
int shownImage(const TRepCastWnd& wnd, int item)
{
    return TCheckTree::ItemImage(wnd.TreeItem(item));
}

// Each test gets fresh options and an empty settings file. The options belong to the fixture, so
// they outlive the windows that the tests create on them.
class RepCastWindow : public settingsdialog::ScratchStoreTest
{
protected:
    void SetUp() override
    {
        // The base creates the store that each window is given, so it has to run first.
        ScratchStoreTest::SetUp();
        options.Hospital = "ГКБ № 1";
    }

    TReportOptions options;
};

} // namespace

TEST_F(RepCastWindow, TheFormShowsTheOptions)
{
    options.DoctorSign = true;
    options.ColorReport = false;
    options.EpisodesPage = false;
    options.QtTrendKind = 0;
    TRepCastWnd wnd(options, *m_store);
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Структура отчета"));
    EXPECT_EQ(wnd.size(), QSize(389, 344));
    EXPECT_EQ(wnd.HospitalEdit->currentText(), QStringLiteral("ГКБ № 1"));
    EXPECT_TRUE(testsupport::Child<QCheckBox>(wnd, "DoctorCheck")->isChecked());
    EXPECT_TRUE(testsupport::Child<QCheckBox>(wnd, "DiagnostCheck")->isChecked());
    EXPECT_FALSE(testsupport::Child<QCheckBox>(wnd, "AssistantCheck")->isChecked());
    EXPECT_FALSE(wnd.ColorsCheck->isChecked());
    EXPECT_TRUE(wnd.ButtonOk->isDefault());
    ASSERT_EQ(testsupport::Child<TCheckTree>(wnd, "TreeView")->topLevelItemCount(), 8);
    EXPECT_EQ(wnd.TreeItem(20)->parent(), wnd.TreeItem(19));
    EXPECT_EQ(wnd.TreeItem(20)->text(0), QStringLiteral("Все тренды характеристик QT"));
    // Item 4 is the episodes page switched off above, which leaves its parent, item 1, partly on.
    // Item 20 is the radio item for kind 0 and shows 5 for selected, its neighbour 4.
    EXPECT_EQ(shownImage(wnd, 4), 0);
    EXPECT_EQ(shownImage(wnd, 1), 2);
    EXPECT_EQ(shownImage(wnd, 20), 5);
    EXPECT_EQ(shownImage(wnd, 21), 4);
    wnd.show();
    settingsdialog::Snapshot(wnd, "repcastwnd");
}

TEST_F(RepCastWindow, PressesOnTheImagesAndSpaceSwitchTheTree)
{
    TRepCastWnd wnd(options, *m_store);
    wnd.show();
    QApplication::processEvents();
    // One child off takes the parent from 1 to 2, which prepares the press on a partly checked
    // parent.
    pressImage(wnd, 3);
    EXPECT_EQ(shownImage(wnd, 3), 0);
    EXPECT_EQ(shownImage(wnd, 1), 2);
    pressImage(wnd, 1); // the partly checked parent goes off with its children
    for (const int item : { 1, 2, 3, 4 })
        EXPECT_EQ(shownImage(wnd, item), 0) << item;

    pressImage(wnd, 19);
    EXPECT_EQ(shownImage(wnd, 19), 0);
    EXPECT_EQ(shownImage(wnd, 18), 2);
    EXPECT_EQ(shownImage(wnd, 21), 5) << "the kinds keep their selection";

    // The space key acts on the current item, so item 22 has to be made current first. Its parent,
    // item 19, is off by now, and the kind can be changed all the same.
    testsupport::Child<TCheckTree>(wnd, "TreeView")->setCurrentItem(wnd.TreeItem(22));
    componenttest::SendKey(testsupport::Child<TCheckTree>(wnd, "TreeView"), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(shownImage(wnd, 22), 5);
    EXPECT_EQ(shownImage(wnd, 21), 4);
    settingsdialog::Snapshot(wnd, "repcastwnd-changed");
}

TEST_F(RepCastWindow, TheOnlySignatureLineCannotBeUnchecked)
{
    TRepCastWnd wnd(options, *m_store);
    auto* diagnost = testsupport::Child<QCheckBox>(wnd, "DiagnostCheck");
    auto* doctor = testsupport::Child<QCheckBox>(wnd, "DoctorCheck");
    ASSERT_TRUE(diagnost->isChecked());
    int clicks = 0;
    // Counts clicked and not toggled: Qt emits clicked for a press by the user or click(), but not
    // when code calls setChecked, so putting the mark back must leave the count at 1.
    QObject::connect(diagnost, &QCheckBox::clicked, [&clicks] { ++clicks; });
    diagnost->click();
    EXPECT_TRUE(diagnost->isChecked());
    EXPECT_EQ(clicks, 1) << "checking it back fires no second click";
    // With a second signature chosen the first is no longer the only one and may go.
    doctor->click();
    diagnost->click();
    EXPECT_FALSE(diagnost->isChecked());
    EXPECT_TRUE(doctor->isChecked());
}

TEST_F(RepCastWindow, CancelAfterChangesWritesNothing)
{
    // A copy to compare with, since the windows work on the fixture's own options.
    const TReportOptions before = options;
    // Both ways out run on the same options, so a change let through by the first window would
    // still be there at the end. The button gives result 2, closing the window gives 0.
    for (const bool closeInstead : { false, true }) {
        TRepCastWnd wnd(options, *m_store);
        wnd.show();
        QApplication::processEvents();
        pressImage(wnd, 0);
        pressImage(wnd, 20);
        wnd.ColorsCheck->click();
        testsupport::Child<QCheckBox>(wnd, "DoctorCheck")->click();
        wnd.HospitalEdit->setEditText(QStringLiteral("Другая больница"));
        if (closeInstead) {
            wnd.close();
            EXPECT_EQ(wnd.result(), 0);
        } else {
            wnd.ButtonCancel->click();
            EXPECT_EQ(wnd.result(), 2);
        }
    }
    EXPECT_EQ(options.Hospital, before.Hospital);
    EXPECT_EQ(options.MainRepPage, before.MainRepPage);
    EXPECT_EQ(options.QtTrendKind, before.QtTrendKind);
    EXPECT_EQ(options.ColorReport, before.ColorReport);
    EXPECT_EQ(options.DoctorSign, before.DoctorSign);
    EXPECT_FALSE(sectionExists("Report"));
}

TEST_F(RepCastWindow, OkPutsTheControlsIntoTheOptionsAndTheSettings)
{
    TRepCastWnd wnd(options, *m_store);
    wnd.show();
    QApplication::processEvents();
    // Switches the trend page off and then selects kind 0 beneath it; both must arrive, so the
    // kind is kept even though its page is not printed.
    pressImage(wnd, 19);
    pressImage(wnd, 20);
    wnd.HospitalEdit->setEditText(QStringLiteral("Поликлиника № 3"));
    wnd.ColorsCheck->click();
    wnd.ButtonOk->click();
    EXPECT_EQ(wnd.result(), 1);
    EXPECT_EQ(options.Hospital, "Поликлиника № 3");
    EXPECT_FALSE(options.ColorReport);
    EXPECT_FALSE(options.QtTrendPage);
    EXPECT_EQ(options.QtTrendKind, 0);

    ASSERT_TRUE(sectionExists("Report"));
    // Reads through the store the window wrote to, which shows that it can be used again after Ok.
    ASSERT_TRUE(m_store->openSection("Report", false));
    int kind = -1;
    EXPECT_TRUE(m_store->readInt("QtTrendKind", kind, 0, 2));
    EXPECT_EQ(kind, 0);
    std::string hospital;
    EXPECT_TRUE(m_store->readString("Hospital", hospital));
    EXPECT_EQ(hospital, "Поликлиника № 3");
    m_store->closeSection();
}

TEST_F(RepCastWindow, TheInstitutionNameKeepsItsInputHistory)
{
    // The name in the options is second in this list, so the checks below can tell the text shown,
    // which comes from the options, from the first history entry.
    InputHistory().Save({ QStringLiteral("Кардиоцентр"), QStringLiteral("ГКБ № 1") }, "Hospital");
    // The history is shared by the whole program, so the window's own attachment is measured
    // against the count before it.
    const int attachedBefore = InputHistory().AttachmentCount();
    {
        TRepCastWnd wnd(options, *m_store);
        EXPECT_EQ(InputHistory().AttachmentCount(), attachedBefore + 1);
        EXPECT_EQ(wnd.HospitalEdit->currentText(), QStringLiteral("ГКБ № 1"));
        ASSERT_EQ(wnd.HospitalEdit->count(), 2);
        EXPECT_EQ(wnd.HospitalEdit->itemText(0), QStringLiteral("Кардиоцентр"));
    }
    // The inner block has ended and destroyed the window, and its attachment must have gone with
    // it.
    EXPECT_EQ(InputHistory().AttachmentCount(), 0);
}

TEST_F(RepCastWindow, ThePlacementIsKeptWhileSavePlaceIsOn)
{
    // The setting is passed by reference because the helper switches it on and off and restores it
    // at the end. The lambda builds a new window each time, as a position is stored when one
    // window is destroyed and used when the next one opens.
    settingsdialog::ExpectPlacementKept(
        AppSettings().SavePlace, [this] { return std::make_unique<TRepCastWnd>(options, *m_store); });
}
