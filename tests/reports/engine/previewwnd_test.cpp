/*
 * Drives the report preview window through its actions, keys, settings and dialogs, and checks the
 * page shown, the files written, the messages raised and what is asked of the printer. The fixture
 * owns the forms, and its composite takes them in through a callback at build time, so a test adds
 * forms first and may change them between builds. A build is started by the event loop, by a
 * direct call of the timer's handler or by BuildPreview. Printers, progress log and study are lent
 * to the environment by pointer, so they must live as long as a window may use them.
 */
#include "reports/engine/previewwnd.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/reports/printtestkit.h"

#include "foundation/settings.h"
#include "core/fileio.h"
#include "gui/report/compositereport.h"
#include "gui/report/pagepreview.h"
#include "gui/report/preparedreport.h"
#include "reports/forms/compare/comparereport.h"
#include "reports/engine/previewmodel.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "support/scratchfolder.h"
#include "support/widgetevents.h"
#include "tests/gui/report/commandbytes.h"
#include "tests/gui/report/silentscheduler.h"

namespace {

using namespace printtest;

// Zoom and placement are kept in a store that outlasts a window, so values saved by one test would
// set the starting state of the next. The section is closed only if it could be opened.
void ForgetPreviewSettings()
{
    TSettingsStore& store = ProcessSettingsStore();
    if (store.openSection(kPreviewSection, true)) {
        store.deleteValue("PreviewZoom");
        store.deleteValue("PreviewState");
        store.closeSection();
    }
}

// Plants a placement in its stored form without a window having to close first. The encoding gives
// the record its full size, which the reader insists on.
void StorePreviewState(const TWindowStateRecord& state)
{
    const auto bytes = EncodePreviewState(state);
    ProcessSettingsStore().storeInSection(kPreviewSection,
        [&] { return ProcessSettingsStore().writeBinary("PreviewState", bytes.data(), bytes.size()); });
}

// Checks no more than that the widget could be grabbed; the picture is left under the working
// directory for a person to look at. create_directories accepts a folder that already exists, so
// repeated snapshots are fine.
void Snapshot(QWidget& widget, const std::string& name)
{
    const QPixmap picture = widget.grab();
    EXPECT_FALSE(picture.isNull());
    std::filesystem::create_directories("pictures");
    picture.save(QString::fromStdString("pictures/" + name + ".png"));
}

// sendEvent delivers before it returns, so a test can check the page or scroll position on the
// next line. Delivery includes event filters, which lets a window take a key ahead of the control
// it was sent to.
void PressKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// A preview over a composite of stand-in forms, printers at 300 dpi writing PDF, and the test's
// message boxes.
class PreviewTest : public ScratchFolderTest, protected PrintSetup
{
protected:
    // The base is set up before path() is first used, and the stored settings are dropped before a
    // window exists, because a window reads them as it is constructed.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        ForgetPreviewSettings();
        SetUpPrinting(path("printed.pdf"));
        environment.Printers = &printers;
        // Runs when the composite is built, not here, so forms added or cleared later are what the
        // next build sees. The forms are handed over by reference and stay owned by the fixture.
        // Clearing the cancel flag keeps a cancelled build from spoiling the one after it.
        composite.AddReports = [this](gui::CompositeReport& c) {
            for (auto& f : forms)
                c.Add(*f);
            run.Cancelled = false;
            run.FormCount = static_cast<int>(forms.size());
        };
    }

    // At the default height a row takes a page of its own, so rows and pages agree: addForm(2) and
    // addForm(1) make three pages, addForm(150) makes 150. A height of 0 with pictureDots sizes
    // the rows in device pixels instead, and the page count then follows the printer's resolution.
    void addForm(int rows, double rowHeight = 2000, int pictureDots = 0)
    {
        forms.push_back(std::make_unique<PagesForm>(environment, rows, rowHeight, pictureDots));
    }

    // The window is returned before it is shown, so a test can still set a page limit, a callback
    // or the quiet flag ahead of the build. It borrows the composite and must go before the
    // fixture does.
    std::unique_ptr<TPreviewWnd> window()
    {
        auto w = std::make_unique<TPreviewWnd>(environment, printers, messages.make(), nullptr, context);
        w->Report = &composite;
        return w;
    }

    // Shown and built, the timer's work done.
    std::unique_ptr<TPreviewWnd> shown()
    {
        auto w = window();
        w->show();
        // Calling the timer's handler directly makes the build synchronous: the caller can check
        // pages and buttons without running the event loop.
        w->TimerTimer();
        return w;
    }

    TPreviewContext context;
    // Members are destroyed in reverse order, so the composite goes before the forms that were
    // added to it by reference. Keep this order.
    std::vector<std::unique_ptr<TRootReport>> forms;
    gui::CompositeReport composite;
};

