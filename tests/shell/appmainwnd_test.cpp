/*
 * Drives the main window through its menu commands, timers, keys and page tabs, and checks what
 * reaches the pages, the study and the stored settings. The fixture starts from an empty settings
 * file and makes windows whose page factory returns probes, which count the calls they get and log
 * the order of updates and rebuilds. A fake study supplies the data and lets a test choose the
 * save result, the file name and pending edits, also while the window exists. Message boxes are
 * answered by a script object and modal dialogs by a callback, so nothing waits for a user. Timer
 * and idle handlers are called directly instead of waiting for the event loop.
 */
#include "shell/appmainwnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "core/registry.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/common/progresswnd.h"
#include "dialogs/reports/repcastwnd.h"
#include "pages/rootframe.h"
#include "pages/tabsheet.h"
#include "reports/engine/report.h"
#include "shell/pagecontrol.h"
#include "fakestudy.h"
#include "study/research/research.h"
#include "quietwindow.h"
#include "storedcollapsed.h"

namespace {

// Counts what the main window asks of a page.
class ProbeFrame : public TRootFrame
{
public:
    // `log` may be null and is not owned; the fixture passes one log to all its probes, which is
    // what makes the order between pages visible.
    ProbeFrame(TAppMainWnd::TPage page, QWidget* parent, std::vector<std::string>* log)
        : TRootFrame(parent)
        , m_page(page)
        , m_log(log)
    {
        // Only the navigator gets panels, three of them, so a stored flag can be traced to one
        // panel. Their parent widget deletes them.
        if (page == TAppMainWnd::NavPage)
            for (int i = 0; i < 3; ++i)
                panels.append(new TCollapsePanel(ControlBox->widget()));
    }
    void PositionChanged() override { ++positionChanges; }
    void Rebuild() override
    {
        ++rebuilds;
        note("Rebuild");
    }
    void Update() override
    {
        ++updates;
        note("Update");
    }
    void ActiveChanged() override { ++activeChanges; }
    void MainKeyDown(QKeyEvent*) override { ++keysDown; }
    void MainKeyUp(QKeyEvent*) override { ++keysUp; }
    // The panels whose collapsed state the window stores and restores; the list is empty for pages
    // other than the navigator.
    QList<TCollapsePanel*> CollapsiblePanels() const override { return panels; }

    int positionChanges = 0, rebuilds = 0, updates = 0, activeChanges = 0, keysDown = 0, keysUp = 0;
    QList<TCollapsePanel*> panels;

private:
    // Writes the call with the page's number, for example "Update 8".
    void note(const char* what)
    {
        if (m_log != nullptr)
            m_log->push_back(std::string(what) + " " + std::to_string(m_page));
    }
    TAppMainWnd::TPage m_page;
    std::vector<std::string>* m_log;
};

// Holds the settings and the recordings that the windows of one test share. `log` and `contexts`
// keep growing when a test makes several windows.
class MainWndTest : public ::testing::Test
{
protected:
    MainWndTest()
        : m_file((std::filesystem::current_path() / "mainwnd.reg").string())
    {
        // Must come before the hive is opened, or settings left by an earlier run would be loaded
        // into this one.
        std::filesystem::remove(m_file);
        m_hive = std::make_unique<core::RegistryHive>(m_file);
        m_store = std::make_unique<TSettingsStore>(*m_hive);
    }

    // The window works on `study` itself, not on a copy: tests change it later and the window
    // follows. The study must therefore be declared before the window and outlive it, as must the
    // fixture, whose store and logs the window and its pages use.
    std::unique_ptr<TAppMainWnd> Make(
        FakeStudy& study, int autoSave = 0, std::function<int(QDialog& dialog)> execModal = nullptr)
    {
        TAppMainWnd::TOptions options = QuietWindowOptions(m_store.get());
        options.AutoSave = autoSave;
        options.ExecModal = std::move(execModal);
        options.PageFactory
            = [this](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
            // Keeps the address, not a copy, so that a test can tell whether the pages were handed
            // the very same context.
            contexts.push_back(&context);
            return new ProbeFrame(page, parent, &log);
        };
        return std::make_unique<TAppMainWnd>(study, std::move(options));
    }

    // The cast is valid because Make's factory creates nothing but ProbeFrame; a window made in
    // another way must not be passed here.
    static ProbeFrame* Probe(TAppMainWnd& wnd, TAppMainWnd::TPage page)
    {
        return static_cast<ProbeFrame*>(wnd.Frame(page));
    }

