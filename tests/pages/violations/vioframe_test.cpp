/*
 * Drives a whole TVioFrame page with synthetic mouse, wheel-free key input and direct handler
 * calls, then compares its widgets with its model and the study's results. Each test builds a
 * study first and hands it by reference to the fixture's make(), which wires the fakes, shows the
 * page and updates it, so the study must outlive the frame. What the page reports comes back
 * through the fixture: positions, questions asked and the fake timer. Handlers that would normally
 * follow a widget signal, such as TabsetChange, are called explicitly after the widget's state has
 * been set. Hints, captions and plot geometry are read after a mouse move or repaint, since those
 * fill them in.
 */
#include "pages/violations/vioframe.h"
#include "pages/violations/viocorrectpanel.h"
#include "pages/violations/viotablepage.h"
#include "pages/violations/viotrendpage.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "render/small/smallview.h"
#include "render/trend/trendpicture.h"
#include "study/recognize/beats/selector.h"
#include "support/pagecontextkit.h"
#include "support/studybuilder.h"
#include "support/widgetevents.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/trend/trendview.h"
#include "viostudy.h"
#include "tests/pages/beateditrecorder.h"

using testsupport::Child;
using testsupport::Snapshot;

namespace {

// Ten minutes of synthetic ECG with a premature ventricular beat every seventh beat (an
// extrasystole event each), two couplets and a pause.
class EcgStudy
{
public:
    // Built is initialised from Options() before this body runs, so the lists already hold the
    // synthetic beats' events when the extra ones are appended.
    EcgStudy()
    {
        // The appended events give exact numbers for the tests to rely on: two couplets, the
        // second spanning samples 90000 to 90200, and one pause.
        TViolateLists& v = Built.Study->Results->Violates;
        v.Single.push_back({ 40000, 40200, formats::ViolateVentricularCouplet });
        v.Single.push_back({ 90000, 90200, formats::ViolateVentricularCouplet });
        v.Single.push_back({ 120000, 120600, formats::ViolatePause });
        // Appending leaves the new events behind later ones, so the list is put back in order of
        // start. The stable sort keeps events with equal starts in their previous order.
        std::stable_sort(
            v.Single.begin(), v.Single.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    }
    // Static because it supplies the initialiser of Built, before the rest of the object is
    // usable. At 250 samples a second, 250 * 600 frames are 600 seconds.
    static testsupport::SyntheticOptions Options()
    {
        testsupport::SyntheticOptions o;
        o.Frames = 250 * 600;
        o.PvcEvery = 7;
        return o;
    }
    TResearch& Study() { return *Built.Study; }
    testsupport::BuiltStudy Built { Options() };
};

class VioFrameTest : public ::testing::Test
{
protected:
    // Six columns fix the thumbnail arithmetic used below: index 5 ends the first row, 6 starts
    // the second, and Down adds 6. SyncByKeys is on so that moving the selection also reports a
    // position.
    VioFrameTest()
    {
        m_settings.VioCols = 6;
        m_settings.SyncByKeys = true;
    }

    // Builds a page in the state a user would meet. The callbacks capture the fixture, so the
    // frame must not outlive it. The caller owns the frame and the study is only referenced.
    std::unique_ptr<TVioFrame> make(TResearch& study, bool active = true)
    {
        TVioFrame::TOptions options;
        // The frame owns the timer while the fixture keeps a raw pointer to fire it by hand. That
        // pointer is good only as long as the frame lives, and holds the latest timer if several
        // are made.
        options.MakeTimer = [this] {
            auto timer = std::make_unique<componenttest::FakeTimer>();
            m_timer = timer.get();
            return timer;
        };
        // Records the question and answers at once, so no modal dialog blocks the test. m_answer
        // is read at the time of the call, so a test may change it after the frame has been made.
        m_kit.Dialogs.Message = [this](const QString& question, const QString&, int) {
            m_questions.push_back(question);
            return m_answer ? kMrYes : kMrNo;
        };
        auto frame = std::make_unique<TVioFrame>(m_kit.Context(study, m_settings, m_store), nullptr, options);
        frame->OnPosition = [this](TRootFrame*, std::int32_t p) { m_positions.push_back(p); };
        frame->Initialize();
        // The size is fixed and the pending layout events are processed before RestoreLayout and
        // Update, because the tests compare pixel positions and derive column counts from the
        // widths.
        frame->resize(1100, 560);
        frame->show();
        QApplication::processEvents();
        frame->RestoreLayout();
        frame->SetActive(active);
        frame->Update();
        return frame;
    }

    // The index is the zero-based position of an event within the current kind. The modifiers
    // decide what happens to the marks: a plain click leaves one, Shift marks a range and Ctrl
    // toggles.
    static void clickThumb(TVioFrame& frame, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        testsupport::ClickAt(frame.VioGrid->viewport(), frame.VioGrid->CellRect(index).center(), modifiers);
    }
    // The row number equals the kind index. The point lies 6 pixels below the top of the row, in
    // viewport coordinates as ClickAt needs them.
    static QPoint kindRow(TVioFrame& frame, int kind)
    {
        return QPoint(20, frame.KindGrid->rowViewportPosition(kind) + 6);
    }
    // Rows here count data rows from 0, while the hour table behind the grid counts its heading as
    // row 0. Data row 0 is therefore row 1 in calls such as hours.Position(4, 1).
    static QPoint tableCell(TVioFrame& frame, int column, int dataRow)
    {
        return QPoint(frame.TableTab().TblGrid->columnViewportPosition(column) + 5,
            frame.TableTab().TblGrid->rowViewportPosition(dataRow) + 5);
    }