TEST_F(PreviewTest, ButtonsAndKeysNavigateAndNothingMovesPastTheEnds)
{
    addForm(2);
    addForm(1);
    auto w = shown();
    EXPECT_EQ(w->PanelText(1), QStringLiteral("Всего страниц в отчете: 3"));
    EXPECT_EQ(w->PanelText(0), QStringLiteral("Текущая страница: 1"));
    EXPECT_FALSE(testsupport::Child<QAction>(*w, "FirstButton")->isEnabled()
        || testsupport::Child<QAction>(*w, "PrevButton")->isEnabled());
    EXPECT_TRUE(testsupport::Child<QAction>(*w, "NextButton")->isEnabled()
        && testsupport::Child<QAction>(*w, "LastButton")->isEnabled());
    EXPECT_TRUE(run.CountingPass); // the preview's state stays after the build

    // A key and the page expected after it. The steps build on one another, starting from page 1
    // of 3: End gives 3, Page Down stays at 3, Page Up gives 2, Home gives 1, Page Up stays at 1,
    // Page Down gives 2. Reordering the rows changes the expected pages.
    struct Step
    {
        int key;
        int page;
    };
    // The preview control has the focus; the window sees the keys first.
    for (const Step& s : { Step { Qt::Key_End, 3 }, Step { Qt::Key_PageDown, 3 }, Step { Qt::Key_PageUp, 2 },
             Step { Qt::Key_Home, 1 }, Step { Qt::Key_PageUp, 1 }, Step { Qt::Key_PageDown, 2 } }) {
        PressKey(w->Preview, s.key);
        EXPECT_EQ(w->Preview->PageNumber(), s.page) << s.key;
        EXPECT_EQ(w->PanelText(0), QStringLiteral("Текущая страница: %1").arg(s.page));
        EXPECT_EQ(testsupport::Child<QAction>(*w, "NextButton")->isEnabled(), s.page < 3);
        EXPECT_EQ(testsupport::Child<QAction>(*w, "PrevButton")->isEnabled(), s.page > 1);
    }
    testsupport::Child<QAction>(*w, "LastButton")->trigger();
    EXPECT_EQ(w->Preview->PageNumber(), 3);
    testsupport::Child<QAction>(*w, "NextButton")->trigger();
    EXPECT_EQ(w->Preview->PageNumber(), 3);

    // Arrows scroll by one increment, also while the zoom combo has the focus.
    w->ScaleCombo->setCurrentIndex(4);
    // Index 4 is 200 per cent, which makes the page larger than the view, so both scroll bars have
    // room to move by a full increment.
    w->ScaleComboChange(4);
    QScrollBar* vertical = w->Preview->verticalScrollBar();
    const int top = vertical->value();
    // Left to itself, a combo box takes Down as a step to its next entry. The index staying at 4
    // while the view scrolls shows that the window took the key first.
    PressKey(w->ScaleCombo, Qt::Key_Down);
    EXPECT_EQ(vertical->value(), top + gui::PagePreview::ScrollIncrement);
    EXPECT_EQ(w->ScaleCombo->currentIndex(), 4);
    PressKey(w->Preview, Qt::Key_Right);
    EXPECT_EQ(w->Preview->horizontalScrollBar()->value(), gui::PagePreview::ScrollIncrement);
    EXPECT_TRUE(messages.errors.isEmpty());
}

