// The control columns of the program's pages in a main window of 1366 x 768, the smallest screen a
// physician's workstation has: each open panel shows everything it holds (the column scrolls when
// the panels need more than its height), and the side lists give their names the room left.
#include "shell/appmainwnd.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include "widgets/controls/tabbedset.h"

#include <gtest/gtest.h>

#include "widgets/controls/collapsepanel.h"
#include "widgets/kit/textfit.h"
#include "widgets/kit/messagewnd.h"
#include "pages/complexes/compframe.h"
#include "pages/complexes/compstudy.h"
#include "pages/complexes/compinfo.h"
#include "pages/qt/qtframe.h"
#include "pages/st/stframe.h"
#include "widgets/pagepieces/stvocab.h"
#include "pages/tabsheet.h"
#include "pages/violations/viokinds.h"
#include "pages/violations/vioframe.h"
#include "pages/violations/viotablepage.h"
#include "reports/engine/report.h"
#include "reports/forms/rhythm/tablereport.h"
#include "shell/pagecontrol.h"
#include "shell/programpages.h"
#include "shell/researchcommands.h"
#include "support/pagecontextkit.h"
#include "quietwindow.h"

namespace {

class PagePanels : public ::testing::Test
{
protected:
    PagePanels()
    {
        testsupport::LayOutClasses(
            m_built, { { 'N', 0, 0, 40 }, { 'N', 1, 0, 12 }, { 'V', 0, 0, 8 }, { 'V', 1, 0, 3 }, { 'P', 0, 0, 5 } });
        TAppMainWnd::TOptions options = QuietWindowOptions(nullptr, m_built.Study.get());
        options.PageFactory = ProgramPageFactory();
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

// The side lists of the complexes, ST and QT pages and the violations table show their captions,
// kinds and titles whole at the page's font: the control column is as wide as they need (and no
// narrower than designed), the violations table's columns keep their titles' widths when scaled
// to the table, and the ST quantum's parameters show whole rows.
TEST_F(PagePanels, SideListsAndTablesShowTheirTextsWhole)
{
    // Each page with its control column scrolling, as it does when its panels need more than the
    // window's height: the texts must fit beside the column's scroll bar too.
    const auto show = [&](TAppMainWnd::TPage page) {
        window->UpperPage->setCurrentIndex(static_cast<int>(page));
        window->Frame(page)->ControlBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        settle();
        return window->Frame(page);
    };
    const auto barOf = [](const QTableWidget* grid) {
        return grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    };

    auto* complexes = dynamic_cast<TCompFrame*>(show(TAppMainWnd::CompPage));
    ASSERT_NE(complexes, nullptr);
    for (int row = 0; row < kCompInfoRows; ++row)
        EXPECT_GE(complexes->InfoGrid->columnWidth(0), CellWidthNeeded(complexes->InfoGrid, CompInfoCaption(row)))
            << CompInfoCaption(row).toStdString();

    auto* st = dynamic_cast<TStFrame*>(show(TAppMainWnd::StPage));
    ASSERT_NE(st, nullptr);
    const QTableWidget* deflex = st->EpisodesTab().DeflexList;
    EXPECT_GE(deflex->columnWidth(0), CellWidthNeeded(deflex, QStringLiteral("00:00:00")));
    for (int kind = 1; kind <= 4; ++kind) {
        const QString text = QString::fromStdString(EpisodeKindText(kind, false));
        EXPECT_GE(deflex->columnWidth(1), CellWidthNeeded(deflex, text)) << text.toStdString();
    }
    // Both columns beside the scroll bar, whether it shows yet or not.
    EXPECT_LE(deflex->columnWidth(0) + deflex->columnWidth(1), deflex->maximumViewportSize().width() - barOf(deflex));
    st->TabSet->SetTabIndex(2);
    st->TabSetChange();
    settle();
    ASSERT_TRUE(st->QuantumTab().QuantGrid->isVisible());
    const int rowsHeight = st->QuantumTab().QuantGrid->height()
        - st->QuantumTab().QuantGrid->horizontalHeader()->height() - 2 * st->QuantumTab().QuantGrid->frameWidth();
    EXPECT_EQ(rowsHeight % st->QuantumTab().QuantGrid->verticalHeader()->defaultSectionSize(), 0) << rowsHeight;

    auto* qt = dynamic_cast<TQtFrame*>(show(TAppMainWnd::QtPage));
    ASSERT_NE(qt, nullptr);
    qt->TabSet->SetTabIndex(1); // the episodes, with their statistics
    qt->TabSetChange();
    settle();
    ASSERT_TRUE(qt->EpisodesTab().DetailsGrid->isVisible());
    for (int row = 0; row < qt->EpisodesTab().DetailsGrid->rowCount(); ++row) {
        const QString caption = qt->EpisodesTab().DetailsGrid->item(row, 0)->text();
        if (qt->EpisodesTab().DetailsGrid->columnSpan(row, 0) == 1) {
            EXPECT_GE(
                qt->EpisodesTab().DetailsGrid->columnWidth(0), CellWidthNeeded(qt->EpisodesTab().DetailsGrid, caption))
                << caption.toStdString();
        }
    }

    for (TAppMainWnd::TPage page : { TAppMainWnd::CompPage, TAppMainWnd::VioPage, TAppMainWnd::StPage }) {
        EXPECT_GE(window->Frame(page)->ControlPanel->width(), TRootFrame::kControlColumnWidth);
    }
    // The wider columns leave the views most of a small screen.
    EXPECT_LT(st->ControlPanel->width(), 1366 / 4);

    auto* violations = dynamic_cast<TVioFrame*>(show(TAppMainWnd::VioPage));
    ASSERT_NE(violations, nullptr);
    for (int row = 0; row < violations->KindGrid->rowCount(); ++row) {
        const std::string_view name = vio::Kinds[static_cast<std::size_t>(row)].ShortName;
        EXPECT_GE(violations->KindGrid->columnWidth(0),
            CellWidthNeeded(violations->KindGrid, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))))
            << name;
    }
    violations->Tabset->SetTabIndex(1);
    violations->TabsetChange();
    settle();
    const QTableWidget* table = violations->TableTab().TblGrid;
    ASSERT_TRUE(table->isVisible());
    for (int column = 0; column < table->columnCount(); ++column) {
        const QString title = table->horizontalHeaderItem(column)->text();
        EXPECT_GE(table->columnWidth(column), HeaderSectionWidthNeeded(table->horizontalHeader(), title))
            << title.toStdString();
    }
}

// The ECG page's etalon command reaches the ST page, which refuses a place without an ST quantum.
TEST_F(PagePanels, TheEcgPagesEtalonCommandGoesToTheStPage)
{
    std::vector<QString> messages;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        messages.push_back(box.MessageText());
        return 1;
    });
    TRootFrame* ecg = window->Frame(TAppMainWnd::EcgPage);
    ASSERT_TRUE(ecg->Closures.OnSetStEtalon);
    ASSERT_NE(qobject_cast<TStFrame*>(window->Frame(TAppMainWnd::StPage)), nullptr);
    ecg->Closures.OnSetStEtalon(ecg, -5);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Квант не может быть принят в качестве эталонного.")));
}

