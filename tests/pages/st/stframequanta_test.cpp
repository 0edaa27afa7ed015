/*
 * Drives the quantum tab of the ST page through its buttons, mouse and key handlers, and checks
 * the grids, the pair view, the stored results and the selection. A test builds a synthetic study,
 * divides it into quanta and writes the episodes, borders or masks it needs into the results;
 * make() then installs the scripted library and the etalon and shows the page over them, so this
 * data has to be in place before make(). The library's call counter is shared by the whole process
 * and is reset in SetUp. The player runs on a fake timer that the tests fire by hand, so no real
 * time passes. A quantum holds eight beats, so beat n lies in quantum n / 8.
 */
#include "pages/st/stframe.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "pages/st/stquanta.h"
#include "render/complex/pairview.h"
#include "study/recognize/beats/selector.h"
#include "support/drawnrows.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/cursors.h"

using sttest::StStudy;

namespace {

// An ST library for the quantum tab: a drawn beat (P, QRS and T waves, upright), characters and
// dynamics by lead, no depth counts, and a count of the re-measurements.
int g_sfqUpdates = 0;

void sfqInit(const TStParams*, TStEventFunc, void*) { }
void sfqUpdate(TComplex* const*, TStQuant*)
{
    // Called once for each quantum measured again, so the drag test can tell a full re-measurement
    // from none at all.
    ++g_sfqUpdates;
}
// The scan finds nothing, so the episodes in the results are the ones a test added itself.
void sfqScan(const TStQuant*, TStQuant* const*, std::int32_t) { }
void sfqPicture(TComplex* const*, const TStQuant* quant, TQuantPicture* picture, const TSignalView*)
{
    // Sample 40 is the reference point of the beat; the picture runs from 40 samples before it to
    // 179 after it.
    picture->Origin = 40;
    picture->Count = 220;
    // Integer division numbers the quanta, 1600 samples apart, and the remainder gives lifts of 0,
    // 8 and 16 in turn. Quantum 11 at sample 18600 gives 18600 / 1600 = 11, 11 % 3 = 2 and so a
    // lift of 16.
    const double lift = (quant->Position / 1600 % 3) * 8.0; // some quanta with the ST raised
    for (int lead = 0; lead < 3; ++lead)
        for (int i = 0; i < picture->Count; ++i) {
            // Offset from the reference: the P wave peaks at -28, the R wave at 0, the S wave at 6
            // and the T wave at 75. The lift applies strictly between 10 and 60. The R peak is
            // 120, 90 and 60 for leads 0, 1 and 2, which keeps the three curves apart.
            const double t = i - 40;
            const double wave = 15 * std::exp(-std::pow((t + 28) / 6, 2))
                + (120 - 30 * lead) * std::exp(-std::pow(t / 3, 2)) - 25 * std::exp(-std::pow((t - 6) / 3, 2))
                + 30 * std::exp(-std::pow((t - 75) / 14, 2)) + (t > 10 && t < 60 ? lift : 0);
            // The stored signal is negated: a raised wave is a lower value.
            picture->Samples[lead][i] = static_cast<std::int16_t>(-wave);
        }
}
// A different code for each lead: lead 0 gets 1, which the first character row of the grid shows
// as "Горизонтальный".
std::int32_t sfqCharacter(const TStQuant*, std::int32_t lead)
{
    return 1 + lead;
}
// The same code for all quanta and leads, so the dynamics rows read the same wherever the page
// stands.
std::int32_t sfqDynamics(const TStQuant*, const TStQuant*, std::int32_t)
{
    return 1;
}

const TSegmonApi& sfqLibrary()
{
    // Static because the results keep a pointer to this table, which must outlive each study and
    // page that uses it.
    static const TSegmonApi api { .StInitAnalysis = sfqInit,
        .StUpdateQuant = sfqUpdate,
        .StScanIshemia = sfqScan,
        .StMakePicture = sfqPicture,
        .StCalcCharacters = sfqCharacter,
        .StCalcDynamics = sfqDynamics };
    return api;
}

// Both start and end belong to the episode, hence the added one: samples 100 to 199 give a length
// of 100. The lead counts from 0. The results take ownership, and episodes stay in the order they
// were added.
void sfqAddEpisode(TRecognize& r, int lead, int type, std::int32_t start, std::int32_t end)
{
    auto episode = std::make_unique<TIshemia>();
    episode->Lead = lead;
    episode->Type = type;
    episode->Start = start;
    episode->Length = end - start + 1;
    r.StEpisodes.push_back(std::move(episode));
}

class StQuantTabTest : public QuantPageTest
{
protected:
    void SetUp() override
    {
        // The counter outlives a test, so without this reset a later test would count the earlier
        // one's updates.
        g_sfqUpdates = 0;
        LoadCursors();
        m_kit.Settings.ShowDynST = true;
    }

