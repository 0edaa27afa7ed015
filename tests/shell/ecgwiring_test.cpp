// The main window's calls of the ECG page: the selection changed on another page, the lead checks
// on a new study and after a re-analysis, and the tool keys.
#include "shell/appmainwnd.h"

#include <memory>

#include <QKeyEvent>
#include <QListWidget>

#include <gtest/gtest.h>

#include "pages/ecg/ecgframe.h"
#include "render/strip/ecgview.h"
#include "shell/pagecontrol.h"
#include "shell/researchcommands.h"
#include "study/recognize/beats/selector.h"
#include "support/studybuilder.h"
#include "quietwindow.h"

namespace {

class EcgWiringTest : public ::testing::Test
{
protected:
    EcgWiringTest()
    {
        TAppMainWnd::TOptions options = QuietWindowOptions(nullptr, m_built.Study.get());
        options.PageFactory
            = [this](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
            return page == TAppMainWnd::EcgPage ? new TEcgFrame(context, parent) : nullptr;
        };
        wnd = std::make_unique<TAppMainWnd>(m_commands, std::move(options));
        wnd->StudyChanged(false);
        page = qobject_cast<TEcgFrame*>(wnd->Frame(TAppMainWnd::EcgPage));
    }

    TComplexList& beats() { return m_built.Study->Results->Complexes; }
    TSelector& selection() { return *m_built.Study->Selection; }

private:
    testsupport::BuiltStudy m_built {};
    TResearchCommands m_commands { *m_built.Study };

protected:
    std::unique_ptr<TAppMainWnd> wnd;
    TEcgFrame* page = nullptr;
};

TEST_F(EcgWiringTest, ASelectionChangedOnAnotherPageReachesTheEcgPage)
{
    ASSERT_NE(page, nullptr);
    const TComplex* beat = beats()[5];
    wnd->SetPosition(beat->Position);
    selection().AddComplex(beat);
    TRootFrame* complexes = wnd->Frame(TAppMainWnd::CompPage);
    ASSERT_TRUE(complexes->Closures.OnSelectionChanged);
    complexes->Closures.OnSelectionChanged(complexes);
    EXPECT_EQ(page->CurrentIndex, 0);
}

TEST_F(EcgWiringTest, ANewStudyResetsTheLeadChecksAndAReanalysisKeepsThem)
{
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Modes().LeadsCheck->item(0)->checkState(), Qt::Checked) << "reset after the closures";
    page->Modes().LeadsCheck->item(1)->setCheckState(Qt::Unchecked);
    wnd->StudyChanged(true);
    EXPECT_EQ(page->Modes().LeadsCheck->item(1)->checkState(), Qt::Unchecked) << "a re-analysis keeps the choice";
    EXPECT_FALSE(page->StripPainter()->ShowLead2);
    wnd->StudyChanged(false);
    EXPECT_EQ(page->Modes().LeadsCheck->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(page->StripPainter()->ShowLead2);
}

TEST_F(EcgWiringTest, TheMainWindowForwardsToolKeysWhileTheEcgPageIsShown)
{
    ASSERT_NE(page, nullptr);
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    wnd->FormKeyDown(&ctrl);
    EXPECT_EQ(page->StripPainter()->Tools().ToolMode, 3);
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    wnd->FormKeyUp(&released);
    EXPECT_EQ(page->StripPainter()->Tools().ToolMode, 0);
}

} // namespace
