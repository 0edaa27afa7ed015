/*
 * Drives the rhythm-event page as a user would, with clicks, keys and pointer moves sent to its
 * widgets, and compares labels, marks and reported positions with the page's model. Most cases
 * build a study first and then a frame over it, so that the frame is destroyed before the data it
 * shows. The fixture supplies settings and a store in a temporary registry hive, and collects each
 * position the frame reports. Events and episodes are also changed directly in the study's
 * results, to see what the frame picks up by itself and what needs a Rebuild.
 */
#include "pages/vioframe.h"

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

#include "components/collapsepanel.h"
#include "components/numericedit.h"
#include "components/slider.h"
#include "components/tabbedset.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/settings.h"
#include "foundation/ui/colormath.h"
#include "pages/common/navstripview.h"
#include "pages/common/thumbgridview.h"
#include "platform/core/registry.h"
#include "platform/core/tempfolder.h"
#include "render/smallview.h"
#include "render/trendpicture.h"
#include "support/studybuilder.h"
#include "support/widgetevents.h"
#include "viostudy.h"

using testsupport::Snapshot;

namespace {

// Ten minutes of synthetic ECG with a premature ventricular beat every seventh beat (an
// extrasystole event each), two couplets and a pause.
class EcgStudy
{
public:
    // Built is initialised before this body runs, so the list already holds the extrasystoles of
    // the synthetic signal. The added events land behind them, and the sort restores the order by
    // start; being stable, it keeps events with equal starts in their old order.
    EcgStudy()
    {
        TViolateLists& v = Built.Study->Results->Violates;
        v.Single.push_back({ 40000, 40200, formats::ViolateVentricularCouplet });
        v.Single.push_back({ 90000, 90200, formats::ViolateVentricularCouplet });
        v.Single.push_back({ 120000, 120600, formats::ViolatePause });
        std::stable_sort(
            v.Single.begin(), v.Single.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    }
    // 250 samples a second for 600 seconds give 150000 frames, so the added events, the last
    // ending at 120600, lie inside the recording. The function is static because it runs while
    // Built, a member, is still being initialised.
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
    VioFrameTest()
    {
        // Six thumbnails to a row is what the index arithmetic of the tests rests on: index 5 ends
        // the first row, 6 starts the second, and Down from 1 leads to 7.
        m_settings.VioCols = 6;
        m_settings.SyncByKeys = true;
    }

    // Brings a frame to the state of a page on screen. OnPosition is set before Initialize so that
    // positions reported during the set-up are caught too, which is why tests that count positions
    // clear the list first. The events are processed after show so that the widgets have their
    // real sizes before the layout is restored. The callback captures the fixture, and the frame
    // keeps working with the study passed in, so both must outlive it.
    std::unique_ptr<TVioFrame> make(TResearch& study, bool active = true)
    {
        TVioFrame::TOptions options;
        // Passed as a pointer, so a test can change m_settings later and the running frame
        // follows, as the SyncByKeys case does.
        options.Settings = &m_settings;
        options.Store = &m_store;
        auto frame = std::make_unique<TVioFrame>(study, nullptr, options);
        frame->OnPosition = [this](TRootFrame*, std::int32_t p) { m_positions.push_back(p); };
        frame->Initialize();
        frame->resize(1100, 560);
        frame->show();
        QApplication::processEvents();
        frame->RestoreLayout();
        frame->SetActive(active);
        frame->Update();
        return frame;
    }

    // The index is that of the event, counted from 0. The click goes to the viewport at the centre
    // of the cell, so the cell has to be scrolled into view.
    static void clickThumb(TVioFrame& frame, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        testsupport::ClickAt(frame.VioGrid->viewport(), frame.VioGrid->CellRect(index).center(), modifiers);
    }
    // Rows of the kinds grid are numbered like the kinds, with no heading row to skip; the point
    // lies 6 pixels below the top of the row.
    static QPoint kindRow(TVioFrame& frame, int kind)
    {
        return QPoint(20, frame.KindGrid->rowViewportPosition(kind) + 6);
    }
    // Here dataRow counts from 0 without the headings, while the same row in HourTable() is one
    // higher.
    static QPoint tableCell(TVioFrame& frame, int column, int dataRow)
    {
        return QPoint(
            frame.TblGrid->columnViewportPosition(column) + 5, frame.TblGrid->rowViewportPosition(dataRow) + 5);
    }

    // The order of these members matters: the hive lives in the folder and the store works on the
    // hive, so destruction in reverse closes the store first and removes the folder last.
    core::TempFolder m_folder { core::DefaultTempBase() };
    core::RegistryHive m_hive { m_folder.Path() + "/violations.reg" };
    TSettingsStore m_store { m_hive };
    TAppSettings m_settings;
    std::vector<std::int32_t> m_positions;
};

} // namespace

TEST_F(VioFrameTest, ShowsTheVentricularExtrasystolesAsThumbnailsOverTheStrip)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    const TVioModel& model = frame->Model();
    const int extrasystoles = model.KindCount(0);
    ASSERT_GT(extrasystoles, 20);
    EXPECT_EQ(model.CurrentKind(), 0);
    EXPECT_EQ(frame->ActiveLabel->text(), "Желудочковые экстрасистолы");
    EXPECT_EQ(frame->CountLabel->text(), QString::number(extrasystoles));
    EXPECT_EQ(frame->SelectLabel->text(), "1");
    EXPECT_TRUE(frame->SelectCheck->isEnabled());
    EXPECT_TRUE(frame->EpisodCheck->isEnabled());
    EXPECT_EQ(frame->EpisodCheck->checkState(), Qt::Unchecked);
    EXPECT_EQ(frame->CollapsiblePanels(),
        (QList<TCollapsePanel*> { frame->KindPanel, frame->CorrectPanel, frame->ParamsPanel }));
    EXPECT_TRUE(frame->CorrectPanel->isVisible());
    EXPECT_FALSE(frame->ParamsPanel->isVisible());