TEST_F(PreviewTest, TheZoomComboSetsPerCentWidthOrWholePageAndTheWindowIsPictured)
{
    // A comparison of three studies, for a page worth looking at.
    TCompareTable table;
    // Heading gets one flag for each row pushed, so the two lists must grow together. Below, rows
    // 0, 10, 20 and 30 are headings: r = 20 gives 20 / 10 + 1, the third group.
    table.Columns = 4;
    table.Rows.push_back({ QStringLiteral("Показатель"), QStringLiteral("Иванов|01.03.2026"),
        QStringLiteral("Иванов|02.03.2026"), QStringLiteral("Иванов|03.03.2026") });
    table.Heading.push_back(false);
    for (int r = 0; r < 40; ++r) {
        table.Rows.push_back(
            { r % 10 == 0 ? QStringLiteral("Группа %1").arg(r / 10 + 1) : QStringLiteral("Показатель %1").arg(r),
                QStringLiteral("%1|мс").arg(700 + r), QStringLiteral("%1|мс").arg(710 + r),
                QStringLiteral("%1|мс").arg(690 + r) });
        table.Heading.push_back(r % 10 == 0);
    }
    auto compare = std::make_unique<TCompareReport>(environment);
    // The report only points at the table, so the table has to outlive the builds. It is declared
    // before the window, which is therefore destroyed first.
    compare->SourceGrid = &table;
    compare->ComparesStudies = true;
    forms.push_back(std::move(compare));
    addForm(1);
    auto w = shown();
    w->resize(900, 800);
    // The resize has to reach the layout before the viewport is measured or pictured.
    QApplication::processEvents();
    const int percents[] = { 50, 75, 100, 150, 200 };
    for (int i = 0; i < 5; ++i) {
        w->ScaleComboChange(i);
        EXPECT_EQ(w->Preview->Zoom(), percents[i]);
    }
    // The combo is set along with the zoom so that the picture shows the two in agreement; index 2
    // is 100 per cent.
    w->ScaleCombo->setCurrentIndex(2);
    w->ScaleComboChange(2);
    Snapshot(*w, "preview-100");
    w->ScaleCombo->setCurrentIndex(5);
    w->ScaleComboChange(5);
    // A page fitted to the width may still scroll down, so the vertical bar's width is taken off
    // the room. With a room of 800 pixels, page and both side margins must come to between 791 and
    // 800: as wide as fits, with less than 10 pixels wasted.
    const int room = w->Preview->maximumViewportSize().width() - w->Preview->verticalScrollBar()->sizeHint().width();
    EXPECT_LE(w->Preview->PagePixels().width() + 2 * gui::PagePreview::PageMargin, room);
    EXPECT_GT(w->Preview->PagePixels().width() + 2 * gui::PagePreview::PageMargin, room - 10);
    Snapshot(*w, "preview-page-width");
    testsupport::Child<QAction>(*w, "PageButton")->trigger();
    // The button and the combo are two ways to the same zoom, so pressing one has to move the
    // other to the whole-page entry. Here the height is the limit, with a margin above and below.
    EXPECT_EQ(w->ScaleCombo->currentIndex(), 6);
    const QSize view = w->Preview->maximumViewportSize();
    EXPECT_LE(w->Preview->PagePixels().height(), view.height() - 2 * gui::PagePreview::PageMargin);
}

TEST_F(PreviewTest, ZoomAndPlacementAreStoredAndOnlyASoundPlacementIsTaken)
{
    addForm(1);
    {
        // The first window starts from an emptied store, hence the default zoom and no placement.
        // The block ends the window before the store is read, so what is checked next was written
        // by closing it.
        auto w = shown();
        EXPECT_EQ(w->ScaleCombo->currentIndex(), kPreviewDefaultZoom);
        EXPECT_FALSE(w->StateRestored);
        w->ScaleCombo->setCurrentIndex(3);
        w->setWindowState(Qt::WindowMaximized);
        QApplication::processEvents();
        testsupport::Child<QAction>(*w, "CloseButton")->trigger();
    }
    const TPreviewSettings stored = ReadPreviewSettings(ProcessSettingsStore());
    // What is stored is the combo's index, not the per cent: 3 stands for 150.
    EXPECT_EQ(stored.ZoomIndex, 3);
    ASSERT_TRUE(stored.State.has_value());
    EXPECT_EQ(stored.State->State, 2);
    {
        auto w = window();
        // Checked before show(), because the stored values are taken during construction; showing
        // the window then only applies the placement.
        EXPECT_TRUE(w->StateRestored);
        EXPECT_EQ(w->ScaleCombo->currentIndex(), 3);
        w->show();
        EXPECT_TRUE(w->isMaximized());
        w->close();
    }

    struct Case
    {
        TWindowStateRecord state;
        bool taken;
    };
    // Each refused record spoils one field of the accepted one, which is 600 by 600 with state 0:
    // first one side falls to 400, then the other, then the state rises to 3. So a refusal can be
    // put down to that field.
    for (const Case& c : { Case { { 10, 20, 600, 400, 0 }, false }, Case { { 10, 20, 400, 600, 0 }, false },
             Case { { 10, 20, 600, 600, 3 }, false }, Case { { 10, 20, 600, 600, 0 }, true } }) {
        StorePreviewState(c.state);
        auto w = window();
        EXPECT_EQ(w->StateRestored, c.taken) << c.state.Width << "x" << c.state.Height << " " << c.state.State;
        if (!c.taken)
            continue;
        w->show();
        EXPECT_EQ(w->size(), QSize(600, 600));
        w->close();
    }

    // A zoom outside 0 to 6, or a placement of another size, is not taken.
    ProcessSettingsStore().storeInSection(kPreviewSection, [] {
        // Written as raw bytes, because going through EncodePreviewState would give a record of
        // the right size. The reader then falls back to the default zoom and to no placement
        // instead of using part of the data.
        const std::uint8_t shortState[16] {};
        return ProcessSettingsStore().writeInt("PreviewZoom", 9)
            && ProcessSettingsStore().writeBinary("PreviewState", shortState, sizeof shortState);
    });
    const TPreviewSettings odd = ReadPreviewSettings(ProcessSettingsStore());
    EXPECT_EQ(odd.ZoomIndex, kPreviewDefaultZoom);
    EXPECT_FALSE(odd.State.has_value());
}

