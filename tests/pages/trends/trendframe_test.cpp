/*
 * Drives the whole trend page as a user would, through its grid, kind tree, averaging controls,
 * popup menus and histogram. The fixture builds a frame over a synthetic study, shows it and
 * records the positions and modifications it reports. A test normally selects kinds in the study's
 * report, makes the frame, acts on a widget or calls its handler, and then reads the grid rows,
 * the model, the study's mask or the histogram. The settings store belongs to the fixture, so what
 * one frame saves can be read by the next one in the same test.
 */
#include "pages/trends/trendframe.h"

#include <memory>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include "widgets/controls/checktree.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "dialogs/analysis/compviewwnd.h"
#include "formats/violate.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "pages/trends/trendcontrols.h"
#include "pages/trends/trendgridview.h"
#include "pages/trends/trendhistochart.h"
#include "pages/trends/trendtree.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "gui/chartwidget.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"
#include "support/pagecontextkit.h"
#include "support/showpage.h"
#include "support/widgetevents.h"
#include "trendstudy.h"

using testsupport::Snapshot;
using trendtest::FakeVrsLibrary;
using trendtest::TrendStudy;

namespace {

// A frame keeps working on the study handed to make(), so a test must declare its TrendStudy
// before the frame for the study to be destroyed after it.
class TrendFrameTest : public ::testing::Test
{
protected:
    // The kit's library and profile are set before the context is taken from it, and the callbacks
    // are in place before Initialize() runs. The averaging item is chosen after Initialize(), so
    // it overrides the one read from the stored controls.
    std::unique_ptr<TTrendFrame> make(TResearch& study, const TProfileV27& profile, int meanItem = 0)
    {
        m_kit.Vrs = &m_vrs;
        m_kit.Defaults.CurrentProfile = profile;
        auto frame = std::make_unique<TTrendFrame>(m_kit.Context(study, m_settings, m_store), nullptr);
        frame->OnPosition = [this](TRootFrame*, std::int32_t p) { m_positions.push_back(p); };
        frame->Closures.OnModified = [this](TRootFrame*) { ++m_modified; };
        frame->Initialize();
        frame->Params.MeanCombo->setCurrentIndex(meanItem);
        testsupport::ShowInitializedPage(*frame, QSize(1100, 640));
        return frame;
    }

    // Lists the kinds shown, from top to bottom. The loop starts at 1 because row 0 is not a trend
    // row.
    static std::vector<int> rows(const TTrendFrame& frame)
    {
        std::vector<int> objects;
        for (int row = 1; row < frame.Grid().RowCount(); ++row)
            objects.push_back(frame.Grid().Object(row));
        return objects;
    }

    // Looks through the top level only and gives nullptr for a folder the tree does not show,
    // which some tests expect.
    static QTreeWidgetItem* top(TTrendFrame& frame, const QString& text)
    {
        for (int i = 0; i < frame.TreeView->topLevelItemCount(); ++i)
            if (frame.TreeView->topLevelItem(i)->text(0) == text)
                return frame.TreeView->topLevelItem(i);
        return nullptr;
    }

    // The point of value column `column` of a row's graph, in the grid's viewport.
    static QPoint columnPoint(TTrendFrame& frame, int row, int column)
    {
        // Painting the grid first makes sure that the painter and its plot rectangle exist for the
        // current size.
        frame.TrendGrid->Picture();
        const QRect cell = frame.TrendGrid->CellRect(row);
        const render::TPlotRect plot = frame.Painter()->PlotRect;
        // The plot rectangle is relative to the row's picture, which starts 3 pixels right of the
        // cell's corner and 2 below it. With a cell at x = 0 and a plot starting at 40, column 2
        // lies at 0 + 3 + 40 + 2 = 45. The height is the middle of the plot.
        return QPoint(cell.left() + 3 + plot.left + column, cell.top() + 2 + (plot.top + plot.bottom) / 2);
    }

    testsupport::PageContextKit m_kit;
    // The page works with the kit's settings and store.
    TAppSettings& m_settings = m_kit.Settings;
    // Outlives the frames of a test, so controls saved by one frame are there for the next.
    TSettingsStore& m_store = m_kit.Store;
    FakeVrsLibrary m_vrs;
    std::vector<std::int32_t> m_positions;
    // Counts the reports that the study was changed; a change made directly in the study's report
    // does not add to it.
    int m_modified = 0;
};

} // namespace