    // The grid: six thumbnail columns, rows cell x 19 / 30 + 1 high, n div 6 + 2 rows.
    EXPECT_EQ(frame->VioGrid->Grid().ColumnCount(), 7);
    // The division drops the remainder: 25 events would give 4 + 2 = 6 rows.
    EXPECT_EQ(frame->VioGrid->Grid().RowCount(), extrasystoles / 6 + 2);
    const thumbs::TCellSize cell = frame->VioGrid->CellSize();
    // The multiplication comes first, so the rounding happens once: a width of 150 gives 2850 / 30
    // + 1 = 96.
    EXPECT_EQ(cell.Height, cell.Width * 19 / 30 + 1);
    // Thumb() draws through one shared picture, so EventThumb() describes the thumbnail asked for
    // last. Each check of its labels or overlay has to follow the matching Thumb() call directly.
    ASSERT_NE(frame->VioGrid->Thumb(1), nullptr);
    EXPECT_EQ(frame->EventThumb()->Labels[2], QString::fromStdString(model.TimeLabel(1)));
    EXPECT_FALSE(frame->EventThumb()->MarkComplex);

    // An event with an episode wears the mark.
    const TViolate* third = model.EventAt(2);
    ASSERT_NE(third, nullptr);
    ecg.Study().Results->Episodes.AddEpisode(*third);
    // Called for its effect on the shared picture. The episode was added straight to the results,
    // without a Rebuild, and still shows. Asking for index 1 afterwards proves that the overlay is
    // cleared again and does not stick to the next event.
    frame->VioGrid->Thumb(2);
    EXPECT_FALSE(frame->EventThumb()->Overlay.isNull());
    frame->VioGrid->Thumb(1);
    EXPECT_TRUE(frame->EventThumb()->Overlay.isNull());

    // The strip: one tick per event.
    EXPECT_EQ(frame->NavPaint->Strip().Sequences().at(0).size(), static_cast<std::size_t>(extrasystoles));
    EXPECT_EQ(frame->NavPaint->Current(), (thumbs::TStripItem { 0, 0 }));

    // The header lines up from the right: 6 pixels to the edge, 16 between the pairs, the name
    // stretched to 16 pixels before the total.
    EXPECT_EQ(frame->SelectLabel->geometry().right() + 1, frame->HeaderPanel->width() - 6);
    EXPECT_EQ(frame->CountLabel->geometry().right() + 1, frame->SelectTitle->x() - 16);
    EXPECT_EQ(frame->ActiveLabel->geometry().right() + 1, frame->CountTitle->x() - 16);