    std::string m_file;
    std::unique_ptr<core::RegistryHive> m_hive;
    // Made over *m_hive, so it is declared after it and destroyed before it.
    std::unique_ptr<TSettingsStore> m_store;
    std::vector<std::string> log;
    std::vector<const TPageContext*> contexts; // as the page factory was handed them
};

// Every page is made over the one context of the window: the program's settings and colour table,
// the window's store and progress window, its modal seam, and a study of its own when it was
// given none.
TEST_F(MainWndTest, EveryPageIsMadeOverTheWindowsOneContext)
{
    FakeStudy study;
    std::vector<std::string> ran;
    auto wnd = Make(study, 0, [&ran](QDialog& dialog) {
        ran.push_back(dialog.objectName().toStdString());
        // A number no button gives here, so finding it again below shows that the answer came
        // through this callback.
        return 7;
    });
    // One call of the factory for each page, none left out and none made twice.
    ASSERT_EQ(contexts.size(), std::size_t { TAppMainWnd::PageCount });
    for (const TPageContext* context : contexts)
        EXPECT_EQ(context, &wnd->PageContext());
    const TPageContext& context = wnd->PageContext();
    EXPECT_EQ(&context.Settings, &AppSettings());
    EXPECT_EQ(&context.Colors, &ColorTable());
    EXPECT_EQ(&context.Store, m_store.get());
    // The cast compares the address of the interface part, which need not be the address of the
    // window object.
    EXPECT_EQ(&context.Progress, static_cast<IProgress*>(wnd->Progress()));
    EXPECT_FALSE(context.Study.Loaded) << "an empty study of the window's own";

    QDialog dialog;
    dialog.setObjectName(QStringLiteral("AskedByAPage"));
    EXPECT_EQ(context.Dialogs.ExecModal(dialog), 7);
    EXPECT_EQ(ran, std::vector<std::string> { "AskedByAPage" });
}

TEST_F(MainWndTest, PositionIsClampedAndMovesNinePagesOnceWithoutEcho)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    // 1000 samples have positions 0 to 999, so 5000 ends at 999.
    wnd->SetPosition(5000);
    EXPECT_EQ(wnd->CurrentPosition(), 999);
    for (int page = 0; page < TAppMainWnd::PageCount; ++page) {
        auto* probe = Probe(*wnd, TAppMainWnd::TPage(page));
        if (page == TAppMainWnd::NotePage) {
            EXPECT_EQ(probe->Position(), 0) << "the conclusion page keeps its own position";
            EXPECT_EQ(probe->positionChanges, 0);
        } else {
            EXPECT_EQ(probe->Position(), 999) << page;
            // Exactly one: a page that is told the position must not send it back and set off a
            // second round.
            EXPECT_EQ(probe->positionChanges, 1) << page;
        }
    }
    EXPECT_EQ(wnd->Menus.ToolPosEdit->GetTime(), SampleToDateTime(study.timeBase, 999));

    // A page that moves itself moves the program; every page moves once.
    Probe(*wnd, TAppMainWnd::VioPage)->SetPosition(250);
    EXPECT_EQ(wnd->CurrentPosition(), 250);
    // The second move brings the count to 2 for the page that started it as well; the window's
    // answer does not move it again.
    for (int page = 0; page < TAppMainWnd::NotePage; ++page) {
        EXPECT_EQ(Probe(*wnd, TAppMainWnd::TPage(page))->Position(), 250) << page;
        EXPECT_EQ(Probe(*wnd, TAppMainWnd::TPage(page))->positionChanges, 2) << page;
    }

    // The current value is never clamped again, even when the study no longer reaches it.
    study.timeBase.SampleCount = 100;
    // With 100 samples the last position would be 99, yet 250 equals the current position, so
    // nothing is clamped and no page is told.
    wnd->SetPosition(250);
    EXPECT_EQ(wnd->CurrentPosition(), 250);
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::NavPage)->positionChanges, 2);
}

TEST_F(MainWndTest, GotoCorrectsAnEntryBeyondTheRecording)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    wnd->UpdateCaptionAndCommands();
    wnd->Menus.ToolPosEdit->SetTime(study.timeBase.Start + 1.0); // a day later
    wnd->ToolGotoButtonClick();
    EXPECT_EQ(wnd->CurrentPosition(), 999);
    // The box is rewritten with the position reached and doesn't keep the time typed.
    EXPECT_EQ(wnd->Menus.ToolPosEdit->GetTime(), SampleToDateTime(study.timeBase, 999));
}