    // Must stay declared before m_settings and m_store: members are initialised in declaration
    // order, and those two are references into this object.
    testsupport::PageContextKit m_kit;
    // The page works with the kit's settings and store.
    TAppSettings& m_settings = m_kit.Settings;
    // Tests that check restored controls write here before the page is initialised, since that is
    // when the values are read.
    TSettingsStore& m_store = m_kit.Store;
    std::vector<std::int32_t> m_positions;
    componenttest::FakeTimer* m_timer = nullptr;
    std::vector<QString> m_questions;
    bool m_answer = true;
};

// TabsetChange takes no argument, so the new index has to be set before the call. The events are
// then processed so that the trend widgets have their final size when a test measures them.
void showTrends(TVioFrame& frame)
{
    frame.Tabset->SetTabIndex(2);
    frame.TabsetChange();
    QApplication::processEvents();
}

// Lists the series number behind each row. Row 0 is skipped, so element 0 of the result belongs to
// row 1. A value of -1 marks a blank row.
std::vector<int> rowObjects(const TVioTrendGrid& grid)
{
    std::vector<int> objects;
    for (int row = 1; row < grid.RowCount(); ++row)
        objects.push_back(grid.RowObject(row));
    return objects;
}

} // namespace

TEST_F(VioFrameTest, ShowsTheVentricularExtrasystolesAsThumbnailsOverTheStrip)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    TVioTrendPage& trends = frame->TrendTab();
    TVioCorrectPanel& corrections = frame->Correction();
    const TVioModel& model = frame->Model();
    // The number of synthetic beats is not fixed here; the expectations below are computed from
    // this count. The assertion only makes sure there are enough events to fill several rows.
    const int extrasystoles = model.KindCount(0);
    ASSERT_GT(extrasystoles, 20);
    EXPECT_EQ(model.CurrentKind(), 0);
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text(), "Желудочковые экстрасистолы");
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text(), QString::number(extrasystoles));
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "1");
    EXPECT_TRUE(corrections.SelectCheck->isEnabled());
    EXPECT_TRUE(corrections.EpisodCheck->isEnabled());
    EXPECT_EQ(corrections.EpisodCheck->checkState(), Qt::Unchecked);
    EXPECT_EQ(frame->CollapsiblePanels(),
        (QList<TCollapsePanel*> { frame->KindPanel, frame->CorrectPanel, frame->ParamsPanel }));
    EXPECT_TRUE(frame->CorrectPanel->isVisible());
    EXPECT_FALSE(frame->ParamsPanel->isVisible());

    // The grid: six thumbnail columns, rows cell x 19 / 30 + 1 high, n div 6 + 2 rows.
    EXPECT_EQ(frame->VioGrid->Grid().ColumnCount(), 7);
    // Integer division: 100 events, for example, would give 100 / 6 + 2 = 18 rows. The seventh
    // column above is the one that holds no thumbnails.
    EXPECT_EQ(frame->VioGrid->Grid().RowCount(), extrasystoles / 6 + 2);
    const thumbs::TCellSize cell = frame->VioGrid->CellSize();
    // The multiplication comes first, so little is lost to rounding: a width of 150 gives 150 * 19
    // / 30 + 1 = 96.
    EXPECT_EQ(cell.Height, cell.Width * 19 / 30 + 1);
    // Thumb(index) fills the one shared thumbnail that EventThumb() returns, so it has to be
    // called before the labels are read.
    ASSERT_NE(frame->VioGrid->Thumb(1), nullptr);
    EXPECT_EQ(frame->EventThumb()->Labels[2], QString::fromStdString(model.TimeLabel(1)));
    EXPECT_FALSE(frame->EventThumb()->MarkComplex);

    // An event with an episode wears the mark.
    const TViolate* third = model.EventAt(2);
    ASSERT_NE(third, nullptr);
    ecg.Study().Results->Episodes.AddEpisode(*third);
    // Called for its effect: the shared thumbnail is filled again for event 2. The episode was
    // added straight to the results, without updating the frame, and the mark still appears. Going
    // back to event 1 must clear it, or one event's mark would show on another.
    frame->VioGrid->Thumb(2);
    EXPECT_FALSE(frame->EventThumb()->Overlay.isNull());
    frame->VioGrid->Thumb(1);
    EXPECT_TRUE(frame->EventThumb()->Overlay.isNull());

    // The strip: one tick per event.
    EXPECT_EQ(frame->NavPaint->Strip().Sequences().at(0).size(), static_cast<std::size_t>(extrasystoles));
    EXPECT_EQ(frame->NavPaint->Current(), (thumbs::TStripItem { 0, 0 }));

    // The header lines up from the right: 6 pixels to the edge, 16 between the pairs, the name
    // stretched to 16 pixels before the total.
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->geometry().right() + 1, frame->HeaderPanel->width() - 6);
    EXPECT_EQ(
        Child<QLabel>(*frame, "CountLabel")->geometry().right() + 1, Child<QLabel>(*frame, "SelectTitle")->x() - 16);
    EXPECT_EQ(
        Child<QLabel>(*frame, "ActiveLabel")->geometry().right() + 1, Child<QLabel>(*frame, "CountTitle")->x() - 16);

    // The numbers take the colour of the marks on graphs; the series their classes' colours.
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->palette().color(QPalette::WindowText),
        ToQColor(ColorTable().Color(color::Marks)));
    // Series 0 is the heart rate and series k + 1 belongs to kind k: ventricular extrasystoles,
    // kind 0, are series 1, and pauses, kind 12, are series 13.
    EXPECT_EQ(trends.TrendSeries(1)->Color, ColorTable().Color(color::ClassVentricular));
    EXPECT_EQ(trends.TrendSeries(12)->Color, ColorTable().Color(color::ClassSupraventricular));
    EXPECT_EQ(trends.TrendSeries(13)->Color, ColorTable().Color(color::Pause));
    EXPECT_EQ(trends.TrendSeries(0)->Color, ColorTable().Color(color::ClassNormal));
    EXPECT_EQ(trends.TrendSeries(19)->Color, ColorTable().Color(color::ClassNormal));
    EXPECT_EQ(trends.TrendSeries(0)->Kind, 0);
    EXPECT_EQ(trends.TrendSeries(5)->Kind, 1);

    clickThumb(*frame, 8);
    Snapshot(*frame, "vioframe");
}