    // The numbers take the colour of the marks on graphs; the series their classes' colours.
    EXPECT_EQ(frame->CountLabel->palette().color(QPalette::WindowText), ToQColor(ColorTable().Color(color::Marks)));
    // These series sit one place after the kinds of the model: kind 0, the ventricular
    // extrasystoles, is series 1, kind 11 is series 12 and the pauses, kind 12, are series 13.
    EXPECT_EQ(frame->TrendSeries(1)->Color, ColorTable().Color(color::ClassVentricular));
    EXPECT_EQ(frame->TrendSeries(12)->Color, ColorTable().Color(color::ClassSupraventricular));
    EXPECT_EQ(frame->TrendSeries(13)->Color, ColorTable().Color(color::Pause));
    EXPECT_EQ(frame->TrendSeries(0)->Color, ColorTable().Color(color::ClassNormal));
    EXPECT_EQ(frame->TrendSeries(19)->Color, ColorTable().Color(color::ClassNormal));
    EXPECT_EQ(frame->TrendSeries(0)->Kind, 0);
    EXPECT_EQ(frame->TrendSeries(5)->Kind, 1);

    // With six to a row, index 8 is the third thumbnail of the second row, so the snapshot has its
    // selection away from the initial one.
    clickThumb(*frame, 8);
    Snapshot(*frame, "vioframe");
}

TEST_F(VioFrameTest, QuadrigeminyFollowsTrigeminyInTheGridAndTheMenus)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    // A string_view need not end in a zero byte, so its length is passed along.
    const auto text
        = [](std::string_view name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); };
    const QList<QAction*> change = frame->VioMenuChangeKind->actions();
    // Two other entries stand before the kinds, so kind k is found at index 2 + k: trigeminy, kind
    // 4, at 6 and quadrigeminy, kind 5, at 7.
    ASSERT_EQ(change.size(), 2 + vio::kKindCount);
    EXPECT_EQ(change[0]->data().toInt(), -3);
    EXPECT_EQ(change[1]->data().toInt(), -2);
    EXPECT_EQ(change[2 + 4]->text(), "Желудочковая тригеминия");
    EXPECT_EQ(change[2 + 5]->text(), "Желудочковая квадригеминия");
    EXPECT_EQ(change[2 + 11]->text(), "Наджелудочковая квадригеминия");
    EXPECT_EQ(change[2 + 12]->text(), "Паузы");
    // Separators are actions too and would shift the indexes. Without them three entries come
    // before the kinds and one after, so kind k is at 3 + k. The data of a kind's entry is its
    // number in both menus.
    QList<QAction*> quick;
    for (QAction* action : frame->QuickMenu->actions())
        if (!action->isSeparator())
            quick << action;
    ASSERT_EQ(quick.size(), 1 + 2 + vio::kKindCount + 1);
    for (int kind = 0; kind < vio::kKindCount; ++kind) {
        EXPECT_EQ(quick[3 + kind]->text(), text(vio::Kinds[static_cast<std::size_t>(kind)].LongName));
        EXPECT_EQ(quick[3 + kind]->data().toInt(), kind);
        EXPECT_EQ(change[2 + kind]->data().toInt(), kind);
    }
    // The kinds grid draws the short names in the same order.
    const QImage grid = frame->KindGrid->grab().toImage();
    EXPECT_FALSE(grid.isNull());
    // A kind without events shows a dash instead of 0. The 2 and the 1 below are the couplets and
    // the pause that EcgStudy adds.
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
    // The couplets start at 40000 and 90000, so the one around 90100 has index 1. Choosing the
    // kind must then select that event and not the first of its kind.
    frame->SetPosition(90100); // inside the second couplet
    testsupport::ClickAt(frame->KindGrid->viewport(), kindRow(*frame, 1));
    EXPECT_EQ(frame->Model().CurrentKind(), 1);
    EXPECT_EQ(frame->ActiveLabel->text(), "Желудочковые куплеты");
    EXPECT_EQ(frame->Model().Grid.Current(), 1) << "the couplet at the position";
    EXPECT_EQ(frame->CountLabel->text(), "2");
    EXPECT_EQ(frame->NavPaint->Strip().Sequences().at(0).size(), 2u);
    // ShowKindAt takes an event type, not a kind number. For this type the frame ends with no
    // current kind, which is -1 in the model, a general title, zero counts and an empty strip.
    frame->ShowKindAt(514);
    EXPECT_EQ(frame->Model().CurrentKind(), -1);
    EXPECT_EQ(frame->ActiveLabel->text(), "Нарушения ритма");
    EXPECT_EQ(frame->CountLabel->text(), "0");
    EXPECT_EQ(frame->SelectLabel->text(), "0");
    EXPECT_FALSE(frame->EpisodCheck->isEnabled());
    EXPECT_TRUE(frame->NavPaint->Strip().Sequences().at(0).empty());
}