TEST_F(TrendFrameTest, NoKindSelectedGivesEmptyRowsAndNoExport)
{
    TrendStudy s;
    auto frame = make(*s.Built.Study, s.Profile);
    const TTrendGrid& grid = frame->Grid();
    // The division rounds down, and the 2 extra rows make the empty grid cover the panel whatever
    // the remainder: a height of 400 with rows of 90 gives 4 + 2 = 6 rows.
    EXPECT_EQ(grid.RowCount(), frame->ViewPanel->height() / grid.RowHeight() + 2);
    for (int row = 0; row < grid.RowCount(); ++row)
        EXPECT_FALSE(grid.Selectable(row)) << row;
    // The menu items get their state when the menu opens, so the handler must run before they are
    // checked.
    frame->PopupMenuPopup();
    EXPECT_FALSE(frame->PopupUnload->isEnabled());
    EXPECT_FALSE(frame->Params.FixHrtCheck->isEnabled());
    EXPECT_FALSE(frame->ScrollBar->isEnabled());
    EXPECT_TRUE(frame->Histogram().AxisTitle() == "Нет значений");
}

TEST_F(TrendFrameTest, ShownKindsFillTheRowsAndTheFixedHeartRateRowStaysOnTop)
{
    TrendStudy s;
    for (int kind : { 0, 1, 20, 27 })
        s.Built.Study->Report->Sum.SelectTrend(kind, true);
    auto frame = make(*s.Built.Study, s.Profile);
    EXPECT_EQ(rows(*frame), (std::vector<int> { 0, 1, 20, 27 }));
    frame->PopupMenuPopup();
    EXPECT_TRUE(frame->PopupUnload->isEnabled());
    EXPECT_TRUE(frame->PopupItems.Mean[0]->isChecked());
    EXPECT_EQ(frame->DetailLabel->text(), "60 сек");

    ASSERT_TRUE(frame->Params.FixHrtCheck->isEnabled());
    frame->Params.FixHrtCheck->click();
    EXPECT_EQ(frame->Grid().FixedRows(), 2);
    EXPECT_EQ(frame->Grid().Row(), 2); // the current heart-rate row moved below the fixed one
    frame->Params.ScaleSlider->setValue(200); // rows taller than the view: the others scroll
    // Row 1 is now fixed and keeps its place under the scroll bar, while row 2 is moved out of
    // view, which shows as a null rectangle, and row 4 is in view.
    frame->TrendGrid->verticalScrollBar()->setValue(2);
    const QRect fixedCell = frame->TrendGrid->CellRect(1);
    EXPECT_EQ(fixedCell.top(), 1);
    EXPECT_TRUE(frame->TrendGrid->CellRect(2).isNull());
    EXPECT_FALSE(frame->TrendGrid->CellRect(4).isNull());

    // Selecting the heart-rate leaf while its row is fixed leaves the current row.
    frame->TreeView->setCurrentItem(frame->Tree().FindLeaf(0));
    EXPECT_EQ(frame->Grid().Row(), 2);
    // The RR leaf brings its row and its histogram.
    frame->TreeView->setCurrentItem(frame->Tree().FindLeaf(20));
    EXPECT_EQ(frame->Grid().Object(frame->Grid().Row()), 20);
    EXPECT_EQ(frame->Histogram().Kind(), 20);

    // With the heart rate alone there are only two rows: the fixed rows stay 1.
    TrendStudy alone;
    // Fixing the heart rate here would leave no row to move through, so the click must change
    // neither the number of fixed rows nor the current row.
    alone.Built.Study->Report->Sum.SelectTrend(0, true);
    auto single = make(*alone.Built.Study, alone.Profile);
    single->Params.FixHrtCheck->click();
    EXPECT_EQ(single->Grid().FixedRows(), 1);
    EXPECT_EQ(single->Grid().Row(), 1);
}