// The name column of a side list takes the client width the value column leaves, less a pixel. A
// page that comes back into view in a lower window gets a scroll bar in its control column, and
// its panels narrow before the lists in them are laid out again (a hidden list is laid out only
// when it shows): the name column follows the panel all the same.
TEST(SideLists, NameColumnsFollowTheirPanelsWhileNotLaidOut)
{
    testsupport::BuiltStudy built { testsupport::TwoMinutes() };
    testsupport::PageContextKit kit;
    TCompFrame complexes(kit.Context(*built.Study));
    TVioFrame violations(kit.Context(*built.Study));
    struct Case
    {
        TRootFrame* page;
        QTableWidget* grid;
        int valueWidth;
        const char* name;
    };
    // The complexes' value column is as wide as its widest value needs at the font, at least 60.
    const auto valuesOf
        = [](QTableWidget* grid) { return std::max(60, CellWidthNeeded(grid, QStringLiteral("000 уд/мин"))); };
    const Case cases[] = {
        { &complexes, complexes.TypeGrid, valuesOf(complexes.TypeGrid), "TypeGrid" },
        { &complexes, complexes.InfoGrid, valuesOf(complexes.InfoGrid), "InfoGrid (hidden while the clusters show)" },
        { &violations, violations.KindGrid, 34, "KindGrid" },
    };
    for (TRootFrame* page : { static_cast<TRootFrame*>(&complexes), static_cast<TRootFrame*>(&violations) }) {
        page->Initialize();
        page->resize(1000, 250);
        page->RestoreLayout();
        page->Update();
        page->show();
        QApplication::processEvents();
    }
    for (const Case& c : cases) {
        const int client = c.grid->width() - 2 * c.grid->frameWidth();
        // Narrower than the column leaves without its scroll bar (its frame and margins 4, the
        // panel's 16), by more than 8.
        ASSERT_LT(c.grid->width(), c.page->ControlPanel->width() - 4 - 16 - 8) << c.name << ": the column scrolls";
        EXPECT_EQ(c.grid->columnWidth(1), c.valueWidth) << c.name;
        EXPECT_EQ(c.grid->columnWidth(0), client - c.valueWidth - 1) << c.name;
        if (c.grid->isVisible()) {
            EXPECT_EQ(c.grid->viewport()->width(), client) << c.name;
        }
    }
}

// The report's rhythm table prints the violations page's own hour table.
TEST_F(PagePanels, TheRhythmTableFormPrintsTheViolationsPagesHourTable)
{
    auto* violations = dynamic_cast<TVioFrame*>(window->Frame(TAppMainWnd::VioPage));
    ASSERT_NE(violations, nullptr);
    auto* table = dynamic_cast<TTableReport*>(&window->Report()->Form(ReportFormRow(&TReportOptions::VioTablePage)));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Grid, &violations->HourTable());
}

} // namespace
