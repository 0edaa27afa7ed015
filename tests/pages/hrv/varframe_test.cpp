/*
 * Exercises TVarFrame, a page of eight sub-pages over one study: a rhythmogram with its strip,
 * time-domain, short-segment, distribution, spectral and table analyses. A test lays beats into a
 * study, opens the frame, then calls the frame's handlers or clicks its widgets and reads the
 * result back from the widgets, the sub-page objects and the study. The analysis calls and dialogs
 * are answered by scripts set on the fixture, and those for the analysis are set before the frame
 * opens. Moves of the page, modifications and analysis reruns accumulate in m_positions,
 * m_modified and m_reruns, so a test clears the positions just before the action it wants to
 * judge.
 */
#include "pages/hrv/varframe.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/analysis/addintrvwnd.h"
#include "dialogs/reports/pairnotewnd.h"
#include "gui/chart.h"
#include "gui/chartaxis.h"
#include "gui/chartseries.h"
#include "gui/chartwidget.h"
#include "render/graph/graphview.h"
#include "study/recognize/events/violatelists.h"
#include "study/reportitems/analysisitems.h"
#include "study/reportitems/reportitems.h"
#include "foundation/colortable.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "support/drawnrows.h"
#include "widgets/controls/slider.h"
#include "support/pagecontextkit.h"
#include "support/widgetevents.h"
#include "tests/pages/beateditrecorder.h"
#include "tests/pages/hrv/spanstudy.h"
#include "tests/pages/hrv/varframekit.h"
#include "tests/pages/trends/trendstudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "render/trend/trendview.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/messagewnd.h"

using hrvtest::kHour;
using hrvtest::SpanStudy;

using hrvtest::LayDay;
using hrvtest::VarFrameTest;
using namespace hrvtest;

namespace {

// These are the answers given by the scripted message box, which returns a result code in place of
// a user pressing a button.
constexpr int kYes = kMrYes;
constexpr int kNo = kMrNo;

} // namespace

// Walks the sub-pages in index order and compares which widgets are visible with a table of
// expectations, then checks that the rhythmogram's check box is kept separately for each sub-page.
TEST_F(VarFrameTest, EachTabShowsItsConsolesAndItsView)
{
    SpanStudy s(2, 8);
    LayDay(s, 2);
    auto frame = make(s);
    struct Case
    {
        int tab;
        std::vector<TCollapsePanel*> consoles;
        QWidget* view;
        const char* title;
    };
    TVarFrame& f = *frame;
    // Each row gives the consoles that must be visible, so any console left out must be hidden.
    // Tabs 3 and 7 have an empty title because their header panel is hidden.
    const std::vector<Case> cases = {
        { 0, { f.RhythmConsole, f.ReportConsole }, f.Rhythm().View(), "Ритмограмма" },
        { 1, { f.VariaConsole }, LegacyOf(f).LegacyPanel, "Традиционные параметры ВРС" },
        { 2, { f.VariaConsole, f.ParamsConsole }, ShortSegOf(f).VarietyPanel,
            "Вариация коротких участков ритмограммы" },
        { 3, { f.VariaConsole }, HourlyOf(f).VarietyGrid, "" },
        { 4, { f.VariaConsole, f.ParamsConsole, f.ReportConsole }, RrOf(f).Panel, "Распределение интервалов RR" },
        { 5, { f.VariaConsole, f.ParamsConsole, f.ReportConsole }, DiffOf(f).Panel,
            "Дифференциальное распределение интервалов RR" },
        { 6, { f.SpectrConsole, f.ReportConsole }, SpectraOf(f).SpectrPanel, "Спектральный анализ коротких участков" },
        { 7, { f.VariaConsole, f.TablesConsole }, TablesOf(f).TablesGrid, "" },
    };
    // Holds the full set of consoles, so that one left visible from the previous tab is caught as
    // well as one that fails to appear.
    const std::vector<TCollapsePanel*> all
        = { f.RhythmConsole, f.VariaConsole, f.SpectrConsole, f.ParamsConsole, f.ReportConsole, f.TablesConsole };
    for (const Case& c : cases) {
        showTab(f, c.tab);
        EXPECT_EQ(f.SubPageIndex, c.tab);
        EXPECT_EQ(f.ActiveLabel->text().toStdString(), c.title) << c.tab;
        for (TCollapsePanel* console : all) {
            const bool wanted = std::find(c.consoles.begin(), c.consoles.end(), console) != c.consoles.end();
            // isVisibleTo(&f) asks whether the widget would show if the frame did, so the check
            // does not depend on the frame itself being on screen.
            EXPECT_EQ(console->isVisibleTo(&f), wanted) << c.tab << " " << console->objectName().toStdString();
        }
        EXPECT_TRUE(c.view->isVisibleTo(&f)) << c.tab;
        // The rhythmogram stands above the analyses where its flag says so; the strip only on its own page.
        EXPECT_EQ(
            f.Rhythm().View()->isVisibleTo(&f), c.tab == 0 || f.RhythmState().Flags[static_cast<std::size_t>(c.tab)])
            << c.tab;
        EXPECT_EQ(f.Rhythm().BaseNvPaint->isVisibleTo(&f), c.tab == 0) << c.tab;
        EXPECT_EQ(f.FunctionPanel->isVisibleTo(&f), c.tab != 0) << c.tab;
        // Visibility is measured against the header panel here, not the frame: on tabs 3 and 7 the
        // label counts as visible although the header around it is hidden, which the next check
        // covers.
        EXPECT_EQ(f.PeriodLabel->isVisibleTo(f.HeaderPanel), c.tab > 0) << c.tab;
        EXPECT_EQ(f.HeaderPanel->isVisibleTo(&f), c.tab != 3 && c.tab != 7) << c.tab;
    }
    // The histogram settings are the distributions' own: the short segments do not take them.
    showTab(f, 2);
    EXPECT_FALSE(f.HystoEdit->isEnabled());
    showTab(f, 4);
    EXPECT_TRUE(f.HystoEdit->isEnabled());
    EXPECT_TRUE(f.OnlyNNCheck->isEnabled());

    // The check box shows the rhythmogram over the current sub-page and is remembered per page.
    showTab(f, 1);
    EXPECT_FALSE(f.Rhythm().View()->isVisibleTo(&f));
    // click() goes through the check box's own signal, as a user's press does, so the flag for tab
    // 1 and the view must both follow. Tab 2 has its own flag and stays unchecked afterwards.
    f.RhythmCheck->click();
    EXPECT_TRUE(f.Rhythm().View()->isVisibleTo(&f));
    EXPECT_TRUE(f.RhythmState().Flags[1]);
    showTab(f, 2);
    EXPECT_FALSE(f.RhythmCheck->isChecked());
    EXPECT_FALSE(f.Rhythm().View()->isVisibleTo(&f));
}