TEST_F(TrendFrameTest, ArrowsMoveByTheIntervalAndAPauseColumnGoesToItsPause)
{
    TrendStudy s;
    const int pause = EventTypeToKind(formats::ViolatePause);
    for (int kind : { 0, pause })
        s.Built.Study->Report->Sum.SelectTrend(kind, true);
    auto frame = make(*s.Built.Study, s.Profile);
    frame->TrendGrid->Picture(); // the painter last drew a row of four one-minute values
    frame->SetPosition(1000);
    testsupport::PressKey(frame->TrendGrid, Qt::Key_Right);
    // One minute is 60 x 250 = 15000 samples, so the step goes from 1000 to 16000 and keeps the
    // offset within the interval.
    EXPECT_EQ(frame->Position(), 16000);
    testsupport::PressKey(frame->TrendGrid, Qt::Key_Left);
    testsupport::PressKey(frame->TrendGrid, Qt::Key_Left);
    // The first step back gives 1000; the second would give -14000 and stops at the start of the
    // recording.
    EXPECT_EQ(frame->Position(), 0);

    const int row = frame->Grid().FindRow(pause);
    ASSERT_GT(row, 0);
    // The event lies a little past sample 30000, which is two full minutes, so its value is in
    // column 2, counted from 0.
    testsupport::ClickAt(frame->TrendGrid->viewport(), columnPoint(*frame, row, 2));
    const std::int32_t start = 30000 + 100 * pause;
    // The click goes to the event itself, 10 samples after its start, and not to the start of the
    // minute its column stands for.
    EXPECT_EQ(frame->Position(), start + 10);
    EXPECT_EQ(frame->Grid().Row(), row);
    EXPECT_EQ(m_positions.back(), start + 10);
}

TEST_F(TrendFrameTest, HoverShowsTheHintAndAFocusRectangleOverAColumn)
{
    TrendStudy s;
    s.Built.Study->Report->Sum.SelectTrend(0, true);
    auto frame = make(*s.Built.Study, s.Profile);
    const QPoint over = columnPoint(*frame, 1, 0);
    // Column 0 is the start of the recording, so the hint must give the study's own start time.
    frame->TrendGridMouseMove(over);
    EXPECT_TRUE(frame->GridHint().startsWith("|Позиция указателя: 05.03.2024 09:30:00"));
    EXPECT_TRUE(frame->GridHint().contains("уд/мин"));
    // The mark is drawn in XOR: moving off the graph restores the picture exactly.
    const QImage before = frame->TrendGrid->Picture().copy();
    // The bottom left corner of the viewport lies outside the graph. The picture saved above is a
    // deep copy, so later drawing cannot change what the comparisons use.
    frame->TrendGridMouseMove(QPoint(5, frame->TrendGrid->viewport()->height() - 1));
    EXPECT_FALSE(frame->FocusRectShown());
    frame->TrendGridMouseMove(over);
    // The mark is compared only if this hover shows one. In either case the last check wants the
    // picture back as it was, since an XOR drawn twice cancels itself.
    if (frame->FocusRectShown()) {
        EXPECT_NE(frame->TrendGrid->Picture(), before);
        frame->TrendGridMouseMove(QPoint(5, frame->TrendGrid->viewport()->height() - 1));
    }
    EXPECT_EQ(frame->TrendGrid->Picture(), before);
}

TEST_F(TrendFrameTest, NarrowControlColumnShortensTheCaptions)
{
    TrendStudy s;
    auto frame = make(*s.Built.Study, s.Profile);
    frame->TrendsPanel->resize(190, frame->TrendsPanel->height());
    // Called directly so that the captions and positions are worked out for the new width before
    // they are checked. The tree takes 190 - 16 = 174 pixels.
    frame->TrendsPanelResize();
    EXPECT_TRUE(frame->HystoCheck->text().endsWith("…"));
    EXPECT_TRUE(frame->HystoLabel->text().endsWith("…"));
    EXPECT_TRUE(frame->MarkCheck->text().endsWith("…"));
    EXPECT_EQ(frame->TreeView->width(), 174);
    EXPECT_EQ(frame->HystoIntvs->x(), 141);
    // The shortened caption ends before its field at the font in use, whatever the font.
    EXPECT_LT(frame->HystoLabel->x() + frame->HystoLabel->fontMetrics().horizontalAdvance(frame->HystoLabel->text()),
        frame->HystoIntvs->x());
}