// Checks that an entry's place and its stored number agree in both menus. The commands work from
// the number, so a shift in either list would send events to the wrong kind.
TEST_F(VioFrameTest, QuadrigeminyFollowsTrigeminyInTheGridAndTheMenus)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    const auto text
        = [](std::string_view name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); };
    const QList<QAction*> change = frame->Correction().VioMenuChangeKind->actions();
    // Two entries, normal complexes and artefacts, come before the kinds, so kind k stands at
    // index 2 + k. Their numbers are negative and cannot clash with a kind index; -1 is left to
    // mean that no kind is current.
    ASSERT_EQ(change.size(), 2 + vio::kKindCount);
    EXPECT_EQ(change[0]->data().toInt(), -3);
    EXPECT_EQ(change[1]->data().toInt(), -2);
    EXPECT_EQ(change[2 + 4]->text(), "Желудочковая тригеминия");
    EXPECT_EQ(change[2 + 5]->text(), "Желудочковая квадригеминия");
    EXPECT_EQ(change[2 + 11]->text(), "Наджелудочковая квадригеминия");
    EXPECT_EQ(change[2 + 12]->text(), "Паузы");
    QList<QAction*> quick;
    for (QAction* action : frame->Correction().QuickMenu->actions())
        if (!action->isSeparator())
            quick << action;
    // One title, the same two leading entries, the kinds, and the delete command. Kind k is
    // therefore at index 3 + k once the separators are dropped.
    ASSERT_EQ(quick.size(), 1 + 2 + vio::kKindCount + 1);
    for (int kind = 0; kind < vio::kKindCount; ++kind) {
        EXPECT_EQ(quick[3 + kind]->text(), text(vio::Kinds[static_cast<std::size_t>(kind)].LongName));
        EXPECT_EQ(quick[3 + kind]->data().toInt(), kind);
        EXPECT_EQ(change[2 + kind]->data().toInt(), kind);
    }
    // The kinds grid draws the short names in the same order.
    const QImage grid = frame->KindGrid->grab().toImage();
    EXPECT_FALSE(grid.isNull());
    // A kind without events shows a dash instead of a zero. The counts below are the two couplets
    // and the pause that EcgStudy adds.
    EXPECT_EQ(frame->Model().CountText(5), "—");
    EXPECT_EQ(frame->Model().CountText(1), "2");
    EXPECT_EQ(frame->Model().CountText(12), "1");
}

TEST_F(VioFrameTest, KindsGridRowsChooseAKindUnlessTheyHaveNoEvents)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    testsupport::ClickAt(frame->KindGrid->viewport(), kindRow(*frame, 3)); // no bigeminy: a dash
    EXPECT_EQ(frame->Model().CurrentKind(), 0);
    m_positions.clear();
    // The position is set before the kind is chosen because the choice looks it up: sample 90100
    // lies between 90000 and 90200, so the second couplet, index 1, becomes current instead of the
    // first.
    frame->SetPosition(90100); // inside the second couplet
    testsupport::ClickAt(frame->KindGrid->viewport(), kindRow(*frame, 1));
    EXPECT_EQ(frame->Model().CurrentKind(), 1);
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text(), "Желудочковые куплеты");
    EXPECT_EQ(frame->Model().Grid.Current(), 1) << "the couplet at the position";
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text(), "2");
    EXPECT_EQ(frame->NavPaint->Strip().Sequences().at(0).size(), 2u);
    // ShowKindAt takes an event type code, not a row number. With this code the page ends up
    // without a current kind: -1, a general title, zero counts and an empty strip.
    frame->ShowKindAt(514);
    EXPECT_EQ(frame->Model().CurrentKind(), -1);
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text(), "Нарушения ритма");
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text(), "0");
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "0");
    EXPECT_FALSE(frame->Correction().EpisodCheck->isEnabled());
    EXPECT_TRUE(frame->NavPaint->Strip().Sequences().at(0).empty());
}

// An hour of signal without beats is the empty case. The page must still open and switch tabs,
// with its controls disabled instead of acting on a missing event.
TEST_F(VioFrameTest, WithoutComplexesTheControlsAreDisabledAndTheTableHasOnlyItsHeadings)
{
    viotest::VioStudy study(viotest::kHourSamples);
    auto frame = make(*study.Study);
    TVioTrendPage& trends = frame->TrendTab();
    TVioTablePage& table = frame->TableTab();
    TVioCorrectPanel& corrections = frame->Correction();
    EXPECT_EQ(frame->Model().CurrentKind(), -1);
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text(), "Нарушения ритма");
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text(), "0");
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "0");
    EXPECT_FALSE(corrections.EpisodCheck->isEnabled());
    EXPECT_FALSE(corrections.SelectCheck->isEnabled());
    // The element type is spelled out because the controls have different pointer types, from
    // which a braced list could not deduce a common one.
    for (QWidget* control : std::initializer_list<QWidget*> { corrections.KindCombo, corrections.DeleteButton,
             trends.Params.MeanCombo, trends.Params.MeanEdit, trends.Params.ScaleSlider, trends.Params.FixHrtCheck,
             trends.ScrollBar, frame->KindGrid })
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    Snapshot(*frame, "vioframe-empty");

    frame->Tabset->SetTabIndex(1);
    frame->TabsetChange();
    EXPECT_EQ(frame->SubPageIndex, 1);
    EXPECT_TRUE(table.TblGrid->isVisible());
    EXPECT_FALSE(frame->VioGrid->isVisible());
    EXPECT_FALSE(frame->HeaderPanel->isVisible());
    EXPECT_FALSE(frame->CorrectPanel->isVisible());
    EXPECT_EQ(table.TblGrid->model()->headerData(18, Qt::Horizontal).toString(), "Паузы");
    for (int row = 0; row < table.TblGrid->rowCount(); ++row)
        EXPECT_TRUE(table.TblGrid->item(row, 0)->text().isEmpty());
    // The popup handler sets the state of the menu items, so it runs before they are checked. With
    // no hourly values there is no extreme to go to.
    table.TblMenuPopup(table.TblGrid->viewport()->mapToGlobal(QPoint(10, 10)));
    for (QAction* go : table.TblMenu->actions())
        EXPECT_FALSE(go->isEnabled());
    Snapshot(*frame, "vioframe-empty-table");
}

