/*
 * Keeps the pages of the two tab controls in step with the study: which page is active, which is
 * stale and at which sample they stand. A nonzero Tag on a sheet marks its page as stale;
 * ActivatePage and StudyChanged rebuild such a page once it is shown and clear the mark. Sheets
 * and frames are looked up by TPage, so SetControls and AddPage for every page must come before
 * the other calls. m_switching is true while the code here changes a tab itself.
 */
#include "shell/controllers/pagehost.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "foundation/appsettings.h"
#include "study/research/research.h"
#include "pages/complexes/compframe.h"
#include "pages/ecg/ecgframe.h"
#include "pages/navigator/navframe.h"
#include "pages/navigator/navrows.h"
#include "pages/rootframe.h"
#include "pages/st/stframe.h"
#include "pages/tabsheet.h"
#include "pages/violations/vioframe.h"
#include "shell/pagecontrol.h"
#include "shell/studycommands.h"

TPageHost::TPageHost(IStudyCommands& study, TResearch* research, IPageHostWindow& window)
    : m_study(study)
    , m_research(research)
    , m_window(window)
{
}

void TPageHost::SetControls(TPageControl* upper, TPageControl* lower)
{
    m_upper = upper;
    m_lower = lower;
}

void TPageHost::AddPage(TPage page, TTabSheet* sheet, TRootFrame* frame)
{
    m_sheets[page] = sheet;
    m_frames[page] = frame;
}

// Gives null for a sheet that was not registered through AddPage, which callers use to skip
// foreign tabs.
TRootFrame* TPageHost::FrameOfSheet(const QWidget* sheet) const
{
    for (int page = 0; page < PageCount; ++page)
        if (m_sheets[page] == sheet)
            return m_frames[page];
    return nullptr;
}

void TPageHost::ActivatePage(TPageControl* control, int index)
{
    // An index of -1 stands for the tab now current.
    if (index == -1)
        index = control->currentIndex();
    // Every frame of this control is switched off first, so no page left behind stays active
    // beside the new one.
    for (int i = 0; i < control->count(); ++i)
        if (TRootFrame* frame = FrameOfSheet(control->widget(i)))
            frame->SetActive(false);
    TTabSheet* sheet = control->Sheet(index);
    TRootFrame* frame = FrameOfSheet(sheet);
    if (frame == nullptr)
        return;
    // A stale page is rebuilt before it becomes active, and the mark is cleared only after the
    // rebuild.
    if (sheet->Tag != 0) {
        frame->Rebuild();
        sheet->Tag = 0;
    }
    frame->SetActive(true);
}

// Sets only the active flags on both controls; unlike ActivatePage it rebuilds nothing, so stale
// marks survive it.
void TPageHost::setSheetsActive()
{
    for (TPageControl* control : { m_upper, m_lower })
        for (int i = 0; i < control->count(); ++i)
            if (TRootFrame* frame = FrameOfSheet(control->widget(i)))
                frame->SetActive(i == control->currentIndex());
}

void TPageHost::StudyChanged(bool sameStudy)
{
    m_frames[NavPage]->Update();
    // A new study shows all its leads; a re-analysis keeps the physician's choice.
    if (auto* ecg = qobject_cast<TEcgFrame*>(m_frames[EcgPage]); ecg != nullptr && !sameStudy)
        ecg->ResetLeadChecks();
    m_frames[EcgPage]->Update();
    // Both controls go back to their first tab under the flag; setSheetsActive then sets the
    // active frames in one pass.
    m_switching = true;
    m_upper->setCurrentIndex(0);
    m_lower->setCurrentIndex(0);
    m_switching = false;
    setSheetsActive();
    if (AppSettings().UnuseGray) {
        const bool ecg = m_study.IsLoaded() && m_study.TimeBase().HasEcg();
        // Starts at 1, so the first upper tab stays usable even when no ECG is loaded.
        for (int i = 1; i < m_upper->count(); ++i)
            m_upper->setTabEnabled(i, ecg);
        m_upper->update();
    }
    // Lets the navigator and ECG pages, already updated, be painted before the eight updates
    // below.
    QCoreApplication::processEvents();
    for (TPage page : { CompPage, VioPage, EpisPage, VarPage, StPage, QtPage, TrendPage, NotePage })
        m_frames[page]->Update();
    m_window.UpdateCaptionAndCommands();
    m_window.UpdateStatus();
    m_window.SyncStudyLock();
    // The tabs were not switched through ActivatePage, so a shown sheet still marked stale is
    // rebuilt here; otherwise it would stay stale until it was next activated.
    for (TPageControl* control : { m_upper, m_lower }) {
        TTabSheet* sheet = control->ActiveSheet();
        if (sheet != nullptr && sheet->Tag != 0) {
            FrameOfSheet(sheet)->Rebuild();
            sheet->Tag = 0;
        }
    }
}

void TPageHost::ApplyColors(bool rebuild)
{
    for (int page = 0; page < PageCount; ++page)
        m_frames[page]->ApplyColors(m_sheets[page]);
    if (rebuild)
        RebuildAllPages();
}

void TPageHost::RebuildAllPages()
{
    // At most one page per control is rebuilt now; the others are only marked, which spreads the
    // cost over later tab changes.
    for (int page = 0; page < PageCount; ++page)
        RebuildWhenShown(static_cast<TPage>(page));
}

