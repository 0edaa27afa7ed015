/*
 * Runs the complexes page as a live widget on a context kit that stands in for the main window,
 * first for display and navigation, then for corrections. Input reaches the page as Qt events,
 * button clicks, menu triggers or direct calls of the frame's handlers; results are read from
 * labels, the model, the study and the recorded closures. A correction goes from the widget to the
 * model, which may ask first, and then to the recorder, which sorts the groups and rebuilds the
 * page as the main window would. In the correction tests the timer, dialogs and message box are
 * answered by the test.
 */
#include "pages/complexes/compframe.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMimeData>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "compstudy.h"
#include "widgets/controls/componenttestkit.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/tabbedset.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/loaders/dllwrapper.h"
#include "foundation/settings.h"
#include "foundation/textutils.h"
#include "dialogs/analysis/compviewwnd.h"
#include "widgets/kit/messagewnd.h"
#include "fixtures/fakeviewer.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "core/dynlib.h"
#include "render/complex/imposeview.h"
#include "render/small/smallview.h"
#include "study/recognize/beats/selector.h"
#include "support/pagecontextkit.h"
#include "support/widgetevents.h"
#include "tests/pages/beateditrecorder.h"

namespace {

using testsupport::Child;
using testsupport::GroupSpec;

using testsupport::Snapshot;

// Sends the pair straight to the target rather than through the window system, and returns once
// both are handled, so a test can check at once.
void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &up);
}

// Takes coordinates of the target widget, hence the grids' viewports with their cell rectangles.
// Qt follows a press or a double click with a release, and so does this; an event of another type
// goes out by itself.
void click(QWidget* target, const QPoint& at, QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        QMouseEvent release(
            QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
}

// Eight normal clusters of several families, two ventricular clusters and one paced complex.
const std::vector<GroupSpec> kDay = {
    { 'N', 0, 0, 14 },
    { 'N', 0, 1, 6 },
    { 'N', 1, 0, 9 },
    { 'N', 1, 1, 4 },
    { 'N', 1, 2, 3 },
    { 'N', 2, 0, 8 },
    { 'N', 3, 0, 7 },
    { 'N', 4, 0, 5 },
    { 'N', 4, 1, 1 },
    { 'N', 5, 0, 4 },
    { 'N', 6, 0, 3 },
    { 'N', 7, 0, 2 },
    { 'V', 0, 0, 6 },
    { 'V', 1, 0, 2 },
    { 'P', 0, 0, 1 },
};

// Shows the page on the normal class at the cluster level. The derived fixture for corrections
// starts from this same state, so a change to the layout here shifts the expected numbers there
// too.
class CompFrameTest : public ::testing::Test
{
protected:
    CompFrameTest()
    {
        // Two rows result: items 0 to 5 and items 6 and 7. Stepping left from 6 therefore crosses
        // a row.
        settings.CompCols = 6;
        testsupport::LayOutClasses(built, kDay);
        // The frame is built on the kit, so what a test later changes in `settings` reaches the
        // page.
        frame = std::make_unique<TCompFrame>(kit.Context(*built.Study));
        frame->Initialize();
        frame->ApplyColors(nullptr);
        frame->resize(1000, 560);
        frame->show();
        frame->RestoreLayout();
        frame->Update();
        QApplication::processEvents();
    }

    TClusters& clusters() { return built.Study->Results->Clusters; }

    testsupport::BuiltStudy built { testsupport::TwoMinutes() };
    testsupport::PageContextKit kit;
    // Shorthands for the kit's own objects, not copies, so they must stay declared after it.
    TAppSettings& settings = kit.Settings;
    TColorTable& colors = kit.Colors;
    BeatEditRecorder reruns;
    // Last, so that it is destroyed before the study and the kit it works on.
    std::unique_ptr<TCompFrame> frame;
};

TEST_F(CompFrameTest, ShowsTheNormalClustersWithHeaderCountsAndClassGrid)
{
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text().toStdString(), "Нормальные комплексы: Кластеры");
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text().toStdString(), "8");
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text().toStdString(), "1");
    EXPECT_LT(Child<QLabel>(*frame, "CountLabel")->x(), Child<QLabel>(*frame, "SelectTitle")->x());
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->x() + Child<QLabel>(*frame, "SelectLabel")->width(),
        frame->HeaderPanel->width() - 6);
    EXPECT_FALSE(frame->CompButtons[0]->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->CompButtons[1]->x(), 8);
    EXPECT_EQ(frame->CompButtons[4]->x(), 80);
    EXPECT_EQ(frame->TabSet->TabIndex(), 0);
    EXPECT_TRUE(frame->ImpoBox->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->InfoGrid->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->CollapsiblePanels(),
        (QList<TCollapsePanel*> { frame->SelTypePanel, frame->CorrectPanel, frame->ParInfoPanel }));
    EXPECT_EQ(frame->NavPaint->Strip().Sequences().size(), 2u) << "the first cluster's two families";
    ASSERT_NE(frame->CompThumb(), nullptr);
    EXPECT_GT(frame->CompThumb()->Buffer.width(), 0);
    Snapshot(*frame, "compframe-clusters");
}

