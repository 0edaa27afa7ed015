/*
 * Drives the ST page through its own widgets over a small made-up study, then checks what is
 * shown, what is stored and what the study's results become. The study, and where needed the
 * control store, is prepared before the page is built. A stub analysis library and the tests share
 * one global script, and the fixture records message boxes in place of showing them. Panel
 * animations run on real events through settleAnimation, while the page's timers are fakes that a
 * test fires by hand.
 */
#include "pages/st/stframe.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QThread>

#include <gtest/gtest.h>

#include "core/format.h"
#include "foundation/settings.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "study/recognize/beats/selector.h"
#include "support/pagecontextkit.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/storedcontrols.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "support/showpage.h"

using sttest::StStudy;

namespace {

// An ST library that scans for episodes only, noting the cursor it ran under, and picks the
// automatic etalon it is told to.
struct StFrameScript
{
    int Scans = 0;
    // Stays at the arrow until a scan runs; an arrow after a scan means that no override cursor
    // was set.
    Qt::CursorShape ScanCursor = Qt::ArrowCursor;
    // A negative value stands for no etalon found, and the page then falls back to the zero
    // etalon.
    std::int32_t AutoEtalon = -1;
};
// The library entries are plain functions that cannot capture a fixture, so they share this
// object; SetUp resets it before each test.
StFrameScript g_stFrameScript;

void stFrameInit(const TStParams*, TStEventFunc, void*) { }
void stFrameScan(const TStQuant*, TStQuant* const*, std::int32_t)
{
    ++g_stFrameScript.Scans;
    // Qt returns null when no override cursor is set, and the pointer belongs to the application,
    // so only the shape is copied out.
    const QCursor* cursor = QApplication::overrideCursor();
    g_stFrameScript.ScanCursor = cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
}
std::int32_t stFrameAutoEtalon(TStQuant* const*, std::int32_t)
{
    return g_stFrameScript.AutoEtalon;
}

const TSegmonApi& stFrameLibrary()
{
    // Static, because the results keep the address of this table and use it after the call has
    // returned.
    static const TSegmonApi api {
        .StInitAnalysis = stFrameInit, .StFindAutoEtalon = stFrameAutoEtalon, .StScanIshemia = stFrameScan
    };
    return api;
}

// Runs the events until the panel's animation is over (two seconds at most).
void settleAnimation(TCollapsePanel* panel)
{
    // The clock bounds the loop, so a stuck animation makes the caller's height check fail instead
    // of hanging the test run.
    QElapsedTimer clock;
    clock.start();
    while (panel->IsAnimating() && clock.elapsed() < 2000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    QApplication::processEvents();
}

struct Message
{
    QString Text;
    QString Caption;
    int Kind;
};

class StFrameTest : public QuantPageTest
{
protected:
    void SetUp() override
    {
        g_stFrameScript = {};
        // Replaces the message box with a recorder that answers 1 at once, so the test does not
        // block on a modal window.
        m_kit.Dialogs.Message = [this](const QString& text, const QString& caption, int kind) {
            m_messages.push_back({ text, caption, kind });
            return 1;
        };
    }

    // The page works on the study it is given, so the tests declare the StStudy before the frame:
    // locals are destroyed in reverse order, and the frame goes first.
    std::unique_ptr<TStFrame> make(StStudy& s) { return shownPage<TStFrame>(s); }

    // The fixture's timers are told apart by index: 0 is this one and 1 is the player's. The page
    // must have been built before this is called.
    componenttest::FakeTimer* scrollTimer() const { return m_timers.at(0); }

    std::vector<Message> m_messages;
};

TEST_F(StFrameTest, EachTabShowsItsPanelsAndDynamicsAnimatesToItsHeight)
{
    StStudy s(64);
    s.AddStQuanta();
    auto frame = make(s);
    TStFrame& f = *frame;
    // isVisibleTo asks whether the widget would show if the page did, so the checks do not depend
    // on the window itself being on screen.
    const auto shown = [&](QWidget* widget) { return widget->isVisibleTo(&f); };

    EXPECT_TRUE(shown(f.TrendsTab().TrendGrid));
    EXPECT_TRUE(shown(f.TrendsTab().ScrollPanel));
    EXPECT_TRUE(shown(f.TrendsTab().TrendLabel));
    EXPECT_TRUE(shown(f.TrendsTab().TrendsPanel));
    EXPECT_FALSE(shown(f.QuantumTab().Report.Panel));
    EXPECT_FALSE(shown(f.CorrelationTab().Regress.Panel));
    EXPECT_TRUE(shown(f.EtalonCombo));
    EXPECT_FALSE(shown(f.CorrelationTab().AxisX.Combo));
    EXPECT_EQ(f.DeflexPanel->ExpandedHeight(), 245);

    // "Значимая динамика ST" leaves "Динамика ST" alone in the column.
    showTab(f, 1);
    EXPECT_TRUE(shown(f.EpisodeGrid));
    EXPECT_FALSE(shown(f.HeaderPanel));
    EXPECT_FALSE(shown(f.TrendsTab().TrendGrid));
    for (TCollapsePanel* panel : f.CollapsiblePanels())
        EXPECT_EQ(shown(panel), panel == f.DeflexPanel) << panel->objectName().toStdString();
    EXPECT_EQ(f.FocusControl, f.EpisodeGrid);

    // The correlation tab: the axes in place of the etalon and thresholds, "Динамика ST" at 221.
    showTab(f, 3);
    EXPECT_TRUE(shown(f.CorrelationTab().CorrPanel));
    EXPECT_TRUE(shown(f.CorrelationTab().CorrLabel));
    EXPECT_FALSE(shown(f.TrendsTab().TrendLabel));
    EXPECT_TRUE(shown(f.CorrelationTab().Regress.Panel));
    EXPECT_FALSE(shown(f.TrendsTab().TrendsPanel));
    for (QWidget* axis :
        { static_cast<QWidget*>(f.CorrelationTab().AxisX.Combo), static_cast<QWidget*>(f.CorrelationTab().AxisY.Combo),
            static_cast<QWidget*>(f.CorrelationTab().AxisX.Label),
            static_cast<QWidget*>(f.CorrelationTab().AxisY.Label) })
        EXPECT_TRUE(shown(axis));
    for (QWidget* etalon : { static_cast<QWidget*>(f.EtalonCombo), static_cast<QWidget*>(f.ElevatEdit),
             static_cast<QWidget*>(f.DepressEdit), static_cast<QWidget*>(f.SelEtalLabel) })
        EXPECT_FALSE(shown(etalon));
    EXPECT_TRUE(f.CorrelationTab().AxisX.Combo->isEnabled());
    EXPECT_TRUE(f.CorrelationTab().CorrGrid->isEnabled());
    EXPECT_EQ(f.DeflexPanel->ExpandedHeight(), 221);
    // Switching the tab starts the scroll timer with the new height as its tag and leaves the
    // panel moving; these three checks must come before settleAnimation lets the events run.
    EXPECT_TRUE(scrollTimer()->IsActive());
    EXPECT_EQ(f.ScrollTimerTag, 221);
    EXPECT_TRUE(f.DeflexPanel->IsAnimating());
    settleAnimation(f.DeflexPanel);
    EXPECT_EQ(f.DeflexPanel->height(), 221);
    // Fake timers do not follow the clock, so the tick due after the animation is given by hand,
    // and afterwards the timer must be off.
    scrollTimer()->Fire();
    EXPECT_FALSE(scrollTimer()->IsActive());
    componenttest::SaveScreenshot(*f.ControlPanel, QStringLiteral("stframe-controls-correlation"));

    showTab(f, 2);
    EXPECT_TRUE(shown(f.QuantumTab().QuantPanel));
    EXPECT_TRUE(shown(f.QuantumTab().QuantsLabel));
    EXPECT_TRUE(shown(f.QuantumTab().Report.Panel));
    EXPECT_FALSE(shown(f.CorrelationTab().Regress.Panel));
    EXPECT_FALSE(f.CorrelationTab().AxisX.Combo->isEnabled());
    EXPECT_TRUE(shown(f.EtalonCombo));
    settleAnimation(f.DeflexPanel);
    EXPECT_EQ(f.DeflexPanel->height(), 245);
    componenttest::SaveScreenshot(*f.ControlPanel, QStringLiteral("stframe-controls-quanta"));
    componenttest::SaveScreenshot(f, QStringLiteral("stframe-quanta"));

    // Without quanta the correlation tab offers nothing to choose.
    s.Results().StQuants.Clear();
    // Showing the tab has to look at the quanta anew: the test calls neither Rebuild nor Update
    // after clearing them.
    showTab(f, 3);
    EXPECT_FALSE(f.CorrelationTab().AxisX.Combo->isEnabled());
    EXPECT_FALSE(f.CorrelationTab().CorrGrid->isEnabled());

    showTab(f, 0);
    settleAnimation(f.DeflexPanel);
    componenttest::SaveScreenshot(*f.ControlPanel, QStringLiteral("stframe-controls-trends"));
    componenttest::SaveScreenshot(f, QStringLiteral("stframe-trends"));
}

TEST_F(StFrameTest, StoredControlsComeBackAndAValueOfAnotherSizeLeavesTheFormStates)
{
    TStControls stored;
    stored.FixHrtCheck = true;
    stored.MeanCombo = 4;
    stored.MeanEdit = 300;
    stored.ScaleSlider = 150;
    stored.AutostopCheck = false;
    stored.PlaySlider = 400;
    stored.AxisX = 7;
    stored.AxisY = 3;
    stored.QuantView3D = true;
    ASSERT_TRUE(stored.Write(m_kit.Store));
    {
        // One lead: "Наклон ST отв. 3" falls back to "Наклон ST отв. 1", "Смещение ST отв. 2" to
        // "Смещение ST отв. 1".
        StStudy s(16, 1);
        auto frame = make(s);
        EXPECT_TRUE(frame->TrendsTab().Params.FixHrtCheck->isChecked());
        EXPECT_EQ(frame->TrendsTab().Params.MeanCombo->currentIndex(), 4);
        EXPECT_TRUE(frame->TrendsTab().Params.MeanEdit->isEnabled());
        EXPECT_EQ(frame->TrendsTab().Params.MeanEdit->GetValue(), 300);
        EXPECT_EQ(frame->TrendsTab().Params.ScaleSlider->value(), 150);
        EXPECT_FALSE(frame->AutostopCheck->isChecked());
        EXPECT_EQ(frame->QuantumTab().PlayerControls.PlaySlider->value(), 400);
        EXPECT_TRUE(frame->PopupQuantView3D->isChecked());
        QStringList axes;
        for (int i = 0; i < frame->CorrelationTab().AxisX.Combo->count(); ++i)
            axes << frame->CorrelationTab().AxisX.Combo->itemText(i);
        EXPECT_EQ(axes,
            (QStringList { QStringLiteral("Частота серд. сокращ."), QStringLiteral("Интервал RR"),
                QStringLiteral("Смещение ST отв. 1"), QStringLiteral("Наклон ST отв. 1") }));
        // The data is the axis number and not the row. With one lead the numbers are 0, 1, 2 and
        // 5, so a stored 7 becomes 5 in row 3, and a stored 3 becomes 2 in row 2.
        EXPECT_EQ(frame->CorrelationTab().AxisX.Combo->currentData().toInt(), 5);
        EXPECT_EQ(frame->CorrelationTab().AxisY.Combo->currentData().toInt(), 2);
        EXPECT_EQ(frame->CorrelationTab().AxisX.Menu->actions().size(), 4);
        // Saving writes the axes now chosen, so the fallback replaces the stored 7 and 3 while the
        // other fields come back as they were.
        frame->SaveState();
        TStControls written;
        ASSERT_TRUE(written.Read(m_kit.Store));
        TStControls expected = stored;
        expected.AxisX = 5;
        expected.AxisY = 2;
        EXPECT_EQ(written, expected);
    }
    // Forty bytes are not the size of the controls' block. They are filled with ones, so a block
    // read in spite of its size would show up as changed values.
    pagetest::StoreBlock(m_kit.Store, "Preference", "StControls", std::vector<std::uint8_t>(40, 1));
    StStudy s(16);
    auto frame = make(s);
    EXPECT_FALSE(frame->TrendsTab().Params.FixHrtCheck->isChecked());
    EXPECT_EQ(frame->TrendsTab().Params.MeanCombo->currentText(), QStringLiteral("Автоматическое"));
    EXPECT_FALSE(frame->TrendsTab().Params.MeanEdit->isEnabled());
    EXPECT_EQ(frame->TrendsTab().Params.ScaleSlider->value(), 109);
    EXPECT_EQ(frame->QuantumTab().PlayerControls.PlaySlider->value(), 255);
    EXPECT_TRUE(frame->AutostopCheck->isChecked());
    EXPECT_EQ(frame->CorrelationTab().AxisX.Combo->currentIndex(), -1);
    EXPECT_EQ(frame->CorrelationTab().AxisY.Combo->currentIndex(), -1);
}

TEST_F(StFrameTest, EtalonCommandRefusesFewerThanFourBeatsInARowAndTakesFour)
{
    StStudy s(20); // quanta 0 and 1; beats 16 to 19 make none
    // One number per quantum: quantum 0 averages three beats in a row and quantum 1 averages four,
    // one on each side of the limit.
    s.AddStQuanta({ 3, 4 });
    // Mode 1 is the automatic etalon in row 0 of the combo. The zero etalon in row 1 is mode 0,
    // and a quantum picked by the user adds row 2 with mode 2.
    s.Results().StEtalonMode = 1;
    auto frame = make(s);
    ASSERT_EQ(frame->EtalonCombo->count(), 2);
    ASSERT_EQ(frame->EtalonCombo->currentIndex(), 0);

    // Beat 2 lies in quantum 0 with its three beats, and beat 18 lies in no quantum at all; both
    // get the same message.
    for (std::int32_t sample : { StStudy::BeatAt(2), StStudy::BeatAt(18) }) {
        m_messages.clear();
        frame->SetCurrentAsEtalon(sample);
        ASSERT_EQ(m_messages.size(), 1u) << sample;
        EXPECT_EQ(m_messages[0].Text,
            QStringLiteral(
                "Квант не может быть принят в качестве эталонного.\nВ усреднении участвует менее 4 комплексов подряд"));
        EXPECT_EQ(m_messages[0].Caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(m_messages[0].Kind, 1);
        EXPECT_EQ(frame->EtalonCombo->count(), 2);
        EXPECT_EQ(frame->EtalonCombo->currentIndex(), 0);
        EXPECT_EQ(s.Results().StEtalonMode, 1);
        EXPECT_EQ(m_modified, 0);
    }

    m_messages.clear();
    // Beat 9 belongs to quantum 1, since 9 / 8 = 1. The new row is labelled with the time of the
    // quantum's first beat, 8, but its data keeps the sample that was passed in, that of beat 9.
    frame->SetCurrentAsEtalon(StStudy::BeatAt(9));
    EXPECT_TRUE(m_messages.empty());
    ASSERT_EQ(frame->EtalonCombo->count(), 3);
    EXPECT_EQ(frame->EtalonCombo->currentIndex(), 2);
    EXPECT_EQ(frame->EtalonCombo->currentText().toStdString(),
        core::FormatDateTime("dd.mm.yyyy hh:nn:ss", SampleToDateTime(s.Study().TimeBase(), StStudy::BeatAt(8))));
    EXPECT_EQ(frame->EtalonCombo->currentData().toInt(), StStudy::BeatAt(9));
    EXPECT_EQ(s.Results().StEtalonMode, 2);
    EXPECT_EQ(m_modified, 1);

    // The etalon button takes the quantum at the page's position.
    frame->SetPosition(StStudy::BeatAt(3));
    m_messages.clear();
    // Beat 3 lies in quantum 0, so the refusal message proves that the button used the position.
    frame->EtalonButton->click();
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(StFrameTest, TypedThresholdsAreStoredAsTheyShowAndAutomaticFallsBackToZero)
{
    StStudy s(32);
    s.AddStQuanta();
    s.Results().StLibrary = &stFrameLibrary();
    // Thresholds are kept in whole hundredths: 10 shows as 0,10.
    s.Results().StElevationThreshold = 10;
    auto frame = make(s);
    ASSERT_EQ(frame->ElevatEdit->text(), QStringLiteral("0,10"));

    ASSERT_TRUE(componenttest::FocusWidget(frame.get(), frame->ElevatEdit));
    frame->ElevatEdit->selectAll();
    componenttest::TypeText(frame->ElevatEdit, QStringLiteral("0,29"));
    EXPECT_EQ(frame->ElevatEdit->text(), QStringLiteral("0,29"));
    // In binary floating point 0.29 * 100 comes out slightly below 29, so cutting off the fraction
    // would store 28; the value has to be rounded.
    EXPECT_EQ(s.Results().StElevationThreshold, 29);
    EXPECT_GT(m_modified, 0);
    EXPECT_EQ(s.Results().StEpisodesDirty, 0); // rescanned by the rebuild
    EXPECT_GT(g_stFrameScript.Scans, 0);

    g_stFrameScript.AutoEtalon = -1;
    frame->EtalonCombo->setCurrentIndex(0);
    // setCurrentIndex does not send activated, which Qt keeps for the user's own choice, so the
    // test sends it.
    Q_EMIT frame->EtalonCombo->activated(0);
    EXPECT_EQ(frame->EtalonCombo->currentIndex(), 1);
    EXPECT_EQ(frame->EtalonCombo->currentText(), QStringLiteral("Нулевой"));
    EXPECT_EQ(s.Results().StEtalonMode, 0);
}

TEST_F(StFrameTest, RebuildRunsTheAnalysisUnderTheWaitCursorOnlyWhileAsked)
{
    StStudy s(32);
    s.AddStQuanta();
    s.Results().StLibrary = &stFrameLibrary();
    auto frame = make(s);
    EXPECT_EQ(g_stFrameScript.Scans, 0);
    EXPECT_EQ(m_stChanged, 0);

    s.Results().StEpisodesDirty = 1;
    frame->Rebuild();
    EXPECT_EQ(g_stFrameScript.Scans, 1);
    // Recorded from inside the scan: the wait cursor has to be set before the library is called,
    // and the next check shows that it was taken off again.
    EXPECT_EQ(g_stFrameScript.ScanCursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_stChanged, 1);
    EXPECT_TRUE(frame->CorrelationTab().Dirty);
    frame->Rebuild();
    EXPECT_EQ(g_stFrameScript.Scans, 1);
    EXPECT_EQ(m_stChanged, 1);

    // The correlation is recomputed when its tab is shown, and by a rebuild while it is.
    showTab(*frame, 3);
    EXPECT_FALSE(frame->CorrelationTab().Dirty);
    // On the shown tab a rebuild recomputes right away, so the mark must be off again when Rebuild
    // returns.
    frame->Rebuild();
    EXPECT_FALSE(frame->CorrelationTab().Dirty);
}

TEST_F(StFrameTest, ClosingTheStudyLeavesZeroEtalonAndTheProfilesThresholdsDisabled)
{
    StStudy s(32, 3, 12);
    s.AddStQuanta();
    s.Profile.StElevation = 20;
    // The depression is stored as a negative number but shown without its sign: -35 becomes 0,35.
    s.Profile.StDepression = -35;
    auto frame = make(s);
    EXPECT_TRUE(frame->EtalonCombo->isEnabled());
    EXPECT_DOUBLE_EQ(frame->TrendsTab().AtomView()->ValueScale, 400.0);
    // Gives Update something to remove; without this line the empty list below would prove
    // nothing.
    frame->QuantumTab().Report.List->addItem(QStringLiteral("пара"));

    s.Results().Clear();
    frame->Update();
    EXPECT_FALSE(frame->EtalonCombo->isEnabled());
    EXPECT_EQ(frame->EtalonCombo->currentText(), QStringLiteral("Нулевой"));
    EXPECT_EQ(frame->ElevatEdit->text(), QStringLiteral("0,20"));
    EXPECT_EQ(frame->DepressEdit->text(), QStringLiteral("0,35"));
    EXPECT_FALSE(frame->ElevatEdit->isEnabled());
    EXPECT_FALSE(frame->DepressEdit->isEnabled());
    EXPECT_EQ(frame->QuantumTab().Report.List->count(), 0);
    EXPECT_EQ(frame->CorrelationTab().Regress.List->count(), 0);
    EXPECT_FALSE(frame->EtalonButton->isEnabled());
    EXPECT_FALSE(frame->TrendsTab().Params.MeanCombo->isEnabled());
    EXPECT_DOUBLE_EQ(frame->TrendsTab().AtomView()->ValueScale, 100.0);
    EXPECT_EQ(m_modified, 0);
}

TEST_F(StFrameTest, ShowEtalonSelectsItsEightBeatsAndDoesNothingForAZeroEtalon)
{
    StStudy s(32);
    s.AddStQuanta();
    s.Results().ClearStEtalon();
    auto frame = make(s);
    m_positions.clear();
    frame->PopupGotoEtalon->trigger();
    EXPECT_TRUE(m_positions.empty());
    EXPECT_EQ(m_selections, 0);
    EXPECT_EQ(s.Study().Selection->GetIntervalCount(), 0);

    s.Results().SetStEtalonAt(StStudy::BeatAt(16));
    frame->PopupQuantEtal->trigger();
    // The selection runs from 40 samples before the first beat to 90 samples after the last, here
    // beats 16 and 23, and the page moves to the middle of it.
    const std::int32_t start = StStudy::BeatAt(16) - 40;
    const std::int32_t end = StStudy::BeatAt(23) + 90;
    ASSERT_EQ(m_positions.size(), 1u);
    EXPECT_EQ(m_positions[0], (start + end) / 2);
    EXPECT_EQ(s.Study().Selection->GetStart(), start);
    EXPECT_EQ(s.Study().Selection->GetEnd(), end);
    EXPECT_EQ(m_selections, 1);

    // The current quantum's beats: the one at the position.
    frame->SetPosition(StStudy::BeatAt(3));
    frame->PopupQuantGoto->trigger();
    EXPECT_EQ(s.Study().Selection->GetStart(), StStudy::BeatAt(0) - 40);
    EXPECT_EQ(m_selections, 2);
}

TEST_F(StFrameTest, PerQuantumTrendsFollowThePositionAndLeavingThePageStopsThePlayer)
{
    StStudy s(40);
    s.AddStQuanta();
    auto frame = make(s);
    frame->TrendsTab().Params.MeanCombo->setCurrentIndex(0);
    frame->SetPosition(StStudy::BeatAt(27));
    // Eight beats make a quantum, so beat 27 lies in quantum 27 / 8 = 3, counted from 0.
    EXPECT_EQ(frame->TrendsTab().AtomView()->CurrentIndex, 3);
    frame->SetPosition(0);
    EXPECT_EQ(frame->TrendsTab().AtomView()->CurrentIndex, 0);

    componenttest::FakeTimer* player = m_timers.at(1);
    // Direction and timer are set directly, as if the player were running; leaving the page has to
    // reset both.
    frame->QuantumTab().PlayDirection = 1;
    player->Start(255);
    frame->SetActive(false);
    EXPECT_FALSE(player->IsActive());
    EXPECT_EQ(frame->QuantumTab().PlayDirection, 0);
}

} // namespace
