// The navigator page as a widget, offscreen: its panels and event grid over built studies, the
// lead boxes, the grid's mouse and keys, the popup with the event review window, and pictures of
// the page for people to look at.
#include "pages/navigator/navframe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "widgets/controls/collapsepanel.h"
#include "dialogs/analysis/eventviewwnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "pages/navigator/navgrid.h"
#include "pages/navigator/navrows.h"
#include "study/research/research.h"
#include "support/textrecorder.h"
#include "support/pagecontextkit.h"
#include "support/showpage.h"
#include "support/studybuilder.h"

#include "navstudy.h"

namespace {

// The 250 * 120 = 30,000 frames are two minutes at 250 samples a second, which is the " 0:02:00"
// that DelayLabel is expected to show. Positions written out in the tests below must stay under
// 30,000.
testsupport::SyntheticOptions withVentricular(int leads = 3)
{
    testsupport::SyntheticOptions options;
    options.PvcEvery = 6;
    options.Leads = leads;
    options.Frames = 250 * 120;
    return options;
}

// Lets the panels' animations finish (a few 20 ms steps), then saves the picture.
void SettledSnapshot(QWidget& widget, const char* name)
{
    // The animations advance from the event loop, so the wait has to pump events instead of
    // sleeping. processEvents returns early when nothing is pending; the clock, not the number of
    // passes, therefore ends the loop.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    widget.grab().save(QString::fromLatin1(name) + QStringLiteral(".png"));
}

// Holds what a page needs for the length of one test: the page context and a built study. Tests
// change the study or the settings first and then call Make(), because the page reads them while
// it is set up. The frame is a local of the test, so it goes before the kit and the study it
// refers to.
class NavFrameTest : public ::testing::Test
{
protected:
    // The study is built here, in the initialiser list, so a derived fixture that wants another
    // recording has to pass its options up; changing them in its own constructor body would come
    // too late.
    explicit NavFrameTest(const testsupport::SyntheticOptions& options = withVentricular())
        : m_built(options)
        , study(*m_built.Study)
    {
        // With AllLeads on, the event review shows the recorded leads, whatever leads are chosen
        // for the analysis.
        settings.AllLeads = true;
    }

    // The page as the main window makes it: initialised, laid out, shown, active, updated.
    std::unique_ptr<TNavFrame> Make()
    {
        auto frame = std::make_unique<TNavFrame>(kit.Context(study));
        frame->resize(1000, 460); // before Initialize: it fits the panels to the page
        frame->Initialize();
        testsupport::ShowInitializedPage(*frame, QSize(1000, 460));
        return frame;
    }

    // The grid point of a strip pixel in a row.
    static QPoint At(const TNavFrame& frame, int row, int pixel)
    {
        // Column 2 holds the strips. Only the row's height is taken from the cell; x is counted
        // from ScaleLeft(), so callers subtract ScaleLeft() from what SampleToScaleX() returns
        // before passing it as the pixel.
        const QRect cell = frame.EventGrid->visualRect(frame.EventGrid->model()->index(row, 2));
        return { frame.Strips().ScaleLeft() + pixel, cell.center().y() };
    }