TEST_F(PreviewTest, RefusingTheCountAfterTheFirstPassClosesTheWindowSilentlyQuietOrNot)
{
    // One row a page makes 150 pages, above the limit of 100 set below, so the question has to
    // come.
    addForm(150);
    for (bool quiet : { false, true }) {
        SCOPED_TRACE(quiet);
        ProgressLog progress;
        environment.Progress = &progress;
        for (bool refuse : { true, false }) {
            auto w = window();
            w->NoProgress = quiet;
            w->PageWarnLimit = 100;
            std::vector<int> asked;
            w->OnPageCount = [&](int total) {
                asked.push_back(total);
                // The question is asked while the build is still running, but with the first pass
                // complete, so the total is a real count and not an estimate.
                EXPECT_EQ(composite.Pages().PageCount(), 150); // after the first pass
                return refuse;
            };
            w->show();
            QApplication::processEvents();
            EXPECT_EQ(asked, std::vector<int> { 150 });
            // Refusing closes the window without a message, since the user has just made that
            // choice; accepting lets the build go on and the window stay.
            EXPECT_EQ(w->isVisible(), !refuse);
            EXPECT_TRUE(messages.errors.isEmpty());
            w->close();
        }
        // The inner loop builds twice with one log, refused and then accepted, so a build that is
        // not quiet opens the progress window two times. The equal finish count shows that a
        // refusal also takes it down.
        EXPECT_EQ(progress.opened, quiet ? 0 : 2);
        EXPECT_EQ(progress.finished, progress.opened);
        // The log ends with this pass of the loop, so the environment must not keep its address
        // for the next window.
        environment.Progress = nullptr;
    }

    // Within the limit nobody is asked.
    auto w = window();
    w->PageWarnLimit = 150;
    bool asked = false;
    w->OnPageCount = [&](int) { return asked = true; };
    w->show();
    EXPECT_FALSE(asked);
    EXPECT_EQ(run.TotalPages, 150);
}

TEST_F(PreviewTest, ShownModallyThePageAppearsAfterTheTimerAndAFailedBuildEndsTheWindowByItself)
{
    addForm(2);
    auto w = window();
    bool pageShown = false;
    QTimer watch;
    // ShowModal does not return until the window closes, so the check has to run inside its event
    // loop. The timer looks every 20 ms, does nothing until the preview is visible, then notes the
    // result and closes the window, which lets ShowModal return.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!w->Preview->isVisible())
            return;
        pageShown = w->Preview->PageNumber() == 1 && w->SaveButton->isEnabled();
        testsupport::Child<QAction>(*w, "CloseButton")->trigger();
    });
    watch.start(20);
    w->ShowModal();
    // The timer's function refers to the first window, and the second modal loop would fire it
    // again; it has to stop before that loop starts.
    watch.stop();
    EXPECT_TRUE(pageShown);

    // No forms: the message, then the window closes by itself and the modal loop ends.
    forms.clear();
    auto failing = window();
    // Nobody closes this window. If the failed build did not do so, the modal loop would never end
    // and the test would hang here.
    failing->ShowModal();
    EXPECT_FALSE(failing->isVisible());
    EXPECT_EQ(messages.errors.size(), 1);
}

TEST_F(PreviewTest, AReportWithoutFormsSaysSoOnceAndCloses)
{
    auto w = window();
    w->show();
    // The build is left to the event loop here, without a direct call of the timer's handler.
    // Comparing the whole list of messages also shows that the message came just once.
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(
        messages.errors, QStringList { QStringLiteral("В отчете нет ни одного раздела. Уточните структуру отчета") });
}

TEST_F(PreviewTest, PrintingOnAPrinterOfAnotherResolutionCountsAgainFirst)
{
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    // Rows of 600 device pixels: three pages at 300 dpi, two at 600 dpi.
    addForm(12, 0, 600);
    // 600 pixels are two inches at 300 dpi and one inch at 600 dpi, so the twelve rows need 24
    // inches of paper or 12. The first choice equals the preview's resolution and must leave the
    // count alone; the second must bring it down.
    for (int chosen : { 300, 600 }) {
        SCOPED_TRACE(chosen);
        printers.chosenDpi = chosen;
        auto w = shown();
        // The preview shows three pages in both rounds: the chosen resolution matters only once
        // the print dialog has been answered.
        EXPECT_EQ(w->PanelText(1), QStringLiteral("Всего страниц в отчете: 3"));
        testsupport::Child<QAction>(*w, "PrintButton")->trigger();
        EXPECT_TRUE(messages.errors.isEmpty());
        const int expected = chosen == 300 ? 3 : 2;
        EXPECT_EQ(w->Dpi(), chosen);
        EXPECT_EQ(w->PanelText(1), QStringLiteral("Всего страниц в отчете: %1").arg(expected));
        EXPECT_EQ(w->Preview->PageCount(), expected);
        // The extracted text has a form feed between pages. value() gives an empty string past the
        // end of the list, so a page too few fails the check instead of reading out of range.
        const QStringList pages = pdfText(printers.pdf).split(QLatin1Char('\f'));
        for (int p = 0; p < expected; ++p)
            EXPECT_TRUE(pages.value(p).contains(QStringLiteral("Стр %1 из %2").arg(p + 1).arg(expected)))
                << pages.value(p).toStdString();
        // 5 - expected is the other round's total: 2 when three pages are due, 3 when two are.
        // Finding it would mean that a page kept the total counted at the other resolution.
        EXPECT_FALSE(pdfText(printers.pdf).contains(QStringLiteral("из %1").arg(5 - expected)));
    }
}