// The current item goes 0, 1, 7, 6, 5 and 4. The last step is taken with SyncByKeys off, so it
// moves the item but not the position until Return confirms it.
TEST_F(CompFrameTest, KeysMoveThroughTheGridAndThePosition)
{
    frame->CompGrid->setFocus();
    press(frame->CompGrid, Qt::Key_Right);
    EXPECT_EQ(frame->Model().Grid.Current(), 1);
    EXPECT_EQ(frame->Position(), clusters().GetItem(1)->Position) << "SyncByKeys on";
    EXPECT_EQ(frame->NavPaint->Strip().Sequences().size(), 3u) << "the second cluster's three families";

    press(frame->CompGrid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(frame->Model().Grid.Current(), 7);
    press(frame->CompGrid, Qt::Key_Right);
    EXPECT_EQ(frame->Model().Grid.Current(), 7) << "nothing after the last item";
    press(frame->CompGrid, Qt::Key_Left);
    press(frame->CompGrid, Qt::Key_Left);
    EXPECT_EQ(frame->Model().Grid.Current(), 5) << "from the second row's first column to the first row's last";

    settings.SyncByKeys = false;
    const std::int32_t kept = frame->Position();
    press(frame->CompGrid, Qt::Key_Left);
    EXPECT_EQ(frame->Position(), kept);
    press(frame->CompGrid, Qt::Key_Return);
    EXPECT_EQ(frame->Position(), clusters().GetItem(4)->Position);

    press(frame->CompGrid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text().toStdString(), "8");
    EXPECT_EQ(frame->Position(), clusters().GetItem(4)->Position);
}

// Goes down both levels by mouse: cluster 1 with its 3 families, then the first family with its 9
// complexes. Opening the families keeps the position that the click had set.
TEST_F(CompFrameTest, DoubleClickOpensTheFamiliesAndTheComplexes)
{
    settings.SyncByKeys = false;
    const QRect second = frame->CompGrid->CellRect(1);
    click(frame->CompGrid->viewport(), second.center());
    const std::int32_t pressed = frame->Position();
    EXPECT_EQ(pressed, clusters().GetItem(1)->Position);
    click(frame->CompGrid->viewport(), second.center(), QEvent::MouseButtonDblClick);
    EXPECT_EQ(frame->TabSet->TabIndex(), 1);
    EXPECT_EQ(frame->SubPageIndex, 1);
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text().toStdString(), "Нормальные комплексы: Семейства");
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text().toStdString(), "3");
    EXPECT_EQ(frame->Position(), pressed);
    Snapshot(*frame, "compframe-families");

    const QRect first = frame->CompGrid->CellRect(0);
    click(frame->CompGrid->viewport(), first.center());
    click(frame->CompGrid->viewport(), first.center(), QEvent::MouseButtonDblClick);
    EXPECT_EQ(frame->TabSet->TabIndex(), 2);
    EXPECT_TRUE(frame->InfoGrid->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->ImpoBox->isVisibleTo(frame.get()));
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text().toStdString(), "9");
    Snapshot(*frame, "compframe-complexes");
}