TEST_F(MainWndTest, MarkedPageIsRebuiltOnceWhenShown)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    auto* comp = Probe(*wnd, TAppMainWnd::CompPage);
    comp->MarkForRebuild();
    // Tag is the mark: 1 while a rebuild is owed, 0 once it is done. A hidden page is only marked.
    EXPECT_EQ(wnd->Sheet(TAppMainWnd::CompPage)->Tag, 1);

    wnd->UpperPage->setCurrentIndex(1); // as a click on the tab
    EXPECT_EQ(comp->rebuilds, 1);
    EXPECT_TRUE(comp->Active());
    EXPECT_FALSE(Probe(*wnd, TAppMainWnd::NavPage)->Active());
    EXPECT_EQ(wnd->Sheet(TAppMainWnd::CompPage)->Tag, 0);
    wnd->UpperPage->setCurrentIndex(0);
    wnd->UpperPage->setCurrentIndex(1);
    // Coming back to a page without a mark doesn't rebuild it.
    EXPECT_EQ(comp->rebuilds, 1);

    // All pages: the visible two now, the others when next shown.
    wnd->RebuildAllPages();
    EXPECT_EQ(comp->rebuilds, 2);
    // The ECG page is visible whichever upper tab is current, so it is rebuilt at once together
    // with the current upper page.
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::EcgPage)->rebuilds, 1);
    EXPECT_EQ(wnd->Sheet(TAppMainWnd::CompPage)->Tag, 0);
    for (auto page : { TAppMainWnd::NavPage, TAppMainWnd::VioPage, TAppMainWnd::TrendPage, TAppMainWnd::NotePage })
        EXPECT_EQ(wnd->Sheet(page)->Tag, 1) << page;
}

TEST_F(MainWndTest, StudyChangedUpdatesEveryPageInOrderThenRebuildsTheVisibleMarkedOnes)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    // Leaves the navigator hidden, so its rebuild below depends on StudyChanged bringing it back
    // to the front.
    wnd->UpperPage->setCurrentIndex(3);
    // Pages mark themselves in Update; here the navigator was marked before.
    wnd->Sheet(TAppMainWnd::NavPage)->Tag = 1;
    // Drops what making the window and changing the tab logged; the list below is StudyChanged's
    // alone.
    log.clear();
    wnd->StudyChanged(false);
    // Hidden pages are updated too, and page 8 comes right after page 0. The rebuild waits until
    // all ten updates are done and reaches page 0 because the first tab has become current.
    const std::vector<std::string> expected = { "Update 0", "Update 8", "Update 1", "Update 2", "Update 3", "Update 4",
        "Update 5", "Update 6", "Update 7", "Update 9", "Rebuild 0" };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(wnd->UpperPage->currentIndex(), 0);
    EXPECT_TRUE(Probe(*wnd, TAppMainWnd::NavPage)->Active());
    EXPECT_TRUE(Probe(*wnd, TAppMainWnd::EcgPage)->Active());
    EXPECT_FALSE(Probe(*wnd, TAppMainWnd::EpisPage)->Active());
}

TEST_F(MainWndTest, PlacementAndPanelStatesRoundTrip)
{
    FakeStudy study;
    {
        // Flags of pages that have no panels yet survive a save.
        std::array<uint8_t, kCollapsedSize> collapsed {};
        // The navigator's panels take flags 0 to 2, so this one collapses its second panel. 12 and
        // 30 belong to no panel of the probes.
        collapsed[1] = 1;
        collapsed[12] = 1;
        collapsed[30] = 1;
        m_store->openSection("Desktop", true);
        m_store->writeBinary("Collapsed", collapsed.data(), collapsed.size());
        m_store->closeSection();
    }
    {
        auto wnd = Make(study);
        // So far the store has the collapsed flags but no window placement.
        EXPECT_FALSE(wnd->PlacementValid());
        EXPECT_FALSE(Probe(*wnd, TAppMainWnd::NavPage)->panels[0]->Collapsed());
        EXPECT_TRUE(Probe(*wnd, TAppMainWnd::NavPage)->panels[1]->Collapsed());
        Probe(*wnd, TAppMainWnd::NavPage)->panels[2]->SetCollapsed(true);
        wnd->setGeometry(40, 50, 1000, 700);
        // Stored as a whole number with the fraction dropped: 333.7 is read back as 333.
        wnd->SplitRatio().Set(333.7);
        wnd->SaveDesktop();
    }
    auto wnd = Make(study);
    ASSERT_TRUE(wnd->PlacementValid());
    EXPECT_EQ(wnd->Placement().Left, 40);
    EXPECT_EQ(wnd->Placement().Top, 50);
    EXPECT_EQ(wnd->Placement().Width, 1000);
    EXPECT_EQ(wnd->Placement().Height, 700);
    EXPECT_EQ(wnd->Placement().State, 0);
    EXPECT_EQ(wnd->Placement().Extra1, 333);
    const auto back = StoredCollapsedFlags(*m_store);
    std::array<uint8_t, kCollapsedSize> expected {};
    // 1 was stored at the start and 2 was collapsed in the first window; 12 and 30 were carried
    // through the save untouched.
    expected[1] = expected[2] = expected[12] = expected[30] = 1;
    EXPECT_EQ(back, expected);

    // A stored upper height equal to the window height discards the whole placement.
    TWindowStateRecord bad { 0, 0, 1000, 700, 0, 700 };
    // In the record above, the height and the upper height, its last number, are both 700.
    const auto bytes = EncodeWindowState(bad);
    m_store->openSection("Desktop", true);
    m_store->writeBinary("WindowState", bytes.data(), bytes.size());
    m_store->closeSection();
    EXPECT_FALSE(Make(study)->PlacementValid());
}