// Follows one period choice through the page: a fixed row, an added interval that takes over, its
// deletion, which falls back to the fixed row, and finally the fragment row. Row 1 of the
// time-domain values names the period in force and serves as the probe at each step.
TEST_F(VarFrameTest, PeriodRowsAndExtraIntervalsRebuildTheSubPage)
{
    SpanStudy& s = day(26);
    m_vrs.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 999; // NN intervals enough to judge the criteria
        return r;
    };
    TVarFrame& f = open();
    showTab(f, 1);
    // rfind with start position 0 can match only at the beginning, so comparing it with 0 is a
    // test for a prefix; the rest of the text depends on the study.
    EXPECT_EQ(LegacyOf(f).Legacy().Values()[1].rfind("Исследование: ", 0), 0u) << LegacyOf(f).Legacy().Values()[1];

    m_vrs.Calls.clear();
    f.TimesGridClick(vpNight);
    EXPECT_EQ(LegacyOf(f).Legacy().Values()[1], "Ночные часы: 01:00:00 - 05:00:00");
    EXPECT_EQ(f.PeriodTitle->text(), QStringLiteral("Ночные часы: "));
    // Every rebuild asks the criteria again, whatever sub-page is shown.
    EXPECT_TRUE(ShortSegOf(f).Criteria().Enabled());
    EXPECT_EQ(ShortSegOf(f).Criteria().Rows()[4].rfind("Всего:|Выполнено ", 0), 0u)
        << ShortSegOf(f).Criteria().Rows()[4];

    // A new interval from the dialog becomes the period; its times come from the dialog's edits.
    m_kit.Dialogs.Answer = [](QDialog& dialog) {
        auto& window = dynamic_cast<TAddIntrvWnd&>(dialog);
        // Times are fractions of a day: 14.0 / 24 is 14:00 and 15.5 / 24 is 15:30, which is the
        // text expected in the period row below.
        window.EditTimeBeg->SetTime(14.0 / 24);
        window.EditTimeEnd->SetTime(15.5 / 24);
        return kMrOk;
    };
    f.AddIntvButtonClick();
    ASSERT_EQ(s.Study().Journal->Intervals.size(), 1u);
    EXPECT_EQ(f.Periods().ExtraIntervalIndex, 0);
    EXPECT_EQ(f.IntervalCombo->currentIndex(), 0);
    EXPECT_EQ(LegacyOf(f).Legacy().Values()[1], "Интервал: 14:00:00 - 15:30:00");
    EXPECT_TRUE(f.DelIntvButton->isEnabled());
    EXPECT_EQ(m_modified, 1);

    // Cancelling the dialog adds nothing.
    m_kit.Dialogs.Answer = [](QDialog&) { return kMrCancel; };
    f.AddIntvButtonClick();
    EXPECT_EQ(s.Study().Journal->Intervals.size(), 1u);

    // Deleting asks first; No leaves everything as it was.
    QString asked;
    // The text and caption are captured as well as answered, so the test can check that the
    // question names the very interval about to be deleted.
    m_kit.Dialogs.Message = [&](const QString& text, const QString& caption, int) {
        asked = caption + ": " + text;
        return kNo;
    };
    f.DelIntvButtonClick();
    EXPECT_EQ(asked, QStringLiteral("Удаление: Удалить дополнительный интервал 14:00:00 - 15:30:00?"));
    EXPECT_EQ(s.Study().Journal->Intervals.size(), 1u);
    EXPECT_EQ(f.Periods().ExtraIntervalIndex, 0);
    // The count is still 1 from adding the interval: neither the cancelled dialog nor the refused
    // deletion may mark the study as modified.
    EXPECT_EQ(m_modified, 1);
    m_kit.Dialogs.Message = [](const QString&, const QString&, int) { return kYes; };
    f.DelIntvButtonClick();
    EXPECT_TRUE(s.Study().Journal->Intervals.empty());
    EXPECT_EQ(f.Periods().ExtraIntervalIndex, -1);
    // With the interval gone the index returns to -1 and the period is again the night row clicked
    // before the interval was added, not the whole study.
    EXPECT_EQ(LegacyOf(f).Legacy().Values()[1], "Ночные часы: 01:00:00 - 05:00:00");
    EXPECT_FALSE(f.DelIntvButton->isEnabled());
    EXPECT_EQ(m_modified, 2);

    // The fragment row shows the rhythmogram it takes its beats from.
    f.TimesGridClick(vpFragment);
    EXPECT_TRUE(f.RhythmCheck->isChecked());
    EXPECT_TRUE(f.Rhythm().View()->isVisibleTo(&f));
    EXPECT_EQ(LegacyOf(f).Legacy().Values()[1], "Ритмограмма");
    // The test has selected no beats, so the fragment period has a name but no value to show, and
    // a dash stands in its place.
    EXPECT_EQ(LegacyOf(f).Legacy().Values()[2], "—");
}