TEST_F(CompFrameTest, ClassGridChoosesClassesAndRefusesEmptyOnes)
{
    EXPECT_EQ(frame->TypeGrid->rowCount(), 5);
    frame->ShowComplexClass(clusters().Classes[0][0]->Families[0]->Complexes[3]);
    EXPECT_EQ(frame->TabSet->TabIndex(), 2);
    EXPECT_EQ(frame->Model().Grid.Current(), 3);

    // The table has no group for row 3; a click there must leave class and tab as they were.
    const QRect absent = frame->TypeGrid->visualRect(frame->TypeGrid->model()->index(3, 0));
    click(frame->TypeGrid->viewport(), absent.center());
    EXPECT_EQ(frame->Model().ClassRow(), 0) << "no artefacts: the row is grey";
    EXPECT_EQ(frame->TabSet->TabIndex(), 2);

    const QRect ventricular = frame->TypeGrid->visualRect(frame->TypeGrid->model()->index(1, 0));
    click(frame->TypeGrid->viewport(), ventricular.center());
    EXPECT_EQ(frame->Model().ClassRow(), 1);
    EXPECT_EQ(frame->TabSet->TabIndex(), 0);
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text().toStdString(), "Желудочковые комплексы: Кластеры");
    EXPECT_TRUE(frame->CompButtons[0]->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->CompButtons[1]->isVisibleTo(frame.get()));
    Snapshot(*frame, "compframe-ventricular");
}

TEST_F(CompFrameTest, TabsChangeTheLevel)
{
    frame->TabSet->SetTabIndex(2);
    EXPECT_EQ(frame->Model().Level(), 2);
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text().toStdString(), "Нормальные комплексы");
    frame->TabSet->SetTabIndex(0);
    EXPECT_EQ(frame->Model().Level(), 0);
}

// Collects the texts the page sends to the main window's status line.
class StatusLine : public QObject
{
public:
    std::vector<std::string> tips;

protected:
    // Qt offers a status tip to the parents of the widget it was sent to, so installed on the
    // frame this also hears the grid and the strip.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip)
            tips.push_back(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
        return false;
    }
};

TEST_F(CompFrameTest, HintsGoToTheStatusLine)
{
    StatusLine line;
    frame->installEventFilter(&line);
    // Item 1 is the cluster with 9 + 4 + 3 = 16 complexes in 3 families, which the hint spells
    // out.
    const QPoint over = frame->CompGrid->CellRect(1).center();
    QMouseEvent move(QEvent::MouseMove, over, frame->CompGrid->viewport()->mapToGlobal(over), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame->CompGrid->viewport(), &move);
    ASSERT_FALSE(line.tips.empty());
    EXPECT_EQ(line.tips.back(), "Состав кластера: 16 комплексов в 3 семействах     <Shift>, <Ctrl> - выделение");

    // Turns the position into a pixel of the strip, so the pointer lands where a known time is
    // shown. The check compares the text up to the minute, because the seconds depend on the
    // pixel.
    const int x = frame->NavPaint->Strip().SampleToX(clusters().GetItem(0)->Position);
    QMouseEvent hover(QEvent::MouseMove, QPoint(x, 10), frame->NavPaint->mapToGlobal(QPoint(x, 10)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame->NavPaint, &hover);
    EXPECT_EQ(line.tips.back().rfind("Позиция указателя: 05.03.2024 09:30:", 0), 0u) << line.tips.back();
}

TEST_F(CompFrameTest, SaveStateWritesTheSortOrder)
{
    settings.CompSort = 2;
    frame->SaveState();
    EXPECT_EQ(frame->CompThumb(), nullptr);
    TSettingsStore& store = kit.Store;
    ASSERT_TRUE(store.openSection("Preference", false));
    // -1 lies outside the allowed 0 to 2, so it cannot be mistaken for a stored order.
    int stored = -1;
    EXPECT_TRUE(store.readInt("CompSort", stored, 0, 2));
    store.closeSection();
    EXPECT_EQ(stored, 2);
}

} // namespace

namespace {

// The page's corrections and information panel, with the main window's closures recorded.
class CompFrameEditTest : public CompFrameTest
{
protected:
    // The base fixture has already shown the page, so the fakes are put in afterwards and take
    // part from the first correction on.
    CompFrameEditTest()
    {
        // The frame takes ownership; the raw pointer is good as long as the frame keeps this
        // timer.
        auto timer = std::make_unique<componenttest::FakeTimer>();
        selectTimer = timer.get();
        frame->SetSelectTimer(std::move(timer));
        frame->BeatEditAnalysis = &reruns;
        // Corrections from the page must not be quiet, hence the check on 0. Sorting precedes the
        // rebuild because the page is filled from the sorted groups.
        reruns.Call = [this](int quiet) {
            EXPECT_EQ(quiet, 0);
            ++complexesChanged;
            clusters().Sort();
            frame->Rebuild();
        };
        frame->Closures.OnSelectionChanged = [this](TRootFrame*) { ++selectionChanged; };
        frame->Closures.OnRecluster = [this](TRootFrame*) { ++reclustered; };
    }

