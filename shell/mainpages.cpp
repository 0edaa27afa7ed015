// The pages' closures, the position box of the tool bar, the split between the page controls and
// the keys the window previews; the hosting of the pages themselves is TPageHost's.
#include "shell/appmainwnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

#include "foundation/appsettings.h"
#include "widgets/kit/controlutils.h"
#include "widgets/controls/datetimeedit.h"
#include "dialogs/common/progresswnd.h"
#include "pages/complexes/compframe.h"
#include "pages/ecg/ecgframe.h"
#include "pages/navigator/navframe.h"
#include "pages/navigator/navrows.h"
#include "pages/rootframe.h"
#include "pages/tabsheet.h"
#include "pages/violations/vioframe.h"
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
    // The top bit stands apart from the others: AssignClosures uses it for the frame's own
    // OnPosition, which is not a member of Closures.
    cPosition = 1u << 31,
};

} // namespace

// Tells which callbacks a page gets, as a mask that AssignClosures then tests bit by bit. NavPage,
// for example, gives bits 31, 8 and 9, that is 0x80000300. A page without a case gives 0 and gets
// no callback, so a new page needs its own case here.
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
    // The one listed page without cPosition: it never moves the window's position through
    // OnPosition.
    case NotePage:
        return cModified;
    default:
        return 0;
    }
}