// Runs a whole drag by hand: press, move to the right edge, timer ticks, move to the left edge,
// more ticks, release. The ticks are fired by the test, so the distance scrolled is exact and does
// not depend on real time.
TEST_F(VarFrameTest, ADragPastEitherEdgeScrollsAndExtendsTheSelection)
{
    day(4);
    TVarFrame& f = open();
    ASSERT_TRUE(f.Rhythm().RhythmScroll->isEnabled());
    f.Rhythm().RhythmScroll->setValue(1000);
    // Taken by value, these columns keep the view as it was before any scrolling, so the later
    // checks can refer to the last bar visible at that moment.
    const TRhythmColumns start = f.Rhythm().Columns();
    ASSERT_EQ(start.Offset, 1000);

    f.Rhythm().RhythmPaintMouseDown(Qt::LeftButton, beatPoint(f, 1100).x(), 40);
    EXPECT_TRUE(f.Rhythm().Selecting());
    EXPECT_EQ(f.Periods().SelBegin, 1100);
    const int right = f.Rhythm().RhythmPaint->width() - 1;
    // A timer tick carries no coordinates, so the real cursor is put at the same point as the move
    // event that follows; the two must agree for the scrolling to go on in the same direction.
    QCursor::setPos(f.Rhythm().RhythmPaint->mapToGlobal(QPoint(right, 40)));
    f.Rhythm().RhythmPaintMouseMove(Qt::LeftButton, right, 40);
    ASSERT_TRUE(m_timer->IsActive());
    EXPECT_EQ(m_timer->Interval(), 20);
    // Before the first tick the selection reaches only the last bar in view; scrolling has been
    // armed but has not happened yet.
    EXPECT_EQ(f.Periods().SelEnd, start.LastVisible);
    m_timer->Fire();
    m_timer->Fire();
    // Each tick scrolls by 16 beats, so two ticks take the offset from 1000 to 1032, and the
    // selection's end moves along with the last visible beat.
    EXPECT_EQ(f.Rhythm().RhythmScroll->value(), 1032);
    EXPECT_EQ(f.Periods().SelEnd, f.Rhythm().Columns().LastVisible);
    EXPECT_TRUE(f.Periods().HasSelection());

    // Back past the left edge the rhythmogram runs the other way and the selection turns round.
    QCursor::setPos(f.Rhythm().RhythmPaint->mapToGlobal(QPoint(1, 40)));
    f.Rhythm().RhythmPaintMouseMove(Qt::LeftButton, 1, 40);
    EXPECT_EQ(f.Rhythm().AutoScrollDirection(), -1);
    // Ten ticks of 16 beats go back 160, from 1032 to 872. That is left of beat 1100 where the
    // drag began, so SelEnd is now smaller than SelBegin; the two are kept in drag order, not
    // sorted.
    for (int tick = 0; tick < 10; ++tick)
        m_timer->Fire();
    EXPECT_EQ(f.Rhythm().RhythmScroll->value(), 1032 - 160);
    EXPECT_EQ(f.Periods().SelEnd, 1032 - 160);
    EXPECT_EQ(f.Periods().SelBegin, 1100);

    f.Rhythm().RhythmPaintMouseUp(Qt::LeftButton, 1, 40);
    EXPECT_FALSE(m_timer->IsActive());
    EXPECT_FALSE(f.Rhythm().Selecting());
    // The right-to-left selection has the statistics of the same beats taken left to right.
    const TSelectionRows backwards = f.Rhythm().SelectionRows();
    f.Periods().SelBegin = 1032 - 160;
    f.Periods().SelEnd = 1100;
    f.Rhythm().UpdateSelectionStats();
    EXPECT_EQ(f.Rhythm().SelectionRows(), backwards);
    // Both ends belong to the selection: from 872 to 1100 there are 1100 - 872 + 1 = 229 beats.
    EXPECT_EQ(backwards[2].Value, "229");
}

// Checks the link between page position and rhythmogram in both directions: setting the position
// scrolls the bars and marks the current one, and clicking a bar sets the position.
TEST_F(VarFrameTest, TheRhythmogramFollowsThePositionAndClicksMoveIt)
{
    SpanStudy& s = day(4);
    TVarFrame& f = open();
    const TComplexList& beats = s.Results().Complexes;
    f.SetPosition(beats[10000]->Position);
    const TRhythmColumns c = f.Rhythm().Columns();
    EXPECT_LE(c.Offset, 10000);
    EXPECT_GE(c.LastVisible, 10000);
    EXPECT_EQ(f.Rhythm().RhythmView()->CurrentIndex, 10000);

    // A click on another bar moves the page to its beat and starts a selection there.
    m_positions.clear();
    const QPoint at = beatPoint(f, 10010);
    f.Rhythm().RhythmPaintMouseDown(Qt::LeftButton, at.x(), at.y());
    f.Rhythm().RhythmPaintMouseUp(Qt::LeftButton, at.x(), at.y());
    ASSERT_FALSE(m_positions.empty());
    // The click travels through pixels and back to a beat, so a difference of one position unit is
    // tolerated.
    EXPECT_NEAR(m_positions.back(), beats[10010]->Position, 1);

    // The pointer's hint names the time and the bar's value, in the tooltip and the status line.
    f.Rhythm().RhythmPaintMouseMove(Qt::NoButton, at.x(), at.y());
    EXPECT_TRUE(f.Rhythm().RhythmHint().startsWith(QStringLiteral("|Позиция указателя: ")))
        << f.Rhythm().RhythmHint().toStdString();
    EXPECT_TRUE(f.Rhythm().RhythmHint().contains(QStringLiteral("Значение: ")))
        << f.Rhythm().RhythmHint().toStdString();
    EXPECT_EQ(f.Rhythm().RhythmPaint->statusTip(), LongHint(f.Rhythm().RhythmHint()));
}