    // The page on the quantum tab over `s` with the scripted library, the etalon at quantum 0.
    std::unique_ptr<TStFrame> make(StStudy& s)
    {
        TRecognize& r = s.Results();
        // The library has to be set before the page is shown, since the page draws its beats
        // through it.
        r.StLibrary = &sfqLibrary();
        // The etalon is a copy, so a later change to quantum 0 does not reach it. A study without
        // quanta keeps the etalon it has.
        if (r.StQuants.Count() > 0)
            r.StEtalon = *r.StQuants[0];
        r.StEtalonMode = 1;
        auto frame = showPage<TStFrame>(s, 2);
        QApplication::processEvents();
        // Beat 2 lies in quantum 0, so each test starts with the current quantum equal to the
        // etalon.
        frame->SetPosition(StStudy::BeatAt(2));
        QApplication::processEvents();
        // repaint() draws at once instead of waiting for the event loop, so the view is drawn
        // before a test asks it for pixel positions.
        frame->PairPaint->repaint();
        return frame;
    }

    // Picks the player's timer by its place in the list, so a change in the timers the page
    // creates can shift this index. at() throws if there are fewer than two.
    componenttest::FakeTimer& playTimer() const { return *m_timers.at(1); }
};

std::int32_t sfqIndex(StStudy& s, const TStFrame& f)
{
    return s.Results().StQuantIndexAt(f.Position());
}

} // namespace

TEST_F(StQuantTabTest, TheGridsShowTheQuantumAndTheScreenshotShowsThePair)
{
    StStudy s(160);
    s.AddStQuanta();
    // Beats 0 to 47 are quanta 0 to 5, and the second episode covers quanta 0 to 2. The starting
    // position at beat 2 lies in both, while lead 1 has no episode.
    sfqAddEpisode(s.Results(), 0, 1, StStudy::BeatAt(0), StStudy::BeatAt(47));
    sfqAddEpisode(s.Results(), 2, 3, StStudy::BeatAt(0), StStudy::BeatAt(23));
    auto frame = make(s);
    TStFrame& f = *frame;

    // Three rows about the quantum as a whole, then four groups of three lead rows: 3 + 4 * 3 =
    // 15.
    ASSERT_EQ(f.QuantumTab().QuantGrid->rowCount(), 15);
    EXPECT_EQ(f.QuantumTab().QuantGrid->item(0, 2)->text().toStdString(), f.State().SampleText(StStudy::BeatAt(0)));
    EXPECT_EQ(f.QuantumTab().QuantGrid->item(1, 2)->text(), QStringLiteral("8 комплексов"));
    EXPECT_EQ(f.QuantumTab().QuantGrid->item(9, 2)->text(), QStringLiteral("Горизонтальный"));
    EXPECT_EQ(f.QuantumTab().QuantGrid->item(12, 2)->text(), QStringLiteral("Нет значимой динамики"));
    // One label cell over each group of three leads.
    EXPECT_EQ(f.QuantumTab().QuantGrid->rowSpan(3, 0), 3);
    EXPECT_EQ(f.QuantumTab().QuantGrid->rowSpan(12, 0), 3);
    EXPECT_EQ(f.DepthGrid->item(0, 1)->text(), QStringLiteral("Ишемическая элевация"));
    EXPECT_EQ(f.DepthGrid->item(1, 1)->text(), QStringLiteral("Нет значимой динамики"));
    EXPECT_EQ(f.DepthGrid->item(2, 1)->text(), QStringLiteral("Ишемическая депрессия"));
    // The caption counts leads from 1, so the episodes of leads 0 and 2 appear as 1 and 3.
    EXPECT_EQ(f.PairView()->Caption, QStringLiteral("Значимая динамика ST. Отведения: 1, 3"));
    EXPECT_TRUE(f.QuantumTab().QuantGrid->isVisible());
    EXPECT_TRUE(f.DepthGrid->isVisible());

    // The etalon tab shows the automatic etalon.
    f.QuantTabset->SetTabIndex(0);
    EXPECT_TRUE(f.QuantumTab().QuantGrid->item(0, 2)->text().startsWith(QStringLiteral("Авто, ")));
    f.QuantTabset->SetTabIndex(1);

    // Beat 90 lies in quantum 11, past both episodes and with the highest lift, so the two beats
    // of the pair differ visibly in the screenshot.
    f.SetPosition(StStudy::BeatAt(90));
    f.PopupQuantView3D->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(f.PairView()->Images.empty());
    componenttest::SaveScreenshot(f, QStringLiteral("st-quantum-tab"));
}

