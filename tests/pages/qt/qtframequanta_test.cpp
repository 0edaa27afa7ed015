/*
 * Drives the quantum tab of the QT page through its own controls, with a scripted measuring
 * library in place of a real one. The fixture puts the library into the study's results and marks
 * them dirty, so showing the page makes it build and measure the quanta itself. Tests then click,
 * trigger actions or send keys, and read the outcome from the shared results, the view and the
 * counters kept by the base fixture. Timers are fakes fired by hand, so playback and the delayed
 * clearing of the boxes run without waiting.
 */
#include "pages/qt/qtframe.h"

#include <cmath>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "pages/qt/qtquanta.h"
#include "render/complex/avgcomplexview.h"
#include "study/recognize/beats/selector.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/cursors.h"
#include "widgets/kit/textfit.h"

using sttest::StStudy;

namespace {

// A QT library that measures every quantum alike (QT 100 samples, QTc 1003 tenths) and draws a
// beat with its five marks.
int g_qfqMeasured = 0;

void qfqInitialize(const TQtInitialize*) { }
void qfqMap(const TSignalView*) { }
// Ignores the beats and gives each quantum the same result, so expected texts can be worked out by
// hand. The counter shows whether the page has measured again. The mask 0xFF marks all eight
// complexes as used, in line with ComplexCount.
void qfqFill(QTQuant* quant, TComplex* const*, std::int32_t, std::uint8_t)
{
    ++g_qfqMeasured;
    quant->ComplexCount = 8;
    quant->LongestRun = 8;
    quant->ComplexMask = 0xFF;
    quant->Qt = 100;
    quant->Jt = 77;
    quant->QtM = 90;
    quant->RtM = 70;
    quant->Qtc = 1003;
    quant->Rr = 200;
}
// Draws a synthetic beat as a sum of bell curves around sample 40, the origin. The marks fit the
// curve: the last wave peaks at t = 80, which is sample 120, the fourth mark.
void qfqImage(const QTQuant* quant, TComplex* const*, std::int32_t, TQtQuantPicture* picture, const TSignalView*)
{
    // A quantum of status 0 gets no picture, and whatever the caller passed in stays as it is.
    if (quant->Status() == 0)
        return;
    TQuantPicture& p = picture->Picture;
    p.Origin = 40;
    p.Count = 200;
    for (int lead = 0; lead < 3; ++lead)
        for (int i = 0; i < p.Count; ++i) {
            const double t = i - 40;
            // The main peak is 110, 85 and 60 for the three leads, so they can be told apart in
            // the screenshot.
            const double wave = 15 * std::exp(-std::pow((t + 28) / 6, 2))
                + (110 - 25 * lead) * std::exp(-std::pow(t / 3, 2)) - 20 * std::exp(-std::pow((t - 6) / 3, 2))
                + 35 * std::exp(-std::pow((t - 80) / 14, 2));
            // The wave is stored negated, so an upward deflection becomes a negative sample. The
            // cast drops the fraction.
            p.Samples[lead][i] = static_cast<std::int16_t>(-wave);
        }
    const std::int16_t marks[] = { 32, 40, 50, 120, 140 };
    // The array has to hold at least MarkCount entries, since the loop bound comes from the
    // picture type and not from the array.
    for (int i = 0; i < TQtQuantPicture::MarkCount; ++i)
        picture->Marks[i] = marks[i];
}

// The table is a function-local static, so the pointer put into a study's results stays valid for
// the whole test run.
const TIntervoApi& qfqLibrary()
{
    static const TIntervoApi api {
        .QTInitialize = qfqInitialize, .SetEcgMap = qfqMap, .FillQuant = qfqFill, .FillImage = qfqImage
    };
    return api;
}

class QtQuantTabTest : public QuantPageTest
{
protected:
    void SetUp() override
    {
        // The counter is a global shared by the tests, so it starts again from zero for each one.
        g_qfqMeasured = 0;
        LoadCursors();
    }