// Cuts a new segment out of an existing one, changes its kind and deletes it, first through the
// rhythmogram's popup and then through the strip's. The segments live in the study's Violates
// lists, so the edits are checked there and not in the widgets.
TEST_F(VarFrameTest, BaseRhythmEditsFromBothPopupsChangeTheSegmentsAndRerunTheAnalysis)
{
    SpanStudy& s = day(4);
    TVarFrame& f = open();
    const TComplexList& beats = s.Results().Complexes;
    TViolateLists& v = s.Results().Violates;
    f.Rhythm().RhythmScroll->setValue(500);

    // A fragment inside the first segment: "Начать" and "Завершить" at two bars.
    f.Rhythm().RhythmPopupPopup(beatPoint(f, 600));
    EXPECT_FALSE(f.Rhythm().RhythmPopupBase->isEnabled());
    f.Rhythm().RhythmPopupBeginClick();
    f.Rhythm().RhythmPopupPopup(beatPoint(f, 700));
    f.Rhythm().RhythmPopupEndClick();
    ASSERT_TRUE(f.Periods().HasSelection());
    f.Rhythm().RhythmPopupPopup(beatPoint(f, 700));
    EXPECT_TRUE(f.Rhythm().RhythmPopupBase->isEnabled());
    EXPECT_TRUE(f.Rhythm().RhythmPopupBase->menuAction()->isVisible());

    const std::size_t before = v.BaseRhythms.size();
    f.Rhythm().RhythmPopupBaseClick(3);
    // Kind 3 is laid over beats 600 to 700, inside one segment. That segment is split into a left
    // part ending at beat 599, the new one, and a right part starting at 701, so one becomes three
    // and the count grows by two.
    ASSERT_EQ(v.BaseRhythms.size(), before + 2);
    EXPECT_EQ(v.BaseRhythms[0].End, beats[599]->Position);
    EXPECT_EQ(v.BaseRhythms[1].Start, beats[600]->Position);
    EXPECT_EQ(v.BaseRhythms[1].End, beats[700]->Position);
    EXPECT_EQ(v.BaseRhythms[1].Type, 3);
    EXPECT_EQ(v.BaseRhythms[2].Start, beats[701]->Position);
    // The edit as a whole asks for one rerun of the analysis, although it touched three segments.
    EXPECT_EQ(m_reruns, std::vector<int>({ 0 }));

    // The strip: the pointer over the new segment shows it and its popup changes its kind.
    const QPoint over = beatPoint(f, 650);
    // The strip's popup works on the segment under the pointer, so the move has to come first to
    // give it a focus.
    f.Rhythm().BaseNvPaintMouseMove(over.x(), 10);
    ASSERT_TRUE(f.Rhythm().BaseFocusShown());
    EXPECT_TRUE(f.Rhythm().StripHint().contains(QStringLiteral("Тип ритма:"))) << f.Rhythm().StripHint().toStdString();
    f.Rhythm().BaseNvPopupPopup();
    // The start value matches neither kind used here, so a popup with nothing checked fails the
    // comparison with 3.
    int checked = -2;
    for (QAction* item : f.Rhythm().BaseNvPopup->actions())
        if (item->isChecked())
            checked = item->data().toInt();
    EXPECT_EQ(checked, 3);
    f.Rhythm().BaseNvPopupClick(8);
    EXPECT_EQ(v.BaseRhythms[1].Type, 8);
    EXPECT_EQ(m_reruns.size(), 2u);

    // "Неопределенный ритм" from the strip deletes the segment; away from the segments the popup
    // offers nothing.
    f.Rhythm().BaseNvPaintMouseMove(over.x(), 10);
    f.Rhythm().BaseNvPopupClick(DeleteSegmentTag);
    // Only the middle segment goes: before + 2 - 1 leaves before + 1. Its neighbours are not
    // stretched or joined over the gap, which is why beat 650 now lies in no segment and the
    // lookup gives -1.
    EXPECT_EQ(v.BaseRhythms.size(), before + 1);
    EXPECT_EQ(v.FindBaseRhythmIndex(beats[650]->Position), -1);
    f.Rhythm().BaseNvPaintMouseMove(over.x(), 10);
    EXPECT_FALSE(f.Rhythm().BaseFocusShown());
    f.Rhythm().BaseNvPopupPopup();
    // The items remain in the popup but are disabled; separators are left out of the check because
    // they carry no action.
    for (QAction* item : f.Rhythm().BaseNvPopup->actions())
        EXPECT_FALSE(!item->isSeparator() && item->isEnabled()) << item->text().toStdString();
}

// The window lays its pages out before it shows them, and a page first shown in a larger pane
// than it was laid out for (the upper pane expanded right after the analysis) lays its consoles
// out again as they show, before their tables take their new sizes: the tables' columns still
// fill the tables as shown, and the rhythmogram's legend shows every rhythm's name whole.
TEST_F(VarFrameTest, TheConsoleTablesLaidOutWhileHiddenFitTheSizeTheyShowAt)
{
    day(4);
    TVarFrame& f = initialised();
    // The order matters: the layout is restored at height 300 while the page is hidden, and only
    // then is the page enlarged and shown. Restoring after the second resize would not exercise
    // the case.
    f.resize(1366, 300);
    f.RestoreLayout();
    f.resize(1366, 700);
    f.show();
    QApplication::processEvents();
    f.SetActive(true);
    f.Update();
    QApplication::processEvents();

    for (QTableWidget* grid : { f.Rhythm().RhythmGrid, f.Rhythm().SelectGrid, f.TimesGrid }) {
        int columns = 0;
        for (int column = 0; column < grid->columnCount(); ++column)
            columns += grid->columnWidth(column);
        // Equality is required, since a smaller sum leaves a bare strip beside the last column and
        // a larger one pushes columns out of view.
        EXPECT_EQ(columns, grid->viewport()->width()) << grid->objectName().toStdString();
    }
    const TBaseRhythmTable& legend = f.Rhythm().BaseRhythmTable();
    ASSERT_GE(legend.Rows.size(), 3u);
    const QFontMetrics metrics(f.Rhythm().RhythmGrid->font());
    for (const THrvStatRow& row : legend.Rows) {
        if (!row.Caption.empty()) {
            // The name needs 14 pixels in front of it and 2 behind it within the first column;
            // rows without a caption have nothing to cut off.
            EXPECT_LE(14 + metrics.horizontalAdvance(QString::fromStdString(row.Caption)) + 2,
                f.Rhythm().RhythmGrid->columnWidth(0))
                << row.Caption;
        }
    }
}