    // The order of these members matters: colors and settings refer into kit, and study refers to
    // the object reached through m_built, so each owner has to be constructed before its
    // reference.
    testsupport::PageContextKit kit;
    TColorTable& colors = kit.Colors;
    TAppSettings& settings = kit.Settings;
    testsupport::BuiltStudy m_built;
    TResearch& study;
};

TEST_F(NavFrameTest, ShowsTheStudyAndPaintsWithoutRebuilding)
{
    auto frame = Make();
    EXPECT_EQ(frame->CollapsiblePanels(),
        (QList<TCollapsePanel*> { frame->AnalyzePanel, frame->InfoPanel, frame->StatisticPanel }));
    EXPECT_EQ(frame->InfoBox->Lines(), (QStringList { "Регистрация ЭКГ в трех", "грудных отведениях" }));
    EXPECT_TRUE(frame->DetailsPanel->isVisible());
    EXPECT_EQ(frame->DelayLabel->text(), " 0:02:00");
    EXPECT_EQ(frame->BegLabel->text(), "05.03.2024 09:30:00");
    EXPECT_EQ(frame->CurrentEventRow(), 0);
    const int ventricular = static_cast<int>(m_built.BeatPositions('V').size());
    // Stops here if there are too few beats, since the third one is indexed below.
    ASSERT_GT(ventricular, 5);
    EXPECT_EQ(frame->Strips().CountText(1), std::to_string(ventricular));
    // The strips span the grid's third column.
    EXPECT_EQ(frame->Strips().ScaleLeft(), frame->EventGrid->columnWidth(0) + frame->EventGrid->columnWidth(1) + 2);
    // ScaleRight() is the last pixel of the strip, not the one after it, hence the + 1.
    EXPECT_EQ(frame->Strips().ScaleRight() - frame->Strips().ScaleLeft() + 1, frame->Strips().StripWidth());

    // Taken after Make() has done its own rebuilding. The move, the row change, the hover and the
    // repaint that follow must leave this number as it is.
    const int rebuilds = frame->Strips().RebuildCount();
    frame->SetPosition(m_built.BeatPositions('V')[2]);
    frame->EventGrid->setCurrentCell(1, 0);
    // Puts the pointer on the tick of the current position, the third ventricular beat, so that
    // row 1 has an item under the pointer and a hover frame is set.
    frame->EventGridMouseMove(
        At(*frame, 1, frame->Strips().SampleToScaleX(frame->Position()) - frame->Strips().ScaleLeft()));
    frame->repaint();
    SettledSnapshot(*frame, "navframe");
    EXPECT_EQ(frame->Strips().RebuildCount(), rebuilds) << "a paint or a move recomputes no strip";

    // The frame must be there before the study is cleared, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(frame->HoverRect().has_value());
    // Clears the study in place. The page keeps referring to the same object and learns of the
    // change through Update().
    study.Clear();
    frame->Update();
    EXPECT_FALSE(frame->HoverRect().has_value()) << "no frame round an item that has gone";
    EXPECT_EQ(frame->InfoBox->Lines(), QStringList { "Исследование не загружено" });
    EXPECT_FALSE(frame->InfoBox->LinesLoaded());
    EXPECT_FALSE(frame->DetailsPanel->isVisible());
    EXPECT_EQ(frame->BegLabel->text(), "00:00:00");
    EXPECT_EQ(frame->EndLabel->text(), "23:59:59");
    EXPECT_FALSE(frame->AnalyzeButton->isEnabled());
    EXPECT_EQ(frame->LeadChecks(), (std::array<bool, 3> { true, true, true }));
    // The empty page's scale runs to 23:59:59, the time in EndLabel: 86,399 seconds * 250 samples
    // = 21,599,750.
    EXPECT_EQ(frame->Strips().ScaleLength(), 21'599'750);
    for (int row = 0; row < NavRowCount; ++row)
        EXPECT_EQ(frame->Strips().CountText(row), "") << row;
    SettledSnapshot(*frame, "navframe-empty");
}

// The statistics show every name and value whole at the font in use, here a 120 dpi screen's:
// the console column widens where they need more than its designed width.
TEST_F(NavFrameTest, TheStatisticsShowEveryNameAndValueWhole)
{
    const QFont saved = QApplication::font();
    QFont larger = saved;
    // The product is a floating-point one, so the factor is 1.25 and a 9 point font becomes 11.25
    // points.
    larger.setPointSizeF(saved.pointSizeF() * 120 / 96);
    QApplication::setFont(larger);
    // The texts are copied out of the inner block, whose end destroys the page before the
    // application's font is put back. The font is shared by the whole process, so leaving the
    // larger one set would change the layout in later tests.
    QStringList texts;
    {
        auto frame = Make();
        QApplication::processEvents();
        texts = gui::testing::WidgetTexts(*frame->StatisticGrid);
    }
    QApplication::setFont(saved);
    for (const std::string_view name : NavStatNames)
        EXPECT_TRUE(texts.contains(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))))
            << name << " in " << texts.join(QStringLiteral(" / ")).toStdString();
    // U+2026 is the ellipsis that stands in for the cut part of an elided text; finding it means a
    // name or value did not fit.
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
}

