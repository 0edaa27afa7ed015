// Page hosting, the current position, the split between the page controls, the pages' closures
// and the routing of keys to the visible pages.
#include "shell/appmainwnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

#include "foundation/appsettings.h"
#include "foundation/ui/controlutils.h"
#include "components/datetimeedit.h"
#include "dialogs/progresswnd.h"
#include "pages/compframe.h"
#include "pages/ecgframe.h"
#include "pages/navframe.h"
#include "pages/navrows.h"
#include "pages/rootframe.h"
#include "pages/tabsheet.h"
#include "pages/vioframe.h"
#include "shell/pagecontrol.h"
#include "shell/studycommands.h"
#include "study/research/research.h"

namespace {

// Bits of TPageClosures members, in the struct's order.
enum : uint32_t
{
    cModified = 1u << 0,
    cComplexesChanged = 1u << 1,
    cSelectionChanged = 1u << 2,
    cRecluster = 1u << 3,
    cEpisodesChanged = 1u << 4,
    cShowViolation = 1u << 5,
    cStChanged = 1u << 6,
    cQtChanged = 1u << 7,
    cShowPage = 1u << 8,
    cRunAnalysis = 1u << 9,
    cShowComplexClass = 1u << 10,
    cSetStEtalon = 1u << 11,
    cPosition = 1u << 31,
};

} // namespace

uint32_t TAppMainWnd::AssignedClosures(TPage page)
{
    switch (page) {
    case NavPage:
        return cPosition | cShowPage | cRunAnalysis;
    case CompPage:
        return cPosition | cComplexesChanged | cSelectionChanged | cRecluster;
    case VioPage:
        return cPosition | cComplexesChanged | cModified | cEpisodesChanged | cSelectionChanged;
    case EpisPage:
        return cPosition | cModified | cShowViolation;
    case VarPage:
        return cPosition | cModified | cComplexesChanged | cSelectionChanged;
    case StPage:
        return cPosition | cModified | cStChanged | cSelectionChanged;
    case QtPage:
        return cPosition | cModified | cQtChanged | cSelectionChanged;
    case TrendPage:
        return cPosition | cModified | cComplexesChanged;
    case EcgPage:
        return cPosition | cModified | cComplexesChanged | cShowComplexClass | cSetStEtalon;
    case NotePage:
        return cModified;
    default:
        return 0;
    }
}

void TAppMainWnd::AssignClosures(TPage page)
{
    TRootFrame* frame = m_frames[page];
    const uint32_t which = AssignedClosures(page);
    TPageClosures& c = frame->Closures;
    if (which & cPosition)
        frame->OnPosition = [this](TRootFrame* f, int32_t p) { FramePositionChanged(f, p); };
    if (which & cModified)
        c.OnModified = [this](TRootFrame* f) { PageModified(f); };
    if (which & cComplexesChanged)
        c.OnComplexesChanged = [this](TRootFrame*, int quiet) {
            if (AnalysisHooks.RerunRhythmAnalysis)
                AnalysisHooks.RerunRhythmAnalysis(quiet != 0);
        };
    if (which & cSelectionChanged)
        c.OnSelectionChanged = [this](TRootFrame*) {
            if (AnalysisHooks.SelectionChanged)
                AnalysisHooks.SelectionChanged();
        };
    if (which & cRecluster)
        c.OnRecluster = [this](TRootFrame* f) {
            m_progress->setWindowTitle(QStringLiteral("Анализ ЭКГ"));
            m_progress->Setup(0, 0);
            m_progress->BeginStep(QStringLiteral("Кластеризация"), 100, 1);
            if (AnalysisHooks.BuildClusters)
                AnalysisHooks.BuildClusters();
            m_progress->Finish();
            QCoreApplication::processEvents();
            if (f != nullptr)
                f->Update();
            Modified = true;
        };
    if (which & cEpisodesChanged)
        c.OnEpisodesChanged = [this](TRootFrame* f) { EpisodesChanged(f); };
    if (which & cShowViolation)
        c.OnShowViolation = [this](TRootFrame* f, int type, int32_t p) { ShowViolationRequested(f, type, p); };
    if (which & cStChanged)
        c.OnStChanged = [this](TRootFrame*) { StChanged(); };
    if (which & cQtChanged)
        c.OnQtChanged = [this](TRootFrame*) { QtChanged(); };
    if (which & cShowPage)
        c.OnShowPage = [this](TRootFrame* f, int kind) { ShowPageRequested(f, kind); };
    if (which & cRunAnalysis)
        c.OnRunAnalysis = [this](TRootFrame*) {
            if (AnalysisHooks.RunQuickAnalysis)
                AnalysisHooks.RunQuickAnalysis();
        };
    if (which & cShowComplexClass)
        c.OnShowComplexClass = [this](TRootFrame* f, int index) { ShowComplexClassRequested(f, index); };
    if (which & cSetStEtalon)
        c.OnSetStEtalon = [this](TRootFrame*, int32_t sample) {
            if (AnalysisHooks.SetStEtalon)
                AnalysisHooks.SetStEtalon(sample);
        };
}