// The selection's table shows its last row, "Минимальный RR", whole in the console, whether the
// upper page is expanded or split with the lower; so does the spectral page's.
TEST_F(VarFrameTest, TheSelectionTableShowsEveryRowWhole)
{
    SpanStudy& s = day(4);
    m_kit.Vrs = &m_vrs;
    m_kit.Defaults.CurrentProfile = s.Profile;
    s.Study().Loaded = true;
    TVarFrame::TOptions options;
    // The timer is supplied by the test, so nothing scrolls unless the test fires it.
    options.MakeTimer = [] { return std::make_unique<componenttest::FakeTimer>(); };
    TVarFrame f(m_kit.Context(s.Study()), nullptr, options);
    f.Initialize();
    // One frame goes through both heights, the tall one first, so the second pass also shows that
    // the layout recovers when the page shrinks.
    for (const int height : { 700, 360 }) {
        f.resize(1366, height);
        f.RestoreLayout();
        f.show();
        QApplication::processEvents();
        f.SetActive(true);
        f.Update();
        QApplication::processEvents();
        SCOPED_TRACE(height);
        ExpectDrawnRowsWhole(*f.Rhythm().SelectGrid, f.RhythmConsole->height());
        ExpectDrawnRowsWhole(*f.Rhythm().RhythmGrid, f.RhythmConsole->height());
    }
    // The spectral page's copy of the table, and the controls below it moved clear of it.
    const TVarSpectraPage& spectra = SpectraOf(f);
    // This test never switches to the spectral sub-page, so its console is judged by the height it
    // takes when expanded and not by its current one.
    ExpectDrawnRowsWhole(*spectra.FragmentGrid, f.SpectrConsole->ExpandedHeight());
    EXPECT_GE(spectra.StationaryGrid->y(), spectra.FragmentGrid->y() + spectra.FragmentGrid->height());
    EXPECT_GE(f.SpectrConsole->ExpandedHeight(), spectra.View3DSlider->y() + spectra.View3DSlider->height());
}

// Rows of both tables carry an Object: in the rhythm table the kind of rhythm, in the selection
// table the position to go to. Clicking a row uses it to move the page.
TEST_F(VarFrameTest, TheBaseRhythmAndSelectionTablesMoveThePage)
{
    SpanStudy& s = day(4);
    TVarFrame& f = open();
    const TBaseRhythmTable& table = f.Rhythm().BaseRhythmTable();
    ASSERT_GE(table.Rows.size(), 3u);
    EXPECT_EQ(table.Rows[0].Object, 0);
    EXPECT_EQ(table.Rows[1].Object, 7);
    EXPECT_EQ(table.Rows[2].Object, UndefinedRhythmKind);

    // The fibrillation row goes to its segment; again it stays there (the one segment of its kind).
    m_positions.clear();
    f.Rhythm().RhythmGridClick(1);
    const std::int32_t fibrillation = s.Results().Violates.BaseRhythms[1].Start;
    ASSERT_FALSE(m_positions.empty());
    EXPECT_EQ(m_positions.back(), fibrillation);
    EXPECT_TRUE(f.Rhythm().RhythmGridHint(1).contains(QStringLiteral("Щелкните мышью")));
    // The row for undefined rhythm gives no hint, unlike the fibrillation row, which invites a
    // click.
    EXPECT_TRUE(f.Rhythm().RhythmGridHint(2).isEmpty());

    // The selection's table: its extreme rows go to their beats.
    f.Periods().SelBegin = 100;
    f.Periods().SelEnd = 400;
    // Writing the two bounds directly does not refresh the table; this call recomputes the rows
    // and their targets from them, and the click below relies on those.
    f.Rhythm().UpdateSelectionStats();
    m_positions.clear();
    f.Rhythm().SelectGridClick(static_cast<int>(SelectionMaxRrRow));
    ASSERT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(m_positions[0], f.Rhythm().SelectionRows()[SelectionMaxRrRow].Object);
    EXPECT_TRUE(f.AddRepButton->isEnabled());
}