    // The page on the quantum tab over `s`, its QT quanta measured by the scripted library.
    std::unique_ptr<TQtFrame> make(StStudy& s)
    {
        TRecognize& r = s.Results();
        // The library and the dirty flag have to be set before the page is shown. No test here
        // adds quanta itself; they come from the measuring that showing the page sets off.
        r.QtLibrary = &qfqLibrary();
        r.QtDirty = 1;
        auto frame = showPage<TQtFrame>(s, 2);
        // Beat 2 lies within the first quantum, so tests start at quantum 0.
        frame->SetPosition(StStudy::BeatAt(2));
        QApplication::processEvents();
        // repaint() draws at once, whereas update() would only queue the drawing, so the view has
        // been painted when the test goes on.
        frame->QuantPaint->repaint();
        return frame;
    }

    // Both timers are found by their place in m_timers: the player's comes first, the one that
    // clears the selection boxes second. A change in that order would make the tests fire the
    // wrong timer.
    componenttest::FakeTimer& playTimer() const { return *m_timers.at(0); }
    componenttest::FakeTimer& focusTimer() const { return *m_timers.at(1); }
};

} // namespace

// The quantum's table shows every name whole at its font, again once the font grows (as a page's
// controls take the window's font); the group rows span both columns and do not count. A cell
// elides its text when it is wider than its room by any fraction of a pixel.
TEST_F(QtQuantTabTest, TheNamesColumnShowsEveryNameWholeAtTheFontInUse)
{
    StStudy s(81);
    auto frame = make(s);
    QTableWidget* grid = frame->QuantumTab().QuantGrid;
    const auto namesWhole = [grid](const char* when) {
        // Qt's styles keep this margin, the focus frame's plus one pixel, on each side of an
        // item's text; the check below counts it twice.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        // The fractional metrics matter: whole-pixel widths could round a name down and hide an
        // elision.
        const QFontMetricsF metrics(grid->font());
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->columnSpan(row, 0) == 1 && grid->item(row, 0) != nullptr) {
                EXPECT_LE(metrics.horizontalAdvance(grid->item(row, 0)->text()) + 2 * margin + 1, grid->columnWidth(0))
                    << when << ": " << grid->item(row, 0)->text().toStdString();
            }
        }
    };
    namesWhole("as built");
    QFont larger = grid->font();
    // The font grows after the page is built, so a column width computed only once would fail the
    // second pass. Events are processed first so that the page can react to the change.
    larger.setPointSizeF(larger.pointSizeF() * 1.25);
    grid->setFont(larger);
    QApplication::processEvents();
    namesWhole("at a larger font");
}

TEST_F(QtQuantTabTest, TheGridAndMarksShowTheQuantumAndTheScreenshotShowsTheTab)
{
    StStudy s(81);
    auto frame = make(s);
    TQtFrame& f = *frame;
    // The page built these quanta itself: (81 - 1) / 8 = 10.
    ASSERT_EQ(s.Results().QtQuants.Count(), 10);
    // QTc 1003 is in tenths of a 4 ms sample: 1003 * 4 / 10 = 401.2, cut to 401. The plain QT
    // below is in whole samples, 100 * 4 = 400.
    EXPECT_EQ(f.QuantumTab().QuantGrid->item(12, 1)->text(), QStringLiteral("401 мс"));
    EXPECT_EQ(f.QuantumTab().QuantGrid->item(6, 1)->text(), QStringLiteral("400 мс"));
    // Rows 5 and 11 are the group captions, which take both columns.
    EXPECT_EQ(f.QuantumTab().QuantGrid->columnSpan(5, 0), 2);
    EXPECT_EQ(f.QuantumTab().QuantGrid->columnSpan(11, 0), 2);
    EXPECT_TRUE(f.QuantView()->Marks.empty());

    f.ShowMarkCheck->click();
    EXPECT_EQ(f.QuantView()->Marks.size(), 5u);
    f.QuantPopupView3D->trigger();
    EXPECT_FALSE(f.QuantView()->Images.empty());
    // Beat 44 is in quantum 5, which has neighbours on both sides for the three-dimensional view.
    f.SetPosition(StStudy::BeatAt(44));
    QApplication::processEvents();
    componenttest::SaveScreenshot(f, QStringLiteral("qt-quantum-tab"));

    // The hint names the lead under the pointer and the measuring key.
    const int y = f.QuantView()->Baselines[1];
    // The pointer is put exactly on the baseline of the lead with index 1, so the hint reads an
    // offset of 0,00 and numbers the lead from one, as 2.
    f.QuantPaintMouseMove(Qt::NoButton, 200, y);
    EXPECT_EQ(f.QuantPaint->statusTip(),
        QStringLiteral("Отведение № 2     Смещение от базовой линии: 0,00 мВ     <Ctrl> - измеритель"));
    // The key events go straight to the page's handlers, so the test does not depend on which
    // widget has the focus. The measuring tool lasts only while Ctrl is held: mode 3 on the press,
    // 0 again on the release.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    f.MainKeyDown(&down);
    EXPECT_EQ(f.QuantView()->ToolMode, 3);
    EXPECT_EQ(f.QuantPaint->cursor().shape(), Qt::BitmapCursor);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    f.MainKeyUp(&up);
    EXPECT_EQ(f.QuantView()->ToolMode, 0);
}