// The depth table under the player shows its three leads' rows whole at the page's font, each a
// line of the font tall beside its grid line, the last inside the table.
TEST_F(StQuantTabTest, TheDepthTableShowsEveryRowWhole)
{
    StStudy s(160);
    s.AddStQuanta();
    auto frame = make(s);
    ASSERT_TRUE(frame->DepthGrid->isVisible());
    ExpectDrawnRowsWhole(*frame->DepthGrid, frame->QuantumTab().PlayPanel->height());
}

TEST_F(StQuantTabTest, TheEtalonAndTheCurrentQuantumShowTheirClockTimes)
{
    // The study starts at 09:30:00: the etalon, quantum 0, lies 4 s into it, quantum 11 at 74.4 s.
    StStudy s(160);
    s.AddStQuanta();
    auto frame = make(s);
    frame->SetPosition(StStudy::BeatAt(90));
    const TPairView& view = *frame->PairView();
    EXPECT_EQ(render::QuantTimeText(view.Study, view.ReferencePosition), QStringLiteral("09:30:04"));
    // The view holds the start of the quantum, not the position set: beat 90 itself lies 1.6 s
    // later. The 0.4 s of 74.4 s is not shown.
    EXPECT_EQ(render::QuantTimeText(view.Study, view.QuantumPosition), QStringLiteral("09:31:14"));
}

