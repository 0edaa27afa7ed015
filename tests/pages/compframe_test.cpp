/*
 * Runs the complexes page as a live widget over a small two-minute study and checks it from the
 * outside. The fixture lays out the groups, builds and shows the frame and lets Qt settle; the
 * tests then send key and mouse events straight to the child widgets and read back labels, tabs,
 * the model's current item and the page position. Settings are shared by address, so a test may
 * change one after the page is up. Expected numbers come from the group table, whose cluster 0
 * holds 14 + 6 = 20 complexes.
 */
#include "pages/compframe.h"

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "compstudy.h"
#include "components/collapsepanel.h"
#include "components/tabbedset.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/settings.h"
#include "pages/common/navstripview.h"
#include "pages/common/thumbgridview.h"
#include "render/smallview.h"
#include "support/widgetevents.h"

namespace {

using testsupport::GroupSpec;

using testsupport::Snapshot;

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &up);
}

// Positions are in the target's own coordinates, which is why the tests pass a grid's viewport
// together with a cell rectangle. A press or a double click gets its release as well, so no button
// stays held for the next event; another type is sent alone.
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

class CompFrameTest : public ::testing::Test
{
protected:
    CompFrameTest()
    {
        // Six columns put items 0 to 5 in the first row and 6 and 7 in the second; the key test
        // counts on that break.
        settings.CompCols = 6;
        // The groups must exist before the frame's Update, which fills the page from them.
        testsupport::LayOutClasses(built, kDay);
        frame = std::make_unique<TCompFrame>(*built.Study, nullptr, &settings, nullptr, &colors);
        frame->Initialize();
        frame->ApplyColors(nullptr);
        frame->resize(1000, 560);
        frame->show();
        frame->RestoreLayout();
        frame->Update();
        // Lets queued layout and paint events run, since the tests read widget coordinates and the
        // painted buffer.
        QApplication::processEvents();
    }

    TClusters& clusters() { return built.Study->Results->Clusters; }

    testsupport::BuiltStudy built { testsupport::TwoMinutes() };
    TAppSettings settings;
    TColorTable colors;
    // Declared last and so destroyed first: it works on the study, the settings and the colours
    // above.
    std::unique_ptr<TCompFrame> frame;
};