TEST_F(MainWndTest, CloseQueryFollowsTheAnswer)
{
    struct Case
    {
        const char* what;
        int answer;
        // What the fake study returns from a save: 0 is success, a negative number a failure.
        int saveResult;
        bool closes;
        int saves;
    };
    const std::vector<Case> cases = {
        { "Отмена keeps the window", kMrCancel, 0, false, 0 },
        { "Нет closes without saving", kMrNo, 0, true, 0 },
        { "Да saves and closes", kMrYes, 0, true, 1 },
        { "Да with a failed save keeps the window", kMrYes, -3, false, 1 },
        { "the title bar's close is Отмена", kMrCancel, 0, false, 0 },
    };
    for (const auto& c : cases) {
        FakeStudy study;
        study.LoadEcg(1000);
        study.fileName = "/data/a.rsh";
        study.saveResult = c.saveResult;
        auto wnd = Make(study);
        wnd->show();
        wnd->Modified = true;
        std::vector<QString> boxes;
        ScopedMessageScript script([&](const TMessageWnd& box) {
            boxes.push_back(box.MessageText());
            // Kind 4 is the question with three answers and gets the case's answer; a message
            // about a failed save is just acknowledged.
            return box.Kind() == 4 ? c.answer : kMrOk;
        });
        // close() returns false when the window refuses, which is how a cancelled question or a
        // failed save shows.
        EXPECT_EQ(wnd->close(), c.closes) << c.what;
        EXPECT_EQ(study.saves, c.saves) << c.what;
        ASSERT_FALSE(boxes.empty()) << c.what;
        EXPECT_EQ(boxes[0], QStringLiteral("Текущее исследование не сохранено. Сохранить исследование?"));
        // The error comes as a second box, and the study stays modified so that the save can be
        // tried again.
        if (c.saveResult != 0) {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1], QStringLiteral("Ошибка сохранения файлов исследования"));
            EXPECT_TRUE(wnd->Modified);
        }
    }
}

TEST_F(MainWndTest, UnmodifiedStudyClosesWithoutAQuestion)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    wnd->show();
    int asked = 0;
    // Counts the question, then answers Cancel, so a question asked by mistake would also keep the
    // window open.
    ScopedMessageScript script([&](const TMessageWnd&) { return ++asked, kMrCancel; });
    EXPECT_TRUE(wnd->close());
    EXPECT_EQ(asked, 0);

    // Undo edits alone make the study modified.
    FakeStudy edited;
    edited.LoadEcg(1000);
    edited.undoEdits = true;
    // Modified is not set in this window; the question comes from the study's edits alone. The
    // script above still answers and counts.
    auto second = Make(edited);
    second->show();
    EXPECT_FALSE(second->close());
    EXPECT_EQ(asked, 1);
}