// Uses three ways of moving the page from the time-domain sub-page: a row of the table, an arrow
// key in the table and a click on the trend.
TEST_F(VarFrameTest, TheTimeDomainTableAndTrendMoveThePage)
{
    day(26);
    m_vrs.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 999;
        // The analysis answers in units of 4 ms, so 20 is shown as 80 мс.
        r.Sdnn = 20;
        r.MeanNn = 200;
        return r;
    };
    TVarFrame& f = open();
    showTab(f, 1);
    EXPECT_EQ(LegacyOf(f).Legacy().Values()[4], "80 мс");
    // Row 14 must have a target of its own before it is clicked, since a negative object would
    // leave nothing to compare the move with.
    ASSERT_GE(LegacyOf(f).Legacy().Objects()[14], 0);

    m_positions.clear();
    LegacyOf(f).LegacyGridClick(14);
    ASSERT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(m_positions[0], LegacyOf(f).Legacy().Objects()[14]);
    EXPECT_TRUE(LegacyOf(f).LegacyGridHint(14).contains(QStringLiteral("Позиция по ячейке таблицы")))
        << LegacyOf(f).LegacyGridHint(14).toStdString();

    // The arrows step one trend window, and the table consumes them.
    const std::int32_t from = f.Position();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The key is sent to the table itself and not to a handler, so the test also covers the path
    // by which the key press reaches the page.
    QApplication::sendEvent(LegacyOf(f).LegacyGrid, &right);
    EXPECT_EQ(f.Position(), from + LegacyOf(f).Legacy().Trend().Window);
    // Without this the step above could pass with a window of zero, when the page had not moved at
    // all.
    EXPECT_GT(LegacyOf(f).Legacy().Trend().Window, 0);

    // The trend: a click moves the page; the pointer's hint names the value.
    const render::TPlotRect plot = LegacyOf(f).TrendView()->PlotRect;
    // The point is taken from the plot's own rectangle, 200 pixels in from its left side and at
    // mid-height, so it stays inside the plot wherever the layout puts it.
    const QPoint at(plot.left + 3 + 200, (plot.top + plot.bottom) / 2 + 3);
    m_positions.clear();
    LegacyOf(f).LegacyPaintMouseDown(Qt::LeftButton, at.x(), at.y());
    ASSERT_EQ(m_positions.size(), 1u);
    LegacyOf(f).LegacyPaintMouseMove(at.x(), at.y());
    EXPECT_TRUE(LegacyOf(f).TrendHint().contains(QStringLiteral("Значение:"))) << LegacyOf(f).TrendHint().toStdString();
}

// Takes one report item through its life: added from the selection, listed only on its own
// sub-page, then deleted. The study's report and the visible list are checked side by side, as
// each must follow the other.
TEST_F(VarFrameTest, TheReportListAddsEditsAndDeletesTheCurrentPagesItems)
{
    SpanStudy& s = day(2);
    TVarFrame& f = open();
    EXPECT_FALSE(f.AddRepButton->isEnabled());
    // The selection is set from right to left on purpose. The stored item must come out sorted,
    // with First 100 and Last 300.
    f.Periods().SelBegin = 300;
    f.Periods().SelEnd = 100;
    f.Rhythm().UpdateSelectionStats();
    ASSERT_TRUE(f.AddRepButton->isEnabled());

    QString shownTitle;
    m_kit.Dialogs.Answer = [&](QDialog& dialog) {
        auto& note = dynamic_cast<TPairNoteWnd&>(dialog);
        shownTitle = QString::fromStdString(note.InfoTitle);
        note.SetNote(QStringLiteral("эпизод"));
        return kMrOk;
    };
    f.AddRepButtonClick();
    EXPECT_EQ(shownTitle, QStringLiteral("Ритмограмма"));
    ASSERT_EQ(s.Study().Report->Rhythm.Items().size(), 1u);
    EXPECT_EQ(s.Study().Report->Rhythm.Items()[0].First, 100);
    EXPECT_EQ(s.Study().Report->Rhythm.Items()[0].Last, 300);
    ASSERT_EQ(f.ReportList->count(), 1);
    EXPECT_EQ(f.ReportList->currentRow(), 0);
    EXPECT_TRUE(f.ReportList->item(0)->text().endsWith(QStringLiteral(" эпизод")));
    EXPECT_EQ(m_modified, 1);
    // The delete button's state is refreshed in the idle handler and not at the moment the item is
    // added, so the handler is called before the button is checked.
    f.IdleHandler();
    EXPECT_TRUE(f.DelRepButton->isEnabled());

    // The list is the current page's: the spectra page has none of the fragments.
    showTab(f, 6);
    EXPECT_EQ(f.ReportList->count(), 0);
    showTab(f, 0);
    ASSERT_EQ(f.ReportList->count(), 1);
    // The list was refilled when the tab changed, so a row is selected explicitly before the popup
    // and the delete button, which act on the current row.
    f.ReportList->setCurrentRow(0);
    f.ReportPopupPopup();
    EXPECT_TRUE(f.ReportPopupEdit->isEnabled());
    f.DelRepButtonClick();
    EXPECT_EQ(f.ReportList->count(), 0);
    EXPECT_TRUE(s.Study().Report->Rhythm.Items().empty());
    EXPECT_EQ(m_modified, 2);
}

// Guards the empty case on several sub-pages: controls are disabled, mouse events are ignored and
// tables keep their shape without content.
TEST_F(VarFrameTest, AStudyWithoutBeatsLeavesThePageEmptyAndDisabled)
{
    // The study is created but no beats are laid into it, which is the one difference from the
    // usual setup.
    SpanStudy s(2, 8);
    auto frame = make(s);
    TVarFrame& f = *frame;
    EXPECT_FALSE(f.TimesGrid->isEnabled());
    EXPECT_FALSE(f.AddIntvButton->isEnabled());
    EXPECT_FALSE(f.Rhythm().RhythmScroll->isEnabled());
    EXPECT_FALSE(f.ReportList->isEnabled());
    EXPECT_TRUE(f.PeriodLabel->text().isEmpty());
    showTab(f, 1);
    EXPECT_TRUE(LegacyOf(f).Legacy().Values()[2].empty());
    f.Rhythm().RhythmPaintMouseDown(Qt::LeftButton, 50, 50);
    f.Rhythm().RhythmPaintMouseMove(Qt::LeftButton, 50, 50);
    // Press and move with the left button would begin a selection if there were beats; here they
    // must neither start one nor index into an empty list.
    EXPECT_FALSE(f.Periods().HasSelection());
    // The analyses show their empty forms: the criteria with the period names only, the hourly
    // table with its 27 rows, the summary table with 24 empty pieces that go nowhere.
    showTab(f, 2);
    EXPECT_FALSE(ShortSegOf(f).CriteryGrid->isEnabled());
    EXPECT_EQ(ShortSegOf(f).Criteria().Rows()[1], "Сутки");
    EXPECT_EQ(ShortSegOf(f).VkrmChart->Chart().Series(1).Count(), 0);
    showTab(f, 3);
    // The hourly table has three rows ahead of its hours, so 24 hours make 27 rows, while the
    // summary table below has just the 24 pieces.
    EXPECT_EQ(HourlyOf(f).VarietyGrid->rowCount(), 27);
    showTab(f, 7);
    EXPECT_EQ(TablesOf(f).TablesGrid->rowCount(), 24);
    m_positions.clear();
    TablesOf(f).TablesGrid->setCurrentCell(3, 0);
    EXPECT_TRUE(m_positions.empty());
    // With no beats the analysis must not be called at all, even though several sub-pages that
    // depend on it were opened.
    EXPECT_TRUE(m_vrs.NothingAsked());
}

