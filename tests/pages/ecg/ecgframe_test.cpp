/*
 * Drives a TEcgFrame with mouse, key and wheel events and direct calls, then checks the strip
 * painter, the controls, the beat list and the selection. The base fixture builds a two-minute
 * synthetic study, hands it to the frame through the context kit and leaves the strip at sample
 * 7500. Tests act on the widgets and read the outcome from the study, settings and frame they
 * share. Fakes answer for the scale dialog and record the analysis requests that follow an edit.
 * EcgFrameEditTest adds the menus and hot keys; there a hover or a popup call comes before the
 * command, because it settles which complex the command acts on.
 */
#include "pages/ecg/ecgframe.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QWidgetAction>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "widgets/controls/collapsepanel.h"
#include "dialogs/setup/userscalewnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "pages/ecg/ecgmenus.h"
#include "render/strip/ecgview.h"
#include "study/recognize/beats/selector.h"
#include "support/pagecontextkit.h"
#include "support/studybuilder.h"
#include "support/widgetevents.h"
#include "tests/pages/beateditrecorder.h"

namespace {

using testsupport::MoveMouseTo;
using testsupport::Snapshot;

// Answers the frame's scale questions from preset fields, so that no window opens and a test
// decides between Cancel, a one-time value and a kept one.
class ScaleAnswer : public IUserScaleDialog
{
public:
    bool Accept = false;
    int Answer = 0;
    bool Keep = false;
    int Calls = 0;

    // The value is written on acceptance alone; after a refusal the caller still holds the number
    // it passed in.
    bool Execute(bool amplitudeMode, int& value) override
    {
        // Counted before the Accept check, so that a cancelled request shows up in Calls as well.
        ++Calls;
        if (!Accept)
            return false;
        value = Answer;
        if (Keep) { // the dialog puts a kept value into the program's list
            // Settings has to point at the frame's own settings before Keep is set, because it is
            // dereferenced here without a check.
            std::vector<int>& list = amplitudeMode ? Settings->Amplitudes : Settings->Speeds;
            // A kept value is stored negated and the list is sorted by magnitude: 15 added to 5,
            // 10, 20 gives 5, 10, -15, 20. A plain sort would put -15 first.
            list.push_back(-Answer);
            std::stable_sort(list.begin(), list.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
        }
        return true;
    }
    TAppSettings* Settings = nullptr;
};

// Sends the event synchronously, so its handlers have run when this returns. The button is the one
// that changed and held is the state after the change: Left and Left for a press, NoButton and
// Left for a drag, Left and NoButton for a release.
void mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

std::vector<QString> itemTexts(const QComboBox* combo)
{
    std::vector<QString> texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.push_back(combo->itemText(i));
    return texts;
}

// 250 samples a second for 120 seconds make 30,000 samples, the number that the scroll range and
// the end-of-recording checks rely on.
testsupport::SyntheticOptions study(int leads)
{
    testsupport::SyntheticOptions options;
    options.Frames = 250 * 120;
    options.Leads = leads;
    options.PvcEvery = 7;
    return options;
}

// Members are destroyed in reverse order, so the frame, declared last, goes first while the study,
// the kit and the fakes it points to still exist. The settings and colors references need the kit
// declared before them.
class EcgFrameTest : public ::testing::Test
{
protected:
    // The lead count is a parameter because the study is built in the initializer list, before a
    // derived fixture could change anything.
    explicit EcgFrameTest(int leads = 3)
        : built(study(leads))
    {
    }

    // The fake dialog is in place before Initialize, and the position is set after Update has
    // applied the study and the scales. Position 7500 is 30 seconds in, far enough from both ends
    // for the tests to scroll either way.
    void SetUp() override
    {
        frame = std::make_unique<TEcgFrame>(kit.Context(*built.Study));
        frame->Modes().SetScaleDialog(&scaleDialog);
        frame->Initialize();
        frame->ResetLeadChecks();
        frame->resize(1000, 480);
        frame->show();
        frame->RestoreLayout();
        frame->Update();
        frame->SetPosition(7500);
        // Delivers the layout and paint events still queued from show, so that the widget sizes
        // the tests read are settled.
        QApplication::processEvents();
    }

    // Valid after SetUp, which creates the frame; the painter is asked for on each call and not
    // cached.
    render::TEcgView& strip() { return *frame->StripPainter(); }
    TComplexList& beats() { return built.Study->Results->Complexes; }
    // The beat nearest the middle of the strip.
    const TComplex& middleBeat() { return *beats()[beats().FindNearestComplexIndex(frame->Position())]; }

    // Items 0 to 2 are the leads and item 3 is the pacemaker channel, which the default study
    // lacks.
    bool checked(int item) const { return frame->Modes().LeadsCheck->item(item)->checkState() == Qt::Checked; }
    bool enabled(int item) const { return (frame->Modes().LeadsCheck->item(item)->flags() & Qt::ItemIsEnabled) != 0; }