// Wires the page's frame to the window. The frame must exist already, since it is used without a
// null test. A callback whose bit is not set keeps its present value; nothing is cleared here. The
// closures hold the window's pointer, so the window must outlive their use.
void TAppMainWnd::AssignClosures(TPage page)
{
    TRootFrame* frame = Frame(page);
    const uint32_t which = AssignedClosures(page);
    TPageClosures& c = frame->Closures;
    if (which & cPosition)
        frame->OnPosition = [this](TRootFrame* f, int32_t p) { FramePositionChanged(f, p); };
    if (which & cModified)
        c.OnModified = [this](TRootFrame* f) { PageModified(f); };
    // OnComplexesChanged: the page's beat edits go straight to the analysis controller
    // (RerunAfterBeatEdit), which re-runs the rhythm analysis.
    if (which & cComplexesChanged)
        frame->BeatEditAnalysis = &m_analysis;
    if (which & cSelectionChanged)
        c.OnSelectionChanged = [this](TRootFrame*) {
            // The ECG page is looked up at each call, not when the closure is made. If it is
            // absent or of another type, the cast gives null and the selection change is dropped.
            if (auto* ecg = qobject_cast<TEcgFrame*>(Frame(EcgPage)))
                ecg->SelectionChanged();
        };
    if (which & cRecluster)
        c.OnRecluster = [this](TRootFrame* f) {
            // Clustering comes before Update, so that the page that asked redraws from the new
            // classes. This closure sets Modified itself and does not rely on the page to call
            // OnModified as well.
            m_analysis.Recluster();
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
        c.OnRunAnalysis = [this](TRootFrame*) { RunQuickAnalysis(); };
    if (which & cShowComplexClass)
        c.OnShowComplexClass = [this](TRootFrame* f, int index) { ShowComplexClassRequested(f, index); };
    if (which & cSetStEtalon)
        c.OnSetStEtalon = [this](TRootFrame*, int32_t sample) { m_pages.SetStEtalon(sample); };
}

// Puts the box back to the current position. Without a study there is no time base to convert
// with, so the box keeps what it shows.
void TAppMainWnd::ShowPositionTime()
{
    if (m_study.IsLoaded())
        ShowPositionOnToolBar(CurrentPosition());
}

// Converts a sample number to date and time by the study's time base. It only writes the box and
// does not move the position; the caller makes sure that a study is loaded.
void TAppMainWnd::ShowPositionOnToolBar(int32_t position)
{
    Menus.ToolPosEdit->SetTime(SampleToDateTime(m_study.TimeBase(), position));
}

void TAppMainWnd::FramePositionChanged(TRootFrame*, int32_t position)
{
    SetPosition(position);
}

// Goes to the time typed in the box. The box is then rewritten from CurrentPosition, so it shows
// where the window really stands and not the text as typed. Without a study only the focus moves.
void TAppMainWnd::ToolGotoButtonClick()
{
    if (m_study.IsLoaded())
        SetPosition(DateTimeToSample(m_study.TimeBase(), Menus.ToolPosEdit->GetTime()));
    ShowPositionTime();
    // The keyboard leaves the box for the next control, so that later keys are not typed into the
    // time.
    Menus.ToolPosEdit->clearFocus();
    focusNextChild();
}

void TAppMainWnd::UpExpButtonClick()
{
    toggleExpanded(UpExpButton, DownPanel, UpperExpanded);
}

void TAppMainWnd::DnExpButtonClick()
{
    toggleExpanded(DnExpButton, UpperPanel, LowerExpanded);
}

// Shared by both expand buttons: expanding one panel means hiding the other. The flag is flipped
// first and everything below reads the new state. With UpperExpanded false, a click makes it true,
// hides DownPanel and turns the button into "Восстановить"; the next click shows DownPanel again
// and turns it back into "Развернуть".
void TAppMainWnd::toggleExpanded(QToolButton* button, QWidget* otherPanel, bool& expanded)
{
    expanded = !expanded;
    otherPanel->setVisible(!expanded);
    // The split height is set only on the way back, once both panels take part in the layout
    // again.
    if (!expanded)
        ApplyUpperHeight();
    button->setIcon(style()->standardIcon(expanded ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton));
    button->setToolTip(expanded ? QStringLiteral("Восстановить") : QStringLiteral("Развернуть"));
}

void TAppMainWnd::PageModified(TRootFrame*)
{
    Modified = true;
}

void TAppMainWnd::EpisodesChanged(TRootFrame*)
{
    m_pages.EpisodesChanged();
}

// Only the violation type is passed on; the position that the page sends along is not used.
void TAppMainWnd::ShowViolationRequested(TRootFrame*, int violationType, int32_t)
{
    m_pages.ShowViolation(violationType);
}

void TAppMainWnd::ShowComplexClassRequested(TRootFrame*, int complexIndex)
{
    m_pages.ShowComplexClass(complexIndex);
}

void TAppMainWnd::ShowPageRequested(TRootFrame*, int pageKind)
{
    m_pages.ShowPage(pageKind);
}

// The pages get the key first; Alt then also repaints the window's button controls.
void TAppMainWnd::FormKeyDown(QKeyEvent* event)
{
    m_pages.KeyDown(event);
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
}

void TAppMainWnd::FormKeyUp(QKeyEvent* event)
{
    m_pages.KeyUp(event);
}

// Sees key events before the widgets they are meant for. Apart from Enter in the position box, a
// key is only previewed: it still goes on to its widget through the base class call at the end.
bool TAppMainWnd::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Menus.ToolPosEdit && type == QEvent::KeyPress
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Enter in the box works as the go-to button. Returning true ends the event here, so
            // neither the box nor the pages get this key press.
            ToolGotoButtonClick();
            return true;
        }
        // The window previews each key once: at the widget that has the focus, or at the window
        // itself when none has.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Qt passes a key that a widget ignores up to its parents, so the filter can meet one key
        // several times. Testing for the focus widget lets the first meeting through and drops the
        // repeats. The window test keeps out keys typed in other top-level windows.
        const bool first = widget != nullptr && widget->window() == this
            && (widget == QApplication::focusWidget() || (QApplication::focusWidget() == nullptr && widget == this));
        // While a modal dialog is open, the pages get no keys.
        if (first && QApplication::activeModalWidget() == nullptr) {
            if (type == QEvent::KeyPress)
                FormKeyDown(key);
            else
                FormKeyUp(key);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