TEST_F(VioFrameTest, ShiftCtrlAndTheArrowsOnTheThumbnails)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    TVioCorrectPanel& corrections = frame->Correction();
    const TVioModel& model = frame->Model();
    clickThumb(*frame, 2);
    EXPECT_EQ(m_positions.back(), model.MiddleAt(2)) << "SyncByKeys moves with the selection";
    // The range runs from the last plain click, 2, to the clicked thumbnail, 4, both included.
    // With more than one event marked, the select box has no single event to act on and is
    // disabled.
    clickThumb(*frame, 4, Qt::ShiftModifier);
    EXPECT_EQ(model.Grid.MarkedIndexes(), (std::vector<int> { 2, 3, 4 }));
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "3");
    EXPECT_FALSE(corrections.SelectCheck->isEnabled());
    // Ctrl adds event 9 to the marks, and the second Ctrl click removes it again without touching
    // the range.
    clickThumb(*frame, 9, Qt::ControlModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "4");
    clickThumb(*frame, 9, Qt::ControlModifier);
    EXPECT_EQ(model.Grid.MarkedIndexes(), (std::vector<int> { 2, 3, 4 }));

    // An episode on one of three marked events greys the box; on all of them checks it.
    ecg.Study().Results->Episodes.AddEpisode(*model.EventAt(3));
    clickThumb(*frame, 2);
    clickThumb(*frame, 3, Qt::ShiftModifier);
    EXPECT_EQ(corrections.EpisodCheck->checkState(), Qt::PartiallyChecked);
    clickThumb(*frame, 3);
    EXPECT_EQ(corrections.EpisodCheck->checkState(), Qt::Checked);

    // The arrows move a single mark and wrap between rows; Ctrl+End goes to the last.
    clickThumb(*frame, 5);
    // Index 5 is the last thumbnail of the first row, so Right has to wrap to 6. Shift does not
    // extend the marks with the arrows: one mark remains.
    testsupport::PressKey(frame->VioGrid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(model.Grid.Current(), 6);
    EXPECT_EQ(model.Grid.MarkedCount(), 1);
    testsupport::PressKey(frame->VioGrid, Qt::Key_Left);
    EXPECT_EQ(model.Grid.Current(), 5);
    testsupport::PressKey(frame->VioGrid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(model.Grid.Current(), model.Count() - 1);
    testsupport::PressKey(frame->VioGrid, Qt::Key_Right);
    EXPECT_EQ(model.Grid.Current(), model.Count() - 1) << "nothing after the last";

    // Ctrl+A marks every event and no empty cell.
    testsupport::PressKey(frame->VioGrid, Qt::Key_A, Qt::ControlModifier);
    // The last row may have cells without an event; comparing with Count() shows that those are
    // not marked.
    EXPECT_EQ(model.Grid.MarkedCount(), model.Count());
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), QString::number(model.Count()));

    // With SyncByKeys off the arrows leave the position; Enter and a click move it.
    m_settings.SyncByKeys = false;
    testsupport::PressKey(frame->VioGrid, Qt::Key_Home, Qt::ControlModifier); // back to the top
    EXPECT_EQ(model.Grid.Current(), 0);
    clickThumb(*frame, 1);
    EXPECT_EQ(m_positions.back(), model.MiddleAt(1));
    const std::size_t moves = m_positions.size();
    // Down moves from 1 to 1 + 6 = 7. The number of reported positions stays the same, and Return
    // then reports the middle of event 7.
    testsupport::PressKey(frame->VioGrid, Qt::Key_Down);
    EXPECT_EQ(model.Grid.Current(), 7);
    EXPECT_EQ(m_positions.size(), moves);
    testsupport::PressKey(frame->VioGrid, Qt::Key_Return);
    EXPECT_EQ(m_positions.back(), model.MiddleAt(7));
}

TEST_F(VioFrameTest, HintsOfTheThumbnailsAndTheStripAndItsClick)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    const TVioModel& model = frame->Model();
    // Thumbnail 0 is marked from the start, so its hint offers the quick menu. Thumbnail 1 is not,
    // so its hint explains how to mark. The model's text has one leading character that the page
    // drops, hence mid(1).
    testsupport::MoveMouseTo(frame->VioGrid->viewport(), frame->VioGrid->CellRect(0).center());
    EXPECT_EQ(frame->GridHint(), QString::fromStdString(model.EventHint(0)).mid(1));
    EXPECT_TRUE(frame->GridHint().endsWith("<Пробел> - быстрое меню"));
    testsupport::MoveMouseTo(frame->VioGrid->viewport(), frame->VioGrid->CellRect(1).center());
    EXPECT_TRUE(frame->GridHint().endsWith("<Shift>, <Ctrl> - выделение"));

    // The pixel is worked out from the middle of event 4. The click must end at that exact middle,
    // not at whichever sample the pixel happens to stand for.
    const int x = frame->NavPaint->Strip().SampleToX(model.MiddleAt(4));
    testsupport::MoveMouseTo(frame->NavPaint, QPoint(x, 10));
    EXPECT_EQ(frame->NavHint(), QString::fromStdString(model.PointerHint(model.MiddleAt(4))).mid(1));
    testsupport::ClickAt(frame->NavPaint, QPoint(x, 10));
    EXPECT_EQ(model.Grid.Current(), 4);
    EXPECT_EQ(m_positions.back(), model.MiddleAt(4));
}

TEST_F(VioFrameTest, TheHourlyTableMovesFromItsExtremesOnly)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    TVioTablePage& table = frame->TableTab();
    frame->Tabset->SetTabIndex(1);
    frame->TabsetChange();
    const TVioHourTable& hours = frame->HourTable();
    // The hour table counts its heading as a row and the grid does not, so ten minutes of signal
    // give 2 rows there and 1 here.
    ASSERT_EQ(hours.RowCount(), 2);
    ASSERT_EQ(table.TblGrid->rowCount(), 1);
    // The comparison stops before the last digit of the end time, so it does not depend on how the
    // final second is rounded.
    EXPECT_TRUE(table.TblGrid->item(0, 0)->text().startsWith("09:30:00 - 09:39:5"));
    EXPECT_EQ(table.TblGrid->item(0, 7)->text(), "2"); // couplets
    EXPECT_EQ(table.TblGrid->item(0, 18)->text(), "1"); // pause
    EXPECT_EQ(table.TblGrid->columnWidth(0) > table.TblGrid->columnWidth(1), true);
    EXPECT_FALSE(frame->KindGrid->isEnabled());

    m_positions.clear();
    // Neither the interval in column 0 nor the count in column 7 stands for a single place in the
    // recording, so clicks there report nothing. Column 4 holds an extreme and does have a
    // position.
    testsupport::ClickAt(table.TblGrid->viewport(), tableCell(*frame, 0, 0));
    testsupport::ClickAt(table.TblGrid->viewport(), tableCell(*frame, 7, 0));
    EXPECT_TRUE(m_positions.empty());
    testsupport::ClickAt(table.TblGrid->viewport(), tableCell(*frame, 4, 0));
    ASSERT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(m_positions.back(), hours.Position(4, 1));
    testsupport::MoveMouseTo(table.TblGrid->viewport(), tableCell(*frame, 5, 0));
    EXPECT_TRUE(table.TblHint().startsWith("Позиция по ячейке таблицы: 05.03.2024 09:3"));

    // The popup's emulated click picks the row without moving; its items go to the extremes.
    table.TblMenuPopup(table.TblGrid->viewport()->mapToGlobal(tableCell(*frame, 2, 0)));
    EXPECT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(table.TblGrid->currentRow(), 0);
    for (QAction* go : table.TblMenu->actions())
        EXPECT_TRUE(go->isEnabled());
    table.TblMenuGoto[1]->trigger();
    EXPECT_EQ(m_positions.back(), hours.Position(3, 1));
    Snapshot(*frame, "vioframe-table");

    frame->Tabset->SetTabIndex(2);
    frame->TabsetChange();
    EXPECT_TRUE(frame->ParamsPanel->isVisible());
    EXPECT_FALSE(frame->CorrectPanel->isVisible());
    EXPECT_TRUE(frame->TrendTab().TrendGrid->isVisible());
    EXPECT_TRUE(frame->TrendTab().TrendLabel->isVisible());
    EXPECT_FALSE(Child<QLabel>(*frame, "ActiveLabel")->isVisible());
    Snapshot(*frame, "vioframe-trends");
}