TEST_F(PreviewTest, APrintThatFailsOrHasNoPrinterSaysSoAndACancelledOneDoesNothing)
{
    addForm(1);
    auto w = shown();
    // Stands for the user leaving the print dialog without accepting, which is a choice and not an
    // error, so no message is due.
    printers.accept = false;
    testsupport::Child<QAction>(*w, "PrintButton")->trigger();
    EXPECT_TRUE(messages.errors.isEmpty());

    printers.accept = true;
    // The folder is never made, so the file cannot be opened and the print fails after the dialog
    // was accepted.
    printers.pdf = QString::fromStdString(path("no such folder/printed.pdf"));
    testsupport::Child<QAction>(*w, "PrintButton")->trigger();
    EXPECT_EQ(messages.errors, QStringList { QStringLiteral("Ошибка формирования отчета") });

    // A report that lost its forms since it was built prints nothing and says why.
    messages.errors.clear();
    // The usable path is put back first. The file's absence at the end then shows that nothing was
    // printed, not that it could not be written.
    printers.pdf = QString::fromStdString(path("printed.pdf"));
    forms.clear();
    testsupport::Child<QAction>(*w, "PrintButton")->trigger();
    EXPECT_EQ(
        messages.errors, QStringList { QStringLiteral("В отчете нет ни одного раздела. Уточните структуру отчета") });
    EXPECT_FALSE(std::filesystem::exists(path("printed.pdf")));

    messages.errors.clear();
    printers.installed.clear();
    testsupport::Child<QAction>(*w, "PrintButton")->trigger();
    EXPECT_EQ(messages.errors,
        QStringList { QStringLiteral("Принтер не установлен: напечатать отчет нельзя. Его можно просмотреть и "
                                     "сохранить в файл (PDF); для печати установите принтер") });
}

// A loaded report may ask for minutes of painting: "Печать" prints it under the progress window,
// and a cancel heard while a page is drawn drops the job, with nothing printed and nothing said.
TEST_F(PreviewTest, ALoadedReportPrintsUnderTheProgressWindowWhichStopsIt)
{
    using namespace gui::testing;
    // Turns the count of step reports into a cancel: with cancelAt 1 the first report is enough,
    // and a negative value means no cancel. The count runs on from one print to the next.
    struct Cancelling : ProgressLog
    {
        int reports = 0;
        int cancelAt = -1;
        void SetStepProgress(std::int32_t) override { ++reports; }
        bool Cancelled() override { return cancelAt >= 0 && reports >= cancelAt; }
    };
    Cancelling progress;
    environment.Progress = &progress;
    // Prints a loaded report of two equal pages in a window of its own, which is given pages and
    // no composite. A failed ASSERT_TRUE leaves just this function, not the test around it.
    const auto print = [&](const std::vector<uint8_t>& page) {
        gui::PageStore pages;
        ASSERT_TRUE(gui::ParsePreparedReport(PreparedFileOf({ page, page }), pages));
        TPreviewWnd w(environment, printers, messages.make(), nullptr, context);
        w.SetLoadedPages(std::move(pages));
        w.show();
        w.TimerTimer();
        testsupport::Child<QAction>(w, "PrintButton")->trigger();
    };

    progress.cancelAt = 1;
    print(FontChangePerLetterPage(FontChangesWithinBoundBytes));
    // One opening means that the print alone put the window up: pages that are already loaded need
    // no build.
    EXPECT_EQ(progress.opened, 1);
    EXPECT_EQ(progress.finished, 1);
    EXPECT_FALSE(std::filesystem::exists(path("printed.pdf")));
    EXPECT_TRUE(messages.errors.isEmpty());

    progress.cancelAt = -1;
    print(FontChangePerLetterPage(10 * FontChangeBytes, 1));
    // The counters add up over both prints, hence 2 after the second.
    EXPECT_EQ(progress.finished, 2);
    EXPECT_TRUE(std::filesystem::exists(path("printed.pdf")));
    EXPECT_TRUE(messages.errors.isEmpty());
}