TEST_F(CompFrameTest, ShowsTheNormalClustersWithHeaderCountsAndClassGrid)
{
    EXPECT_EQ(frame->ActiveLabel->text().toStdString(), "Нормальные комплексы: Кластеры");
    EXPECT_EQ(frame->CountLabel->text().toStdString(), "8");
    EXPECT_EQ(frame->SelectLabel->text().toStdString(), "1");
    EXPECT_LT(frame->CountLabel->x(), frame->SelectTitle->x());
    EXPECT_EQ(frame->SelectLabel->x() + frame->SelectLabel->width(), frame->HeaderPanel->width() - 6);
    EXPECT_FALSE(frame->CompButtonN->isVisibleTo(frame.get()));
    // The button of the shown class is hidden and the others close up to the left edge: V starts
    // at 8 and U at 80.
    EXPECT_EQ(frame->CompButtonV->x(), 8);
    EXPECT_EQ(frame->CompButtonU->x(), 80);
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

// Walks 0, 1, 7, 6, 5, 4 through the grid, first with the page position following the keys and
// then, once SyncByKeys is off, with the position waiting for Return.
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

    // Takes effect at once because the frame was given the fixture's own settings object.
    settings.SyncByKeys = false;
    const std::int32_t kept = frame->Position();
    press(frame->CompGrid, Qt::Key_Left);
    EXPECT_EQ(frame->Position(), kept);
    press(frame->CompGrid, Qt::Key_Return);
    EXPECT_EQ(frame->Position(), clusters().GetItem(4)->Position);

    press(frame->CompGrid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(frame->SelectLabel->text().toStdString(), "8");
    EXPECT_EQ(frame->Position(), clusters().GetItem(4)->Position);
}

TEST_F(CompFrameTest, DoubleClickOpensTheFamiliesAndTheComplexes)
{
    // With key syncing off, the move of the position below is owed to the mouse click itself.
    settings.SyncByKeys = false;
    const QRect second = frame->CompGrid->CellRect(1);
    click(frame->CompGrid->viewport(), second.center());
    const std::int32_t pressed = frame->Position();
    EXPECT_EQ(pressed, clusters().GetItem(1)->Position);
    click(frame->CompGrid->viewport(), second.center(), QEvent::MouseButtonDblClick);
    EXPECT_EQ(frame->TabSet->TabIndex(), 1);
    EXPECT_EQ(frame->SubPageIndex, 1);
    EXPECT_EQ(frame->ActiveLabel->text().toStdString(), "Нормальные комплексы: Семейства");
    EXPECT_EQ(frame->CountLabel->text().toStdString(), "3");
    EXPECT_EQ(frame->Position(), pressed);
    Snapshot(*frame, "compframe-families");

    // The rectangle is asked for again because the grid now shows the families of cluster 1. Its
    // first family has 9 complexes, the count expected on the last tab.
    const QRect first = frame->CompGrid->CellRect(0);
    click(frame->CompGrid->viewport(), first.center());
    click(frame->CompGrid->viewport(), first.center(), QEvent::MouseButtonDblClick);
    EXPECT_EQ(frame->TabSet->TabIndex(), 2);
    EXPECT_TRUE(frame->InfoGrid->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->ImpoBox->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->CountLabel->text().toStdString(), "9");
    Snapshot(*frame, "compframe-complexes");
}

TEST_F(CompFrameTest, ClassGridChoosesClassesAndRefusesEmptyOnes)
{
    EXPECT_EQ(frame->TypeGrid->rowCount(), 5);
    // Jumps straight to one complex: the fourth of its family, so tab 2 opens with index 3
    // current.
    frame->ShowComplexClass(clusters().Classes[0][0]->Families[0]->Complexes[3]);
    EXPECT_EQ(frame->TabSet->TabIndex(), 2);
    EXPECT_EQ(frame->Model().Grid.Current(), 3);

    // Row 3 has no group in the table, so the click must change neither the class nor the open
    // tab.
    const QRect absent = frame->TypeGrid->visualRect(frame->TypeGrid->model()->index(3, 0));
    click(frame->TypeGrid->viewport(), absent.center());
    EXPECT_EQ(frame->Model().ClassRow(), 0) << "no artefacts: the row is grey";
    EXPECT_EQ(frame->TabSet->TabIndex(), 2);

    // A class that has complexes is taken, and the page falls back from tab 2 to the clusters of
    // the new class.
    const QRect ventricular = frame->TypeGrid->visualRect(frame->TypeGrid->model()->index(1, 0));
    click(frame->TypeGrid->viewport(), ventricular.center());
    EXPECT_EQ(frame->Model().ClassRow(), 1);
    EXPECT_EQ(frame->TabSet->TabIndex(), 0);
    EXPECT_EQ(frame->ActiveLabel->text().toStdString(), "Желудочковые комплексы: Кластеры");
    EXPECT_TRUE(frame->CompButtonN->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->CompButtonV->isVisibleTo(frame.get()));
    Snapshot(*frame, "compframe-ventricular");
}

TEST_F(CompFrameTest, TabsChangeTheLevel)
{
    frame->TabSet->SetTabIndex(2);
    EXPECT_EQ(frame->Model().Level(), 2);
    EXPECT_EQ(frame->ActiveLabel->text().toStdString(), "Нормальные комплексы");
    frame->TabSet->SetTabIndex(0);
    EXPECT_EQ(frame->Model().Level(), 0);
}

// Collects the texts the page sends to the main window's status line.
class StatusLine : public QObject
{
public:
    std::vector<std::string> tips;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip)
            tips.push_back(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
        // Returning false lets the event go on to its usual receiver; the filter just listens.
        return false;
    }
};

TEST_F(CompFrameTest, HintsGoToTheStatusLine)
{
    StatusLine line;
    // Qt passes a status tip up through the parent widgets, so a filter on the frame also sees
    // tips sent to its children. The filter goes away with the local object, before the frame
    // does.
    frame->installEventFilter(&line);
    const QPoint over = frame->CompGrid->CellRect(1).center();
    QMouseEvent move(QEvent::MouseMove, over, frame->CompGrid->viewport()->mapToGlobal(over), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame->CompGrid->viewport(), &move);
    ASSERT_FALSE(line.tips.empty());
    EXPECT_EQ(line.tips.back(), "Состав кластера: 16 комплексов в 3 семействах     <Shift>, <Ctrl> - выделение");

    const int x = frame->NavPaint->Strip().SampleToX(clusters().GetItem(0)->Position);
    QMouseEvent hover(QEvent::MouseMove, QPoint(x, 10), frame->NavPaint->mapToGlobal(QPoint(x, 10)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame->NavPaint, &hover);
    // rfind from 0 is a prefix check: the seconds depend on the pixel hit and are left open.
    EXPECT_EQ(line.tips.back().rfind("Позиция указателя: 05.03.2024 09:30:", 0), 0u) << line.tips.back();
}

TEST_F(CompFrameTest, SaveStateWritesTheSortOrder)
{
    settings.CompSort = 2;
    frame->SaveState();
    EXPECT_EQ(frame->CompThumb(), nullptr);
    TSettingsStore& store = ProcessSettingsStore();
    ASSERT_TRUE(store.openSection("Preference", false));
    // Starts outside the accepted range of 0 to 2, so a read that stores nothing cannot pass for a
    // saved value.
    int stored = -1;
    EXPECT_TRUE(store.readInt("CompSort", stored, 0, 2));
    store.closeSection();
    EXPECT_EQ(stored, 2);
}

} // namespace