TEST_F(VioFrameTest, WithoutComplexesTheControlsAreDisabledAndTheTableHasOnlyItsHeadings)
{
    viotest::VioStudy study(viotest::kHourSamples);
    auto frame = make(*study.Study);
    EXPECT_EQ(frame->Model().CurrentKind(), -1);
    EXPECT_EQ(frame->ActiveLabel->text(), "Нарушения ритма");
    EXPECT_EQ(frame->CountLabel->text(), "0");
    EXPECT_EQ(frame->SelectLabel->text(), "0");
    EXPECT_FALSE(frame->EpisodCheck->isEnabled());
    EXPECT_FALSE(frame->SelectCheck->isEnabled());
    // The list type is spelled out because the controls are of different classes, from which a
    // plain braced list could not deduce a common pointer type.
    for (QWidget* control : std::initializer_list<QWidget*> { frame->KindCombo, frame->DeleteButton, frame->MeanCombo,
             frame->MeanEdit, frame->ScaleSlider, frame->FixHrtCheck, frame->ScrollBar, frame->KindGrid })
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    Snapshot(*frame, "vioframe-empty");

    // The tests switch pages in two steps: they set the tab and then call the handler themselves,
    // which shows and hides the widgets of the page.
    frame->Tabset->SetTabIndex(1);
    frame->TabsetChange();
    EXPECT_EQ(frame->SubPageIndex, 1);
    EXPECT_TRUE(frame->TblGrid->isVisible());
    EXPECT_FALSE(frame->VioGrid->isVisible());
    EXPECT_FALSE(frame->HeaderPanel->isVisible());
    EXPECT_FALSE(frame->CorrectPanel->isVisible());
    // The kinds start at column 6 of the table: pauses, kind 12, are in column 18 and couplets,
    // kind 1, in column 7.
    EXPECT_EQ(frame->TblGrid->model()->headerData(18, Qt::Horizontal).toString(), "Паузы");
    for (int row = 0; row < frame->TblGrid->rowCount(); ++row)
        EXPECT_TRUE(frame->TblGrid->item(row, 0)->text().isEmpty());
    // The popup takes a global point, hence the mapping from the viewport. With no data in the
    // row, none of its items may lead anywhere.
    frame->TblMenuPopup(frame->TblGrid->viewport()->mapToGlobal(QPoint(10, 10)));
    for (QAction* go : frame->TblMenu->actions())
        EXPECT_FALSE(go->isEnabled());
    Snapshot(*frame, "vioframe-empty-table");
}