void TPageHost::RebuildWhenShown(TPage page)
{
    // A page on either page control: the one shown is rebuilt now, another when it is shown.
    if (ControlOf(page)->ActiveSheet() == m_sheets[page])
        m_frames[page]->Rebuild();
    else
        m_sheets[page]->Tag = 1;
}

void TPageHost::SetPosition(int32_t position)
{
    if (position == m_currentPosition)
        return;
    // With a limit of 15,000, a request for 20,000 becomes 14,999. A limit of 0 gives -1, which
    // the next test lifts to 0, so the order of the two tests matters.
    const int32_t limit = TRootFrame::PositionLimit(m_study.TimeBase());
    if (position >= limit)
        position = limit - 1;
    if (position < 0)
        position = 0;
    m_currentPosition = position;
    if (m_study.IsLoaded())
        m_window.ShowPositionOnToolBar(m_currentPosition);
    // Walks the TPage values from NavPage to EcgPage, so the order of that enumeration decides
    // which pages follow the position.
    for (int page = NavPage; page <= EcgPage; ++page)
        m_frames[page]->SetPosition(position);
}

void TPageHost::ShowUpperPage(int index)
{
    m_switching = true;
    m_upper->setCurrentIndex(index);
    m_switching = false;
    // Called directly, so a stale page is rebuilt even when the tab was already the current one
    // and setCurrentIndex changed nothing.
    ActivatePage(m_upper, -1);
}

void TPageHost::EpisodesChanged()
{
    // Only marks the page, even if it is the one shown; the rebuild waits for the sheet's next
    // activation or for StudyChanged.
    m_sheets[EpisPage]->Tag = 1;
}

void TPageHost::ShowViolation(int violationType)
{
    if (auto* violations = qobject_cast<TVioFrame*>(m_frames[VioPage]))
        violations->ShowKindAt(violationType);
    // The TPage value doubles as the tab's index on the upper control.
    ShowUpperPage(VioPage);
}

void TPageHost::ShowComplexClass(int complexIndex)
{
    auto* page = qobject_cast<TCompFrame*>(m_frames[CompPage]);
    // An index outside the beat list skips the choice of class, but the page is still shown.
    if (page != nullptr && m_research != nullptr && complexIndex >= 0
        && complexIndex < m_research->Results->Complexes.Count())
        page->ShowComplexClass(m_research->Results->Complexes[complexIndex]);
    ShowUpperPage(CompPage);
}

void TPageHost::ShowPage(int pageKind)
{
    // pageKind is one less than the tab index: 0 opens tab 1, -1 opens tab 0, and -2 is ignored.
    if (pageKind + 1 < 0 || pageKind + 1 > TrendPage)
        return;
    // The complexes, violations and ST pages also go to the navigator's current event row.
    constexpr int pacedRow = 20;
    const auto* navigator = qobject_cast<TNavFrame*>(m_frames[NavPage]);
    const int row = navigator != nullptr ? navigator->CurrentEventRow() : -1;
    auto* complexes = qobject_cast<TCompFrame*>(m_frames[CompPage]);
    if (pageKind == 0 && row == pacedRow && complexes != nullptr) {
        // The paced class is chosen in any case; the page goes on to the beat itself only when the
        // one found at the current position is paced.
        complexes->ShowClass(formats::ComplexClassPaced);
        const TComplex* here = m_research != nullptr ? m_research->Results->FindComplex(m_currentPosition) : nullptr;
        if (here != nullptr && here->Class == formats::ComplexClassPaced)
            complexes->ShowComplexClass(here);
    }
    auto* violations = qobject_cast<TVioFrame*>(m_frames[VioPage]);
    // Rows 1 to 18 are translated to a violation kind by NavRowType; other rows just open the
    // page.
    if (pageKind == 1 && row >= 1 && row <= 18 && violations != nullptr)
        violations->ShowKindAt(NavRowType(row));
    ShowUpperPage(pageKind + 1);
    // The ST page goes to the episode of the position once shown: a page shown for the first time
    // fills its episode lists only then.
    constexpr int stRow = 19;
    auto* st = qobject_cast<TStFrame*>(m_frames[StPage]);
    if (pageKind == StPage - 1 && row == stRow && st != nullptr)
        st->SyncEpisodeRow();
}

void TPageHost::StChanged()
{
    for (TPage page : { NavPage, TrendPage })
        RebuildWhenShown(page);
}

void TPageHost::QtChanged()
{
    RebuildWhenShown(TrendPage);
}

void TPageHost::SetStEtalon(int32_t sample)
{
    if (auto* st = qobject_cast<TStFrame*>(m_frames[StPage]))
        st->SetCurrentAsEtalon(sample);
}

void TPageHost::KeyDown(QKeyEvent* event)
{
    if (!m_study.IsLoaded() || !m_study.TimeBase().HasEcg())
        return;
    // Read once before the loop, so a handler that switches tabs cannot pass the same key press on
    // to a second upper page.
    TTabSheet* upper = m_upper->ActiveSheet();
    for (TPage page : { CompPage, VioPage, StPage, QtPage })
        if (upper == m_sheets[page])
            m_frames[page]->MainKeyDown(event);
    if (m_lower->ActiveSheet() == m_sheets[EcgPage])
        m_frames[EcgPage]->MainKeyDown(event);
}

void TPageHost::KeyUp(QKeyEvent* event)
{
    // Goes to these pages whether shown or not, so a page hidden between press and release still
    // learns of the release.
    for (TPage page : { StPage, QtPage, EcgPage })
        m_frames[page]->MainKeyUp(event);
}
