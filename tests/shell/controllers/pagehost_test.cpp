/*
 * Checks how a TPageHost spreads positions, study changes, rebuilds and keys over ten pages held
 * in two page controls. The pages and the window write into one shared log, so the tests can
 * compare the order of calls across all of them. Setting up a state also writes to that log, so a
 * test clears it just before the step it wants to check. A sheet's Tag tells whether its page
 * still waits for a rebuild: 1 while it is pending, 0 once it is done.
 */
#include "shell/controllers/pagehost.h"

#include <memory>
#include <string>
#include <vector>

#include <QKeyEvent>

#include <gtest/gtest.h>

#include "pages/rootframe.h"
#include "pages/tabsheet.h"
#include "shell/pagecontrol.h"
#include "../fakestudy.h"

namespace {

// A page that writes "<name> <call>" of the host's calls into one log.
class LoggedPage final : public TRootFrame
{
public:
    LoggedPage(std::string name, std::vector<std::string>& log, QWidget* parent)
        : TRootFrame(parent)
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    void Update() override { note("update"); }
    void Rebuild() override { note("rebuild"); }
    // The host has to set the page's active state before this call, because the word logged is
    // read from Active() at this moment.
    void ActiveChanged() override { note(Active() ? "active" : "inactive"); }
    void MainKeyDown(QKeyEvent*) override { note("key down"); }
    void MainKeyUp(QKeyEvent*) override { note("key up"); }

private:
    void note(const char* call) { m_log.push_back(m_name + " " + call); }
    std::string m_name;
    std::vector<std::string>& m_log;
};

class Window final : public IPageHostWindow
{
public:
    explicit Window(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    void UpdateCaptionAndCommands() override { m_log.push_back("commands"); }
    void UpdateStatus() override { m_log.push_back("status"); }
    void SyncStudyLock() override { m_log.push_back("lock"); }
    void ShowPositionOnToolBar(int32_t position) override { m_log.push_back("tool bar " + std::to_string(position)); }

private:
    std::vector<std::string>& m_log;
};

class PageHostTest : public ::testing::Test
{
protected:
    PageHostTest()
    {
        // Indexed by the page number, so the order must follow TMainPages and there must be a name
        // for each page; the logs expected in the tests are built from these names.
        static const char* const names[] = { "nav", "comp", "vio", "epis", "var", "st", "qt", "trend", "ecg", "note" };
        host.SetControls(&upper, &lower);
        for (int page = 0; page < TMainPages::PageCount; ++page) {
            // The pages numbered below EcgPage go to the upper control, from nav to trend, and the
            // other two, ecg and note, to the lower one. One page of each control is shown at a
            // time.
            TPageControl& control = page < TMainPages::EcgPage ? upper : lower;
            TTabSheet* sheet = control.AddSheet(QString::fromLatin1(names[page]), QString::fromLatin1(names[page]));
            host.AddPage(static_cast<TMainPages::TPage>(page), sheet, new LoggedPage(names[page], log, sheet));
        }
        for (int page = 0; page < TMainPages::PageCount; ++page)
            host.Frame(static_cast<TMainPages::TPage>(page))->StudyTimeBase = [this] { return study.TimeBase(); };
        // Whatever the setup caused is dropped, so that each test starts from an empty log.
        log.clear();
    }