TEST_F(QtQuantTabTest, TheQuantumShowsItsClockTime)
{
    // The study starts at 09:30:00; quantum 5 begins at beat 40, 36 s into it.
    StStudy s(81);
    auto frame = make(s);
    // Beat 44 is inside the quantum. The time expected is that of its first beat, not of the
    // position.
    frame->SetPosition(StStudy::BeatAt(44));
    const TQuantView& view = *frame->QuantView();
    EXPECT_EQ(render::QuantTimeText(view.Study, view.QuantumPosition), QStringLiteral("09:30:36"));
}

TEST_F(QtQuantTabTest, PlayerRunsToTheLastQuantumAndStopsThere)
{
    StStudy s(41); // five QT quanta
    auto frame = make(s);
    TQtFrame& f = *frame;
    f.QuantumTab().PlayerControls.ForwardButton->click();
    EXPECT_EQ(playTimer().Interval(), 255);
    std::vector<std::int32_t> visited;
    // The bound of ten ticks keeps the loop finite should the player fail to stop its timer.
    for (int tick = 0; tick < 10 && playTimer().IsActive(); ++tick) {
        playTimer().Fire();
        visited.push_back(s.Results().QtQuantIndexAt(f.Position()));
    }
    // Playback starts in quantum 0. The fifth tick finds no quantum after 4, so the position stays
    // there and the timer stops, which ends the loop before the bound.
    EXPECT_EQ(visited, (std::vector<std::int32_t> { 1, 2, 3, 4, 4 }));
    EXPECT_EQ(f.QuantumTab().PlayDirection, 0);
    f.QuantumTab().PlayerControls.PrevButton->click();
    EXPECT_EQ(s.Results().QtQuantIndexAt(f.Position()), 3);
}

TEST_F(QtQuantTabTest, SelectionBoxesActWhenCheckedAndClearASecondLater)
{
    StStudy s(41);
    auto frame = make(s);
    TQtFrame& f = *frame;
    // The mask is changed after the page is up, because measuring would set it back to 0xFF. Bits
    // 1, 3 and 4 are set, and quantum 0 begins at beat 0, so these are also the numbers of the
    // complexes selected.
    s.Results().QtQuants[0]->ComplexMask = 0b00011010u;
    TSelector& selection = *s.Study().Selection;

    f.QuantumTab().PlayerControls.SelCompCheck->click();
    EXPECT_EQ(selection.Complexes, (std::vector<std::int32_t> { 1, 3, 4 }));
    EXPECT_EQ(m_selections, 1);
    EXPECT_TRUE(focusTimer().IsActive());
    EXPECT_EQ(focusTimer().Interval(), 1000);
    // Taking the whole quantum replaces the list of complexes by one interval, which begins 40
    // samples before the first beat.
    f.QuantumTab().PlayerControls.SelQuantCheck->click();
    EXPECT_TRUE(f.QuantumTab().PlayerControls.SelCompCheck->isChecked()); // the other box is left alone
    EXPECT_EQ(selection.GetStart(), StStudy::BeatAt(0) - 40);
    // Firing the timer clears both boxes. That unchecking must not be taken for a new command, so
    // the count of selections stays at 2.
    focusTimer().Fire();
    EXPECT_FALSE(f.QuantumTab().PlayerControls.SelQuantCheck->isChecked());
    EXPECT_FALSE(f.QuantumTab().PlayerControls.SelCompCheck->isChecked());
    EXPECT_FALSE(focusTimer().IsActive());
    EXPECT_EQ(selection.GetIntervalCount(), 1); // the selection stays
    EXPECT_EQ(m_selections, 2);

    // Unchecking by hand does nothing either.
    f.QuantumTab().PlayerControls.SelQuantCheck->click();
    // The first click checks the box and selects, taking the count from 2 to 3; this second one
    // unchecks it and adds nothing.
    f.QuantumTab().PlayerControls.SelQuantCheck->click();
    EXPECT_EQ(selection.GetIntervalCount(), 1);
    EXPECT_EQ(m_selections, 3);
}