TRootFrame* TAppMainWnd::FrameOfSheet(const QWidget* sheet) const
{
    for (int page = 0; page < PageCount; ++page)
        if (m_sheets[page] == sheet)
            return m_frames[page];
    return nullptr;
}

void TAppMainWnd::ActivatePage(TPageControl* control, int index)
{
    if (index == -1)
        index = control->currentIndex();
    for (int i = 0; i < control->count(); ++i)
        if (TRootFrame* frame = FrameOfSheet(control->widget(i)))
            frame->SetActive(false);
    TTabSheet* sheet = control->Sheet(index);
    TRootFrame* frame = FrameOfSheet(sheet);
    if (frame == nullptr)
        return;
    if (sheet->Tag != 0) {
        frame->Rebuild();
        sheet->Tag = 0;
    }
    frame->SetActive(true);
}

void TAppMainWnd::SetSheetsActive()
{
    for (TPageControl* control : { UpperPage, DownPage })
        for (int i = 0; i < control->count(); ++i)
            if (TRootFrame* frame = FrameOfSheet(control->widget(i)))
                frame->SetActive(i == control->currentIndex());
}

void TAppMainWnd::StudyChanged(bool sameStudy)
{
    m_frames[NavPage]->Update();
    // A new study shows all its leads; a re-analysis keeps the physician's choice.
    if (auto* ecg = qobject_cast<TEcgFrame*>(m_frames[EcgPage]); ecg != nullptr && !sameStudy)
        ecg->ResetLeadChecks();
    m_frames[EcgPage]->Update();
    m_switchingPages = true;
    UpperPage->setCurrentIndex(0);
    DownPage->setCurrentIndex(0);
    m_switchingPages = false;
    SetSheetsActive();
    if (AppSettings().UnuseGray) {
        const bool ecg = m_study.IsLoaded() && m_study.TimeBase().HasEcg();
        for (int i = 1; i < UpperPage->count(); ++i)
            UpperPage->setTabEnabled(i, ecg);
        UpperPage->update();
    }
    QCoreApplication::processEvents();
    for (TPage page : { CompPage, VioPage, EpisPage, VarPage, StPage, QtPage, TrendPage, NotePage })
        m_frames[page]->Update();
    UpdateCaptionAndCommands();
    UpdateStatus();
    SyncStudyLock();
    for (TPageControl* control : { UpperPage, DownPage }) {
        TTabSheet* sheet = control->ActiveSheet();
        if (sheet != nullptr && sheet->Tag != 0) {
            FrameOfSheet(sheet)->Rebuild();
            sheet->Tag = 0;
        }
    }
}

void TAppMainWnd::ApplyColors(bool rebuild)
{
    for (int page = 0; page < PageCount; ++page)
        m_frames[page]->ApplyColors(m_sheets[page]);
    if (rebuild)
        RebuildAllPages();
}

void TAppMainWnd::RebuildAllPages()
{
    for (int page = 0; page < PageCount; ++page) {
        TPageControl* control = page < EcgPage ? UpperPage : DownPage;
        if (control->ActiveSheet() == m_sheets[page])
            m_frames[page]->Rebuild();
        else
            m_sheets[page]->Tag = 1;
    }
}

void TAppMainWnd::SetPosition(int32_t position)
{
    if (position == m_currentPosition)
        return;
    const int32_t limit = TRootFrame::PositionLimit(m_study.TimeBase());
    if (position >= limit)
        position = limit - 1;
    if (position < 0)
        position = 0;
    m_currentPosition = position;
    ShowPositionTime();
    for (int page = NavPage; page <= EcgPage; ++page)
        m_frames[page]->SetPosition(position);
}

void TAppMainWnd::ShowPositionTime()
{
    if (!m_study.IsLoaded())
        return;
    Menus.ToolPosEdit->SetTime(SampleToDateTime(m_study.TimeBase(), m_currentPosition));
}

void TAppMainWnd::FramePositionChanged(TRootFrame*, int32_t position)
{
    SetPosition(position);
}

void TAppMainWnd::ToolGotoButtonClick()
{
    if (m_study.IsLoaded())
        SetPosition(DateTimeToSample(m_study.TimeBase(), Menus.ToolPosEdit->GetTime()));
    ShowPositionTime();
    Menus.ToolPosEdit->clearFocus();
    focusNextChild();
}

void TAppMainWnd::UpExpButtonClick()
{
    if (!UpperExpanded) {
        DownPanel->hide();
        UpExpButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
        UpExpButton->setToolTip(QStringLiteral("Восстановить"));
        UpperExpanded = true;
    } else {
        DownPanel->show();
        ApplyUpperHeight();
        UpExpButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
        UpExpButton->setToolTip(QStringLiteral("Развернуть"));
        UpperExpanded = false;
    }
}