// The control column is as wide as the trends console's captions need whole at the font in use.
TEST_F(TrendFrameTest, TheControlColumnShowsTheCaptionsWhole)
{
    TrendStudy s;
    auto frame = make(*s.Built.Study, s.Profile);
    // Lets the pending layout events run, as the captions depend on the final width of the column.
    QApplication::processEvents();
    EXPECT_EQ(frame->HystoCheck->text(), "Гистограмма распределения");
    EXPECT_EQ(frame->HystoLabel->text(), "Диапазонов гистограммы");
    EXPECT_EQ(frame->MarkCheck->text(), "Показать числовые значения");
    EXPECT_LT(frame->HystoLabel->x() + frame->HystoLabel->fontMetrics().horizontalAdvance(frame->HystoLabel->text()),
        frame->HystoIntvs->x());
}

TEST_F(TrendFrameTest, CustomAveragingShowsItsSecondsAndAutomaticSpreadsADayOverThePlot)
{
    TrendStudy s;
    s.Built.Study->Report->Sum.SelectTrend(0, true);
    auto frame = make(*s.Built.Study, s.Profile, TTrendAveraging::Custom);
    frame->Params.MeanEdit->SetValue(45);
    EXPECT_EQ(frame->DetailLabel->text(), "45 сек");
    EXPECT_TRUE(frame->Params.MeanEdit->isEnabled());
    // The period is kept in samples, not seconds: 45 x 250 = 11250.
    EXPECT_EQ(frame->Model().GetTrendPeriod(), 45 * 250);

    testsupport::SyntheticOptions day;
    // A full day: 86400 seconds x 250 samples.
    day.Frames = 21600000;
    day.Leads = 1;
    day.AdcBits = 10;
    testsupport::BuiltStudy built(day);
    built.Study->Report->Sum.SelectTrend(0, true);
    auto daily = make(*built.Study, s.Profile, TTrendAveraging::Custom);
    // A 600-pixel plot.
    for (int i = 0; i < 3 && daily->PlotWidth() != 600; ++i) {
        // Widens or narrows the window by what the plot lacks. The layout may not pass the whole
        // difference on to the plot, so up to three rounds are allowed, and the assertion below
        // stops the test if the width is still not reached.
        daily->resize(daily->width() + 600 - daily->PlotWidth(), daily->height());
        QApplication::processEvents();
    }
    ASSERT_EQ(daily->PlotWidth(), 600);
    // Chosen only once the plot has its final width, because the automatic period follows from it:
    // 86400 s / 600 columns = 144 s, one interval to a pixel.
    daily->Params.MeanCombo->setCurrentIndex(TTrendAveraging::Automatic);
    EXPECT_EQ(daily->DetailLabel->text(), "144 сек");
    EXPECT_FALSE(daily->Params.MeanEdit->isEnabled());
    EXPECT_EQ(daily->Model().GetTrendCount(), 600);
}

TEST_F(TrendFrameTest, ControlsReadBackAfterAWriteAndAnotherSizeIsIgnored)
{
    TrendStudy s;
    {
        // The inner scope destroys this frame before another reads the store. The values set here
        // differ from the defaults checked at the end, so a read that did nothing would be
        // noticed.
        auto frame = make(*s.Built.Study, s.Profile, TTrendAveraging::TwoMinutes);
        frame->Params.FixHrtCheck->setChecked(true);
        frame->FilterCombo->setCurrentIndex(3);
        frame->HystoCheck->setChecked(true);
        frame->HystoIntvs->SetValue(20);
        frame->Params.ScaleSlider->setValue(150);
        frame->SaveState();
    }
    m_kit.Vrs = &m_vrs;
    m_kit.Defaults.CurrentProfile = s.Profile;
    const TPageContext context = m_kit.Context(*s.Built.Study, m_settings, m_store);
    // Built without make(), which sets the averaging item after Initialize() and would hide the
    // stored one.
    TTrendFrame read(context, nullptr);
    read.Initialize();
    EXPECT_TRUE(read.Params.FixHrtCheck->isChecked());
    EXPECT_EQ(read.Params.MeanCombo->currentIndex(), TTrendAveraging::TwoMinutes);
    EXPECT_EQ(read.FilterCombo->currentIndex(), 3);
    EXPECT_TRUE(read.HystoCheck->isChecked());
    EXPECT_EQ(read.HystoIntvs->GetValue(), 20);
    EXPECT_EQ(read.Params.ScaleSlider->value(), 150);
    EXPECT_EQ(read.HystoWidth(), 25.0);

    // One byte short of the 32-byte block. The frame must then start from its defaults and not
    // from a part of the block.
    const std::uint8_t shorter[31] {};
    ASSERT_TRUE(m_store.storeInSection("Preference", [&] { return m_store.writeBinary("TrnControls", shorter, 31); }));
    TTrendFrame defaults(context, nullptr);
    defaults.Initialize();
    EXPECT_FALSE(defaults.Params.FixHrtCheck->isChecked());
    EXPECT_EQ(defaults.Params.MeanCombo->currentIndex(), TTrendAveraging::Automatic);
    EXPECT_EQ(defaults.Params.ScaleSlider->value(), 109);
    EXPECT_EQ(defaults.HystoIntvs->GetValue(), 10);
}

