// The control columns of the program's pages in a main window of 1366 x 768, the smallest screen a
// physician's workstation has: each open panel shows everything it holds (the column scrolls when
// the panels need more than its height), and the side lists give their names the room left.
#include "shell/appmainwnd.h"

#include <memory>
#include <thread>

#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "components/collapsepanel.h"
#include "pages/compframe.h"
#include "pages/compstudy.h"
#include "pages/tabsheet.h"
#include "pages/vioframe.h"
#include "shell/pagecontrol.h"
#include "shell/programpages.h"
#include "shell/researchcommands.h"

namespace {

class PagePanels : public ::testing::Test
{
protected:
    PagePanels()
    {
        testsupport::LayOutClasses(
            m_built, { { 'N', 0, 0, 40 }, { 'N', 1, 0, 12 }, { 'V', 0, 0, 8 }, { 'V', 1, 0, 3 }, { 'P', 0, 0, 5 } });
        TAppMainWnd::TOptions options;
        options.ShowSplash = false;
        options.CheckUpdates = false;
        options.AutoSave = 0;
        options.Research = m_built.Study.get();
        options.PageFactory = ProgramPageFactory(*m_built.Study);
        window = std::make_unique<TAppMainWnd>(m_commands, std::move(options));
        window->StudyChanged(false);
        // Shown first at whatever size the window starts with, then given the screen, as the
        // program is when it restores its placement.
        window->show();
        settle();
        window->resize(1366, 768);
        settle();
    }

    ~PagePanels() override { window->hide(); }

    // Posted layouts and running panel animations have finished.
    void settle()
    {
        for (int round = 0; round < 200; ++round) {
            QApplication::processEvents();
            bool moving = false;
            for (int page = 0; page < TAppMainWnd::PageCount; ++page)
                if (TRootFrame* frame = window->Frame(static_cast<TAppMainWnd::TPage>(page)))
                    for (const TCollapsePanel* panel : frame->CollapsiblePanels())
                        moving = moving || panel->IsAnimating();
            if (!moving && round > 2)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Every page its control shows in turn.
    template <typename Check> void eachPage(Check check)
    {
        for (TPageControl* control : { window->UpperPage, window->DownPage }) {
            for (int index = 0; index < control->count(); ++index) {
                control->setCurrentIndex(index);
                settle();
                if (control->currentIndex() != index)
                    continue;
                const auto page = static_cast<TAppMainWnd::TPage>(
                    control == window->UpperPage ? index : TAppMainWnd::EcgPage + index);
                if (TRootFrame* frame = window->Frame(page))
                    check(*frame, control->tabText(index));
            }
        }
    }

private:
    testsupport::BuiltStudy m_built { testsupport::TwoMinutes() };
    TResearchCommands m_commands { *m_built.Study };

protected:
    std::unique_ptr<TAppMainWnd> window;
};

TEST_F(PagePanels, EveryOpenPanelShowsEverythingItHolds)
{
    int panelsSeen = 0;
    eachPage([&](TRootFrame& frame, const QString& tab) {
        for (TCollapsePanel* panel : frame.CollapsiblePanels()) {
            if (!panel->isVisibleTo(&frame) || panel->Collapsed())
                continue;
            ++panelsSeen;
            const std::string where = tab.toStdString() + " / " + panel->Caption().toStdString();
            EXPECT_EQ(panel->height(), panel->ExpandedHeight()) << where;
            EXPECT_GT(panel->ExpandedHeight(), 18) << where;
            for (const QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (child == panel->Button() || !child->isVisibleTo(panel))
                    continue;
                EXPECT_LE(child->geometry().bottom(), panel->height() - 1)
                    << where << ": " << child->metaObject()->className() << " " << child->objectName().toStdString();
            }
            // The column holds the whole panel: it scrolls rather than cuts.
            const QWidget* column = frame.ControlBox->widget();
            EXPECT_LE(panel->mapTo(column, QPoint(0, panel->height())).y(), column->height()) << where;
        }
    });
    EXPECT_GE(panelsSeen, 6);
}

}