    int count(char letter) { return testsupport::CountClass(built, letter); }

    // Turns a cell's centre from viewport coordinates into the screen point that HandleMainKey is
    // given.
    QPoint globalAt(int index)
    {
        return frame->CompGrid->viewport()->mapToGlobal(frame->CompGrid->CellRect(index).center());
    }

    componenttest::FakeTimer* selectTimer = nullptr;
    int complexesChanged = 0;
    int selectionChanged = 0;
    int reclustered = 0;
};

// Clusters 2 and 0 are marked, 8 + 20 complexes. The click selects them at once and starts a wait
// of 1000 ms; when it fires the box is cleared and the timer stops, and that clearing must not
// count as a second selection.
TEST_F(CompFrameEditTest, SelectingInTheEcgClearsTheBoxAfterASecond)
{
    frame->CompGrid->SelectIndex(2);
    frame->CompGrid->Grid().SetShift(thumbs::TShift::Ctrl);
    frame->CompGrid->SelectIndex(0);
    frame->CompGrid->Grid().SetShift(thumbs::TShift::None);
    frame->SelectCheck->click();
    EXPECT_EQ(selectionChanged, 1);
    EXPECT_TRUE(frame->SelectCheck->isChecked());
    EXPECT_TRUE(selectTimer->IsActive());
    EXPECT_EQ(selectTimer->Interval(), 1000);
    std::vector<std::int32_t> expected;
    for (const int item : { 0, 2 })
        for (const TComplex* complex : frame->Model().ItemComplexes(item))
            expected.push_back(built.Study->Results->FindComplexIndex(complex->Position));
    // The selection is compared as ascending study-wide complex indexes, not in group order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(built.Study->Selection->Complexes, expected);

    selectTimer->Fire();
    EXPECT_FALSE(frame->SelectCheck->isChecked());
    EXPECT_FALSE(selectTimer->IsActive());
    EXPECT_EQ(selectionChanged, 1) << "clearing the box selects nothing";
}

TEST_F(CompFrameEditTest, TheQuickMenuOpensOnlyOverAMarkedThumbnail)
{
    frame->HandleMainKey(Qt::Key_Space, globalAt(1));
    EXPECT_FALSE(frame->QuickMenu->isVisible()) << "item 1 is not marked";
    frame->HandleMainKey(Qt::Key_Return, globalAt(0));
    EXPECT_FALSE(frame->QuickMenu->isVisible()) << "only Space";

    frame->HandleMainKey(Qt::Key_Space, globalAt(0));
    ASSERT_TRUE(frame->QuickMenu->isVisible());
    // The first entry serves as a heading: disabled, so it cannot be chosen, and bold.
    EXPECT_FALSE(frame->QuickMenuTitle->isEnabled());
    EXPECT_TRUE(frame->QuickMenuTitle->font().bold());
    EXPECT_EQ(frame->QuickMenuTitle->text().toStdString(), "Изменить тип");
    EXPECT_FALSE(frame->QuickMenuClass[0]->isVisible()) << "the class shown";
    EXPECT_TRUE(frame->QuickMenuClass[1]->isVisible());
    EXPECT_EQ(frame->QuickMenuDel->text().toStdString(), "Удалить кластер...") << "20 complexes ask first";
    testsupport::SavePicture(frame->QuickMenu->grab().toImage(), "compframe-quickmenu");
    frame->QuickMenu->hide();
}

TEST_F(CompFrameEditTest, ThumbnailsDropOnAnotherClassRow)
{
    QMimeData data;
    data.setData(QString::fromLatin1(kCompDragMime), "0");
    QWidget* rows = frame->TypeGrid->viewport();
    const auto rowPoint
        = [this](int row) { return frame->TypeGrid->visualRect(frame->TypeGrid->model()->index(row, 0)).center(); };
    // Entering is accepted even over the shown class, because Qt sends no further moves to a
    // widget that refuses the enter. The row itself is no target, so DropRow stays -1.
    QDragEnterEvent enter(rowPoint(0), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(frame->Model().DropRow, -1) << "the class shown is no target";

    // Over another class the row becomes the target and the status tip names it; over the shown
    // class, or when the drag leaves, both are cleared.
    QDragMoveEvent over(rowPoint(1), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(frame->Model().DropRow, 1);
    EXPECT_EQ(frame->TypeGrid->statusTip().toStdString(), "Перенести выделенные комплексы в «Желудочковые»");
    Snapshot(*frame->SelTypePanel, "compframe-droptarget");

    QDragMoveEvent back(rowPoint(0), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &back);
    EXPECT_FALSE(back.isAccepted());
    EXPECT_EQ(frame->Model().DropRow, -1);
    EXPECT_TRUE(frame->TypeGrid->statusTip().isEmpty());

    // Sets the target row again, so that the leave event has something to clear.
    QApplication::sendEvent(rows, &over);
    QDragLeaveEvent leave;
    QApplication::sendEvent(rows, &leave);
    EXPECT_EQ(frame->Model().DropRow, -1);
    EXPECT_TRUE(frame->TypeGrid->statusTip().isEmpty());

    const int ventricular = count('V');
    // Read before the drop: group 0 has 20 complexes, and afterwards index 0 is a different group.
    const int moved = frame->Model().GroupSize(0).Complexes;
    // The application delivers a drop only inside a running drag: the handler it reaches.
    frame->TypeGridDrop(rowPoint(0));
    EXPECT_EQ(count('V'), ventricular) << "not on the class shown";
    frame->TypeGridDrop(rowPoint(1));
    EXPECT_EQ(count('V'), ventricular + moved);
    EXPECT_EQ(complexesChanged, 1);
    EXPECT_EQ(frame->Model().DropRow, -1);
}

TEST_F(CompFrameEditTest, DeletingAsksInTheProgramsMessageBox)
{
    std::vector<std::string> asked;
    int reply = kMrNo;
    // Answers the program's message box in place of a user. The lambda reads `reply` at each call,
    // so changing the variable turns No into Yes for the next question.
    ScopedMessageScript script([&](const TMessageWnd& box) {
        asked.push_back(
            box.MessageText().toStdString() + "/" + box.windowTitle().toStdString() + "/" + std::to_string(box.Kind()));
        return reply;
    });
    const int normal = count('N');
    // Brings captions, check marks and visibility up to date for the current selection; the items
    // are read after it.
    frame->PopupMenuPopup();
    EXPECT_EQ(frame->PopupDelComplex->text().toStdString(), "Удалить...");
    EXPECT_EQ(frame->PopupOpenUnion->text().toStdString(), "Раскрыть кластер");
    EXPECT_FALSE(frame->PopupComplex[0]->isVisible());
    EXPECT_TRUE(frame->PopupSort.Items[0]->isChecked());
    frame->PopupDelComplex->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Удалить все комплексы в выделенном кластере?/Удаление/3");
    EXPECT_EQ(count('N'), normal);
    EXPECT_EQ(complexesChanged, 0);

    // Same selection, now confirmed, and through the button instead of the menu. Cluster 0 takes
    // its 14 + 6 complexes with it, so 7 of the 8 clusters remain.
    reply = kMrYes;
    frame->DeleteButton->click();
    EXPECT_EQ(count('N'), normal - 20);
    EXPECT_EQ(complexesChanged, 1);
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text().toStdString(), "7") << "the page was rebuilt";

    frame->PopupClusterize->trigger();
    EXPECT_EQ(reclustered, 1);
    frame->PopupSort.Items[2]->trigger();
    EXPECT_EQ(settings.CompSort, 2);
    EXPECT_EQ(frame->SortCombo->currentIndex(), 2);
}

TEST_F(CompFrameEditTest, RetypingFromTheButtonsRefillsTheSuperimposition)
{
    const int ventricular = count('V');
    // Moves the marked cluster of 20 complexes to class 1. The group on view vanishes, so the
    // superimposition must not keep showing its complexes.
    frame->CompButtons[1]->click();
    EXPECT_EQ(count('V'), ventricular + 20);
    EXPECT_EQ(complexesChanged, 1);
    const TComplex* representative = clusters().GetItem(frame->Model().Grid.Current());
    ASSERT_NE(representative, nullptr);
    EXPECT_EQ(frame->Impose()->Current, *representative) << "refilled from the rebuilt groups";
    // The representative is kept in Current and not in the list, so a group of 16 gives 15.
    EXPECT_EQ(frame->Impose()->Complexes.size(),
        static_cast<std::size_t>(frame->Model().GroupSize(frame->Model().Grid.Current()).Complexes - 1));
}

TEST_F(CompFrameEditTest, TheInformationPanelShowsTheGroupAndTheComplex)
{
    ASSERT_NE(frame->Impose(), nullptr);
    // Cluster 0 has 20 complexes: one is held as Current, 19 lie in the list.
    EXPECT_EQ(frame->Impose()->Complexes.size(), 19u);
    EXPECT_TRUE(frame->ButtonZoom->isEnabled());
    frame->ImpoPaint->repaint();
    frame->ImpoPaint->repaint();
    EXPECT_FALSE(frame->Model().ImpoPending);
    Snapshot(*frame->ParInfoPanel, "compframe-impose");

    frame->PopupImpoPopup();
    EXPECT_TRUE(frame->PopupImpoShow->isEnabled());
    EXPECT_FALSE(frame->PopupImpoOpen->isEnabled()) << "clusters";
    frame->PopupImpo3D->trigger();
    EXPECT_TRUE(frame->Impose()->Cascade);
    // The check mark is set when the menu is about to open, so the handler has to run again after
    // the switch.
    frame->PopupImpoPopup();
    EXPECT_TRUE(frame->PopupImpo3D->isChecked());
    frame->PopupImpoLead[1]->trigger();
    EXPECT_EQ(frame->Impose()->CascadeLead, 1);
    frame->ImpoPaint->repaint();
    Snapshot(*frame->ParInfoPanel, "compframe-impose-cascade");

    // The panel's first row shows Rr, so the intervals are recalculated first. Rr counts samples;
    // at 250 a second one lasts 4 ms, so an Rr of 200 reads as 800 мс.
    built.Study->Results->RecalcRR();
    const TComplex* complex = clusters().Classes[0][0]->Families[0]->Complexes[3];
    frame->ShowComplexClass(complex);
    EXPECT_TRUE(frame->InfoGrid->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->InfoGrid->item(0, 0)->text().toStdString(), "Интервал RR");
    EXPECT_EQ(frame->InfoGrid->item(0, 1)->text(), QString::number(complex->Rr * 4) + " мс");
    EXPECT_EQ(frame->InfoGrid->item(4, 1)->text().toStdString(), "—") << "no QT results";
    Snapshot(*frame->ParInfoPanel, "compframe-parameters");
}

TEST_F(CompFrameEditTest, TheDissimilarComplexesOpenInTheReviewWindow)
{
    std::vector<std::int32_t> handed;
    // Receives the dialog instead of a user. The cast holds because the double click below opens a
    // TCompViewWnd.
    kit.Dialogs.Answer = [&](QDialog& dialog) {
        auto& wnd = static_cast<TCompViewWnd&>(dialog);
        EXPECT_EQ(wnd.windowTitle().toStdString(), "Наиболее различающиеся по форме комплексы в кластере");
        EXPECT_EQ(wnd.ClassLetter, 'N');
        handed = wnd.Complexes;
        // With the result 1 the page goes to the position left here, checked after the call.
        wnd.TargetPosition = wnd.Complexes.back();
        return 1;
    };
    // Limits the list to 5 of the 19 other complexes; it is set before the list is filled again
    // for the window.
    settings.ImposeDepth = 5;
    frame->ImpoPaintDblClick();
    ASSERT_EQ(handed.size(), 5u) << "the list a paint shows";
    EXPECT_EQ(handed, ComplexPositions(frame->Impose()->Complexes));
    EXPECT_EQ(frame->Position(), handed.back());

    // A retype inside the window reaches the main window and the superimposition is refilled.
    kit.Dialogs.Answer = [&](QDialog& dialog) {
        auto& wnd = static_cast<TCompViewWnd&>(dialog);
        wnd.show();
        // Retypes one complex to class 1 while the window is up, so the correction runs nested
        // inside the double click.
        wnd.ButtonTypeClick(1);
        return 2;
    };
    const int ventricular = count('V');
    frame->ImpoPaintDblClick();
    EXPECT_EQ(count('V'), ventricular + 1);
    EXPECT_EQ(complexesChanged, 1);
    EXPECT_FALSE(frame->Impose()->Complexes.empty());
    // The retyped complex has left the group, so its class must not turn up in the refilled list.
    for (const TComplex* complex : frame->Impose()->Complexes)
        EXPECT_EQ(complex->Class, 'N');
}

// The stand-in viewer (tests/fixtures) sits in the program's library folder as libkompleksor.so;
// the test keeps its own hold on it, so that what it recorded outlives the page's free.
TEST_F(CompFrameEditTest, TheOutsideViewerGetsTheGroupAndMovesThePage)
{
    // The name is mapped to the platform's form: Kompleksor.plg becomes libkompleksor.so in the
    // program's library folder.
    const std::string path = TDllWrapper::LibraryPath("Kompleksor.plg");
    ASSERT_EQ(path, core::ProgramLibraryFolder() + "/libkompleksor.so");
    core::DynLib viewer;
    ASSERT_TRUE(viewer.Open(path)) << viewer.ErrorText();
    const auto lastCall = viewer.Function<const TFakeViewerCall* (*)()>("FakeViewerLastCall");
    const auto answer = viewer.Function<void (*)(std::int32_t)>("FakeViewerAnswer");
    ASSERT_TRUE(lastCall != nullptr && answer != nullptr);

    const std::vector<const TComplex*> group = frame->Model().ItemComplexes(0);
    answer(group[5]->Position);
    // The counter lives in the library and may already have moved, so the test compares with one
    // more than this.
    const int calls = lastCall()->Calls;
    frame->ButtonZoom->click();
    const TFakeViewerCall& call = *lastCall();
    ASSERT_EQ(call.Calls, calls + 1);
    EXPECT_EQ(AnsiToUtf8(call.Title), "Суперимпозиция комплексов в кластере");
    // The viewer gets the whole group of 20, representative included, whereas the
    // superimposition's own list has 19.
    ASSERT_EQ(call.ComplexCount, 20);
    for (std::size_t i = 0; i < group.size(); ++i)
        EXPECT_EQ(call.Complexes[i], group[i]) << i;
    EXPECT_EQ(call.Position, frame->Impose()->Current.Position);
    EXPECT_EQ(call.LeadCount, 3);
    EXPECT_EQ(call.ChannelCount, 3);
    // 250 samples a second for two minutes, 30000 in all.
    EXPECT_EQ(call.SampleCount, 250 * 120);
    EXPECT_EQ(call.AdcBits, built.Study->Signal->AdcBits);
    EXPECT_TRUE(call.SamplesGiven);
    EXPECT_EQ(call.StartYear, 2024);
    EXPECT_EQ(call.StartHour, 9);
    EXPECT_EQ(call.StartMinute, 30);
    EXPECT_FALSE(call.HostGiven) << "no host table yet";
    EXPECT_TRUE(call.OtherFieldsZero);
    EXPECT_EQ(frame->Position(), group[5]->Position);
    // Takes the answer back, so the library does not hand out this position on a later call.
    answer(-1);
}

// A library of the viewer's name anywhere but the program's library folder never runs: the planted
// copy (tests/fixtures) would move the page to 777.
TEST_F(CompFrameEditTest, WithoutTheViewerTheButtonDoesNothing)
{
    namespace fs = std::filesystem;
    const fs::path planted = fs::path(core::ProgramFolder()) / ".." / "planted" / "libkompleksor.so";
    ASSERT_TRUE(fs::exists(planted));
    frame->ViewerLibrary = "KompleksorAbsent.plg";
    // The copies lie in the current folder under both the mapped and the plain name, so a search
    // there by either one would find a loadable library.
    for (const char* copy : { "libkompleksorabsent.so", "KompleksorAbsent.plg" })
        fs::copy_file(planted, fs::current_path() / copy, fs::copy_options::overwrite_existing);
    // Precondition: were the file in the library folder, the button would have a viewer to load
    // and the check below would test something else.
    ASSERT_FALSE(fs::exists(TDllWrapper::LibraryPath(frame->ViewerLibrary)));
    const std::int32_t position = frame->Position();
    frame->ButtonZoom->click();
    EXPECT_EQ(frame->Position(), position);
    for (const char* copy : { "libkompleksorabsent.so", "KompleksorAbsent.plg" })
        fs::remove(fs::current_path() / copy);
}

} // namespace