// Saves pictures of two sub-pages for viewing and adds a few coarse checks, so that an empty or
// uncoloured drawing fails without comparing whole images.
TEST_F(VarFrameTest, ADaysRhythmogramAndTimeDomainPageAreDrawn)
{
    SpanStudy& s = day(24);
    TVarFrame& f = open(false);
    f.SetPosition(s.Results().Complexes[60000]->Position);
    // The selection covers beats 59800 to 60100, around the current beat 60000, so the picture
    // shows the selection and the position together.
    f.Periods().SelBegin = 59800;
    f.Periods().SelEnd = 60100;
    f.Rhythm().UpdateSelectionStats();
    QApplication::processEvents();
    const QImage page0 = f.grab().toImage();
    testsupport::SavePicture(page0, "varframe-rhythmogram");
    componenttest::SaveScreenshot(f, QStringLiteral("varframe-rhythmogram"));
    // The rhythmogram's normal bars are there in their colour.
    const QImage rhythm = f.Rhythm().RhythmPaint->grab().toImage();
    const QRgb normal = QColor(ToQColor(m_kit.Colors.Color(RhythmColorNormal))).rgb();
    int bars = 0;
    // Samples a single pixel row, 30 pixels above the bottom, where bars of ordinary height pass
    // through. More than a quarter of the columns must have the normal colour, which leaves room
    // for gaps and other kinds of beat.
    for (int x = 0; x < rhythm.width(); ++x)
        bars += rhythm.pixel(x, rhythm.height() - 30) == normal ? 1 : 0;
    EXPECT_GT(bars, rhythm.width() / 4);

    showTab(f, 1);
    QApplication::processEvents();
    testsupport::SavePicture(f.grab().toImage(), "varframe-timedomain");
    componenttest::SaveScreenshot(f, QStringLiteral("varframe-timedomain"));
    EXPECT_NE(LegacyOf(f).Legacy().Values()[4], "—");
    EXPECT_FALSE(LegacyOf(f).Legacy().Trend().Columns.empty());
}

// Feeds the analysis fixed answers and limits, then follows them into the grid, the two charts,
// the axis scaling, the marks and the criteria table.
TEST_F(VarFrameTest, TheShortSegmentPageShowsTheRangesChartsAndCriteria)
{
    SpanStudy& s = day(26);
    // The number of ranges comes from the study's profile, so the expectations below are written
    // in terms of it and not as fixed counts.
    const std::int32_t ranges = VkrRangeCount(s.Profile);
    ASSERT_GE(ranges, 2);
    m_vrs.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 999;
        for (int k = 0; k < VrsMaxRanges; ++k) {
            // Each range gets a different value, so a bar or cell filled from the wrong range
            // shows. Range 0 holds 10 units of 4 ms, which is the 40 мс expected in the grid.
            r.Vkrm[k] = 10 + k;
            r.SdVkr[k] = 2;
            r.RangeNn[k] = 100 * (k + 1);
            r.Prs[k] = static_cast<std::uint8_t>(5 + k);
        }
        return r;
    };
    m_vrs.PopScript = [](_vrs_criteria_storage& storage, long) {
        for (int k = 0; k < VrsMaxRanges; ++k) {
            storage.Lower[k] = 5;
            storage.Upper[k] = 30;
        }
        return 1;
    };
    TVarFrame& f = open();
    showTab(f, 2);
    ASSERT_EQ(ShortSegOf(f).VkrmGrid->rowCount(), ranges + 1);
    EXPECT_EQ(ShortSegOf(f).ShortSegment().VkrmGrid()[1][2], "40 мс");
    const gui::TChart& vkrm = ShortSegOf(f).VkrmChart->Chart();
    ASSERT_EQ(vkrm.Series(1).Count(), ranges);
    EXPECT_EQ(vkrm.Series(0).Count(), ranges); // the criteria of this range count and period
    // Series 0 carries the upper limits of the criteria: 30 units of 4 ms give 120. Series 1
    // carries the measured values.
    EXPECT_DOUBLE_EQ(vkrm.Series(0).Value(0).Y, 120);
    const gui::TChart& perc = ShortSegOf(f).PercChart->Chart();
    ASSERT_EQ(perc.Series(0).Count(), ranges);

    // Without marks both left axes stop 4 % above their largest bar; with them they find their own.
    const double largest = 4.0 * (10 + ranges - 1);
    EXPECT_EQ(vkrm.LeftAxis().Range, gui::TAxisRange::Manual);
    EXPECT_NEAR(vkrm.LeftAxis().ManualMaximum, std::max(largest, 120.0) * 1.04, 1e-9);
    EXPECT_FALSE(vkrm.Series(1).Marks.Visible);
    f.MarkCheck->click();
    EXPECT_TRUE(f.Controls().ShowShortSegValues);
    EXPECT_TRUE(ShortSegOf(f).VkrmChart->Chart().Series(1).Marks.Visible);
    EXPECT_TRUE(ShortSegOf(f).PercChart->Chart().Series(0).Marks.Visible);
    EXPECT_NE(ShortSegOf(f).VkrmChart->Chart().LeftAxis().Range, gui::TAxisRange::Manual);

    // The bar under the pointer names its range; the criteria rows count out of 4 and 12.
    ShortSegOf(f).VkrmChart->grab();
    const int x = vkrm.BarLeft(vkrm.Series(1), 0) + vkrm.BarWidth(vkrm.Series(1)) / 2;
    ShortSegOf(f).ChartsMouseMove(ShortSegOf(f).VkrmChart, QPoint(x, vkrm.PlotRect().center().y()));
    EXPECT_TRUE(ShortSegOf(f).VkrmChart->Hint().startsWith(QStringLiteral("|Диапазон RR: ниже ")))
        << ShortSegOf(f).VkrmChart->Hint().toStdString();
    const std::string total = ShortSegOf(f).Criteria().Rows()[4];
    // Compares only the end of the text, since the number fulfilled varies; the lengths are in
    // bytes, which is consistent because both strings use the same encoding.
    EXPECT_EQ(total.substr(total.size() - std::string("из 12").size()), "из 12") << total;
    EXPECT_TRUE(ShortSegOf(f).CriteryGrid->isEnabled());
}