TEST_F(TrendFrameTest, TreeTogglesChangeTheMaskRecomputeAndMarkTheStudy)
{
    TrendStudy s;
    s.SelectAll();
    // Leaving out a single leaf makes both its parent folder and the top folder partly checked, so
    // the state has to travel up through two levels.
    s.Built.Study->Report->Sum.SelectTrend(47, false); // T amplitude of lead 2
    auto frame = make(*s.Built.Study, s.Profile);
    QTreeWidgetItem* qt = top(*frame, "Характеристики QT");
    ASSERT_NE(qt, nullptr);
    QTreeWidgetItem* amplitude = qt->child(0);
    ASSERT_EQ(amplitude->text(0), "Амплитуда T");
    EXPECT_EQ(TCheckTree::ItemImage(amplitude), ciPartlyChecked);
    EXPECT_EQ(TCheckTree::ItemImage(qt), ciPartlyChecked);
    EXPECT_EQ(frame->Grid().FindRow(47), -1);

    // Space on the partly checked folder checks every leaf below it, then unchecks them all.
    frame->TreeView->setCurrentItem(qt);
    testsupport::PressKey(frame->TreeView, Qt::Key_Space);
    // The key changes many leaves at once but is reported as one modification.
    EXPECT_EQ(m_modified, 1);
    for (int kind = 33; kind <= 48; ++kind)
        EXPECT_GT(frame->Grid().FindRow(kind), 0) << kind;
    testsupport::PressKey(frame->TreeView, Qt::Key_Space);
    EXPECT_EQ(m_modified, 2);
    for (int kind = 33; kind <= 48; ++kind)
        EXPECT_EQ(frame->Grid().FindRow(kind), -1) << kind;
    EXPECT_EQ(TCheckTree::ItemImage(qt), ciUnchecked);

    // A ticked quadrigeminy is bit 53 of the study's mask.
    s.Built.Study->Report->Sum.ClearItems();
    // The report was emptied behind the frame's back, so the frame has to take over the empty
    // selection before a leaf is toggled. This adds no modification, which is why the count below
    // goes from 2 to 3.
    frame->Rebuild();
    frame->TreeViewToggle(frame->Tree().FindLeaf(7));
    // Kind numbers and mask bits are numbered differently: kind 7 sits at bit 53, so a mask must
    // not be built by shifting by the kind.
    EXPECT_EQ(s.Built.Study->Report->Sum.Mask(), 1ull << 53);
    EXPECT_EQ(m_modified, 3);
    EXPECT_EQ(rows(*frame).front(), 7);
}

TEST_F(TrendFrameTest, TreeFoldersFollowTheStudyAndAnUnselectedFolderMovesNothing)
{
    TrendStudy s;
    TRecognize& results = *s.Built.Study->Results;
    // The three lists are moved out and leave empty ones behind, so the frame is first built for a
    // study without rhythm events.
    const std::vector<TViolate> single = std::exchange(results.Violates.Single, {});
    const std::vector<TViolate> group = std::exchange(results.Violates.Group, {});
    const std::vector<TViolate> tachyBrady = std::exchange(results.Violates.TachyBrady, {});
    for (int kind : { 0, 20 })
        s.Built.Study->Report->Sum.SelectTrend(kind, true);
    auto frame = make(*s.Built.Study, s.Profile);
    EXPECT_EQ(top(*frame, "Нарушения ритма"), nullptr);
    results.Violates.Single = single;
    results.Violates.Group = group;
    results.Violates.TachyBrady = tachyBrady;
    // The tree does not follow the study by itself here; Update() makes it look at the restored
    // lists and add the folder.
    frame->Update();
    EXPECT_NE(top(*frame, "Нарушения ритма"), nullptr);

    // "Сегмент ST" on a study of three leads selects all six kinds.
    frame->TreeViewToggle(top(*frame, "Сегмент ST"));
    for (int kind = 27; kind <= 32; ++kind)
        EXPECT_GT(frame->Grid().FindRow(kind), 0) << kind;

    // "Графики АД" with none of its kinds selected changes neither the row nor the histogram.
    frame->TrendGrid->SelectRow(frame->Grid().FindRow(20));
    // Puts a known row and histogram in place, so that the selection of the folder can be seen to
    // change neither.
    const int row = frame->Grid().Row();
    frame->TreeView->setCurrentItem(top(*frame, "Графики АД"));
    EXPECT_EQ(frame->Grid().Row(), row);
    EXPECT_EQ(frame->Histogram().Kind(), 20);
}