TEST_F(StQuantTabTest, PlayerRunsAtTheSliderSpeedAndStopsAtEitherEnd)
{
    StStudy s(40); // five quanta
    s.AddStQuanta();
    auto frame = make(s);
    TStFrame& f = *frame;

    struct Speed
    {
        int Position;
        int Interval;
        const char* Hint;
    };
    // The interval is 510 less the slider position, and the hint is the position's share of the
    // range from 10 to 500: 255 gives 510 - 255 = 255 and (255 - 10) / 490 = 50%.
    for (const Speed& speed : { Speed { 10, 500, "0%" }, Speed { 500, 10, "100%" }, Speed { 255, 255, "50%" } }) {
        f.QuantumTab().PlayerControls.PlaySlider->setValue(speed.Position);
        EXPECT_EQ(f.QuantumTab().PlayerControls.PlaySlider->toolTip(), QString::fromUtf8(speed.Hint));
        f.QuantumTab().PlayerControls.ForwardButton->click();
        EXPECT_EQ(playTimer().Interval(), speed.Interval);
        // Stopping here lets the next speed begin from a player at rest.
        f.QuantumTab().PlayerControls.StopButton->click();
    }

    f.QuantumTab().PlayerControls.ForwardButton->click();
    EXPECT_EQ(f.QuantumTab().PlayDirection, 1);
    EXPECT_TRUE(playTimer().IsActive());
    EXPECT_FALSE(f.QuantumTab().PlayerControls.NextButton->isEnabled());
    EXPECT_TRUE(f.QuantumTab().PlayerControls.ForwardButton->isChecked());
    EXPECT_FALSE(f.QuantumTab().PlayerControls.StopButton->isChecked());
    std::vector<std::int32_t> visited;
    // The limit of ten ticks ends the loop even if the player fails to stop. The index is taken
    // after each tick, so the stopping tick is recorded too.
    for (int tick = 0; tick < 10 && playTimer().IsActive(); ++tick) {
        playTimer().Fire();
        visited.push_back(sfqIndex(s, f));
    }
    // Quanta 1 to 4, then the tick at the last quantum stops the player there.
    EXPECT_EQ(visited, (std::vector<std::int32_t> { 1, 2, 3, 4, 4 }));
    EXPECT_EQ(f.QuantumTab().PlayDirection, 0);
    EXPECT_TRUE(f.QuantumTab().PlayerControls.StopButton->isChecked());
    EXPECT_TRUE(f.QuantumTab().PlayerControls.NextButton->isEnabled());

    f.QuantumTab().PlayerControls.RewindButton->click();
    EXPECT_EQ(f.QuantumTab().PlayDirection, -1);
    // Another main tab stops the player, and so does leaving the page.
    f.TabSet->SetTabIndex(0);
    EXPECT_FALSE(playTimer().IsActive());
    EXPECT_EQ(f.QuantumTab().PlayDirection, 0);
    // The tab change has already stopped the player, so it is started again to test leaving the
    // page on its own.
    f.TabSet->SetTabIndex(2);
    f.QuantumTab().PlayerControls.RewindButton->click();
    f.SetActive(false);
    EXPECT_FALSE(playTimer().IsActive());
}

TEST_F(StQuantTabTest, AutomaticStopOnEnteringAndOnChangingDynamics)
{
    StStudy s(80); // ten quanta
    s.AddStQuanta();
    TRecognize& r = s.Results();
    // Lead 1: quanta 3-5 ischaemic elevation; lead 2 joins in quantum 5 with a depression.
    sfqAddEpisode(r, 0, 1, StStudy::BeatAt(24), StStudy::BeatAt(47) + 90);
    // The extra 90 samples take the episode to the end of its last beat, where quantum 5 ends, and
    // still short of beat 48, which opens quantum 6.
    sfqAddEpisode(r, 1, 3, StStudy::BeatAt(40), StStudy::BeatAt(47) + 90);
    auto frame = make(s);
    TStFrame& f = *frame;

    f.QuantumTab().PlayerControls.ForwardButton->click();
    // Fires the timer until the player stops and returns the quantum it stopped in. Twenty ticks
    // are more than ten quanta need.
    const auto runUntilStopped = [&] {
        for (int tick = 0; tick < 20 && playTimer().IsActive(); ++tick)
            playTimer().Fire();
        return sfqIndex(s, f);
    };
    EXPECT_EQ(runUntilStopped(), 3); // entering the episode
    f.QuantumTab().PlayerControls.ForwardButton->click();
    EXPECT_EQ(runUntilStopped(), 5); // quantum 4 keeps the kinds, 5 adds lead 2
    f.QuantumTab().PlayerControls.ForwardButton->click();
    EXPECT_EQ(runUntilStopped(), 9); // leaving the dynamics does not stop: the last quantum does

    // Without the automatic stop the player runs through.
    f.SetPosition(StStudy::BeatAt(0));
    // The runs above rely on this box being checked when the page opens.
    f.AutostopCheck->setChecked(false);
    f.QuantumTab().PlayerControls.ForwardButton->click();
    EXPECT_EQ(runUntilStopped(), 9);
}

