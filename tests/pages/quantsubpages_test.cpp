/*
 * Compares what the ST and QT pages show with the table of tabs that SubPages() returns. Each test
 * builds a frame over a study, then checkTable looks at the table by itself and walkTabs turns the
 * tab set and compares visibility, focus and active index with it. checkTable comes first because
 * walkTabs takes the table as its source of truth and would not notice a view missing from it.
 */
#include "pages/quantframe.h"

#include <memory>
#include <set>

#include <QApplication>
#include <QComboBox>
#include <QLayout>

#include <gtest/gtest.h>

#include "pages/qt/qtframe.h"
#include "pages/st/stframe.h"
#include "support/pagecontextkit.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/tabbedset.h"
#include "support/showpage.h"

using sttest::StStudy;

namespace {

// The profile and Loaded are set before the context and the frame are made, so construction
// already sees them. The callers declare the kit and the study before the frame, so the frame is
// destroyed first.
template <class Frame> std::unique_ptr<Frame> makeShown(testsupport::PageContextKit& kit, StStudy& s)
{
    typename Frame::TOptions options;
    options.MakeTimer = [] { return std::make_unique<componenttest::FakeTimer>(); };
    kit.Defaults.CurrentProfile = s.Profile;
    s.Study().Loaded = true;
    auto frame = std::make_unique<Frame>(kit.Context(s.Study()), nullptr, options);
    testsupport::ShowPage(*frame);
    return frame;
}

// True for a view itself and for a widget nested in it at any depth; an empty list gives false.
bool within(QWidget* widget, const QList<QWidget*>& views)
{
    for (QWidget* view : views)
        if (view == widget || view->isAncestorOf(widget))
            return true;
    return false;
}

// The table itself: a tab set caption for each tab in the table's order, every view of the view
// area (under the header) in exactly one tab, a focus inside the tab's own views, and no console that no tab shows.
void checkTable(TQuantFrame& f)
{
    const TQuantSubPages& pages = f.SubPages();
    // Stops here on a mismatch, because the loop below indexes the captions by the table's tab
    // number.
    ASSERT_EQ(f.TabSet->Tabs().Items().size(), static_cast<qsizetype>(pages.size()));
    std::set<QWidget*> views;
    std::set<TCollapsePanel*> consoles;
    for (std::size_t tab = 0; tab < pages.size(); ++tab) {
        const TQuantSubPage& page = pages[tab];
        SCOPED_TRACE(page.Title.toStdString());
        EXPECT_FALSE(page.Title.isEmpty());
        EXPECT_EQ(f.TabSet->Tabs().Items()[static_cast<qsizetype>(tab)], page.Title);
        EXPECT_FALSE(page.Views.isEmpty());
        // insert reports false in second for a view already collected, which catches one listed by
        // two tabs.
        for (QWidget* view : page.Views)
            EXPECT_TRUE(views.insert(view).second) << view->objectName().toStdString() << " in two tabs";
        ASSERT_NE(page.Focus, nullptr);
        EXPECT_TRUE(within(page.Focus, page.Views)) << page.Focus->objectName().toStdString();
        // Repeats are accepted here, unlike for views: several tabs may share a console.
        consoles.insert(page.Consoles.begin(), page.Consoles.end());
    }
    QLayout* area = f.ViewPanel->layout();
    for (int item = 0; item < area->count(); ++item) {
        QWidget* view = area->itemAt(item)->widget();
        // Layout items that hold no widget, such as spacers, give null.
        if (view != nullptr && view != f.HeaderPanel) {
            EXPECT_EQ(views.count(view), 1u) << view->objectName().toStdString() << " belongs to no tab";
        }
    }
    const QList<TCollapsePanel*> column = f.CollapsiblePanels();
    for (qsizetype i = 1; i < column.size(); ++i)
        EXPECT_EQ(consoles.count(column[i]), 1u) << column[i]->objectName().toStdString() << " shown by no tab";
    EXPECT_EQ(consoles.count(column.front()), 0u) << "the leading console stays on every tab";
}

// Turns the tab set to each tab in turn, last to first so that every tab is left for another: the
// frame shows what the tab's description names and nothing that another tab's names.
void walkTabs(TQuantFrame& f)
{
    const TQuantSubPages& pages = f.SubPages();
    // isVisibleTo asks whether the widget would show if the frame did, so the result does not
    // depend on the frame being on the screen.
    const auto shown = [&](QWidget* widget) { return widget->isVisibleTo(&f); };
    for (int tab = static_cast<int>(pages.size()) - 1; tab >= 0; --tab) {
        const TQuantSubPage& page = pages[static_cast<std::size_t>(tab)];
        SCOPED_TRACE(page.Title.toStdString());
        f.TabSet->SetTabIndex(tab);
        QApplication::processEvents();
        EXPECT_EQ(f.ActiveTab, tab);
        EXPECT_EQ(f.SubPageIndex, tab);
        EXPECT_EQ(f.FocusControl, page.Focus);
        EXPECT_EQ(shown(f.HeaderPanel), !page.Captions.isEmpty());
        EXPECT_EQ(shown(f.CorrelationTab().AxisX.Combo), page.AxisControls);
        for (const TQuantSubPage& other : pages) {
            const bool own = &other == &page;
            for (QWidget* view : other.Views)
                EXPECT_EQ(shown(view), own) << view->objectName().toStdString();
            for (QWidget* caption : other.Captions)
                EXPECT_EQ(shown(caption), own) << caption->objectName().toStdString();
            // A console of another tab may rightly be visible when the current tab lists it too,
            // so own is not the test here.
            for (TCollapsePanel* console : other.Consoles)
                EXPECT_EQ(shown(console), page.Consoles.contains(console)) << console->objectName().toStdString();
        }
        EXPECT_TRUE(shown(f.CollapsiblePanels().front()));
    }
}

TEST(QuantSubPages, TheStPageShowsEachTabAsItsTableDescribesIt)
{
    testsupport::PageContextKit kit;
    StStudy s(64);
    s.AddStQuanta();
    auto frame = makeShown<TStFrame>(kit, s);
    checkTable(*frame);
    walkTabs(*frame);
}

TEST(QuantSubPages, TheQtPageShowsEachTabAsItsTableDescribesIt)
{
    testsupport::PageContextKit kit;
    StStudy s(64);
    auto frame = makeShown<TQtFrame>(kit, s);
    checkTable(*frame);
    walkTabs(*frame);
}

} // namespace