TEST_F(MainWndTest, SaveAsksBeforeReplacingAndReportsErrors)
{
    FakeStudy study;
    study.LoadEcg(1000);
    study.defaultFileExists = true;
    auto wnd = Make(study);
    wnd->Modified = true;
    std::vector<std::pair<QString, int>> boxes;
    // Captured by reference, so changing it later changes what the same script answers.
    int answer = kMrNo;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        boxes.emplace_back(box.MessageText(), box.Kind());
        return answer;
    });
    wnd->MenuSaveDataClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QStringLiteral("Данное исследование уже существует в базе данных. Перезаписать?"));
    // Kind 3 is the question about replacing; the error further down is kind 1.
    EXPECT_EQ(boxes[0].second, 3);
    EXPECT_EQ(study.saves, 0);
    EXPECT_TRUE(wnd->Modified);
    // The refused save must not leave a wait cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    answer = kMrYes;
    study.saveResult = -4;
    wnd->MenuSaveDataClick();
    // The list is not cleared between the saves: one question from the refused save, then a
    // question and an error from the failed one.
    ASSERT_EQ(boxes.size(), 3u);
    // No write named a full disk: the failure is not called one.
    EXPECT_EQ(boxes[2].first, QStringLiteral("Ошибка сохранения файлов исследования"));
    EXPECT_EQ(boxes[2].second, 1);
    EXPECT_TRUE(wnd->Modified);

    // A save that brought ST and QT up to date refreshes the pages showing them.
    study.saveResult = 0;
    study.stPending = true;
    study.qtPending = true;
    wnd->MenuSaveDataClick();
    EXPECT_FALSE(wnd->Modified);
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::NavPage)->rebuilds, 1); // visible: at once
    EXPECT_EQ(wnd->Sheet(TAppMainWnd::TrendPage)->Tag, 1); // hidden: marked
}

TEST_F(MainWndTest, ASavedStudyTellsInTheStatusBarWhereItWent)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    wnd->Modified = true;
    study.saveResult = -5;
    ScopedMessageScript script([](const TMessageWnd&) { return kMrOk; });
    wnd->MenuSaveDataClick();
    // After a failed save the status bar must not say that the study was saved.
    EXPECT_FALSE(wnd->StatusText(0).contains(QStringLiteral("сохранено")));
    study.saveResult = 0;
    wnd->MenuSaveDataClick();
    EXPECT_EQ(wnd->StatusText(0), QStringLiteral("Исследование сохранено в папке /data/"));
}

TEST_F(MainWndTest, CloseCommandClearsTheStudyAndReturnsToPositionZero)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    wnd->SetPosition(500);
    wnd->Modified = true;
    // "No" lets the command go on without a save; the study is then cleared once and the window
    // returns to its empty state.
    ScopedMessageScript script([](const TMessageWnd&) { return kMrNo; });
    wnd->MenuCloseDataClick();
    EXPECT_EQ(study.clears, 1);
    EXPECT_FALSE(wnd->Modified);
    EXPECT_EQ(wnd->CurrentPosition(), 0);
    EXPECT_EQ(wnd->StatusText(1), QStringLiteral("Исследование не загружено"));
    EXPECT_FALSE(wnd->Menus.MenuCloseData->isEnabled());
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Комплекс «Холтер-ЮКС»"));
}