    // Declared first because the window and the pages keep references to it: it is built before
    // them and destroyed after them.
    std::vector<std::string> log;
    FakeStudy study;
    Window window { log };
    TPageControl upper;
    TPageControl lower;
    TPageHost host { study, nullptr, window };
};

TEST_F(PageHostTest, ThePositionIsClampedToTheStudyAndFollowedByEveryPageButTheConclusion)
{
    study.LoadEcg(1000);
    struct Case
    {
        int32_t asked, expected;
    };
    // With 1000 samples the last position is 999. 5000 is cut to 999, so the next request for 999
    // changes nothing and four requests leave three tool bar entries; -3 is raised to 0.
    for (const Case c : { Case { 500, 500 }, Case { 5000, 999 }, Case { 999, 999 }, Case { -3, 0 } }) {
        host.SetPosition(c.asked);
        EXPECT_EQ(host.CurrentPosition(), c.expected) << c.asked;
        for (int page = TMainPages::NavPage; page <= TMainPages::EcgPage; ++page)
            EXPECT_EQ(host.Frame(static_cast<TMainPages::TPage>(page))->Position(), c.expected) << c.asked;
    }
    EXPECT_EQ(host.Frame(TMainPages::NotePage)->Position(), 0);
    EXPECT_EQ(log, (std::vector<std::string> { "tool bar 500", "tool bar 999", "tool bar 0" }))
        << "the same position again moves nothing";

    study.loaded = false;
    log.clear();
    host.SetPosition(10);
    EXPECT_EQ(host.CurrentPosition(), 0);
    EXPECT_TRUE(log.empty()) << "without a study the tool bar keeps its text";
}

TEST_F(PageHostTest, PagesNotShownAreRebuiltWhenNextShownAndOnlyOnce)
{
    // Puts the host on its first pages, nav above and ecg below. These two are rebuilt at once by
    // the next call, the others are only marked.
    host.StudyChanged(false);
    log.clear();
    host.RebuildAllPages();
    EXPECT_EQ(log, (std::vector<std::string> { "nav rebuild", "ecg rebuild" }));
    EXPECT_EQ(host.Sheet(TMainPages::VioPage)->Tag, 1);
    EXPECT_EQ(host.Sheet(TMainPages::NotePage)->Tag, 1);

    log.clear();
    // The order matters: the page left is told first, then the waiting page is rebuilt, and only
    // then is it made active, so it does not become active with old contents.
    host.ShowUpperPage(TMainPages::VioPage);
    EXPECT_EQ(log, (std::vector<std::string> { "nav inactive", "vio rebuild", "vio active" }));
    EXPECT_EQ(host.Sheet(TMainPages::VioPage)->Tag, 0);
    log.clear();
    // The Tag is 0 by now, so activating the page again logs the change of state but no second
    // rebuild.
    host.ActivatePage(&upper, -1);
    EXPECT_EQ(log, (std::vector<std::string> { "vio inactive", "vio active" }));

    // ST results reach the navigator and the trends: the one shown now, the other when shown.
    log.clear();
    host.ShowUpperPage(TMainPages::NavPage);
    log.clear();
    host.StChanged();
    EXPECT_EQ(log, std::vector<std::string> { "nav rebuild" });
    EXPECT_EQ(host.Sheet(TMainPages::TrendPage)->Tag, 1);
}

TEST_F(PageHostTest, AStudyChangeRefreshesEveryPageThenTheWindowFromTheFirstPages)
{
    // Starts away from the first page and with a rebuild pending on the ECG, to see that a study
    // change goes back to nav and also does the pending work.
    host.ShowUpperPage(TMainPages::QtPage);
    host.Sheet(TMainPages::EcgPage)->Tag = 1;
    log.clear();
    host.StudyChanged(false);
    // The two pages to be shown are updated before they become active, then the other eight. The
    // window follows once all ten are up to date, and the pending ECG rebuild comes last.
    const std::vector<std::string> expected = { "nav update", "ecg update", "nav active", "qt inactive", "ecg active",
        "comp update", "vio update", "epis update", "var update", "st update", "qt update", "trend update",
        "note update", "commands", "status", "lock", "ecg rebuild" };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(upper.currentIndex(), 0);
    EXPECT_FALSE(host.Switching());
}

TEST_F(PageHostTest, KeysReachTheVisiblePagesThatTakeThemWhileTheStudyHasAnEcg)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    host.ShowUpperPage(TMainPages::CompPage);
    log.clear();
    host.KeyDown(&press);
    EXPECT_TRUE(log.empty()) << "no study";

    study.LoadEcg(1000);
    host.KeyDown(&press);
    EXPECT_EQ(log, (std::vector<std::string> { "comp key down", "ecg key down" }));
    host.ShowUpperPage(TMainPages::NavPage);
    log.clear();
    host.KeyDown(&press);
    EXPECT_EQ(log, std::vector<std::string> { "ecg key down" });

    log.clear();
    // Releases are passed on differently from presses: st and qt get this one although nav is the
    // upper page shown.
    host.KeyUp(&release);
    EXPECT_EQ(log, (std::vector<std::string> { "st key up", "qt key up", "ecg key up" }));
}

} // namespace