// "Печать" on a print queue whose scheduler does not answer, from the report set's preview (the
// print under the hourglass) and from a loaded report (under the progress window): the window's
// thread goes on answering while the scheduler holds the job, the window says the printer does
// not answer, and a cancel there gives the print up with nothing sent and nothing said.
TEST_F(PreviewTest, PrintingToASilentQueueLeavesTheWindowAnsweringAndACancelSendsNothing)
{
    using namespace gui::testing;
    addForm(2);
    for (const bool loaded : { false, true }) {
        for (const bool cancel : { false, true }) {
            SCOPED_TRACE(::testing::Message() << "loaded " << loaded << " cancel " << cancel);
            const auto scheduler = std::make_shared<SilentScheduler>();
            printers.pdf.clear();
            printers.queues = scheduler;
            // With no patience at all the window reports the silence at once, and the test need
            // not wait for it.
            printers.silence = std::chrono::milliseconds(0);
            // The cancel comes once the window's thread has come round while the scheduler holds the job.
            const WindowProbe probe(*scheduler, !cancel);
            StepLog log;
            if (cancel)
                log.cancel = [&] { return probe.ServedWhileBlocked; };
            environment.Progress = &log;
            std::unique_ptr<TPreviewWnd> w;
            if (loaded) {
                gui::PageStore pages;
                ASSERT_TRUE(gui::ParsePreparedReport(
                    PreparedFileOf({ FontChangePerLetterPage(10 * FontChangeBytes, 1) }), pages));
                w = std::make_unique<TPreviewWnd>(environment, printers, messages.make(), nullptr, context);
                w->SetLoadedPages(std::move(pages));
                w->show();
                w->TimerTimer();
            } else {
                w = shown();
            }
            // The build logs its steps here too. Clearing them makes sure that the message looked
            // for below was said during the print.
            log.steps.clear();
            testsupport::Child<QAction>(*w, "PrintButton")->trigger();
            // The job is counted in the cancelled runs as well: it had reached the scheduler when
            // the cancel came, and taking it back shows up as a withdrawal.
            EXPECT_EQ(scheduler->Submitted(), 1);
            EXPECT_FALSE(scheduler->OnWindowThread());
            EXPECT_TRUE(probe.ServedWhileBlocked);
            EXPECT_TRUE(log.Said("Принтер не отвечает"));
            EXPECT_FALSE(log.Visible());
            EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(QLatin1Char('|')).toStdString();
            if (cancel) {
                // The withdrawal has to wait for the scheduler's held call to end, so the release
                // comes first, and the wait then makes the list ready to read.
                scheduler->Release();
                scheduler->AwaitWithdrawn();
                EXPECT_EQ(scheduler->Withdrawn(), std::vector<int> { 7 });
            } else {
                EXPECT_TRUE(scheduler->Withdrawn().empty());
            }
        }
    }
    environment.Progress = nullptr;
}