TEST_F(MainWndTest, IdleEnablesTheEditCommands)
{
    FakeStudy study;
    study.LoadEcg(100'000);
    auto wnd = Make(study);
    struct Case
    {
        const char* what;
        std::vector<TSelectedInterval> selection;
        bool saveSelected;
    };
    // Both ends of an interval count: 1000 to 15'999 is 15'000 samples, one minute at 250 a
    // second, and the selection must be longer than that. The last case has two intervals, each
    // longer than a minute, but only a single one can be saved.
    const std::vector<Case> cases = {
        { "nothing selected", {}, false },
        { "exactly one minute", { { 1000, 15'999 } }, false },
        { "one sample more", { { 1000, 16'000 } }, true },
        { "two long intervals", { { 0, 20'000 }, { 30'000, 60'000 } }, false },
    };
    for (const auto& c : cases) {
        study.selection = c.selection;
        // The commands follow the selection only when the idle handler runs, so each case calls
        // it.
        wnd->ApplicationEventsIdle();
        EXPECT_EQ(wnd->Menus.MenuSaveSelected->isEnabled(), c.saveSelected) << c.what;
    }

    wnd->Modified = false;
    study.undoEdits = false;
    wnd->ApplicationEventsIdle();
    EXPECT_FALSE(wnd->Menus.MenuSaveData->isEnabled());
    EXPECT_FALSE(wnd->Menus.MenuUndo->isEnabled());
    EXPECT_EQ(wnd->StatusText(2), QString());

    // Edits that can be undone are enough to offer a save, though Modified is still false.
    study.undoEdits = true;
    wnd->ApplicationEventsIdle();
    EXPECT_TRUE(wnd->Menus.MenuSaveData->isEnabled());
    EXPECT_TRUE(wnd->Menus.MenuUndo->isEnabled());
    EXPECT_EQ(wnd->StatusText(2), QStringLiteral("Исследование не сохранено"));
}

TEST_F(MainWndTest, AutoSaveOnlyANamedModifiedStudy)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study, 11);
    // The option is in seconds: 11 gives a timer of 11'000 ms, while 10 starts none.
    EXPECT_TRUE(wnd->TimerSave.isActive());
    EXPECT_EQ(wnd->TimerSave.interval(), 11'000);
    EXPECT_FALSE(Make(study, 10)->TimerSave.isActive());

    wnd->Modified = true;
    // The tick is called by hand; the test never waits for the timer.
    wnd->TimerSaveTimer();
    EXPECT_EQ(study.saves, 0) << "never saved: no auto-save";

    study.fileName = "/data/a.rsh";
    wnd->Modified = false;
    wnd->TimerSaveTimer();
    EXPECT_EQ(study.saves, 0) << "nothing to save";

    wnd->Modified = true; // as after a re-analysis
    // The step counts as an operation under way until Finish, and a tick in between is dropped.
    wnd->Progress()->BeginStep(QStringLiteral("Анализ"), 100, 1);
    wnd->TimerSaveTimer();
    EXPECT_EQ(study.saves, 0) << "an operation is under way";
    wnd->Progress()->Finish();

    wnd->TimerSaveTimer();
    EXPECT_EQ(study.saves, 1);
    EXPECT_FALSE(wnd->Modified);
    // The "not saved" note goes only when the idle handler looks at the study again.
    wnd->ApplicationEventsIdle();
    EXPECT_EQ(wnd->StatusText(2), QString());
}

TEST_F(MainWndTest, AutoSaveWaitsForAnAnalysisOrASaveInProgress)
{
    FakeStudy study;
    study.LoadEcg(1000);
    study.fileName = "/data/a.rsh";
    auto wnd = Make(study, 11);

    // A run clears the results and pumps events before its progress window is up.
    wnd->Modified = true;
    wnd->AnalysisRunning = true;
    wnd->TimerSaveTimer();
    EXPECT_EQ(study.saves, 0) << "an analysis is running";
    wnd->AnalysisRunning = false;

    // A tick that arrives while the physician's own save pumps events.
    int nested = 0;
    study.onSave = [&] {
        // The tick is sent from inside the first save only. If the window let it through, the
        // nested save would come back here, and the counter keeps that from going on without end.
        if (nested++ == 0)
            wnd->TimerSaveTimer();
    };
    wnd->MenuSaveDataClick();
    EXPECT_EQ(study.saves, 1) << "a save is under way";
    EXPECT_FALSE(wnd->Modified);
}

TEST_F(MainWndTest, StatusAndCaptionFollowTheStudy)
{
    FakeStudy study;
    auto wnd = Make(study);
    wnd->UpdateStatus();
    wnd->UpdateCaptionAndCommands();
    EXPECT_EQ(wnd->StatusText(1), QStringLiteral("Исследование не загружено"));
    EXPECT_FALSE(wnd->Menus.ToolPosEdit->isEnabled());
    EXPECT_FALSE(wnd->Menus.MenuPreviewReport->isEnabled());

    study.LoadEcg(22'500'000);
    struct Case
    {
        uint8_t leads;
        QString text;
    };
    study.facts.HasComplexes = true;
    // The leads are bits, the lowest being lead 1: 0b010 is lead 2 and 0b110 is leads 2 and 3. Two
    // leads take the plural form of the text.
    for (const Case& c : { Case { 0b010, QStringLiteral("Анализ по отведению № 2") },
             Case { 0b110, QStringLiteral("Анализ по отведениям №№ 2, 3") },
             Case { 0b101, QStringLiteral("Анализ по отведениям №№ 1, 3") } }) {
        study.facts.AnalysedLeads = c.leads;
        wnd->UpdateStatus();
        EXPECT_EQ(wnd->StatusText(1), c.text);
    }
    study.facts.HasComplexes = false;
    wnd->AnalysisRunning = true;
    wnd->UpdateStatus();
    EXPECT_EQ(wnd->StatusText(1), QStringLiteral("Выполняется анализ ЭКГ"));
    study.timeBase.Kind = 0x0010;
    study.facts.HasBpPart = true;
    wnd->UpdateStatus();
    // AnalysisRunning is still true here, so the pressure text takes precedence over the one about
    // a running analysis.
    EXPECT_EQ(wnd->StatusText(1), QStringLiteral("Мониторирование АД"));

    study.LoadEcg(22'500'000);
    wnd->UpdateCaptionAndCommands();
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Комплекс «Холтер-ЮКС» - Иванов И. И."));
    // 22'500'000 samples at 250 a second are 90'000 seconds, or 25 hours. Splitting needs more
    // than that, so one more sample enables it below.
    EXPECT_FALSE(wnd->Menus.MenuSplitData->isEnabled()) << "exactly 25 hours";
    EXPECT_TRUE(wnd->Menus.MenuRunAnalysis->isEnabled());
    study.timeBase.SampleCount = 22'500'001;
    wnd->UpdateCaptionAndCommands();
    EXPECT_TRUE(wnd->Menus.MenuSplitData->isEnabled());

    study.facts.EasiLeads = true;
    wnd->UpdateCaptionAndCommands();
    EXPECT_EQ(wnd->Menus.MenuEcg12->text(), QStringLiteral("Реконструкция 12 отведений..."));
}

TEST_F(MainWndTest, ClosuresAreAssignedAsTheTableSays)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    auto* note = wnd->Frame(TAppMainWnd::NotePage);
    // The conclusion page has no position callback, in keeping with the position of its own that
    // it holds.
    EXPECT_FALSE(note->OnPosition);
    EXPECT_TRUE(note->Closures.OnModified);
    EXPECT_EQ(note->BeatEditAnalysis, nullptr);
    EXPECT_NE(wnd->Frame(TAppMainWnd::EcgPage)->BeatEditAnalysis, nullptr);
    auto* nav = wnd->Frame(TAppMainWnd::NavPage);
    EXPECT_TRUE(nav->Closures.OnShowPage);
    EXPECT_FALSE(nav->Closures.OnModified);
    EXPECT_TRUE(wnd->Frame(TAppMainWnd::EcgPage)->Closures.OnSetStEtalon);

    // The closures are called here as a page would call them, to see the effect on the window.
    note->Closures.OnModified(note);
    EXPECT_TRUE(wnd->Modified);

    wnd->Frame(TAppMainWnd::VioPage)->Closures.OnEpisodesChanged(nullptr);
    // The episodes page is hidden, so it is marked instead of rebuilt at once.
    EXPECT_EQ(wnd->Sheet(TAppMainWnd::EpisPage)->Tag, 1);

    nav->Closures.OnShowPage(nav, 8); // beyond the upper pages
    // A number without an upper page is ignored, and the current tab stays.
    EXPECT_EQ(wnd->UpperPage->currentIndex(), 0);
    nav->Closures.OnShowPage(nav, 6);
    // The argument is a page number, not a tab index: 6 opens tab 7, which holds TrendPage.
    EXPECT_EQ(wnd->UpperPage->currentIndex(), 7);
    EXPECT_TRUE(wnd->Frame(TAppMainWnd::TrendPage)->Active());

    wnd->SetPosition(300);
    auto* epis = wnd->Frame(TAppMainWnd::EpisPage);
    epis->Closures.OnShowViolation(epis, 258, 900);
    EXPECT_EQ(wnd->UpperPage->currentIndex(), 2);
    EXPECT_TRUE(wnd->Frame(TAppMainWnd::VioPage)->Active());
    // Showing a violation changes the page but leaves the position to others. It was set to 300
    // beforehand so that a jump, even to 0, would show.
    EXPECT_EQ(wnd->CurrentPosition(), 300);
}

TEST_F(MainWndTest, KeysGoToTheVisiblePagesOnlyWithAnEcg)
{
    FakeStudy study;
    auto wnd = Make(study);
    wnd->UpperPage->setCurrentIndex(1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_N, Qt::NoModifier);
    // The events go straight to the handlers, so no window needs the focus and the same objects
    // serve again.
    wnd->FormKeyDown(&down);
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::CompPage)->keysDown, 0);
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::EcgPage)->keysDown, 0);

    study.LoadEcg(1000);
    wnd->FormKeyDown(&down);
    // A press reaches the current upper page and the ECG page, and no page behind another tab.
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::CompPage)->keysDown, 1);
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::EcgPage)->keysDown, 1);
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::VioPage)->keysDown, 0);

    wnd->FormKeyUp(&up);
    // Releases take another route than presses: StPage and QtPage get them although they are
    // hidden, while the visible CompPage gets none.
    for (auto page : { TAppMainWnd::StPage, TAppMainWnd::QtPage, TAppMainWnd::EcgPage })
        EXPECT_EQ(Probe(*wnd, page)->keysUp, 1) << page;
    EXPECT_EQ(Probe(*wnd, TAppMainWnd::CompPage)->keysUp, 0);
}