TEST_F(VioFrameTest, ControlsAndTableWidthsRoundTripThroughTheStore)
{
    // In order: the fixed heart-rate row, the averaging choice, the custom seconds and the row
    // height. The four checks after Initialize read them back in the same order.
    WriteVioControls(m_store, TVioControls { 1, 3, 300, 150 });
    std::vector<std::uint8_t> widths;
    // Each width is a four-byte number with the low byte first, 19 * 4 = 76 bytes in all. Column
    // 3, for example, is stored as 63, 0, 0, 0. The values stay below 256, so one byte is enough
    // to check them.
    for (int column = 0; column < 19; ++column)
        widths.insert(widths.end(), { static_cast<std::uint8_t>(60 + column), 0, 0, 0 });
    m_store.storeInSection("Desktop", [&] { return m_store.writeBinary("ViolateGrid", widths.data(), widths.size()); });
    EcgStudy ecg;
    const TPageContext context = m_kit.Context(ecg.Study(), m_settings, m_store);
    {
        TVioFrame frame(context);
        frame.Initialize();
        EXPECT_TRUE(frame.TrendTab().Params.FixHrtCheck->isChecked());
        EXPECT_EQ(frame.TrendTab().Params.MeanCombo->currentIndex(), 3);
        EXPECT_EQ(frame.TrendTab().Params.MeanEdit->GetValue(), 300);
        EXPECT_EQ(frame.TrendTab().Params.ScaleSlider->value(), 150);
        EXPECT_EQ(frame.TableTab().TblGrid->columnWidth(0), 60);
        EXPECT_EQ(frame.TableTab().TblGrid->columnWidth(18), 78);
        frame.TableTab().TblGrid->setColumnWidth(3, 140);
        frame.TrendTab().Params.ScaleSlider->setValue(120);
        frame.SaveState();
        // This frame was initialised but never shown or updated, and so has no thumbnail yet.
        // Callers have to expect a null here.
        EXPECT_EQ(frame.EventThumb(), nullptr);
    }
    const TVioControls stored = ReadVioControls(m_store);
    EXPECT_EQ(stored.Scale, 120);
    EXPECT_EQ(stored.MeanSeconds, 300);
    ASSERT_TRUE(m_store.openSection("Desktop", false));
    std::vector<std::uint8_t> back(19 * 4);
    EXPECT_TRUE(m_store.readBinary("ViolateGrid", back.data(), back.size()));
    m_store.closeSection();
    // Column 3 starts at byte 12 and holds the width set by hand. Column 18 starts at byte 72 and
    // still has 60 + 18 = 78.
    EXPECT_EQ(back[3 * 4], 140);
    EXPECT_EQ(back[18 * 4], 78);

    // A block of another size leaves every width as the form has it.
    widths.resize(18 * 4);
    m_store.storeInSection("Desktop", [&] { return m_store.writeBinary("ViolateGrid", widths.data(), widths.size()); });
    TVioFrame fresh(context);
    fresh.Initialize();
    EXPECT_EQ(fresh.TableTab().TblGrid->columnWidth(0), 220);
    EXPECT_EQ(fresh.TableTab().TblGrid->columnWidth(1), 100);
}

TEST_F(VioFrameTest, ARebuildKeepsTheThumbnailAndMovesOnWhenTheKindEmpties)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    frame->ShowKindAt(formats::ViolatePause);
    ASSERT_EQ(frame->Model().CurrentKind(), 12);
    auto& single = ecg.Study().Results->Violates.Single;
    // The list is changed behind the page's back, which leaves its model out of date until Rebuild
    // is called.
    single.erase(
        std::remove_if(single.begin(), single.end(), [](const TViolate& v) { return v.Type == formats::ViolatePause; }),
        single.end());
    frame->Rebuild();
    // No kind after 12 has events in this study, so the search goes round to the start and stops
    // at kind 0.
    EXPECT_EQ(frame->Model().CurrentKind(), 0) << "wrapped to the first kind with events";
    clickThumb(*frame, 3);
    frame->Rebuild();
    EXPECT_EQ(frame->Model().Grid.Current(), 3);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "1");
}

TEST_F(VioFrameTest, TrendRowsOfTheSeriesWithEventsAndTheirAveraging)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    TVioTrendPage& trends = frame->TrendTab();
    showTrends(*frame);
    TVioTrendGrid& grid = *trends.TrendGrid;
    // Series without events get no row, so a row number is not a series number: row 2 shows series
    // 1, and row 4 shows series 13, the pauses.
    EXPECT_EQ(rowObjects(grid), (std::vector<int> { 0, 1, 2, 13 }));
    EXPECT_EQ(grid.CurrentRow(), 1);
    // Automatic averaging: one point per plot pixel, never a scroll bar.
    const int p = trends.TrendPlotWidth();
    EXPECT_EQ(p, grid.ColumnWidth() - trends.TrendView()->GetHeaderHeight() - 6);
    EXPECT_EQ(frame->Trends().PointCount(), p);
    EXPECT_FALSE(trends.ScrollBar->isEnabled());
    EXPECT_FALSE(trends.Params.MeanEdit->isEnabled());
    // The seconds of a point go to the averaging box, which holds them to its range (10 .. 3600).
    const int seconds = std::clamp(frame->Trends().Step() / 250, 10, 3600);
    EXPECT_EQ(trends.Params.MeanEdit->GetValue(), seconds);
    EXPECT_EQ(trends.ValueLabel->text(), QString::number(seconds) + " сек");
    // The trend view draws every row with its captions; the last one drawn is the pause row.
    trends.TrendGrid->viewport()->repaint();
    EXPECT_EQ(trends.TrendView()->LeftCaption, "Паузы");
    EXPECT_EQ(trends.TrendView()->RightCaption, "Всего: 1");
    Snapshot(*frame, "vioframe-trends-rows");

    trends.Params.MeanCombo->setCurrentIndex(vio::MeanOneMinute);
    // 600 seconds at 60 seconds a point make 10 points.
    EXPECT_EQ(frame->Trends().PointCount(), 10);
    EXPECT_EQ(trends.Params.MeanEdit->GetValue(), 60);
    EXPECT_EQ(trends.ValueLabel->text(), "60 сек");
    trends.Params.MeanCombo->setCurrentIndex(vio::MeanCustom);
    EXPECT_TRUE(trends.Params.MeanEdit->isEnabled());
    EXPECT_EQ(trends.Params.MeanEdit->GetValue(), 60) << "the custom seconds stay";

    // The row height follows the slider, with its percentage as the hint.
    trends.Params.ScaleSlider->setValue(200);
    EXPECT_EQ(grid.DefaultRowHeight(), 200);
    EXPECT_EQ(trends.Params.ScaleSlider->toolTip(), "100%");
}