TEST_F(NavFrameTest, LeadBoxesKeepOneLeadAndSetLeadChecksFiresOnce)
{
    auto frame = Make();
    std::vector<std::array<bool, 3>> changes;
    // Records each call with the state it reports. From three checked boxes the clicks give
    // (0,1,1), (0,0,1) and again (0,0,1): the third click is undone but still reported, hence
    // three entries.
    frame->OnLeadsChanged = [&](TRootFrame*, bool a, bool b, bool c) { changes.push_back({ a, b, c }); };
    frame->LeadCheckX->click();
    frame->LeadCheckY->click();
    frame->LeadCheckZ->click(); // the last one: stays checked
    EXPECT_EQ(frame->LeadChecks(), (std::array<bool, 3> { false, false, true }));
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes.back(), (std::array<bool, 3> { false, false, true }));

    changes.clear();
    // Setting the boxes from code reports once, with the final state, and not once for each box.
    frame->SetLeadChecks(true, false, true);
    EXPECT_EQ(frame->LeadChecks(), (std::array<bool, 3> { true, false, true }));
    EXPECT_EQ(changes, (std::vector<std::array<bool, 3>> { { true, false, true } })) << "no click handler ran";

    int runs = 0;
    frame->Closures.OnRunAnalysis = [&](TRootFrame*) { ++runs; };
    frame->AnalyzeButton->click();
    EXPECT_EQ(runs, 1);
}