TEST_F(MainWndTest, FocusReturnsToTheVisibleUpperPageAfterAButtonClick)
{
    FakeStudy study;
    study.LoadEcg(1000);
    auto wnd = Make(study);
    auto* nav = wnd->Frame(TAppMainWnd::NavPage);
    auto* grid = new QListWidget(nav->ViewPanel);
    nav->ViewPanel->layout()->addWidget(grid);
    // The widget that is to get the focus back when this page is the visible upper one.
    nav->FocusControl = grid;
    auto* check = new QCheckBox(QStringLiteral("Флажок"), nav->ControlBox->widget());
    wnd->show();
    QApplication::setActiveWindow(wnd.get());
    // Without an active window Qt reports no focus widget, so the checks below would fail for a
    // reason outside the program.
    if (!wnd->isActiveWindow())
        GTEST_SKIP() << "the platform gives no active window";
    check->setFocus();
    // With the focus on a check box the idle handler only starts the timer; the focus moves when
    // the timer's handler runs.
    wnd->ApplicationEventsIdle();
    EXPECT_TRUE(wnd->TimerFocus.isActive());
    wnd->TimerFocusTimer();
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_FALSE(wnd->TimerFocus.isActive());
    wnd->ApplicationEventsIdle(); // a list has the focus: no timer
    EXPECT_FALSE(wnd->TimerFocus.isActive());
}