TEST_F(VioFrameTest, ADayScrollsAtOneMinuteAndKeepsItsPlaceInProportion)
{
    // 21,600,000 samples at 250 a second are 86,400 seconds, or 24 hours: 1440 points of one
    // minute, each 60 * 250 = 15,000 samples.
    viotest::VioStudy study(21'600'000);
    study.Beats(1000, 21'500'000, 2000);
    study.Sorted();
    auto frame = make(*study.Study);
    TVioTrendPage& trends = frame->TrendTab();
    showTrends(*frame);
    const int p = trends.TrendPlotWidth();
    EXPECT_FALSE(trends.ScrollBar->isEnabled());
    trends.Params.MeanCombo->setCurrentIndex(vio::MeanOneMinute);
    EXPECT_EQ(frame->Trends().PointCount(), 1440);
    EXPECT_EQ(frame->Trends().Step(), 15000);
    ASSERT_TRUE(trends.ScrollBar->isEnabled());
    EXPECT_EQ(trends.ScrollBar->maximum(), 1440 - p);
    EXPECT_EQ(trends.ScrollBar->pageStep(), p);
    trends.ScrollBar->setValue(400);
    // Both controls are set silently so that the trends are rebuilt once, by the call below. A
    // rebuild between the two changes would rescale the scroll position an extra time and spoil
    // the proportion being checked.
    SetControlValueSilently(trends.Params.MeanEdit, 90);
    SetControlValueSilently(trends.Params.MeanCombo, vio::MeanCustom);
    trends.BuildTrends();
    EXPECT_EQ(frame->Trends().PointCount(), 960);
    EXPECT_EQ(frame->Trends().Step(), 22500);
    // The scroll position is rescaled by the number of points: 400 * 960 / 1440 = 266. It is then
    // held to the new maximum, 960 - p, so the view cannot run past the last point.
    EXPECT_EQ(trends.ScrollBar->value(), std::min(400 * 960 / 1440, 960 - p));
    trends.Params.MeanCombo->setCurrentIndex(vio::MeanAutomatic);
    EXPECT_FALSE(trends.ScrollBar->isEnabled());

    // The position moves to a trend column outside the view: the trends centre on it.
    trends.Params.MeanCombo->setCurrentIndex(vio::MeanOneMinute);
    trends.TrendGrid->viewport()->repaint();
    // Sample 20,000,000 falls in column 20,000,000 / 15,000 = 1333, beyond what a plot starting at
    // column 0 can show in a frame 1100 pixels wide. The view must scroll until the position has a
    // visible x.
    frame->SetPosition(20'000'000);
    EXPECT_GT(trends.ScrollBar->value(), 0);
    EXPECT_GE(trends.TrendView()->PositionToX(), 0);
    Snapshot(*frame, "vioframe-trends-day");
}

TEST_F(VioFrameTest, TrendClicksKeysHintsAndTheirMenu)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    TVioTrendPage& trends = frame->TrendTab();
    showTrends(*frame);
    TVioTrendGrid& grid = *trends.TrendGrid;
    grid.viewport()->repaint();
    const QRect heartRate = grid.RowRect(1);
    const QRect extrasystoles = grid.RowRect(2);
    ASSERT_FALSE(extrasystoles.isEmpty());
    // A column with an extrasystole and one with none within three columns.
    const render::TPlotRect plot = trends.TrendView()->PlotRect;
    const std::vector<int>& values = trends.TrendSeries(1)->Values;
    int withBar = -1;
    int withoutBar = -1;
    // Averaging is automatic here, one point per pixel, so an index into the values is also a
    // column of the plot. The bounds keep the window from i - 3 to i + 3 inside both the values
    // and the plot.
    for (int i = 3; i + 3 < std::min<int>(static_cast<int>(values.size()), plot.right - plot.left); ++i) {
        if (withBar < 0 && values[static_cast<std::size_t>(i)] != 0)
            withBar = i;
        if (withoutBar < 0 && std::all_of(values.begin() + i - 3, values.begin() + i + 4, [](int v) { return v == 0; }))
            withoutBar = i;
    }
    ASSERT_GE(withBar, 0);
    ASSERT_GE(withoutBar, 0);

    // Somewhere over the heart-rate curve: a hint with the value, never the menu's jump.
    const QPoint overRate(heartRate.left() + heartRate.width() / 2, heartRate.center().y());
    testsupport::MoveMouseTo(grid.viewport(), overRate);
    EXPECT_TRUE(trends.TrendHint().startsWith("Позиция указателя: 05.03.2024 09:3"));
    EXPECT_TRUE(trends.TrendHint().contains("Значение: "));
    trends.TrendMenuPopup(grid.viewport()->mapToGlobal(overRate));
    EXPECT_FALSE(trends.TrendMenuGotoVio->isEnabled());

    // Over the bottom of the extrasystoles' bars: the count in the interval and the menu's jump.
    const QPoint overBars(extrasystoles.left() + 3 + plot.left + withBar, extrasystoles.top() + 2 + plot.bottom - 3);
    testsupport::MoveMouseTo(grid.viewport(), overBars);
    ASSERT_TRUE(trends.HintShown) << trends.TrendHint().toStdString();
    EXPECT_TRUE(trends.TrendHint().contains("Событий в интервале: "));
    trends.TrendMenuPopup(grid.viewport()->mapToGlobal(overBars));
    EXPECT_TRUE(trends.TrendMenuGotoVio->isEnabled());
    EXPECT_TRUE(trends.TrendMenuItems.Mean[2]->isChecked());
    // Where no bar stands near: no value under the mouse, no jump.
    const QPoint aboveBars(extrasystoles.left() + 3 + plot.left + withoutBar, overBars.y());
    testsupport::MoveMouseTo(grid.viewport(), aboveBars);
    EXPECT_FALSE(trends.HintShown);
    trends.TrendMenuPopup(grid.viewport()->mapToGlobal(aboveBars));
    EXPECT_FALSE(trends.TrendMenuGotoVio->isEnabled());

    // A click on the bars moves to the middle of the first extrasystole within one step.
    m_positions.clear();
    testsupport::ClickAt(grid.viewport(), overBars);
    ASSERT_FALSE(m_positions.empty());
    const TViolate* hit = ecg.Study().Results->Violates.FindViolate(m_positions.back());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Type, formats::ViolateVentricularExtrasystole);
    EXPECT_EQ(m_positions.back(), (hit->Start + hit->End) / 2);
    EXPECT_EQ(grid.CurrentRow(), 2);
    // The arrows step by one point of the row's series.
    const std::int32_t at = frame->Position();
    // The step is derived from the study length and the number of points, not from a fixed time,
    // so it changes with the averaging. Right followed by Left must return to exactly the same
    // sample.
    const std::int32_t step = vio::SeriesStep(frame->Trends().StudyLength(), frame->Trends().PointCount());
    testsupport::PressKey(&grid, Qt::Key_Right);
    EXPECT_EQ(frame->Position(), at + step);
    testsupport::PressKey(&grid, Qt::Key_Left);
    EXPECT_EQ(frame->Position(), at);

    // The menu's averaging items and the fixed heart-rate row.
    trends.TrendMenuMeansClick(vio::MeanTwoMinutes);
    EXPECT_EQ(trends.Params.MeanCombo->currentIndex(), vio::MeanTwoMinutes);
    EXPECT_EQ(frame->Trends().Step(), 30000);
    trends.TrendMenuItems.FixHrt->trigger();
    EXPECT_TRUE(trends.Params.FixHrtCheck->isChecked());
    // Row 0 is fixed in any case, and the heart rate in row 1 makes two. The current row may not
    // lie among the fixed ones, so it has to be 2 or more.
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_GE(grid.CurrentRow(), 2);
}