TEST_F(VioFrameTest, ShiftCtrlAndTheArrowsOnTheThumbnails)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    const TVioModel& model = frame->Model();
    clickThumb(*frame, 2);
    EXPECT_EQ(m_positions.back(), model.MiddleAt(2)) << "SyncByKeys moves with the selection";
    // Shift extends the marks from the last plain click, 2, to 4. With more than one event marked
    // the selection box is disabled, and Ctrl then adds index 9 and takes it away again.
    clickThumb(*frame, 4, Qt::ShiftModifier);
    EXPECT_EQ(model.Grid.MarkedIndexes(), (std::vector<int> { 2, 3, 4 }));
    EXPECT_EQ(frame->SelectLabel->text(), "3");
    EXPECT_FALSE(frame->SelectCheck->isEnabled());
    clickThumb(*frame, 9, Qt::ControlModifier);
    EXPECT_EQ(frame->SelectLabel->text(), "4");
    clickThumb(*frame, 9, Qt::ControlModifier);
    EXPECT_EQ(model.Grid.MarkedIndexes(), (std::vector<int> { 2, 3, 4 }));

    // An episode on one of three marked events greys the box; on all of them checks it.
    ecg.Study().Results->Episodes.AddEpisode(*model.EventAt(3));
    // A plain click drops the earlier marks, so 2 and 3 are marked here and the episode belongs to
    // 3. The box is worked out again on each change of the marks, without a Rebuild.
    clickThumb(*frame, 2);
    clickThumb(*frame, 3, Qt::ShiftModifier);
    EXPECT_EQ(frame->EpisodCheck->checkState(), Qt::PartiallyChecked);
    clickThumb(*frame, 3);
    EXPECT_EQ(frame->EpisodCheck->checkState(), Qt::Checked);

    // The arrows move a single mark and wrap between rows; Ctrl+End goes to the last.
    clickThumb(*frame, 5);
    // Shift does not extend the marks from the keyboard as it does with the mouse: the single mark
    // moves from 5, the end of the first row, to 6, the start of the second.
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
    EXPECT_EQ(model.Grid.MarkedCount(), model.Count());
    EXPECT_EQ(frame->SelectLabel->text(), QString::number(model.Count()));

    // With SyncByKeys off the arrows leave the position; Enter and a click move it.
    m_settings.SyncByKeys = false;
    // This also scrolls the grid back after Ctrl+End, so that the click on index 1 finds its cell
    // in view.
    testsupport::PressKey(frame->VioGrid, Qt::Key_Home, Qt::ControlModifier); // back to the top
    EXPECT_EQ(model.Grid.Current(), 0);
    clickThumb(*frame, 1);
    EXPECT_EQ(m_positions.back(), model.MiddleAt(1));
    // The count is compared, not the last value, because a repeated report of the same position
    // would otherwise go unnoticed.
    const std::size_t moves = m_positions.size();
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
    testsupport::MoveMouseTo(frame->VioGrid->viewport(), frame->VioGrid->CellRect(0).center());
    // The model's hint text carries one leading character that the frame leaves out, hence mid(1),
    // here and for the strip.
    EXPECT_EQ(frame->GridHint(), QString::fromStdString(model.EventHint(0)).mid(1));
    EXPECT_TRUE(frame->GridHint().endsWith("<Пробел> - быстрое меню"));
    testsupport::MoveMouseTo(frame->VioGrid->viewport(), frame->VioGrid->CellRect(1).center());
    EXPECT_TRUE(frame->GridHint().endsWith("<Shift>, <Ctrl> - выделение"));

    // The event's middle is turned into a pixel and the pointer set there. With 150000 samples in
    // a frame 1100 pixels wide, a pixel spans more than 100 samples, so the exact middle reported
    // after the click must come from the event and not from the pixel.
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
    frame->Tabset->SetTabIndex(1);
    frame->TabsetChange();
    const TVioHourTable& hours = frame->HourTable();
    // The model counts its heading row and the widget does not, so the ten minutes fill one hourly
    // row: widget row 0 is row 1 in Position().
    ASSERT_EQ(hours.RowCount(), 2);
    ASSERT_EQ(frame->TblGrid->rowCount(), 1);
    // The last digit of the end time is left open, since the recording ends within the final
    // second of its ten minutes.
    EXPECT_TRUE(frame->TblGrid->item(0, 0)->text().startsWith("09:30:00 - 09:39:5"));
    EXPECT_EQ(frame->TblGrid->item(0, 7)->text(), "2"); // couplets
    EXPECT_EQ(frame->TblGrid->item(0, 18)->text(), "1"); // pause
    EXPECT_EQ(frame->TblGrid->columnWidth(0) > frame->TblGrid->columnWidth(1), true);
    EXPECT_FALSE(frame->KindGrid->isEnabled());

    m_positions.clear();
    // Neither the interval in column 0 nor the count in column 7 names a moment, so clicking them
    // reports nothing; column 4 holds an extreme and moves to its sample.
    testsupport::ClickAt(frame->TblGrid->viewport(), tableCell(*frame, 0, 0));
    testsupport::ClickAt(frame->TblGrid->viewport(), tableCell(*frame, 7, 0));
    EXPECT_TRUE(m_positions.empty());
    testsupport::ClickAt(frame->TblGrid->viewport(), tableCell(*frame, 4, 0));
    ASSERT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(m_positions.back(), hours.Position(4, 1));
    testsupport::MoveMouseTo(frame->TblGrid->viewport(), tableCell(*frame, 5, 0));
    EXPECT_TRUE(frame->TblHint().startsWith("Позиция по ячейке таблицы: 05.03.2024 09:3"));

    // The popup's emulated click picks the row without moving; its items go to the extremes.
    frame->TblMenuPopup(frame->TblGrid->viewport()->mapToGlobal(tableCell(*frame, 2, 0)));
    // Still the one position from the click on column 4: opening the menu selects the row but
    // reports nothing.
    EXPECT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(frame->TblGrid->currentRow(), 0);
    for (QAction* go : frame->TblMenu->actions())
        EXPECT_TRUE(go->isEnabled());
    frame->TblMenuMinHrt->trigger();
    EXPECT_EQ(m_positions.back(), hours.Position(3, 1));
    Snapshot(*frame, "vioframe-table");

    frame->Tabset->SetTabIndex(2);
    frame->TabsetChange();
    EXPECT_TRUE(frame->ParamsPanel->isVisible());
    EXPECT_FALSE(frame->CorrectPanel->isVisible());
    EXPECT_TRUE(frame->TrendGrid->isVisible());
    EXPECT_TRUE(frame->TrendLabel->isVisible());
    EXPECT_FALSE(frame->ActiveLabel->isVisible());
    Snapshot(*frame, "vioframe-trends");
}