TEST_F(StQuantTabTest, DraggedBordersAreStoredAndNeverCross)
{
    m_kit.Settings.AllowSetST = true;
    StStudy s(40);
    s.AddStQuanta();
    TRecognize& r = s.Results();
    r.StBorders = { -30, -26, 30, 40 };
    r.StMarking = TStResults::StMarkingJunction;
    auto frame = make(s);
    TStFrame& f = *frame;
    TPairView& view = *f.PairView();
    // With junction marking, point 3 is the middle of the ST window: (30 + 40) / 2 = 35.
    ASSERT_EQ(view.Points[3], 35);
    EXPECT_TRUE(f.ManualButton->isVisible());
    EXPECT_TRUE(f.JunctionButton->isChecked());
    const int y = view.Picture.height() / 2;
    const int x = view.GetPointPos(3);

    // A press and release without movement stores nothing.
    f.PairPaintMouseMove(Qt::NoButton, x, y);
    EXPECT_EQ(f.PairPaint->cursor().shape(), Qt::SplitHCursor);
    EXPECT_TRUE(f.PairPaint->toolTip().startsWith(QStringLiteral("Положение ST относительно точки J: 60 мс")));
    // Pressed one pixel beside the border, which is still close enough to take hold of it.
    f.PairPaintMouseDown(Qt::LeftButton, x + 1, y);
    EXPECT_EQ(f.DraggedPoint, 3);
    f.PairPaintMouseUp(Qt::LeftButton, x + 1, y);
    EXPECT_EQ(m_modified, 0);
    EXPECT_EQ(g_sfqUpdates, 0);

    // Dragged to p, the ST window becomes p - 5 .. p + 5.
    f.PairPaintMouseDown(Qt::LeftButton, x, y);
    f.PairPaintMouseMove(Qt::LeftButton, x + 40, y);
    // Read before the release: the view follows the pointer during the drag, while the results
    // change only on release. A middle of 45 would store the window 40 to 50.
    const std::int32_t p = view.Points[3];
    ASSERT_GT(p, 35);
    f.PairPaintMouseUp(Qt::LeftButton, x + 40, y);
    EXPECT_EQ(r.StBorders, (TStBorders { -30, -26, p - 5, p + 5 }));
    EXPECT_EQ(r.StMarking, TStResults::StMarkingJunction | 0x10000u);
    // Forty beats make five quanta, and new borders mean that each is measured again.
    EXPECT_EQ(g_sfqUpdates, 5);
    EXPECT_EQ(m_modified, 1);
    EXPECT_EQ(f.DraggedPoint, -1);
    EXPECT_EQ(view.Points[3], p); // the rebuilt view shows the stored middle

    // Manual marking: a baseline border dragged far to the right stops before the reference.
    f.ManualButton->click();
    EXPECT_TRUE(f.ManualButton->isChecked());
    EXPECT_FALSE(f.JunctionButton->isChecked());
    // Only the two low bits are compared, since the drag above also set 0x10000 in the same field.
    EXPECT_EQ(r.StMarking & 3u, TStResults::StMarkingManual);
    EXPECT_EQ(m_modified, 2);
    // Positions are asked for again because the marking has changed: with manual marking, points 1
    // and 3 are the right borders of the baseline and ST windows.
    const int left = view.GetPointPos(1);
    f.PairPaintMouseDown(Qt::LeftButton, left, y);
    ASSERT_EQ(f.DraggedPoint, 1);
    f.PairPaintMouseMove(Qt::LeftButton, left + 500, y);
    f.PairPaintMouseUp(Qt::LeftButton, left + 500, y);
    // The reference is at 0, so -1 is the last sample before it, however far the pointer went.
    EXPECT_EQ(r.StBorders.BaseRight, -1);
    EXPECT_TRUE(r.StBorders.Valid());
    // And the right ST border dragged far left stops after the left one.
    const int right = view.GetPointPos(3);
    f.PairPaintMouseDown(Qt::LeftButton, right, y);
    ASSERT_EQ(f.DraggedPoint, 3);
    f.PairPaintMouseMove(Qt::LeftButton, right - 800, y);
    f.PairPaintMouseUp(Qt::LeftButton, right - 800, y);
    // The window keeps at least one sample between its borders, so it can become neither empty nor
    // reversed.
    EXPECT_EQ(r.StBorders.StRight, r.StBorders.StLeft + 1);
    EXPECT_TRUE(r.StBorders.Valid());
}