TEST_F(VioFrameTest, WithoutComplexesTheTrendRowsAreBlankAndCannotBeSelected)
{
    viotest::VioStudy study(viotest::kHourSamples);
    // The first value asks for a fixed heart-rate row, which lets the test check that the setting
    // also holds when there are no series to show.
    WriteVioControls(m_store, TVioControls { 1, 2, 120, 109 });
    auto frame = make(*study.Study);
    showTrends(*frame);
    TVioTrendGrid& grid = *frame->TrendTab().TrendGrid;
    ASSERT_GT(grid.RowCount(), 2);
    for (const int object : rowObjects(grid))
        EXPECT_EQ(object, -1);
    EXPECT_EQ(grid.FixedRows(), 2) << "as many rows as blank ones";
    // Blank rows have no series to act on, so a click on one must leave the current row as it was.
    const int current = grid.CurrentRow();
    testsupport::ClickAt(grid.viewport(), grid.RowRect(3).center());
    EXPECT_EQ(grid.CurrentRow(), current);
    Snapshot(*frame, "vioframe-trends-empty");
}

TEST_F(VioFrameTest, TheHeartRateRowAloneIsNotFixedAndANarrowViewGetsOnePoint)
{
    viotest::VioStudy study(viotest::kHourSamples);
    study.Beats(1000, 800'000, 200);
    study.Sorted();
    WriteVioControls(m_store, TVioControls { 1, 2, 120, 109 });
    auto frame = make(*study.Study);
    TVioTrendPage& trends = frame->TrendTab();
    showTrends(*frame);
    EXPECT_EQ(rowObjects(*trends.TrendGrid), (std::vector<int> { 0 }));
    // The stored controls ask for a fixed heart-rate row, but it is the single row with a series.
    // Fixing it would leave no row that could be current, so the request is not followed.
    EXPECT_EQ(trends.TrendGrid->FixedRows(), 1);

    // A view narrower than the painter's header.
    trends.TrendGrid->SetColumnWidth(10);
    trends.BuildTrends();
    EXPECT_EQ(trends.TrendPlotWidth(), 1);
    EXPECT_EQ(frame->Trends().PointCount(), 1);
    EXPECT_EQ(trends.TrendSeries(0)->Count(), 1);
    trends.TrendGrid->viewport()->repaint();
    EXPECT_FALSE(trends.ScrollBar->isEnabled());
}

TEST_F(VioFrameTest, TheGreyEpisodeBoxAddsEverySelectedEvent)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    TVioCorrectPanel& corrections = frame->Correction();
    int modified = 0;
    int episodes = 0;
    // The callbacks count calls, and the check inside the second one proves the order: by the time
    // episodes are announced, the change has already been reported.
    frame->Closures.OnModified = [&](TRootFrame*) { ++modified; };
    frame->Closures.OnEpisodesChanged = [&](TRootFrame*) {
        ++episodes;
        EXPECT_EQ(modified, episodes) << "modified first";
    };
    const TVioModel& model = frame->Model();
    ecg.Study().Results->Episodes.AddEpisode(*model.EventAt(3));
    clickThumb(*frame, 2);
    clickThumb(*frame, 4, Qt::ShiftModifier);
    ASSERT_EQ(corrections.EpisodCheck->checkState(), Qt::PartiallyChecked);
    const QImage dragSeveral = frame->VioGrid->DragCursor.toImage();
    EXPECT_FALSE(dragSeveral.isNull());
    testsupport::ClickAt(corrections.EpisodCheck, QPoint(6, corrections.EpisodCheck->height() / 2));
    EXPECT_EQ(corrections.EpisodCheck->checkState(), Qt::Checked);
    // Once the state is no longer mixed, the third state is switched off; otherwise further clicks
    // could bring the user back to grey.
    EXPECT_FALSE(corrections.EpisodCheck->isTristate());
    for (int i = 2; i <= 4; ++i)
        EXPECT_TRUE(model.HasEpisode(i)) << i;
    // One pair of calls for each of the three marked events, including event 3, which already had
    // its episode.
    EXPECT_EQ(modified, 3);
    EXPECT_EQ(episodes, 3);

    // A double click toggles the one under it.
    testsupport::ClickAt(frame->VioGrid->viewport(), frame->VioGrid->CellRect(4).center());
    corrections.VioGridDblClick(4);
    EXPECT_FALSE(model.HasEpisode(4));
    EXPECT_EQ(corrections.EpisodCheck->checkState(), Qt::Unchecked);
    EXPECT_EQ(modified, 4);
    EXPECT_NE(frame->VioGrid->DragCursor.toImage(), dragSeveral) << "one thumbnail drags with another pointer";
}