TEST_F(VioFrameTest, ControlsAndTableWidthsRoundTripThroughTheStore)
{
    // The four values are, in order, the check box, the index of the averaging combo, the
    // averaging seconds and the scale, as the expectations after Initialize show.
    WriteVioControls(m_store, TVioControls { 1, 3, 300, 150 });
    std::vector<std::uint8_t> widths;
    // Each width is stored as four bytes with the lowest first, 19 columns making 76 bytes. Column
    // c gets 60 + c, so column 18 is 78 wide.
    for (int column = 0; column < 19; ++column)
        widths.insert(widths.end(), { static_cast<std::uint8_t>(60 + column), 0, 0, 0 });
    m_store.storeInSection("Desktop", [&] { return m_store.writeBinary("ViolateGrid", widths.data(), widths.size()); });
    EcgStudy ecg;
    {
        // Built without make(): Initialize alone has to load the controls and widths, and
        // SaveState alone has to write them. As the frame is not shown or updated, no thumbnail
        // picture exists.
        TVioFrame::TOptions options;
        options.Settings = &m_settings;
        options.Store = &m_store;
        TVioFrame frame(ecg.Study(), nullptr, options);
        frame.Initialize();
        EXPECT_TRUE(frame.FixHrtCheck->isChecked());
        EXPECT_EQ(frame.MeanCombo->currentIndex(), 3);
        EXPECT_EQ(frame.MeanEdit->GetValue(), 300);
        EXPECT_EQ(frame.ScaleSlider->value(), 150);
        EXPECT_EQ(frame.TblGrid->columnWidth(0), 60);
        EXPECT_EQ(frame.TblGrid->columnWidth(18), 78);
        frame.TblGrid->setColumnWidth(3, 140);
        frame.ScaleSlider->setValue(120);
        frame.SaveState();
        EXPECT_EQ(frame.EventThumb(), nullptr);
    }
    const TVioControls stored = ReadVioControls(m_store);
    EXPECT_EQ(stored.Scale, 120);
    EXPECT_EQ(stored.MeanSeconds, 300);
    ASSERT_TRUE(m_store.openSection("Desktop", false));
    std::vector<std::uint8_t> back(19 * 4);
    EXPECT_TRUE(m_store.readBinary("ViolateGrid", back.data(), back.size()));
    m_store.closeSection();
    // Column 3 starts at byte 12, and 140 fits into its lowest byte. Column 18, which was not
    // touched, must come back as it was loaded.
    EXPECT_EQ(back[3 * 4], 140);
    EXPECT_EQ(back[18 * 4], 78);

    // A block of another size leaves every width as the form has it.
    widths.resize(18 * 4);
    m_store.storeInSection("Desktop", [&] { return m_store.writeBinary("ViolateGrid", widths.data(), widths.size()); });
    TVioFrame::TOptions options;
    options.Store = &m_store;
    options.Settings = &m_settings;
    TVioFrame fresh(ecg.Study(), nullptr, options);
    fresh.Initialize();
    EXPECT_EQ(fresh.TblGrid->columnWidth(0), 220);
    EXPECT_EQ(fresh.TblGrid->columnWidth(1), 100);
}

TEST_F(VioFrameTest, ARebuildKeepsTheThumbnailAndMovesOnWhenTheKindEmpties)
{
    EcgStudy ecg;
    auto frame = make(ecg.Study());
    frame->ShowKindAt(formats::ViolatePause);
    ASSERT_EQ(frame->Model().CurrentKind(), 12);
    auto& single = ecg.Study().Results->Violates.Single;
    // The events are removed behind the frame's back, so Rebuild must follow before the frame is
    // used again. No kind after 12 has events here, so the search goes round to kind 0.
    single.erase(
        std::remove_if(single.begin(), single.end(), [](const TViolate& v) { return v.Type == formats::ViolatePause; }),
        single.end());
    frame->Rebuild();
    EXPECT_EQ(frame->Model().CurrentKind(), 0) << "wrapped to the first kind with events";
    clickThumb(*frame, 3);
    frame->Rebuild();
    EXPECT_EQ(frame->Model().Grid.Current(), 3);
    EXPECT_EQ(frame->SelectLabel->text(), "1");
}