TEST_F(QtQuantTabTest, LeadsOfTheAnalysisAreChosenInTheListAndThePopups)
{
    StStudy s(41);
    auto frame = make(s);
    TQtFrame& f = *frame;
    TRecognize& r = s.Results();
    // Showing the page has already measured the quanta, so only growth beyond this count proves a
    // new measuring.
    const int measuredBefore = g_qfqMeasured;

    f.LeadsCheck->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(r.QtLeads[1], 0);
    EXPECT_EQ(r.QtDirty, 0); // the page rebuilt and measured again
    EXPECT_GT(g_qfqMeasured, measuredBefore);
    EXPECT_EQ(m_modified, 1);

    // The popups show the same choice; unchecking there stores it and mirrors it in the list.
    f.QuantumTab().QuantPopup->aboutToShow();
    QList<QAction*> leads = f.QuantPopupLeads->actions();
    EXPECT_FALSE(leads[1]->isChecked());
    EXPECT_TRUE(leads[2]->isChecked());
    // After this only lead 0 is still in the analysis, which sets up the refusal below.
    leads[2]->trigger();
    EXPECT_EQ(r.QtLeads[2], 0);
    EXPECT_EQ(f.LeadsCheck->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(m_modified, 2);

    // The last lead stays, in the list and in a popup, and nothing changes.
    f.LeadsCheck->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(f.LeadsCheck->item(0)->checkState(), Qt::Checked);
    f.TrendsTab().TrendPopup->aboutToShow();
    f.TrendPopupLeads->actions()[0]->trigger();
    EXPECT_TRUE(f.TrendPopupLeads->actions()[0]->isChecked());
    EXPECT_EQ(r.QtLeads[0], 1);
    EXPECT_EQ(m_modified, 2);
    EXPECT_EQ(r.QtDirty, 0);
}

TEST_F(QtQuantTabTest, PopupsFollowTheirControls)
{
    StStudy s(41, 1); // one lead
    auto frame = make(s);
    TQtFrame& f = *frame;

    f.TrendsTab().TrendPopup->aboutToShow();
    const QList<QAction*> leads = f.TrendPopupLeads->actions();
    // Actions exist for all three leads, but only those the study has can be chosen.
    EXPECT_TRUE(leads[0]->isEnabled());
    EXPECT_FALSE(leads[1]->isEnabled());
    EXPECT_FALSE(leads[2]->isEnabled());
    EXPECT_TRUE(f.TrendPopupVisual->actions()[1]->isChecked()); // the form's "Корригированные хар-ки QT"
    EXPECT_TRUE(f.TrendsTab().PopupMeans->actions()[3]->isChecked());
    // From here the popup drives the controls. An action's place in its menu equals the combo's
    // index, so the two lists have to keep the same order.
    f.TrendsTab().PopupMeans->actions()[1]->trigger();
    EXPECT_EQ(f.TrendsTab().Params.MeanCombo->currentIndex(), 1);
    f.TrendPopupVisual->actions()[2]->trigger();
    EXPECT_EQ(f.VisualCombo->currentIndex(), 2);
    f.TrendsTab().PopupFixHrt->trigger();
    EXPECT_TRUE(f.TrendsTab().Params.FixHrtCheck->isChecked());

    // The page is on the quantum tab here, which is why the correlation popup offers neither
    // action.
    f.CorrelationTab().RegressPopup.Menu->aboutToShow();
    EXPECT_FALSE(f.CorrelationTab().RegressPopup.Change->isEnabled()); // the axes are off away from the correlation tab
    EXPECT_FALSE(f.CorrelationTab().RegressPopup.Report->isEnabled());

    f.QuantumTab().QuantPopup->aboutToShow();
    EXPECT_TRUE(f.QuantPopupView3D->isEnabled());
    EXPECT_TRUE(f.QuantPopupGoto->isEnabled());
    EXPECT_TRUE(f.QuantPopupAddReport->isEnabled()); // a study with beats takes quanta into the report
}