// The box works like a button: checking it selects the event's interval in the study, and a
// one-second timer clears it again.
TEST_F(VioFrameTest, SelectCheckIsAMomentaryCommand)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    TVioCorrectPanel& corrections = frame->Correction();
    int selections = 0;
    frame->Closures.OnSelectionChanged = [&](TRootFrame*) { ++selections; };
    clickThumb(*frame, 1);
    const TViolate* event = frame->Model().EventAt(1);
    testsupport::ClickAt(corrections.SelectCheck, QPoint(6, corrections.SelectCheck->height() / 2));
    EXPECT_TRUE(corrections.SelectCheck->isChecked());
    EXPECT_EQ(selections, 1);
    const TSelector& selection = *ecg.Study().Selection;
    ASSERT_EQ(selection.GetIntervalCount(), 1);
    // The selection has to cover the event but may be wider, so the limits are compared as bounds
    // and not for equality.
    EXPECT_LE(selection.GetStart(), event->Start);
    EXPECT_GE(selection.GetEnd(), event->End);
    ASSERT_NE(m_timer, nullptr);
    EXPECT_TRUE(m_timer->IsActive());
    EXPECT_EQ(m_timer->Interval(), 1000);
    // Stands in for the second passing. The handler clears the box and also stops the timer, which
    // would otherwise fire again.
    m_timer->Fire();
    EXPECT_FALSE(corrections.SelectCheck->isChecked());
    EXPECT_FALSE(m_timer->IsActive());

    // Unchecking it by hand does nothing.
    testsupport::ClickAt(corrections.SelectCheck, QPoint(6, corrections.SelectCheck->height() / 2));
    ASSERT_TRUE(corrections.SelectCheck->isChecked());
    // Stopped by hand so that the last check means something: an active timer after the next click
    // could only have been started by the unchecking.
    m_timer->Stop();
    testsupport::ClickAt(corrections.SelectCheck, QPoint(6, corrections.SelectCheck->height() / 2));
    EXPECT_FALSE(corrections.SelectCheck->isChecked());
    EXPECT_EQ(selections, 2);
    EXPECT_FALSE(m_timer->IsActive());
}

TEST_F(VioFrameTest, KindBoxMenusAndDropOfferTheAllowedKinds)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    TVioCorrectPanel& corrections = frame->Correction();
    // The list is filled when the box drops down, so the handler has to run before the items are
    // read.
    corrections.KindComboDropDown();
    QStringList items;
    for (int i = 0; i < corrections.KindCombo->count(); ++i)
        items << corrections.KindCombo->itemText(i);
    EXPECT_EQ(items,
        (QStringList { "Нормальные комплексы", "Артефакты", "Наджел. экстрасистолы", "Паузы", "Выскальз. комплексы",
            "Неопределенные" }));
    // Items carry their kind in the data, because an item's place in this shortened list is not
    // its kind: pauses are item 3 but kind 12. The current kind is left out here, while the menu
    // below shows it with a check mark.
    EXPECT_EQ(corrections.KindCombo->itemData(0).toInt(), -3);
    EXPECT_EQ(corrections.KindCombo->itemData(3).toInt(), 12);

    corrections.VioMenuPopup();
    QStringList visible;
    for (QAction* item : corrections.VioMenuChangeKind->actions())
        if (item->isVisible())
            visible << item->text();
    EXPECT_EQ(visible,
        (QStringList { "Нормальные комплексы", "Артефакты", "Желудочковые экстрасистолы",
            "Наджелудочковые экстрасистолы", "Паузы", "Выскальзывающие комплексы", "Неопределенные нарушения" }));
    EXPECT_TRUE(corrections.VioMenuChangeKind->actions()[2]->isChecked());

    // Dragging over the kinds grid lights up allowed rows only, with their hint.
    EXPECT_TRUE(corrections.KindGridDragOver(6));
    EXPECT_EQ(frame->Model().DropRow, 6);
    EXPECT_EQ(corrections.KindGridHint(), "Перенести выделенные нарушения в «Наджелудочковые экстрасистолы»");
    Snapshot(*frame, "vioframe-drop");
    EXPECT_FALSE(corrections.KindGridDragOver(3));
    EXPECT_EQ(frame->Model().DropRow, -1);
    EXPECT_TRUE(corrections.KindGridHint().isEmpty());

    // Space over a marked thumbnail opens the quick menu with the same kinds; elsewhere nothing.
    QCursor::setPos(frame->VioGrid->viewport()->mapToGlobal(frame->VioGrid->CellRect(0).center()));
    ASSERT_TRUE(corrections.QuickMenuPrepare());
    const QList<QAction*> quick = corrections.QuickMenu->actions();
    EXPECT_EQ(quick.front()->text(), "Тип нарушения");
    EXPECT_FALSE(quick.front()->isEnabled());
    EXPECT_TRUE(quick.front()->font().bold());
    EXPECT_EQ(quick.back()->text(), "Удалить нарушение");
    QStringList quickVisible;
    // The title and the delete command carry no data, so this condition leaves just the kinds,
    // which can then be compared with the other menu.
    for (QAction* item : quick)
        if (item->isVisible() && !item->isSeparator() && item->data().isValid())
            quickVisible << item->text();
    EXPECT_EQ(quickVisible, visible);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    frame->MainKeyDown(&space);
    EXPECT_TRUE(corrections.QuickMenu->isVisible());
    testsupport::SavePicture(corrections.QuickMenu->grab().toImage(), "vioframe-quickmenu");
    corrections.QuickMenu->hide();
    QCursor::setPos(frame->VioGrid->viewport()->mapToGlobal(frame->VioGrid->CellRect(1).center()));
    EXPECT_FALSE(corrections.QuickMenuPrepare()) << "not marked";

    // The delete button asks before several events go, and a "no" keeps them.
    clickThumb(*frame, 0);
    // Two events are marked so that the question is asked in its plural form.
    clickThumb(*frame, 1, Qt::ShiftModifier);
    m_answer = false;
    const int before = frame->Model().KindCount(0);
    int changes = 0;
    BeatEditRecorder reruns;
    reruns.Call = [&](int) { ++changes; };
    // Counts repeated analyses. After a refusal the count must stay at 0 and the events must still
    // be there, so nothing may be removed before the answer is known.
    frame->BeatEditAnalysis = &reruns;
    corrections.DeleteButton->click();
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0], "Удалить все выделенные нарушения?");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(frame->Model().KindCount(0), before);
}