TEST_F(StQuantTabTest, CtrlHoldsTheCaliperWithItsCursor)
{
    StStudy s(40);
    s.AddStQuanta();
    auto frame = make(s);
    TStFrame& f = *frame;
    TPairView& view = *f.PairView();

    // Shift comes first to show that another modifier key leaves the tool alone.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    f.MainKeyDown(&shift);
    EXPECT_EQ(view.ToolMode, 0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    f.MainKeyDown(&down);
    EXPECT_EQ(view.ToolMode, 3);
    EXPECT_EQ(f.PairPaint->cursor().shape(), Qt::BitmapCursor);
    const int y = view.Picture.height() / 2;
    f.PairPaintMouseDown(Qt::LeftButton, 300, y);
    f.PairPaintMouseMove(Qt::LeftButton, 380, y - 40);
    f.PairPaintMouseUp(Qt::LeftButton, 380, y - 40);
    EXPECT_TRUE(view.CaliperShown);
    EXPECT_NE(view.CaliperSecond, view.CaliperFirst);
    // While Ctrl is held, the press belongs to the caliper and takes hold of no border.
    EXPECT_EQ(f.DraggedPoint, -1);
    QApplication::processEvents();
    componenttest::SaveScreenshot(*f.PairPaint, QStringLiteral("st-quantum-caliper"));

    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    f.MainKeyUp(&up);
    EXPECT_EQ(view.ToolMode, 0);
    EXPECT_EQ(f.PairPaint->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(StQuantTabTest, SelectionBoxesSelectTheQuantumOrItsAveragedBeats)
{
    StStudy s(40);
    s.AddStQuanta();
    // Bits 1, 2, 5 and 6 are set, counted from the lowest; they name the beats of the quantum that
    // went into its average.
    s.Results().StQuants[0]->ComplexMask = 0b01100110u;
    auto frame = make(s);
    TStFrame& f = *frame;
    TSelector& selection = *s.Study().Selection;

    f.QuantumTab().PlayerControls.SelQuantCheck->click();
    EXPECT_EQ(m_selections, 1);
    // The quantum reaches from 40 samples before its first beat to 90 after its eighth, the same
    // margin the episodes above use.
    EXPECT_EQ(selection.GetStart(), StStudy::BeatAt(0) - 40);
    EXPECT_EQ(selection.GetEnd(), StStudy::BeatAt(7) + 90);
    f.QuantumTab().PlayerControls.SelCompCheck->click();
    // The two boxes exclude each other, so checking one replaces the other's selection.
    EXPECT_FALSE(f.QuantumTab().PlayerControls.SelQuantCheck->isChecked());
    EXPECT_EQ(selection.Complexes, (std::vector<std::int32_t> { 1, 2, 5, 6 }));
    f.QuantumTab().PlayerControls.SelCompCheck->click();
    EXPECT_EQ(selection.GetIntervalCount(), 0);
    // One notice for each click, the clearing one included.
    EXPECT_EQ(m_selections, 3);

    // A move of the position clears the boxes without touching the selection.
    f.QuantumTab().PlayerControls.SelQuantCheck->click();
    // Beat 12 lies in quantum 1, so the box no longer describes the current quantum, yet the
    // interval selected from quantum 0 remains.
    f.SetPosition(StStudy::BeatAt(12));
    EXPECT_FALSE(f.QuantumTab().PlayerControls.SelQuantCheck->isChecked());
    EXPECT_EQ(selection.GetIntervalCount(), 1);
}