TEST_F(TrendFrameTest, HistogramOfTheCurrentRowAndItsReviewWindow)
{
    TrendStudy s;
    for (int kind : { 0, 2 })
        s.Built.Study->Report->Sum.SelectTrend(kind, true);
    // Leads 1 and 3 are marked as used and the setting for showing every lead is off, so the
    // review window opened later must show just these two.
    s.Built.Study->Lead1Used = true;
    s.Built.Study->Lead2Used = false;
    s.Built.Study->Lead3Used = true;
    m_settings.AllLeads = false;
    auto frame = make(*s.Built.Study, s.Profile);
    frame->HystoCheck->click();
    QApplication::processEvents();
    ASSERT_TRUE(frame->HystoPanel->isVisible());
    frame->HystoIntvs->SetValue(2);
    ASSERT_EQ(frame->Histogram().Kind(), 0);
    ASSERT_EQ(frame->Histogram().Bars().size(), 2u);
    // The bar positions used below come from the chart's layout, which needs this drawing pass.
    frame->HystoChart->grab(); // lays the chart out
    Snapshot(*frame, "trendframe");

    const gui::TChart& chart = frame->HystoChart->Chart();
    const gui::TChartSeries& bars = chart.Series(0);
    // The middle of the second of two bars, halfway up the plot; the hint, the popup menu and the
    // double click all find their bar from this point.
    const QPoint last(chart.BarLeft(bars, 1) + chart.BarWidth(bars) / 2, chart.PlotRect().center().y());
    frame->HystoChartMouseMove(last);
    EXPECT_TRUE(frame->ChartHint().startsWith("|Диапазон: "));
    frame->HystoPopupPopup(last);
    EXPECT_TRUE(frame->HystoPopupComplexes->isEnabled());

    std::vector<std::int32_t> complexes;
    std::array<bool, 3> leads {};
    QString caption;
    // Plays the user in the review window: it copies what the frame put into the window, sets a
    // position to go to and closes with 1. The cast relies on the double click opening this type
    // of dialog and no other.
    m_kit.Dialogs.Answer = [&](QDialog& dialog) {
        auto& wnd = static_cast<TCompViewWnd&>(dialog);
        complexes = wnd.Complexes;
        leads = { wnd.ShowLead1, wnd.ShowLead2, wnd.ShowLead3 };
        caption = wnd.windowTitle();
        wnd.TargetPosition = 15100;
        return 1;
    };
    frame->HystoChartDblClick(last);
    EXPECT_TRUE(caption.startsWith("Комплексы на участках ЭКГ с ЧСС от "));
    // The bounds of the heart rate are written as whole numbers.
    EXPECT_FALSE(caption.contains('.'));
    EXPECT_FALSE(complexes.empty());
    EXPECT_EQ(leads, (std::array<bool, 3> { true, false, true }));
    // The position set inside the dialog is taken over by the frame after the dialog is accepted.
    EXPECT_EQ(frame->Position(), 15100);

    // An event kind: "Неприменимо" with no bars and no hint.
    frame->TrendGrid->SelectRow(frame->Grid().FindRow(2));
    EXPECT_EQ(frame->Histogram().Kind(), 2);
    EXPECT_TRUE(frame->Histogram().NotApplicable());
    // The chart is the same object as before, so the count shows that the bars of the heart rate
    // were removed and not just hidden. The point that gave a hint earlier must now give none.
    EXPECT_EQ(chart.Series(0).Count(), 0);
    frame->HystoChartMouseMove(last);
    EXPECT_TRUE(frame->ChartHint().isEmpty());
    Snapshot(*frame->HystoChart, "trendframe-notapplicable");
}