void TAppMainWnd::DnExpButtonClick()
{
    if (!LowerExpanded) {
        UpperPanel->hide();
        DnExpButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
        DnExpButton->setToolTip(QStringLiteral("Восстановить"));
        LowerExpanded = true;
    } else {
        UpperPanel->show();
        ApplyUpperHeight();
        DnExpButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
        DnExpButton->setToolTip(QStringLiteral("Развернуть"));
        LowerExpanded = false;
    }
}

void TAppMainWnd::ShowUpperPage(int index)
{
    m_switchingPages = true;
    UpperPage->setCurrentIndex(index);
    m_switchingPages = false;
    ActivatePage(UpperPage, -1);
}

void TAppMainWnd::PageModified(TRootFrame*)
{
    Modified = true;
}

void TAppMainWnd::EpisodesChanged(TRootFrame*)
{
    m_sheets[EpisPage]->Tag = 1;
}

void TAppMainWnd::ShowViolationRequested(TRootFrame*, int violationType, int32_t)
{
    if (auto* violations = qobject_cast<TVioFrame*>(m_frames[VioPage]))
        violations->ShowKindAt(violationType);
    ShowUpperPage(VioPage);
}

void TAppMainWnd::ShowComplexClassRequested(TRootFrame*, int complexIndex)
{
    auto* page = qobject_cast<TCompFrame*>(m_frames[CompPage]);
    if (page != nullptr && m_research != nullptr && complexIndex >= 0
        && complexIndex < m_research->Results->Complexes.Count())
        page->ShowComplexClass(m_research->Results->Complexes[complexIndex]);
    ShowUpperPage(CompPage);
}

void TAppMainWnd::ShowPageRequested(TRootFrame*, int pageKind)
{
    if (pageKind + 1 < 0 || pageKind + 1 > TrendPage)
        return;
    // The complexes, violations and ST pages also go to the navigator's current event row.
    constexpr int pacedRow = 20;
    const auto* navigator = qobject_cast<TNavFrame*>(m_frames[NavPage]);
    const int row = navigator != nullptr ? navigator->CurrentEventRow() : -1;
    auto* complexes = qobject_cast<TCompFrame*>(m_frames[CompPage]);
    if (pageKind == 0 && row == pacedRow && complexes != nullptr) {
        complexes->ShowClass(formats::ComplexClassPaced);
        const TComplex* here = m_research != nullptr ? m_research->Results->FindComplex(m_currentPosition) : nullptr;
        if (here != nullptr && here->Class == formats::ComplexClassPaced)
            complexes->ShowComplexClass(here);
    }
    auto* violations = qobject_cast<TVioFrame*>(m_frames[VioPage]);
    if (pageKind == 1 && row >= 1 && row <= 18 && violations != nullptr)
        violations->ShowKindAt(NavRowType(row));
    ShowUpperPage(pageKind + 1);
}

void TAppMainWnd::StChanged()
{
    for (TPage page : { NavPage, TrendPage }) {
        if (UpperPage->ActiveSheet() == m_sheets[page])
            m_frames[page]->Rebuild();
        else
            m_sheets[page]->Tag = 1;
    }
}

void TAppMainWnd::QtChanged()
{
    if (UpperPage->ActiveSheet() == m_sheets[TrendPage])
        m_frames[TrendPage]->Rebuild();
    else
        m_sheets[TrendPage]->Tag = 1;
}

void TAppMainWnd::FormKeyDown(QKeyEvent* event)
{
    if (m_study.IsLoaded() && m_study.TimeBase().HasEcg()) {
        TTabSheet* upper = UpperPage->ActiveSheet();
        for (TPage page : { CompPage, VioPage, StPage, QtPage })
            if (upper == m_sheets[page])
                m_frames[page]->MainKeyDown(event);
        if (DownPage->ActiveSheet() == m_sheets[EcgPage])
            m_frames[EcgPage]->MainKeyDown(event);
    }
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
}

void TAppMainWnd::FormKeyUp(QKeyEvent* event)
{
    for (TPage page : { StPage, QtPage, EcgPage })
        m_frames[page]->MainKeyUp(event);
}

bool TAppMainWnd::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Menus.ToolPosEdit && type == QEvent::KeyPress
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            ToolGotoButtonClick();
            return true;
        }
        // The window previews each key once: at the widget that has the focus, or at the window
        // itself when none has.
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool first = widget != nullptr && widget->window() == this
            && (widget == QApplication::focusWidget() || (QApplication::focusWidget() == nullptr && widget == this));
        if (first && QApplication::activeModalWidget() == nullptr) {
            if (type == QEvent::KeyPress)
                FormKeyDown(key);
            else
                FormKeyUp(key);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