// The three ways to print (the preview's "Печать", the menu's "Печать...", a loaded report) on a
// scheduler that stops answering before the print or as the set-up dialog closes: listing,
// describing, the toolkit's printer and the hand-off are asked away from the window's thread,
// which goes on answering; the window says the printer does not answer, a cancel there prints
// nothing and says nothing, and a scheduler that answers again gets the whole report. The
// counting window is gone before the dialog.
TEST_F(PreviewTest, AStoppedSchedulerHoldsNoWayToPrintAndACancelPrintsNothing)
{
    using namespace gui::testing;
    enum class Path
    {
        Preview,
        Menu,
        Loaded
    };
    enum class Stop
    {
        BeforePrint,
        AtTheDialogsClose
    };
    addForm(2);
    for (const Path path : { Path::Preview, Path::Menu, Path::Loaded }) {
        for (const Stop stop : { Stop::BeforePrint, Stop::AtTheDialogsClose }) {
            for (const bool cancel : { false, true }) {
                SCOPED_TRACE(
                    ::testing::Message() << "path " << int(path) << " stop " << int(stop) << " cancel " << cancel);
                const auto scheduler = std::make_shared<SilentScheduler>();
                gui::SystemPrinters system(scheduler, std::chrono::milliseconds(0));
                StepLog log;
                int dialogs = 0;
                bool countingUp = false;
                // Stands in for the set-up dialog and accepts it. It counts its openings, notes
                // whether the progress window was still up behind it, and in half of the runs
                // silences the scheduler as its last act, so that the questions after the dialog
                // are the ones left hanging.
                system.Dialog = [&](QPrinter&, QWidget*) {
                    ++dialogs;
                    countingUp = log.Visible();
                    if (stop == Stop::AtTheDialogsClose)
                        scheduler->StopAnswering();
                    return true;
                };
                environment.Printers = &system;
                environment.Progress = &log;
                std::unique_ptr<TPreviewWnd> w;
                // The menu prints straight from the composite, so on that path no window is made
                // and w stays null.
                if (path != Path::Menu) {
                    w = std::make_unique<TPreviewWnd>(environment, system, messages.make(), nullptr, context);
                    if (path == Path::Loaded) {
                        gui::PageStore pages;
                        ASSERT_TRUE(
                            gui::ParsePreparedReport(PreparedFileOf({ FontChangePerLetterPage(100, 1) }), pages));
                        w->SetLoadedPages(std::move(pages));
                    } else {
                        w->Report = &composite;
                    }
                    w->show();
                    w->TimerTimer();
                }
                // The cancel comes once the window's thread has come round while the scheduler holds a question.
                const WindowProbe probe(*scheduler, !cancel);
                if (cancel)
                    log.cancel = [&] { return probe.ServedWhileBlocked; };
                // A preview has been built by now, while the scheduler still answered, so the
                // silence falls on the print and not on the build.
                if (stop == Stop::BeforePrint)
                    scheduler->StopAnswering();
                log.steps.clear();
                if (path == Path::Menu)
                    EXPECT_EQ(PrintComposite(composite, environment, system, messages.make(), QStringLiteral("job")),
                        !cancel);
                else
                    testsupport::Child<QAction>(*w, "PrintButton")->trigger();
                EXPECT_FALSE(scheduler->OnWindowThread());
                EXPECT_TRUE(probe.ServedWhileBlocked);
                EXPECT_TRUE(log.Said("Принтер не отвечает"));
                EXPECT_FALSE(log.Visible());
                EXPECT_FALSE(countingUp);
                // A cancel during silence that began before the print comes ahead of the dialog,
                // so the dialog never opens. In the other runs it opens once, even if the cancel
                // follows its closing.
                EXPECT_EQ(dialogs, cancel && stop == Stop::BeforePrint ? 0 : 1);
                // Here the cancel comes before the hand-off, while the printer is still being
                // asked about, so no job exists that would have to be withdrawn.
                EXPECT_EQ(scheduler->Submitted(), cancel ? 0 : 1);
                EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(QLatin1Char('|')).toStdString();
                // The questions given up end.
                scheduler->Release();
                w.reset();
                // The local printers end with this pass, so the environment goes back to the
                // fixture's own.
                environment.Printers = &printers;
            }
        }
    }
    environment.Progress = nullptr;
}

// The forms of a build read the printer described for it: the print queues are described as
// often for a report of twenty forms as for one, and at most once a pass.
TEST_F(PreviewTest, ABuildDescribesThePrinterAsOftenForTwentyFormsAsForOne)
{
    // A single printer that counts how often it is described. Describe is const, so the counter
    // has to be mutable.
    struct CountingQueues : gui::PrintQueues
    {
        mutable int described = 0;
        QStringList Names() const override { return { QStringLiteral("Lab") }; }
        QString DefaultName() const override { return QStringLiteral("Lab"); }
        std::optional<gui::QueueDescription> Describe(const QString&) const override
        {
            ++described;
            gui::QueueDescription queue;
            queue.ColorMode = true;
            queue.DriverResolution = QStringLiteral("300dpi");
            return queue;
        }
    };
    std::vector<int> counts;
    for (const int formCount : { 1, 20 }) {
        // New queues for each report size start the count at zero, so the two counts can be
        // compared directly. If the forms asked for themselves, the report of twenty would show
        // far more than 2.
        const auto queues = std::make_shared<CountingQueues>();
        gui::SystemPrinters system(queues);
        environment.Printers = &system;
        forms.clear();
        for (int i = 0; i < formCount; ++i)
            addForm(1);
        TPreviewWnd w(environment, system, messages.make(), nullptr, context);
        w.Report = &composite;
        // Builds without showing the window, so no timer starts a second build that would add to
        // the count.
        ASSERT_TRUE(w.BuildPreview(true));
        EXPECT_EQ(w.Preview->PageCount(), formCount);
        counts.push_back(queues->described);
        EXPECT_LE(queues->described, 2);
    }
    EXPECT_EQ(counts[0], counts[1]);
    environment.Printers = &printers;
}

