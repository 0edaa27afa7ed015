// The main window's calls of the complexes page: the ECG page's request to show a complex, and the
// navigator's paced-complexes row.
#include "shell/appmainwnd.h"

#include <memory>

#include <QDialog>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/analysis/compviewwnd.h"
#include "pages/complexes/compframe.h"
#include "pages/complexes/compstudy.h"
#include "pages/navigator/navframe.h"
#include "render/complex/imposeview.h"
#include "shell/pagecontrol.h"
#include "shell/researchcommands.h"
#include "pagewiring.h"

namespace {

using testsupport::GroupSpec;

class CompWiringTest : public PageWiringTest<TCompFrame, TAppMainWnd::CompPage>
{
protected:
    CompWiringTest()
        : PageWiringTest(testsupport::TwoMinutes())
    {
        testsupport::LayOutClasses(
            m_built, { { 'N', 0, 0, 12 }, { 'N', 1, 0, 6 }, { 'V', 0, 0, 4 }, { 'P', 0, 0, 5 }, { 'P', 0, 1, 3 } });
        TAppMainWnd::TOptions options = Options(false);
        // The review windows of the pages run through the window's modal seam.
        options.ExecModal = [this](QDialog& dialog) { return answer ? answer(dialog) : dialog.exec(); };
        Open(std::move(options));
    }

    TComplexList& beats() { return m_built.Study->Results->Complexes; }
    TRecognize& results() { return *m_built.Study->Results; }

    // The window goes before the answer its modal seam calls.
    ~CompWiringTest() override { wnd.reset(); }

    std::function<int(QDialog& dialog)> answer;
};

TEST_F(CompWiringTest, TheEcgPageOpensTheComplexesPageOnTheComplex)
{
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Model().ClassRow(), 0);
    const int index = 14; // the third beat of the second normal cluster
    TRootFrame* ecg = wnd->Frame(TAppMainWnd::EcgPage);
    ecg->Closures.OnShowComplexClass(ecg, index);
    EXPECT_EQ(wnd->UpperPage->currentIndex(), TAppMainWnd::CompPage);
    EXPECT_EQ(page->Model().Tab(), 2);
    EXPECT_EQ(page->Model().Clusters().GetItem(page->Model().Grid.Current()), beats()[index]);

    ecg->Closures.OnShowComplexClass(ecg, beats().Count());
    EXPECT_EQ(page->Model().Tab(), 2) << "an index beyond the list shows nothing new";
}

TEST_F(CompWiringTest, ThePacedRowOfTheNavigatorShowsThePacedComplexes)
{
    ASSERT_NE(navigator, nullptr);
    navigator->SetCurrentEventRow(3);
    navigator->Closures.OnShowPage(navigator, 0);
    EXPECT_EQ(wnd->UpperPage->currentIndex(), TAppMainWnd::CompPage);
    EXPECT_EQ(page->Model().ClassRow(), 0) << "another row leaves the class";

    navigator->SetCurrentEventRow(20);
    wnd->SetPosition(beats()[3]->Position); // a normal complex
    navigator->Closures.OnShowPage(navigator, 0);
    EXPECT_EQ(page->Model().CurrentClassLetter(), 'P');
    EXPECT_EQ(page->Model().Tab(), 0);

    const TComplex* paced = beats()[25]; // the fourth of the first paced family
    ASSERT_EQ(paced->Class, 'P');
    wnd->SetPosition(paced->Position);
    navigator->Closures.OnShowPage(navigator, 0);
    EXPECT_EQ(page->Model().Tab(), 2);
    EXPECT_EQ(page->Model().Clusters().GetItem(page->Model().Grid.Current()), paced);
}

// A correction on the page reaches the main window, which re-runs the rhythm analysis (sorting the
// classes again) and rebuilds the page with its superimposition; so does a retype in the review
// window of the dissimilar complexes.
TEST_F(CompWiringTest, CorrectionsReRunTheRhythmAnalysisAndRebuildThePage)
{
    wnd->UpperPage->setCurrentIndex(TAppMainWnd::CompPage);
    ASSERT_EQ(page->Model().ClassRow(), 0);
    ASSERT_TRUE(results().Violates.BaseRhythms.empty());
    page->CompButtons[1]->click(); // the normal cluster of 12
    EXPECT_FALSE(results().Violates.BaseRhythms.empty()) << "the rhythm analysis ran";
    EXPECT_EQ(page->Model().CountText(1).toStdString(), "16");
    // Sorted again ("CompSort" 0): the larger group first on both levels.
    for (const auto& cluster : results().Clusters.Classes[1]) {
        const auto& families = cluster->Families;
        for (std::size_t f = 1; f < families.size(); ++f)
            EXPECT_GE(families[f - 1]->Count, families[f]->Count);
    }
    const TComplex* representative = page->Model().Clusters().GetItem(page->Model().Grid.Current());
    ASSERT_NE(representative, nullptr);
    EXPECT_EQ(page->Impose()->Current, *representative);
    EXPECT_EQ(page->Impose()->Complexes.size(), 5u) << "the other normal cluster, refilled";

    results().Violates.BaseRhythms.clear();
    answer = [](QDialog& dialog) {
        auto& review = static_cast<TCompViewWnd&>(dialog);
        review.show();
        review.ButtonTypeClick(2);
        return 2;
    };
    page->ImpoPaintDblClick();
    EXPECT_FALSE(results().Violates.BaseRhythms.empty()) << "the rhythm analysis ran again";
    EXPECT_EQ(page->Model().CountText(2).toStdString(), "9");
    for (const TComplex* complex : page->Impose()->Complexes)
        EXPECT_EQ(complex->Class, 'N');
}

} // namespace