TEST_F(MainWndTest, EnterInThePositionBoxGoesThere)
{
    FakeStudy study;
    study.LoadEcg(100'000);
    auto wnd = Make(study);
    wnd->UpdateCaptionAndCommands();
    // 25'000 samples are 100 seconds from the start. The way to a time and back must not lose a
    // sample, since the position is compared exactly.
    wnd->Menus.ToolPosEdit->SetTime(SampleToDateTime(study.timeBase, 25'000));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent returns after the event is handled, so the new position can be read at once.
    QApplication::sendEvent(wnd->Menus.ToolPosEdit, &enter);
    EXPECT_EQ(wnd->CurrentPosition(), 25'000);
}

TEST_F(MainWndTest, RendersOffscreen)
{
    FakeStudy study;
    study.LoadEcg(21'600'000);
    study.facts.HasComplexes = true;
    study.facts.AnalysedLeads = 0b011;
    auto wnd = Make(study);
    wnd->show();
    wnd->resize(1100, 720);
    wnd->Modified = true;
    // Lets the window carry out the show and the resize before it is drawn into the picture.
    QApplication::processEvents();
    wnd->ApplicationEventsIdle();
    wnd->UpdateStatus();
    const QImage picture = wnd->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // For people to look at; only the picture in memory is checked.
    picture.save(QStringLiteral("mainwnd.png"));
    wnd->Modified = false;
}

// The report set's structure seam opens the report structure dialog over the program's options;
// Ok changes and stores them, "Отмена" leaves both alone.
TEST_F(MainWndTest, TheReportStructureSeamOpensTheDialog)
{
    FakeStudy study;
    // ReportOptions is shared by the whole program, so the test keeps a copy and puts it back at
    // the end.
    const TReportOptions saved = ReportOptions;
    // A known start: one click on the colour box turns it off.
    ReportOptions.ColorReport = true;
    // 1 makes the callback press Ok, 2 "Отмена".
    int answer = 2;
    int shown = 0;
    auto wnd = Make(study, 0, [&](QDialog& dialog) {
        auto* cast = dynamic_cast<TRepCastWnd*>(&dialog);
        if (cast == nullptr)
            return 2;
        ++shown;
        // Clicked in both rounds, so that "Отмена" has a change to throw away.
        cast->ColorsCheck->click();
        (answer == 1 ? cast->ButtonOk : cast->ButtonCancel)->click();
        // The button's click has set the result, which is returned as a real modal run would
        // return it.
        return cast->result();
    });
    wnd->Report()->ShowReportStructure();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ReportOptions.ColorReport);
    // Not even the section may exist after "Отмена"; it appears with the first Ok.
    EXPECT_FALSE(m_hive->keyExists(TSettingsStore::SectionPath("Report")));

    answer = 1;
    wnd->Report()->ShowReportStructure();
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(ReportOptions.ColorReport);
    EXPECT_TRUE(m_hive->valueExists(TSettingsStore::SectionPath("Report"), "ColorReport"));
    ReportOptions = saved;
}

} // namespace
