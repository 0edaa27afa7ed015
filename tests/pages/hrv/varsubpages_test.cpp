/*
 * Compares the table returned by VarSubPages() with the page that shows its entries. The first
 * test reads the table alone, and the other two lean on its order: they use desc.Id both to pick a
 * tab and to fetch the sub-page from the frame. Those two walk the table on a live TVarFrame,
 * showing a tab first and then recomputing its sub-page.
 */
#include "pages/hrv/varsubpage.h"

#include <set>
#include <string>

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "tests/pages/hrv/varframekit.h"
#include "widgets/controls/collapsepanel.h"

namespace hrvtest {
namespace {

TEST(VarSubPages, TheTableListsEverySubPageOnceInTheOrderOfTheTabs)
{
    std::set<std::string> captions;
    std::set<std::string> titles;
    for (int i = 0; i < VarSubPageCount; ++i) {
        const TVarSubPageDesc& page = VarSubPages()[static_cast<std::size_t>(i)];
        // The id has to equal the index, because Tabs().Strings(desc.Id) below uses it to find the
        // tab's caption.
        EXPECT_EQ(page.Id, i);
        // ASSERT stops the test here: building a std::string from a null pointer below would be
        // undefined.
        ASSERT_NE(page.Title, nullptr) << i;
        ASSERT_NE(page.Caption, nullptr) << i;
        EXPECT_FALSE(std::string(page.Caption).empty()) << i;
        EXPECT_TRUE(captions.insert(page.Caption).second) << "caption twice: " << page.Caption;
        // Several sub-pages may go without a title, so just the non-empty ones have to differ.
        if (page.Title[0] != '\0') {
            EXPECT_TRUE(titles.insert(page.Title).second) << "title twice: " << page.Title;
        }
        EXPECT_NE(page.Consoles, 0u) << i;
        EXPECT_NE(page.Make, nullptr) << i;
    }
}

using VarSubPagesOnThePage = VarFrameTest;

// Every sub-page builds its own view, shows it with its title and the consoles the table names,
// takes the keyboard where its focus control can, and recomputes (cleared or not) without throwing.
TEST_F(VarSubPagesOnThePage, EachSubPageShowsWhatItsDescriptorSays)
{
    day(2);
    TVarFrame& f = open();
    // Each console with its bit in desc.Consoles. The loop below compares both ways, so a console
    // whose bit is missing must be hidden, not merely left unchecked.
    const std::array<std::pair<TCollapsePanel*, TVarConsole>, 6> consoles = { {
        { f.RhythmConsole, vcRhythm },
        { f.VariaConsole, vcVaria },
        { f.SpectrConsole, vcSpectr },
        { f.ParamsConsole, vcParams },
        { f.ReportConsole, vcReport },
        { f.TablesConsole, vcTables },
    } };
    std::set<QWidget*> views;
    for (const TVarSubPageDesc& desc : VarSubPages()) {
        SCOPED_TRACE(desc.Caption);
        TVarSubPage& page = f.SubPage(desc.Id);
        QWidget* view = page.View();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(f.isAncestorOf(view));
        EXPECT_TRUE(views.insert(view).second) << "a view shared by two sub-pages";
        EXPECT_EQ(f.TabSet->Tabs().Strings(desc.Id), QString::fromUtf8(desc.Caption));

        showTab(f, desc.Id);
        EXPECT_EQ(f.SubPageIndex, desc.Id);
        EXPECT_EQ(f.Periods().SubPageIndex, desc.Id);
        EXPECT_EQ(f.ActiveLabel->text(), QString::fromUtf8(desc.Title));
        EXPECT_TRUE(view->isVisible());
        for (const auto& [console, flag] : consoles)
            EXPECT_EQ(console->isVisible(), (desc.Consoles & flag) != 0) << console->objectName().toStdString();
        EXPECT_EQ(f.FocusControl, page.Focus());

        EXPECT_NO_THROW(page.Recompute(true));
        EXPECT_NO_THROW(page.Recompute(false));
        QApplication::processEvents();
    }
}

// A study without beats: every sub-page shows and recomputes all the same.
TEST_F(VarSubPagesOnThePage, EachSubPageRecomputesOnAStudyWithoutBeats)
{
    SpanStudy s(2, 8);
    // Declared after the study, so the frame is destroyed first, while the study it shows still
    // exists.
    auto frame = make(s);
    TVarFrame& f = *frame;
    for (const TVarSubPageDesc& desc : VarSubPages()) {
        SCOPED_TRACE(desc.Caption);
        showTab(f, desc.Id);
        EXPECT_TRUE(f.SubPage(desc.Id).View()->isVisible());
        EXPECT_NO_THROW(f.SubPage(desc.Id).Recompute(true));
        EXPECT_NO_THROW(f.SubPage(desc.Id).Recompute(false));
    }
}

} // namespace
} // namespace hrvtest