    testsupport::BuiltStudy built;
    testsupport::PageContextKit kit;
    TAppSettings& settings = kit.Settings;
    TColorTable& colors = kit.Colors;
    ScaleAnswer scaleDialog;
    BeatEditRecorder reruns;
    std::unique_ptr<TEcgFrame> frame;
};

TEST_F(EcgFrameTest, ShowsTheStripWithItsScalesLeadsAndScrollBar)
{
    // Three scales come from the settings, and the last item, index 3, asks for another one. Tests
    // that choose index 3 depend on this count.
    EXPECT_EQ(
        itemTexts(frame->Modes().AmplCombo), (std::vector<QString> { "5 мм/мВ", "10 мм/мВ", "20 мм/мВ", "Другая..." }));
    EXPECT_EQ(itemTexts(frame->Modes().SpeedCombo),
        (std::vector<QString> { "12,5 мм/сек", "25 мм/сек", "50 мм/сек", "Другая..." }));
    EXPECT_EQ(frame->Modes().AmplCombo->currentText(), "10 мм/мВ");
    EXPECT_EQ(frame->Modes().SpeedCombo->currentText(), "25 мм/сек");
    // Speeds are held in tenths of a millimetre per second, which keeps 12,5 an integer: 125
    // stands for 12.5 and 250 for 25. Amplitudes are held in whole units.
    EXPECT_EQ(frame->Modes().SpeedCombo->itemData(0).toInt(), 125);
    EXPECT_EQ(strip().Amplitude, 10);
    EXPECT_EQ(strip().Speed, 250);
    for (int item = 0; item < 3; ++item) {
        EXPECT_TRUE(enabled(item));
        EXPECT_TRUE(checked(item));
    }
    EXPECT_FALSE(enabled(3)) << "no pacemaker channel";
    EXPECT_FALSE(checked(3));
    EXPECT_EQ(frame->Modes().LeadsCheck->currentRow(), 0);
    EXPECT_TRUE(frame->Modes().DisclCheck->isEnabled());
    EXPECT_TRUE(frame->EcgScroll->isEnabled());
    EXPECT_EQ(frame->EcgScroll->maximum(), 250 * 120);
    EXPECT_EQ(frame->EcgScroll->singleStep(), 250);
    // A page of the scroll bar is 15000 / 250 = 60 seconds, unlike the Page keys on the strip,
    // which move by what is visible.
    EXPECT_EQ(frame->EcgScroll->pageStep(), 15000);
    EXPECT_EQ(strip().Width, frame->EcgPaint->width());
    EXPECT_EQ(strip().Height, frame->EcgPaint->height());
    EXPECT_EQ(frame->CollapsiblePanels(),
        (QList<TCollapsePanel*> {
            frame->Modes().ModesPanel, frame->Correction().CorrectPanel, frame->Report().ReportPanel }));
    // The expected values are halves by integer division: 5 gives 2 and 125 gives 62. For 20 the
    // half, 10, is also the next lower scale in the list.
    EXPECT_EQ(frame->Modes().LowerAmplitude(5), 2);
    EXPECT_EQ(frame->Modes().LowerAmplitude(20), 10);
    EXPECT_EQ(frame->Modes().LowerSpeed(125), 62);
    Snapshot(*frame, "ecgframe-strip");
}

TEST_F(EcgFrameTest, TheScrollBarAndThePositionFollowEachOther)
{
    frame->EcgScroll->setValue(5000);
    EXPECT_EQ(frame->Position(), 5000);
    EXPECT_EQ(strip().Position, 5000);
    // The opposite direction: a position set by code has to reach the scroll bar as well as the
    // painter.
    frame->SetPosition(9000);
    EXPECT_EQ(frame->EcgScroll->value(), 9000);
    EXPECT_EQ(strip().Position, 9000);
}

// The keys of the strip (once clicked, it holds the focus) and the wheel over it move the strip:
// Page Up and Page Down a screen (in the disclosure view the rows it shows), the arrows a second,
// a wheel notch a second for each line the system scrolls a notch, the fine turns of a
// high-resolution wheel adding up. Nothing moves while a tool is active.
TEST_F(EcgFrameTest, KeysAndTheWheelMoveTheStrip)
{
    EXPECT_EQ(frame->EcgPaint->focusPolicy(), Qt::ClickFocus);
    // A new key event counts as accepted, so it is ignored first; afterwards isAccepted is true if
    // a handler took the key on purpose. This tells a key that was used from one that passed on.
    const auto key = [this](int code) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(frame->EcgPaint, &event);
        return event.isAccepted();
    };
    // Angles are in eighths of a degree and 120 is one notch; negative means toward the user. The
    // pixel delta is left empty, so the angle is all the handler has to go by.
    const auto wheel = [this](int angle) {
        const QPointF at(300, 80);
        QWheelEvent event(at, frame->EcgPaint->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(frame->EcgPaint, &event);
    };
    // The samples across the strip's width are computed from the painter, because they depend on
    // the scale in pixels and not just on the widget's size.
    const std::int32_t screen = strip().XToSample(strip().Width) - strip().XToSample(0);
    ASSERT_GT(screen, 250 * 10) << "25 mm/s on a strip of 1000 pixels";
    // With three lines a notch this is 750 samples, but the number follows the system setting, so
    // it is read and not written out.
    const std::int32_t notch = 250 * QApplication::wheelScrollLines();
    struct Case
    {
        int key;
        std::int32_t moved;
    };
    const Case cases[] = {
        { Qt::Key_PageDown, screen },
        { Qt::Key_PageUp, -screen },
        { Qt::Key_Right, 250 },
        { Qt::Key_Down, 250 },
        { Qt::Key_Left, -250 },
        { Qt::Key_Up, -250 },
    };
    for (const Case& c : cases) {
        // Each case starts again from the middle of the 30,000 samples, which leaves room both
        // ways and keeps one move from affecting the next.
        frame->SetPosition(15000);
        EXPECT_TRUE(key(c.key)) << c.key;
        EXPECT_EQ(frame->Position(), 15000 + c.moved) << c.key;
        EXPECT_EQ(frame->EcgScroll->value(), frame->Position()) << c.key;
    }
    // A screen back from 100 would be negative, so the position has to stop at 0.
    frame->SetPosition(100);
    key(Qt::Key_PageUp);
    EXPECT_EQ(frame->Position(), 0) << "not before the start";
    EXPECT_FALSE(key(Qt::Key_A)) << "other keys pass on";

    frame->SetPosition(15000);
    wheel(-120);
    EXPECT_EQ(frame->Position(), 15000 + notch) << "turned toward the user: on in time";
    wheel(120);
    EXPECT_EQ(frame->Position(), 15000);
    // Each turn of 30 is a quarter of a notch. Rounding every turn by itself could lose the
    // movement, so the fractions have to be carried from event to event.
    for (int turn = 0; turn < 4; ++turn)
        wheel(-30);
    EXPECT_EQ(frame->Position(), 15000 + notch) << "four quarter notches make a notch";

    // The large scales keep the number of samples on the page small, so that one Page Down from
    // 15000 still fits in the recording.
    frame->Modes().AmplCombo->setCurrentIndex(2); // 20 mm/mV and 50 mm/s: a few rows of a few seconds
    frame->Modes().SpeedCombo->setCurrentIndex(2);
    frame->Modes().DisclCheck->click();
    ASSERT_TRUE(strip().Disclosure);
    frame->SetPosition(15000);
    // LastVisible is itself shown, hence the + 1: a view of samples 15000 to 17999 shows 3000.
    const std::int32_t shown = strip().LastVisible - strip().FirstVisible + 1;
    const std::int32_t row = strip().XToSample(strip().Width) - strip().XToSample(0);
    EXPECT_GT(shown, 2 * row) << "rows of the strip's width";
    // Without this guard a stop at the end of the recording could be mistaken for a wrong page
    // length.
    ASSERT_LT(15000 + shown, 250 * 120);
    key(Qt::Key_PageDown);
    EXPECT_EQ(frame->Position(), 15000 + shown);
    frame->Modes().DisclCheck->click();

    // KeyDown and KeyUp take the key by reference and may set it to 0, so a variable is needed in
    // place of the constant.
    int ctrl = Qt::Key_Control;
    frame->KeyDown(ctrl, Qt::ControlModifier);
    frame->SetPosition(15000);
    // The key is refused while the caliper is on. Had it moved the strip, the position after the
    // wheel turn would be off by a screen.
    EXPECT_FALSE(key(Qt::Key_PageDown));
    wheel(-120);
    EXPECT_EQ(frame->Position(), 15000 + notch) << "the wheel is not a key: the caliper stays";
    frame->KeyUp(ctrl, Qt::NoModifier);
}

TEST_F(EcgFrameTest, LeadChecksReachThePainterAndOneLeadStaysChecked)
{
    frame->Modes().LeadsCheck->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(strip().ShowLead2);
    frame->Modes().LeadsCheck->item(0)->setCheckState(Qt::Unchecked);
    // With the last check gone, the item that comes back is the current row, 0, and not item 2,
    // which was unchecked last.
    frame->Modes().LeadsCheck->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(checked(0)) << "the selected item is checked again";
    EXPECT_TRUE(strip().ShowLead1);
    EXPECT_FALSE(strip().ShowLead3);

    frame->Modes().LeadsCheck->setCurrentRow(3);
    EXPECT_EQ(frame->Modes().LeadsCheck->currentRow(), 0) << "a disabled item is not selected";
    // Selecting a row is separate from checking it: lead 3 is unchecked by now and still becomes
    // the active lead, counted from 0.
    frame->Modes().LeadsCheck->setCurrentRow(2);
    EXPECT_EQ(strip().ActiveLead, 2) << "the disclosure view's lead";
}

// The program's page opens the scale window itself: "Другая..." shows it modally over the page
// with the current amplitude, and its Cancel leaves the scale as it was.
TEST_F(EcgFrameTest, OtherScaleOpensTheScaleWindow)
{
    // Replaces the fake dialog that SetUp installed.
    frame->UseScaleWindow();
    bool shown = false;
    bool amplitudeMode = false;
    int value = 0;
    // Choosing the item below blocks in the window's modal loop, so the answer is queued
    // beforehand and runs inside that loop. The locals captured by reference are still alive then,
    // because the choice returns after the window closes.
    QTimer::singleShot(0, [&] {
        // The cast gives null for no window or for one of another type; shown then stays false and
        // the check below reports it.
        auto* window = dynamic_cast<TUserScaleWnd*>(QApplication::activeModalWidget());
        if (window == nullptr)
            return;
        shown = true;
        amplitudeMode = window->AmplitudeMode;
        value = window->Value;
        // The page treats result 2 as Cancel: the combo goes back to index 1 and the amplitude
        // stays 10. It differs from QDialog::Rejected, which is 0.
        window->done(2);
    });
    frame->Modes().AmplCombo->setCurrentIndex(3);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(amplitudeMode);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(frame->Modes().AmplCombo->currentIndex(), 1);
    EXPECT_EQ(strip().Amplitude, 10);
    EXPECT_EQ(scaleDialog.Calls, 0) << "the page's own window, not the fake";
}

TEST_F(EcgFrameTest, OtherScaleCancelledOrAccepted)
{
    // Accept is still false, so this request is refused and the combo has to leave the item that
    // was just chosen.
    frame->Modes().AmplCombo->setCurrentIndex(3);
    EXPECT_EQ(scaleDialog.Calls, 1);
    EXPECT_EQ(frame->Modes().AmplCombo->currentIndex(), 1) << "cancelled: the previous amplitude's item";
    EXPECT_EQ(strip().Amplitude, 10);

    scaleDialog.Accept = true;
    scaleDialog.Answer = 15;
    // Keep makes the fake change the list while the frame waits for the answer, so the combo has
    // to be refilled before the new scale's item can be chosen.
    scaleDialog.Keep = true;
    scaleDialog.Settings = &settings;
    frame->Modes().AmplCombo->setCurrentIndex(3);
    EXPECT_EQ(strip().Amplitude, 15);
    EXPECT_EQ(frame->Modes().AmplCombo->currentText(), "15 мм/мВ");
    // Four scales and the item for another one, which has moved from index 3 to index 4. The speed
    // list is unchanged, so index 3 still asks for a speed below.
    EXPECT_EQ(frame->Modes().AmplCombo->count(), 5);
    EXPECT_EQ(settings.Amplitudes, (std::vector<int> { 5, 10, -15, 20 }));

    scaleDialog.Keep = false;
    // 37 mm/s in tenths. It is not kept and no item matches it, so the combo stays on the item for
    // another scale while the strip uses 370.
    scaleDialog.Answer = 370;
    frame->Modes().SpeedCombo->setCurrentIndex(3);
    EXPECT_EQ(strip().Speed, 370);
    EXPECT_EQ(frame->Modes().SpeedCombo->currentText(), "Другая...");
    // The three calls so far are the cancelled one, the amplitude and the speed. Update meets a
    // combo resting on the asking item and has to reuse the value without asking again.
    frame->Update();
    EXPECT_EQ(scaleDialog.Calls, 3) << "Update re-applies without the dialog";
    EXPECT_EQ(strip().Speed, 370);
    EXPECT_EQ(strip().Amplitude, 15);
}

TEST_F(EcgFrameTest, TheComplexUnderThePointerIsFramedAndADoubleClickSelectsIt)
{
    const TComplex& beat = middleBeat();
    // The y of 60 is just a height on the strip; a complex is found by its place in time, whereas
    // a candidate peak needs the pointer on the trace.
    const QPoint over(strip().SampleToX(beat.Position), 60);
    MoveMouseTo(frame->EcgPaint, over);
    ASSERT_TRUE(frame->Highlighted());
    // The hover reports the position of the complex itself and not the sample under the pixel, so
    // exact equality holds despite the rounding to pixels.
    EXPECT_EQ(frame->HoverSample(), beat.Position);
    // repaint draws at once, where update would wait for the event loop and leave the canvas as it
    // was.
    frame->EcgPaint->repaint();
    EXPECT_NE(frame->StripCanvas(), strip().Buffer) << "the frame is drawn over the strip";
    Snapshot(*frame, "ecgframe-highlight");

    mouse(frame->EcgPaint, QEvent::MouseButtonDblClick, over, Qt::LeftButton, Qt::LeftButton);
    const TSelector& selection = *built.Study->Selection;
    ASSERT_EQ(selection.Complexes.size(), 1u);
    EXPECT_EQ(selection.Complexes[0], beats().IndexOf(&beat));
    // CurrentIndex counts within the selected complexes, not within the whole beat list, so the
    // single selected one is 0.
    EXPECT_EQ(frame->CurrentIndex, 0);
    EXPECT_FALSE(frame->DoubleClicked);
}

TEST_F(EcgFrameTest, NothingIsHighlightedUnderAModalDialog)
{
    // As a local, the dialog is destroyed before its parent frame, which otherwise would delete it
    // too. It is opened with show and not exec, so the test goes on while it is modal.
    QDialog dialog(frame.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    MoveMouseTo(frame->EcgPaint, QPoint(strip().SampleToX(middleBeat().Position), 60));
    EXPECT_FALSE(frame->Highlighted());
    dialog.close();
}

TEST_F(EcgFrameTest, ACandidatePeakBetweenComplexesIsFramed)
{
    const TComplex& beat = middleBeat();
    const render::TSignalFrames signal(built.Study->Signal.get());
    // Along lead 1's trace from the beat's extent end towards the next beat.
    for (std::int32_t s = formats::ComplexEnd(beat) + 6; s < formats::ComplexEnd(beat) + 60; ++s) {
        // The y comes from the signal's value, so the pointer runs along the trace itself. The
        // search covers 6 to 59 samples past the extent, about 24 to 236 ms, and stops at the
        // first peak found.
        MoveMouseTo(frame->EcgPaint, QPoint(strip().SampleToX(s), strip().LeadValueToY(signal.Value(s, 0), 0)));
        if (frame->Highlighted())
            break;
    }
    // Also catches a search that ran to its end without a highlight; the checks below would then
    // read a stale pointer state.
    ASSERT_TRUE(frame->Highlighted());
    EXPECT_TRUE(frame->Pointer()->Candidate);
    EXPECT_GT(frame->HoverSample(), formats::ComplexEnd(beat));
    frame->EcgPaint->repaint();
    Snapshot(*frame, "ecgframe-candidate");
}

TEST_F(EcgFrameTest, ASelectionDraggedToTheEdgeKeepsScrollingButNotInTheDisclosureView)
{
    const int y = 80;
    mouse(frame->EcgPaint, QEvent::MouseButtonPress, QPoint(400, y), Qt::LeftButton, Qt::LeftButton);
    // The last pixel column counts as the edge. The move itself already scrolls, which is why the
    // position has passed 7500 before any tick.
    mouse(frame->EcgPaint, QEvent::MouseMove, QPoint(strip().Width - 1, y), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(frame->MouseTimer->isActive());
    EXPECT_EQ(frame->MouseTimer->interval(), 20);
    const std::int32_t first = frame->Position();
    EXPECT_GT(first, 7500);
    // Called directly in place of waiting 20 ms. No event loop runs between these lines, so the
    // timer cannot add a tick of its own.
    frame->MouseTimerTimer();
    EXPECT_GT(frame->Position(), first) << "each tick scrolls on";
    EXPECT_TRUE(frame->MouseTimer->isActive());
    // The release stops the timer and turns the drag into one selected interval; a timer left
    // running would keep scrolling with no button held.
    mouse(frame->EcgPaint, QEvent::MouseButtonRelease, QPoint(strip().Width - 1, y), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(frame->MouseTimer->isActive());
    EXPECT_EQ(built.Study->Selection->GetIntervalCount(), 1);

    frame->Modes().DisclCheck->click();
    ASSERT_TRUE(strip().Disclosure);
    Snapshot(*frame, "ecgframe-disclosure");
    // The same drag again, on a view where rows follow each other and the right edge is no reason
    // to scroll.
    mouse(frame->EcgPaint, QEvent::MouseButtonPress, QPoint(400, y), Qt::LeftButton, Qt::LeftButton);
    mouse(frame->EcgPaint, QEvent::MouseMove, QPoint(strip().Width - 1, y), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(frame->MouseTimer->isActive());
    mouse(frame->EcgPaint, QEvent::MouseButtonRelease, QPoint(strip().Width - 1, y), Qt::LeftButton, Qt::NoButton);
}

TEST_F(EcgFrameTest, ModifierKeysStartAndEndTheTools)
{
    // The modes seen here are 0 for idle, 3 for the caliper on Ctrl and 4 for the tool on Alt.
    // Each KeyUp has to name the key that started the tool, or the mode stays.
    int key = Qt::Key_Control;
    frame->KeyDown(key, Qt::ControlModifier);
    EXPECT_EQ(strip().Tools().ToolMode, 3);
    key = Qt::Key_Shift;
    frame->KeyDown(key, Qt::ShiftModifier);
    EXPECT_EQ(strip().Tools().ToolMode, 3) << "no other tool while one is active";
    frame->KeyUp(key, Qt::NoModifier);
    EXPECT_EQ(strip().Tools().ToolMode, 3) << "releasing Shift leaves the caliper";
    key = Qt::Key_Control;
    frame->KeyUp(key, Qt::NoModifier);
    EXPECT_EQ(strip().Tools().ToolMode, 0) << "releasing Ctrl ends it";

    key = Qt::Key_Alt;
    frame->KeyDown(key, Qt::AltModifier);
    EXPECT_EQ(strip().Tools().ToolMode, 4);
    EXPECT_EQ(key, 0) << "Alt is consumed";
    // Set again because KeyDown turned it to 0; passing that on would not end the tool.
    key = Qt::Key_Alt;
    frame->KeyUp(key, Qt::NoModifier);
    EXPECT_EQ(strip().Tools().ToolMode, 0);

    // The caliper measured with Ctrl held.
    key = Qt::Key_Control;
    frame->KeyDown(key, Qt::ControlModifier);
    mouse(frame->EcgPaint, QEvent::MouseButtonPress, QPoint(300, 80), Qt::LeftButton, Qt::LeftButton);
    mouse(frame->EcgPaint, QEvent::MouseMove, QPoint(420, 50), Qt::NoButton, Qt::LeftButton);
    mouse(frame->EcgPaint, QEvent::MouseButtonRelease, QPoint(420, 50), Qt::LeftButton, Qt::NoButton);
    // The measurement stays on the strip after the mouse button is released, as long as Ctrl is
    // held.
    EXPECT_TRUE(strip().Tools().CaliperShown);
    Snapshot(*frame, "ecgframe-caliper");
    frame->KeyUp(key, Qt::NoModifier);
}

TEST_F(EcgFrameTest, AHeaderMarkDraggedMovesTheComplexAndTellsTheMainWindow)
{
    std::vector<int> fired;
    reruns.Call = [&](int quiet) { fired.push_back(quiet); };
    frame->BeatEditAnalysis = &reruns;
    const TComplex& beat = middleBeat();
    // Index and old position are copied before the edit, so that the later checks look at whatever
    // complex then stands at this place in the list.
    const std::int32_t index = beats().IndexOf(&beat);
    const std::int32_t before = beat.Position;
    const int x = strip().SampleToX(before);

    MoveMouseTo(frame->HeaderPaint, QPoint(x, 8));
    ASSERT_TRUE(frame->HeaderMarks()->Focused);
    // A press and release without movement has to count as a click: no analysis is requested and
    // the complex stays put.
    mouse(frame->HeaderPaint, QEvent::MouseButtonPress, QPoint(x, 8), Qt::LeftButton, Qt::LeftButton);
    mouse(frame->HeaderPaint, QEvent::MouseButtonRelease, QPoint(x, 8), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(fired.empty()) << "a release on the start changes nothing";
    EXPECT_EQ(beats()[index]->Position, before);

    mouse(frame->HeaderPaint, QEvent::MouseButtonPress, QPoint(x, 8), Qt::LeftButton, Qt::LeftButton);
    mouse(frame->HeaderPaint, QEvent::MouseMove, QPoint(x + 6, 8), Qt::NoButton, Qt::LeftButton);
    frame->EcgPaint->repaint();
    const int lineX = strip().SampleToX(frame->HeaderMarks()->Sample);
    // The drag line goes on the canvas over the strip and not into the buffer, so the two images
    // differ in this column.
    EXPECT_NE(frame->StripCanvas().pixel(lineX, 5), strip().Buffer.pixel(lineX, 5)) << "the drag line";
    Snapshot(*frame, "ecgframe-headerdrag");
    mouse(frame->HeaderPaint, QEvent::MouseButtonRelease, QPoint(x + 6, 8), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(fired, (std::vector<int> { 0 }));
    // The shift is the distance the pointer travelled in samples. The offset between pointer and
    // mark at the press is kept, so the mark does not jump to the pointer.
    EXPECT_EQ(beats()[index]->Position, before + strip().XToSample(x + 6) - strip().XToSample(x));
}

TEST_F(EcgFrameTest, SelectionChangedFindsTheComplexAtThePosition)
{
    const TComplex& beat = middleBeat();
    frame->SetPosition(beat.Position);
    TSelector& selection = *built.Study->Selection;
    // Beat 0 is added as well, so that the expected index is 1 and cannot be confused with a
    // default of 0.
    selection.AddComplex(beats()[0]);
    selection.AddComplex(&beat);
    frame->SelectionChanged();
    EXPECT_EQ(frame->CurrentIndex, 1);
    selection.Clear();
    frame->SelectionChanged();
    // With nothing selected the index is -1.
    EXPECT_EQ(frame->CurrentIndex, -1);
}

TEST_F(EcgFrameTest, UpdateClearsTheSelectionUnlessItIsKept)
{
    TSelector& selection = *built.Study->Selection;
    selection.SelectInterval(1000, 2000);
    frame->KeepSelection = true;
    // The flag is read during Update, so it has to be set before each call.
    frame->Update();
    EXPECT_EQ(selection.GetIntervalCount(), 1);
    frame->KeepSelection = false;
    frame->Update();
    EXPECT_EQ(selection.GetIntervalCount(), 0);
}

class EcgFrameOneLeadTest : public EcgFrameTest
{
protected:
    EcgFrameOneLeadTest()
        : EcgFrameTest(1)
    {
    }
};

TEST_F(EcgFrameOneLeadTest, OnlyTheFirstLeadIsOfferedAndItStaysChecked)
{
    EXPECT_TRUE(enabled(0));
    EXPECT_TRUE(checked(0));
    for (int item = 1; item < 4; ++item) {
        EXPECT_FALSE(enabled(item));
        EXPECT_FALSE(checked(item));
    }
    // The single lead is both the current row and the last one checked, so unchecking it is
    // undone.
    frame->Modes().LeadsCheck->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(checked(0)) << "checked again at once";
}

TEST_F(EcgFrameTest, AStudyWithoutEcgDisablesTheSignalControls)
{
    // The kind is changed on a finished study, so the checks are reset and the frame updated
    // again, in the order SetUp uses.
    built.Study->Kind = 0;
    frame->ResetLeadChecks();
    frame->Update();
    EXPECT_FALSE(frame->Modes().LeadsCheck->isEnabled());
    // All four items show a check here, even item 3, which is unchecked in a study with ECG; the
    // list as a whole is disabled.
    for (int item = 0; item < 4; ++item)
        EXPECT_TRUE(checked(item));
    EXPECT_FALSE(frame->Modes().DisclCheck->isEnabled());
    EXPECT_FALSE(frame->Modes().DisclCheck->isChecked());
    EXPECT_FALSE(frame->Modes().AmplCombo->isEnabled());
    EXPECT_FALSE(frame->Modes().SpeedCombo->isEnabled());
    EXPECT_FALSE(frame->EcgScroll->isEnabled());
    EXPECT_EQ(frame->Modes().LeadsCheck->currentRow(), -1);
    mouse(frame->EcgPaint, QEvent::MouseButtonPress, QPoint(300, 80), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(strip().Tools().ToolMode, 0) << "no selection drag on a study without ECG";
    mouse(frame->EcgPaint, QEvent::MouseButtonRelease, QPoint(300, 80), Qt::LeftButton, Qt::NoButton);
    Snapshot(*frame, "ecgframe-noecg");
}

// --- Editing: the strip, header and quick menus and the hot keys ---

class EcgFrameEditTest : public EcgFrameTest
{
protected:
    // The base SetUp comes first, because it creates the frame that gets the recorder.
    void SetUp() override
    {
        EcgFrameTest::SetUp();
        reruns.Call = [this](int quiet) { quiets.push_back(quiet); };
        frame->BeatEditAnalysis = &reruns;
    }
    // Also runs after a failed assertion, so a menu left open by a test does not stay on screen
    // for the next one.
    void TearDown() override
    {
        for (QMenu* menu : frame->findChildren<QMenu*>())
            menu->close();
    }

    TEcgMenus& menus() { return frame->Menus(); }
    QPoint at(std::int32_t sample, int y = 60) { return QPoint(strip().SampleToX(sample), y); }
    // Highlights the middle beat and rests the cursor on it; its index.
    int pointAtMiddleBeat()
    {
        // An index is returned and not a reference, because an edit may put another object in the
        // beat's place.
        const int index = beats().IndexOf(&middleBeat());
        const QPoint over = at(beats()[index]->Position);
        // The real cursor is moved along with the sent event, since code that asks QCursor for the
        // position would otherwise get a different point.
        QCursor::setPos(frame->EcgPaint->mapToGlobal(over));
        MoveMouseTo(frame->EcgPaint, over);
        // ASSERT needs a function returning void, so this one reports the failure and goes on.
        EXPECT_TRUE(frame->Highlighted());
        return index;
    }
    // The result differs from the given class in every case, so a retype is visible whatever the
    // beat was: V gives N, and N or another class gives V.
    static char otherClass(char own) { return own == 'V' ? 'N' : 'V'; }

    std::vector<int> quiets;
};

TEST_F(EcgFrameEditTest, TheStripMenuRetypesTheHighlightedComplexAndTellsTheMainWindow)
{
    const int index = pointAtMiddleBeat();
    const char own = beats()[index]->Class;
    const QPoint over = at(beats()[index]->Position);
    // Fits the items to the highlighted complex: its own class is hidden and insertion is off. The
    // menu is then shown with popup, which returns at once where exec would wait.
    frame->EcgMenuPopup(over);
    EXPECT_TRUE(frame->MenuShown);
    EXPECT_FALSE(menus().EcgMenuIns->isEnabled());
    EXPECT_TRUE(menus().EcgMenuType->isEnabled());
    EXPECT_EQ(menus().EcgMenuType->text(), "Тип комплекса");
    EXPECT_FALSE(menus().EcgMenuTypeItems[EcgClassItem(own)]->isVisible()) << "its own class";
    EXPECT_TRUE(menus().EcgMenuViolate->isEnabled());
    EXPECT_FALSE(menus().EcgMenuCompareSel->isEnabled());
    EXPECT_EQ(menus().EcgMenuTypeItems[0]->shortcut(), QKeySequence(Qt::Key_N));
    menus().EcgMenu->popup(frame->EcgPaint->mapToGlobal(over));
    Snapshot(*menus().EcgMenu, "ecgframe-menu");
    QMenu* violate = menus().EcgMenuViolate->menu();
    violate->popup(frame->EcgPaint->mapToGlobal(over + QPoint(200, 0)));
    Snapshot(*violate, "ecgframe-menu-violate");
    violate->close();
    menus().EcgMenu->close();

    // Works with the menu already closed, because the target was settled when the menu was
    // prepared.
    menus().EcgMenuTypeItems[EcgClassItem(otherClass(own))]->trigger();
    EXPECT_EQ(beats()[index]->Class, otherClass(own));
    EXPECT_EQ(quiets, (std::vector<int> { 0 }));
}

TEST_F(EcgFrameEditTest, TheHeaderMenuActsOnTheMarkAtItsPoint)
{
    const int index = beats().IndexOf(&middleBeat());
    // Position, class and count are saved first, as the complex is gone after the deletion.
    const std::int32_t position = beats()[index]->Position;
    const char own = beats()[index]->Class;
    const int count = beats().Count();
    // No hover comes before this call: the header menu finds its mark from the point it is given.
    frame->HeaderMenuPopup(at(position, 8));
    EXPECT_FALSE(menus().HeaderMenuItems[EcgClassItem(own)]->isVisible());
    EXPECT_TRUE(menus().HeaderMenuItems[EcgClassItem(otherClass(own))]->isEnabled());
    EXPECT_TRUE(menus().HeaderMenuDel->isEnabled());
    menus().HeaderMenu->popup(frame->HeaderPaint->mapToGlobal(at(position, 8)));
    Snapshot(*menus().HeaderMenu, "ecgframe-headermenu");
    menus().HeaderMenu->close();
    menus().HeaderMenuDel->trigger();
    EXPECT_EQ(beats().Count(), count - 1);
    EXPECT_EQ(built.Study->Results->FindComplex(position), nullptr);
    EXPECT_EQ(quiets, (std::vector<int> { 0 }));

    // Beside every mark: the classes greyed and disabled, nothing to delete.
    frame->HeaderMenuPopup(at(position, 8));
    // The deleted beat's class is visible again, since no mark under the point means there is no
    // own class to hide.
    for (QAction* item : menus().HeaderMenuItems) {
        EXPECT_TRUE(item->isVisible());
        EXPECT_FALSE(item->isEnabled());
    }
    EXPECT_FALSE(menus().HeaderMenuDel->isEnabled());
    menus().HeaderMenu->popup(frame->HeaderPaint->mapToGlobal(at(position, 8)));
    Snapshot(*menus().HeaderMenu, "ecgframe-headermenu-none");
}

// Space over a candidate peak opens the quick menu for an insertion; the new complex takes the
// highlight's place at once.
TEST_F(EcgFrameEditTest, TheQuickMenuInsertsAtACandidateAndTheHighlightFollows)
{
    const TComplex& beat = middleBeat();
    const render::TSignalFrames signal(built.Study->Signal.get());
    // Declared outside the loop, because the cursor is placed on the point where the search
    // stopped.
    QPoint point;
    for (std::int32_t s = formats::ComplexEnd(beat) + 6; s < formats::ComplexEnd(beat) + 60; ++s) {
        point = QPoint(strip().SampleToX(s), strip().LeadValueToY(signal.Value(s, 0), 0));
        MoveMouseTo(frame->EcgPaint, point);
        if (frame->Highlighted())
            break;
    }
    ASSERT_TRUE(frame->Highlighted());
    ASSERT_TRUE(frame->Pointer()->Candidate);
    // Saved now, since the insertion changes what is under the pointer.
    const std::int32_t sample = frame->HoverSample();
    QCursor::setPos(frame->EcgPaint->mapToGlobal(point));
    const int count = beats().Count();

    int key = Qt::Key_Space;
    frame->KeyDown(key, Qt::NoModifier);
    // A key set to 0 means that the frame has used it.
    EXPECT_EQ(key, 0);
    ASSERT_TRUE(menus().QuickMenu->isVisible());
    // Tag 2 goes with an insertion here; there is no complex to delete yet, so that item is
    // hidden.
    EXPECT_EQ(menus().QuickTag, 2);
    EXPECT_FALSE(menus().QuickMenuDel->isVisible());
    Snapshot(*menus().QuickMenu, "ecgframe-quickmenu");
    menus().QuickMenu->close();

    menus().QuickMenuItems[EcgClassItem('V')]->trigger();
    ASSERT_EQ(beats().Count(), count + 1);
    const TComplex* inserted = built.Study->Results->FindComplex(sample);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->Position, sample);
    EXPECT_EQ(inserted->Class, 'V');
    EXPECT_EQ(quiets, (std::vector<int> { 0 }));
    // Passes for no highlight at all and for a highlighted complex; what must not remain is the
    // candidate.
    EXPECT_FALSE(frame->Highlighted() && frame->Pointer()->Candidate) << "the candidate is a complex now";
}

// The main window's key events: with "EcgHotKeys" the letters retype the highlighted complex and
// are taken; without it they pass and the menus show no shortcuts.
TEST_F(EcgFrameEditTest, HotKeysFollowTheSetting)
{
    const int index = pointAtMiddleBeat();
    const char own = beats()[index]->Class;
    // The letter of a class the beat does not have, as retyping to its own class would change
    // nothing visible.
    const int letter = otherClass(own) == 'V' ? Qt::Key_V : Qt::Key_N;
    // Calls the frame's handler directly, as the main window would. The event starts out ignored,
    // so acceptance shows that the key was taken.
    const auto press = [this](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        event.ignore();
        frame->MainKeyDown(&event);
        return event.isAccepted();
    };

    settings.EcgHotKeys = false;
    // Carries the changed setting over to the menus' shortcuts, so it is called after each change
    // of EcgHotKeys.
    frame->ApplyColors(nullptr);
    EXPECT_TRUE(menus().EcgMenuTypeItems[0]->shortcut().isEmpty());
    EXPECT_TRUE(menus().QuickMenuDel->shortcut().isEmpty());
    EXPECT_FALSE(press(letter));
    EXPECT_FALSE(press(Qt::Key_Delete));
    EXPECT_EQ(beats()[index]->Class, own);
    EXPECT_TRUE(quiets.empty());

    settings.EcgHotKeys = true;
    frame->ApplyColors(nullptr);
    EXPECT_EQ(menus().HeaderMenuDel->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_TRUE(press(letter));
    EXPECT_EQ(beats()[index]->Class, otherClass(own));
    EXPECT_EQ(quiets, (std::vector<int> { 0 }));
}

// With the menu open and nothing highlighted, resting on "Выделить комплекс" frames the complex
// at the menu's point; another item's hint takes the frame away.
TEST_F(EcgFrameEditTest, RestingOnSelectComplexFramesTheComplexAtTheMenuPoint)
{
    const int index = beats().IndexOf(&middleBeat());
    // A selection anywhere turns hover highlighting off. The beat two places on is used so that
    // the beat at the menu's point stays unselected.
    built.Study->Selection->AddComplex(beats()[index + 2]);
    const QPoint over = at(beats()[index]->Position);
    MoveMouseTo(frame->EcgPaint, over);
    ASSERT_FALSE(frame->Highlighted()) << "nothing is highlighted while something is selected";
    frame->EcgMenuPopup(over);
    ASSERT_TRUE(menus().EcgMenuSelComp->isEnabled());
    EXPECT_FALSE(menus().EcgMenuSelComp->isChecked());

    // Sends the menu a status tip event, the same one Qt sends when the pointer rests on an item,
    // so no real hovering is needed.
    menus().EcgMenuSelComp->showStatusText(menus().EcgMenu);
    EXPECT_EQ(frame->MenuFrame(), frame->Pointer()->ComplexRect(*beats()[index], over.x()));
    frame->EcgPaint->repaint();
    Snapshot(*frame, "ecgframe-menu-selcomp");
    menus().EcgMenuClearSel->showStatusText(menus().EcgMenu);
    EXPECT_TRUE(frame->MenuFrame().isNull());

    // "Сравнить выделение..." waits for the comparison window.
    EXPECT_FALSE(menus().EcgMenuCompareSel->isEnabled());
    struct Window : ICompareWindow
    {
        int Shown = 0;
        void Execute() override { ++Shown; }
    } window;
    frame->SetCompareWindow(&window);
    // The enabled state is worked out when the menu is prepared, so setting the window takes
    // effect with this second call.
    frame->EcgMenuPopup(over);
    ASSERT_TRUE(menus().EcgMenuCompareSel->isEnabled());
    menus().EcgMenuCompareSel->trigger();
    EXPECT_EQ(window.Shown, 1);

    menus().EcgMenuSelComp->trigger();
    // The beat at the menu's point joins the one selected at the start and does not replace it.
    EXPECT_EQ(built.Study->Selection->Complexes.size(), 2u);
    EXPECT_TRUE(quiets.empty()) << "selection commands change no complex";
}

} // namespace