TEST_F(NavFrameTest, ClicksKeysAndDoubleClicksOfTheEventGrid)
{
    auto frame = Make();
    const TViolate& fourth = study.Results->Violates.Single[3];
    const std::int32_t middle = (fourth.Start + fourth.End) / 2;
    // The tick's pixel counted from the strip's left edge, the form At() takes.
    const int tick = frame->Strips().SampleToScaleX(middle) - frame->Strips().ScaleLeft();

    // A click two pixels beside a tick moves there, on the row it was made on.
    frame->EventGrid->setCurrentCell(1, 0);
    // The position becomes the event's middle itself, not the sample under the pointer two pixels
    // away. A press sets no hover frame; the move below does.
    frame->EventGridMouseDown(At(*frame, 1, tick + 2), Qt::LeftButton);
    EXPECT_EQ(frame->Position(), middle);
    ASSERT_TRUE(frame->HoverRect() == std::nullopt);
    frame->EventGridMouseMove(At(*frame, 1, tick - 1));
    ASSERT_TRUE(frame->HoverRect().has_value());
    EXPECT_TRUE(frame->EventGridHint().endsWith(QStringLiteral("(Желудочковая экстрасистола)")));
    frame->EventGridMouseMove(QPoint(5, At(*frame, 1, 0).y())); // over the caption
    EXPECT_FALSE(frame->HoverRect().has_value());
    EXPECT_TRUE(frame->EventGridHint().isEmpty());

    // Ctrl with the arrows steps from event to event of the row.
    EXPECT_TRUE(frame->EventGridKeyDown(Qt::Key_Right, Qt::ControlModifier));
    const TViolate& fifth = study.Results->Violates.Single[4];
    EXPECT_EQ(frame->Position(), (fifth.Start + fifth.End) / 2);
    EXPECT_TRUE(frame->EventGridKeyDown(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_EQ(frame->Position(), middle);

    // Left and Right step by a strip pixel's samples and stay inside the study.
    const std::int32_t step = frame->Strips().PixelStep();
    frame->EventGridKeyDown(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(frame->Position(), middle + step);
    frame->SetPosition(5);
    frame->EventGridKeyDown(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(frame->Position(), 0);
    // Samples are numbered from 0, so the last valid position is SampleCount - 1, and Right must
    // not go past it.
    const std::int32_t last = static_cast<std::int32_t>(study.Signal->SampleCount - 1);
    frame->SetPosition(last);
    frame->EventGridKeyDown(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(frame->Position(), last);
    EXPECT_FALSE(frame->EventGridKeyDown(Qt::Key_Down, Qt::NoModifier)) << "the grid's own key";

    std::vector<int> pages;
    frame->Closures.OnShowPage = [&](TRootFrame*, int kind) { pages.push_back(kind); };
    for (int row : { 1, 2, NavMarksRow }) {
        frame->SetCurrentEventRow(row);
        frame->EventGridDblClick();
    }
    EXPECT_EQ(pages, std::vector<int> { 1 }) << "an empty row and the marks open nothing";
}

TEST_F(NavFrameTest, EventReviewListsTheRowAndGoesToTheChosenEvent)
{
    auto frame = Make();
    const auto& events = study.Results->Violates.Single;
    // The position lies in the third event: the window opens there, and "Перейти" moves to it.
    frame->SetPosition(events[2].Start);
    // Opening the popup first makes the row under the pointer current and then enables the
    // commands for it.
    frame->NavPopupPopup(At(*frame, 1, 10));
    EXPECT_EQ(frame->CurrentEventRow(), 1);
    EXPECT_TRUE(frame->PopupEventView->isEnabled());
    EXPECT_EQ(frame->NavPopup->actions().indexOf(frame->PopupEventView), 0);
    EXPECT_EQ(frame->NavPopup->actions().indexOf(frame->PopupSeparator), 1);
    EXPECT_FALSE(frame->PopupVpbRun->isEnabled());

    int shown = 0;
    // Takes the place of the user at the modal window: it receives the dialog, works it and
    // returns its result. The cast to a reference throws if a different dialog is opened.
    kit.Dialogs.Answer = [&](QDialog& dialog) {
        auto& wnd = dynamic_cast<TEventViewWnd&>(dialog);
        ++shown;
        EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Желудочковые экстрасистолы"));
        EXPECT_EQ(wnd.Events.size(), events.size());
        // The size check above does not stop the test, so the loop also keeps within the window's
        // own list.
        for (std::size_t i = 0; i < events.size() && i < wnd.Events.size(); ++i)
            EXPECT_EQ(wnd.Events[i].Position, (events[i].Start + events[i].End) / 2);
        EXPECT_TRUE(wnd.ShowLead1 && wnd.ShowLead2 && wnd.ShowLead3);
        wnd.show();
        SettledSnapshot(wnd, "navframe-eventview");
        wnd.ButtonOk->click();
        return wnd.result();
    };
    frame->PopupEventViewClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(frame->Position(), (events[2].Start + events[2].End) / 2);

    // "Закрыть" leaves the position.
    kit.Dialogs.Answer = [](QDialog& dialog) {
        dialog.show();
        dialog.reject();
        return dialog.result();
    };
    frame->SetPosition(100);
    frame->PopupEventViewClick();
    EXPECT_EQ(frame->Position(), 100);
}

TEST_F(NavFrameTest, PopupFindsAndTheStatisticsMoveAndTheRhythmHintFollowsSegments)
{
    // The events are added before Make(), because the page builds its strips and counters from
    // them there. The lists are filled by hand so that the expected positions can be worked out
    // from the literals.
    TViolateLists& events = study.Results->Violates;
    events.Single.push_back({ 20'000, 20'400, 258 });
    events.Single.push_back({ 25'000, 25'100, 266 });
    // Two segments that cover the 30,000 samples without a gap, both ends included: sample 9,999
    // belongs to the first and 10,000 to the second.
    events.BaseRhythms = { { 0, 9'999, 0 }, { 10'000, 29'999, 3 } };
    auto episode = std::make_unique<TIshemia>();
    episode->Start = 5'000;
    episode->Length = 2'000;
    episode->MaxPosition = 6'000;
    episode->MaxDeviation = -80;
    study.Results->StEpisodes.push_back(std::move(episode));
    auto frame = Make();

    frame->NavPopupPopup(At(*frame, 0, 10));
    EXPECT_TRUE(frame->PopupVpbRun->isEnabled());
    EXPECT_FALSE(frame->PopupSvpbRun->isEnabled());
    EXPECT_TRUE(frame->PopupMaxPause->isEnabled());
    EXPECT_TRUE(frame->PopupMaxST->isEnabled());
    EXPECT_TRUE(frame->PopupMaxHrt->isEnabled());
    struct Case
    {
        void (TNavFrame::*command)();
        int row;
        std::int32_t position;
    };
    // The commands go to the middle of the event they find: (20,000 + 20,400) / 2 = 20,200 and
    // (25,000 + 25,100) / 2 = 25,050. The ST command goes to the episode's MaxPosition instead,
    // and each one also selects the row of its find.
    const Case cases[] = {
        { &TNavFrame::PopupVpbRunClick, 3, 20'200 },
        { &TNavFrame::PopupMaxPauseClick, 13, 25'050 },
        { &TNavFrame::PopupMaxStClick, NavStRow, 6'000 },
    };
    for (const Case& c : cases) {
        (frame.get()->*c.command)();
        EXPECT_EQ(frame->CurrentEventRow(), c.row);
        EXPECT_EQ(frame->Position(), c.position);
    }
    // The extremes move without changing the row, to the moment the statistics name.
    const TNavCounters& counters = frame->Strips().Counters();
    frame->PopupMaxHrtClick();
    EXPECT_EQ(frame->CurrentEventRow(), NavStRow);
    EXPECT_EQ(frame->Position(), DateTimeToSample(study.TimeBase(), counters.MaxHrTime));
    frame->SetPosition(0);
    // Row 7 of the statistics is the lowest heart rate; pressing the mouse there goes to the time
    // stored with it.
    frame->StatisticGridMouseDown(7);
    EXPECT_EQ(frame->Position(), DateTimeToSample(study.TimeBase(), counters.MinHrTime));

    // Over the base rhythm the tooltip's segment follows the pointer.
    const TNavStrips& strips = frame->Strips();
    // Sample 5,000 lies in segment 0 and sample 20,000 in segment 1. Leaving the rhythm row resets
    // the segment to -1.
    frame->EventGridMouseMove(At(*frame, 0, strips.SampleToScaleX(5'000) - strips.ScaleLeft()));
    EXPECT_EQ(frame->HintSegment(), 0);
    EXPECT_TRUE(frame->EventGridHint().startsWith(QString::fromStdString(RhythmName(0)) + "|"));
    frame->EventGridMouseMove(At(*frame, 0, strips.SampleToScaleX(20'000) - strips.ScaleLeft()));
    EXPECT_EQ(frame->HintSegment(), 1);
    frame->EventGridMouseMove(At(*frame, 5, 5));
    EXPECT_EQ(frame->HintSegment(), -1);
}

class NavFrameOneLeadTest : public NavFrameTest
{
protected:
    NavFrameOneLeadTest()
        : NavFrameTest(withVentricular(1))
    {
    }
};

TEST_F(NavFrameOneLeadTest, AllLeadsShowsTheOneRecordedLead)
{
    auto frame = Make();
    frame->SetCurrentEventRow(1);
    // Starts as three false values, so the expected true can come only from the dialog handler,
    // which also proves that the window was opened.
    std::array<bool, 3> leads {};
    kit.Dialogs.Answer = [&](QDialog& dialog) {
        auto& wnd = dynamic_cast<TEventViewWnd&>(dialog);
        leads = { wnd.ShowLead1, wnd.ShowLead2, wnd.ShowLead3 };
        return 2;
    };
    frame->PopupEventViewClick();
    EXPECT_EQ(leads, (std::array<bool, 3> { true, false, false }));
}

TEST_F(NavFrameTest, BloodPressureOnlyStudyOffersNoEventReview)
{
    // Has to come before Make(), so that the page is set up for a study without an ECG and starts
    // on the marks row.
    navtest::MakeBloodPressureOnly(study);
    auto frame = Make();
    EXPECT_EQ(frame->CurrentEventRow(), NavMarksRow);
    EXPECT_EQ(frame->InfoBox->Lines(), QStringList { "Мониторирование АД" });
    EXPECT_FALSE(frame->AnalyzeButton->isEnabled());
    EXPECT_EQ(frame->Strips().CountText(NavMarksRow), "1");
    frame->NavPopupPopup(At(*frame, NavMarksRow, 10));
    EXPECT_FALSE(frame->PopupEventView->isEnabled());
    EXPECT_FALSE(frame->PopupMaxHrt->isEnabled());
    int shown = 0;
    kit.Dialogs.Answer = [&](QDialog&) { return ++shown; };
    // The handler is called directly, past the disabled menu item, and must itself refuse to open
    // the window.
    frame->PopupEventViewClick();
    EXPECT_EQ(shown, 0);
    SettledSnapshot(*frame, "navframe-bp");
}

class NavFramePacedTest : public NavFrameTest
{
protected:
    // Static because it is called for the base class's argument, before the base is constructed,
    // when a non-static member function must not be called.
    static testsupport::SyntheticOptions paced()
    {
        testsupport::SyntheticOptions options;
        options.Paced = true;
        return options;
    }
    NavFramePacedTest()
        : NavFrameTest(paced())
    {
    }
};

TEST_F(NavFramePacedTest, CtrlRightOnThePacedRowStopsAtTheLastComplex)
{
    auto frame = Make();
    const std::vector<std::int32_t> paced = m_built.BeatPositions('P');
    // With more than three complexes, paced[2] is not the last one, so the step to it and the stop
    // at the end are two different cases.
    ASSERT_GT(paced.size(), 3u);
    frame->SetCurrentEventRow(NavPacedRow);
    // One sample past the second complex, so the next one found is the third.
    frame->SetPosition(paced[1] + 1);
    frame->EventGridKeyDown(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(frame->Position(), paced[2]);
    frame->SetPosition(paced.back());
    // Nothing follows the last complex, yet the key still counts as handled: the result is true
    // and the position stays.
    EXPECT_TRUE(frame->EventGridKeyDown(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(frame->Position(), paced.back());
    EXPECT_EQ(frame->Strips().CountText(NavPacedRow), std::to_string(paced.size()));
}

// A study shorter than the strip, and a strip of one pixel: Right still moves.
TEST(NavFrameSmall, RightMovesInAStudyShorterThanTheStripAndOnAOnePixelStrip)
{
    // With 50 frames there are fewer samples than pixels, so a step of samples per pixel, rounded
    // down, would be 0 and Right would not move. With 15,000 frames the whole study falls on a
    // single pixel.
    for (const std::int64_t frames : { std::int64_t { 50 }, std::int64_t { 15000 } }) {
        testsupport::SyntheticOptions options;
        options.Frames = frames;
        testsupport::BuiltStudy built(options);
        testsupport::PageContextKit kit;
        TNavFrame frame(kit.Context(*built.Study));
        frame.resize(frames == 50 ? 1000 : 400, 300);
        frame.Initialize();
        frame.show();
        QApplication::processEvents();
        if (frames != 50) {
            // Leave the strip column one pixel.
            frame.EventGrid->setColumnWidth(0, frame.EventGrid->ClientWidth() - frame.EventGrid->columnWidth(1) - 6);
            // Changing a column's width does not resize the page, so the strips are fitted to the
            // new column by calling this directly.
            frame.FrameResize();
            EXPECT_EQ(frame.Strips().StripWidth(), 1);
        }
        frame.SetActive(true);
        frame.Update();
        frame.EventGridKeyDown(Qt::Key_Right, Qt::NoModifier);
        EXPECT_GT(frame.Position(), 0) << frames;
        // The press and the repaint have no expectation of their own; they run the strip's
        // arithmetic at these extreme sizes.
        frame.EventGridMouseDown(QPoint(frame.Strips().ScaleLeft(), 30), Qt::LeftButton);
        frame.repaint();
    }
}

} // namespace