// Shows the difference between two tables: the hourly one moves the page through its popup item,
// the summary one as soon as another cell becomes current.
TEST_F(VarFrameTest, TheHourlyAndSummaryTablesMoveThePageToTheirRows)
{
    // The recording starts at 10:17, so the hours are counted from that minute and the first runs
    // to 11:16:59, not to the end of the clock hour.
    SpanStudy s(5, 10, 17);
    LayDay(s, 5);
    auto frame = make(s);
    TVarFrame& f = *frame;
    showTab(f, 3);
    const std::int32_t ranges = VkrRangeCount(s.Profile);
    EXPECT_EQ(HourlyOf(f).VarietyGrid->columnCount(), ranges + 5);
    ASSERT_EQ(HourlyOf(f).VarietyGrid->rowCount(), static_cast<int>(HourlyOf(f).HourlyTable().Rows().size()));
    ASSERT_GE(HourlyOf(f).VarietyGrid->rowCount(), 4);
    EXPECT_EQ(HourlyOf(f).HourlyTable().Rows()[3].Cells[0], "10:17:00 - 11:16:59");

    // "Показать начало периода" from the current row of the hourly table.
    HourlyOf(f).VarietyGrid->setCurrentCell(4, 0);
    // Opening the popup decides whether its item is enabled from the current row, so the row is
    // set first and the item is triggered last.
    f.LegacyPopupPopup();
    EXPECT_TRUE(f.Popup.Goto->isVisible());
    ASSERT_TRUE(f.Popup.Goto->isEnabled());
    m_positions.clear();
    f.Popup.Goto->trigger();
    ASSERT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(m_positions[0], HourlyOf(f).HourlyTable().Rows()[4].Objects[0]);

    showTab(f, 7);
    ASSERT_GE(TablesOf(f).TablesGrid->rowCount(), 5);
    EXPECT_EQ(TablesOf(f).TablesGrid->item(0, 0)->text(), QStringLiteral("10:17:00 - 11:16:59"));
    EXPECT_EQ(TablesOf(f).TablesGrid->horizontalHeaderItem(2)->text(), QStringLiteral("Средний NN, мс"));
    m_positions.clear();
    TablesOf(f).TablesGrid->setCurrentCell(2, 3);
    ASSERT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(m_positions[0], TablesOf(f).SummaryTables().SelectTarget(3));

    // Another kind of table rewrites the titles and keeps the widths; filling never moves the page.
    TablesOf(f).TablesGrid->setColumnWidth(4, 133);
    m_positions.clear();
    TablesOf(f).TblKindCombo->setCurrentIndex(skFrequencyDomain);
    EXPECT_EQ(TablesOf(f).TablesGrid->horizontalHeaderItem(2)->text(), QStringLiteral("Стационарность"));
    EXPECT_EQ(TablesOf(f).TablesGrid->columnWidth(4), 133);
    // Selecting a cell moves the page in this table, so refilling it must not pass for a selection
    // by the user.
    EXPECT_TRUE(m_positions.empty());
    TablesOf(f).TblStepCombo->setCurrentIndex(4);
    // Index 4 of the step list cuts the day into five-minute pieces, the first from 10:17:00 to
    // 10:21:59, still counted from the start of the recording.
    EXPECT_EQ(TablesOf(f).TablesGrid->item(0, 0)->text(), QStringLiteral("10:17:00 - 10:21:59"));
}

TEST_F(VarFrameTest, TheVariationAndTablePagesOfADayAreDrawn)
{
    day(24);
    TVarFrame& f = open(false);
    const struct
    {
        int tab;
        const char* name;
    } pages[] = { { 2, "varframe-shortsegments" }, { 3, "varframe-hourly" }, { 7, "varframe-summary" } };
    for (const auto& page : pages) {
        showTab(f, page.tab);
        // Pending layout and paint events are handled before the grab, so the picture shows the
        // new sub-page in its settled state.
        QApplication::processEvents();
        testsupport::SavePicture(f.grab().toImage(), page.name);
        componenttest::SaveScreenshot(f, QString::fromLatin1(page.name));
    }
    EXPECT_GT(ShortSegOf(f).VkrmChart->Chart().Series(1).Count(), 0);
    // Only a lower bound is set, because the exact number of rows depends on how the day's beats
    // fall into hours.
    EXPECT_GT(HourlyOf(f).HourlyTable().Rows().size(), 20u);
    EXPECT_GT(TablesOf(f).SummaryTables().Rows().size(), 20u);
}