TEST_F(PreviewTest, TheSaveDialogProposesTheStudysNameAndTheExtensionChoosesTheWriter)
{
    TResearch study;
    study.Kind = 0x0001;
    study.Patient->SetName("Иванов Иван Иванович");
    study.StartTime = core::EncodeDateTime(2026, 3, 5, 10, 0, 0, 0);
    environment.Study = &study;
    addForm(2);
    FileDialogRequest request;
    QString answer;
    // Keeps the request for the checks at the end and answers alike in all cases except for the
    // name, so the extension alone can decide the writer.
    context.SaveDialog = [&](QWidget*, const FileDialogRequest& r) {
        request = r;
        return FileDialogAnswer { true, answer, 1 };
    };
    auto w = shown();
    EXPECT_TRUE(w->SaveButton->isEnabled());

    struct Case
    {
        const char* name;
        const char* file;
        std::string start;
    };
    // The writer is recognised by the first bytes of its file, and the extensions come in mixed
    // case on purpose. The metafile format gets a file for each page, so the second of the two
    // pages is looked for under "r-02.emf".
    for (const Case& c : { Case { "r.PDF", "r.PDF", "%PDF-" }, Case { "r.rtf", "r.rtf", "{\\rtf1" },
             Case { "r.Odt", "r.Odt", std::string("PK\x03\x04", 4) }, Case { "r.emf", "r-02.emf", "\x01" } }) {
        SCOPED_TRACE(c.name);
        answer = QString::fromStdString(path(c.name));
        w->SaveButton->trigger();
        EXPECT_EQ(ReadTestFile(path(c.file)).substr(0, c.start.size()), c.start);
        // An export runs the report in another state; the preview's own state and page total have
        // to be back after each save.
        EXPECT_TRUE(run.CountingPass);
        EXPECT_FALSE(run.ExportPass);
        EXPECT_EQ(run.TotalPages, 2);
    }
    EXPECT_EQ(request.Title, QStringLiteral("Сохранение отчета в файле"));
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.DefaultSuffix, QStringLiteral("pdf"));
    EXPECT_EQ(request.NameFilters.size(), 5);
    EXPECT_EQ(request.FileName, QString::fromStdString(MakeDisplayName(*study.Patient, study.Kind, study.StartTime)));
    EXPECT_TRUE(messages.errors.isEmpty());
}

TEST_F(PreviewTest, TheDicomWriterRunsTheConverterAndSaysWhenItFails)
{
    addForm(1);
    // The loop in the script moves the last value seen into pdf before taking the next into dcm.
    // For the arguments x, in.pdf, out.dcm it ends with pdf = in.pdf and dcm = out.dcm.
    const std::string good = path("good.sh");
    // The PDF and the DICOM file are the last two arguments.
    std::ofstream(good) << "#!/bin/sh\nfor a; do pdf=$dcm; dcm=$a; done\ncp \"$pdf\" \"$dcm\"\n";
    const std::string bad = path("bad.sh");
    std::ofstream(bad) << "#!/bin/sh\nexit 3\n";
    ::chmod(good.c_str(), 0755);
    ::chmod(bad.c_str(), 0755);
    context.DicomConverter = good;
    auto w = shown();
    w->SaveDicom(path("r.dcm"));
    // This converter merely copies, so the PDF signature in the result proves that it was handed a
    // finished PDF.
    EXPECT_EQ(ReadTestFile(path("r.dcm")).substr(0, 5), "%PDF-");
    EXPECT_TRUE(messages.errors.isEmpty());

    // The converter is set before the second window is made, so that window is the one to meet the
    // failure.
    context.DicomConverter = bad;
    auto failing = shown();
    failing->SaveDicom(path("other.dcm"));
    EXPECT_EQ(messages.errors,
        QStringList { QStringLiteral("Ошибка при записи файла ") + QString::fromStdString(path("other.dcm")) });
    EXPECT_FALSE(std::filesystem::exists(path("other.dcm")));
}

TEST_F(PreviewTest, EditOpensAnRtfOfTheReportInTheRtfApplication)
{
    DesktopFolders desktop(path("xdg"));
    RecordingLauncher launcher;
    context.Launcher = &launcher;
    addForm(2);
    {
        auto w = shown();
        EXPECT_FALSE(w->EditButton->isEnabled()); // no word processor
        // Calls the handler itself, since the disabled button cannot lead there, and checks that
        // it still answers with a message.
        w->EditButtonClick();
        EXPECT_EQ(messages.errors, QStringList { QStringLiteral("Ошибка запуска Microsoft Word") });
    }
    messages.errors.clear();
    // Registered once the first window is gone; the window made next finds it and enables the
    // button. The %f in the command is where the report's path goes, which makes it the second
    // argument.
    desktop.AddApplication("writer", "/opt/writer --view %f", { "application/rtf" });
    auto w = shown();
    ASSERT_TRUE(w->EditButton->isEnabled());
    w->EditButton->trigger();
    EXPECT_TRUE(messages.errors.isEmpty());
    EXPECT_EQ(launcher.program, "/opt/writer");
    ASSERT_EQ(launcher.arguments.size(), 2u);
    EXPECT_EQ(launcher.arguments[0], "--view");
    const std::string rtf = launcher.arguments[1];
    EXPECT_EQ(std::filesystem::path(rtf).extension(), ".rtf");
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(std::filesystem::path(rtf).filename().string().rfind("REP", 0), 0u);
    EXPECT_EQ(ReadTestFile(rtf).rfind("{\\rtf1", 0), 0u);
    EXPECT_TRUE(run.CountingPass);
    EXPECT_FALSE(run.ExportPass);
    // The file is left behind for the launched application to read, so the test removes it itself.
    std::filesystem::remove(rtf);
}

} // namespace
