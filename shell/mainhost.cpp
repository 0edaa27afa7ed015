// The main window as the host of its controllers: the message box, the dialogs, the progress
// window and the pages they reach through it; and the small host operations and menu entries that
// stay with the window.
#include "shell/appmainwnd.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include "core/datetime.h"
#include "foundation/cdburn.h"
#include "foundation/sysutils.h"
#include "foundation/updatecheck.h"
#include "study/research/research.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/common/progresswnd.h"
#include "widgets/pagepieces/reviewform.h"
#include "pages/ecg/ecgframe.h"
#include "pages/navigator/navframe.h"
#include "pages/rootframe.h"
#include "render/strip/ecgview.h"

int TAppMainWnd::ShowMessage(const QString& text, const QString& caption, int kind, int top)
{
    return ShowMessageWnd(text, caption, kind, top);
}

int TAppMainWnd::ExecModal(QDialog& dialog)
{
    // The function in the options replaces the dialog's own event loop. Either way the result is a
    // dialog code, which callers such as MenuHISClick compare with 1.
    return m_options.ExecModal ? m_options.ExecModal(dialog) : dialog.exec();
}

IProgress& TAppMainWnd::ProgressSink()
{
    // m_progress is dereferenced as it is, so the progress window must exist before a controller
    // asks for it.
    return *m_progress;
}

// A store given in the options wins over the process-wide one. The method is const, yet the store
// it returns can be written to.
TSettingsStore& TAppMainWnd::Store() const
{
    return m_options.Store != nullptr ? *m_options.Store : ProcessSettingsStore();
}

FileDialogShow TAppMainWnd::FileDialog() const
{
    // The explicit FileDialogShow gives both branches of the conditional one type. The result is
    // returned by value, so a later change of ShowFileDialog doesn't reach a caller that already
    // holds one.
    return ShowFileDialog ? ShowFileDialog : FileDialogShow(ShowQtFileDialog);
}

TCdWriter& TAppMainWnd::DiscWriter()
{
    return CdWriter != nullptr ? *CdWriter : ProcessCdWriter();
}

ProgramLauncher& TAppMainWnd::MailProgram()
{
    return MailLauncher != nullptr ? *MailLauncher : SystemProgramLauncher();
}

// A HisWait that is set replaces the whole wait, including the busy cursor and the event pass.
void TAppMainWnd::WaitForHl7(int milliseconds)
{
    if (HisWait) {
        HisWait(milliseconds);
        return;
    }
    const TBusyCursor busy; // runs the waiting events once
    // User input is held back here: a click handled in the middle of the wait could start another
    // command while this one is unfinished.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

bool TAppMainWnd::ModalDialogOpen() const
{
    // Looks at the whole application, so a modal dialog opened by another window counts too.
    return QApplication::activeModalWidget() != nullptr;
}

TResearch* TAppMainWnd::OpenResearch() const
{
    return LoadedStudy(m_research);
}

void TAppMainWnd::RefreshAfterPatientData()
{
    // The window title is made from the study's caption, so it is refreshed along with the pages.
    UpdateCaptionAndCommands();
    Frame(NavPage)->Update();
    Frame(NotePage)->Update();
    RebuildAllPages();
}

void TAppMainWnd::RebuildEcgPage()
{
    Frame(EcgPage)->Rebuild();
}

void TAppMainWnd::UpdateComplexesPage()
{
    Frame(CompPage)->Update();
}

void TAppMainWnd::RefreshCommands()
{
    UpdateCaptionAndCommands();
    UpdateStatus();
}

void TAppMainWnd::KeepSelection(bool on)
{
    // When the page holds some other frame the cast gives null and the request is dropped.
    if (auto* ecg = qobject_cast<TEcgFrame*>(Frame(EcgPage)))
        ecg->KeepSelection = on;
}

void TAppMainWnd::SetLeadChecks(bool lead1, bool lead2, bool lead3)
{
    if (auto* nav = qobject_cast<TNavFrame*>(Frame(NavPage)))
        nav->SetLeadChecks(lead1, lead2, lead3);
}

// Takes the first source there is: the navigator's check boxes, then the flags of the open study,
// then all three leads when no study is open.
std::array<bool, 3> TAppMainWnd::NavigatorLeads()
{
    if (const auto* nav = qobject_cast<TNavFrame*>(Frame(NavPage)))
        return nav->LeadChecks();
    // The study's own choice while the navigator is a stand-in page.
    if (m_research == nullptr)
        return { true, true, true };
    return { m_research->Lead1Used, m_research->Lead2Used, m_research->Lead3Used };
}

// Both ends are sample positions. Without the ECG page they are equal: at position 500 the result
// is {500, 500}.
std::pair<int32_t, int32_t> TAppMainWnd::ShownStrip()
{
    // Without the ECG page the strip is the current position alone.
    if (const auto* ecg = qobject_cast<const TEcgFrame*>(Frame(EcgPage)))
        return { ecg->StripPainter()->FirstVisible, ecg->StripPainter()->LastVisible };
    return { CurrentPosition(), CurrentPosition() };
}

void TAppMainWnd::SetFlatBaseChecked(bool checked)
{
    // In Qt setChecked emits toggled but not triggered, so setting the mark doesn't run a handler
    // connected to triggered.
    Menus.MenuFlatBase->setChecked(checked);
}

void TAppMainWnd::BuildPluginMenu()
{
    // The menu and the separator are created by TMainMenus::Build, which has to run before this.
    m_plugins.BuildPluginMenu(*Menus.MenuAnalysis, Menus.MenuSeparatorPlugins);
}

void TAppMainWnd::BuildUtilitiesMenu()
{
    // MenuSeparatorUtils is the first entry Build puts into this menu, so what is inserted above
    // it lands at the top, over the set-up item.
    m_plugins.BuildUtilitiesMenu(*Menus.MenuUtilities, Menus.MenuSeparatorUtils);
}

void TAppMainWnd::MenuReportClick()
{
    m_plugins.EnableDiaryItem(*Menus.MenuPrintDiary);
}

int32_t TAppMainWnd::HostSetPosition(int32_t position)
{
    SetPosition(position);
    // The result is 1 for every position and says nothing about where the view ended up.
    return 1;
}

void TAppMainWnd::HostSaveStudy()
{
    // Saving goes through the menu command's own handler; with nothing modified the call does
    // nothing.
    if (IsStudyModified())
        MenuSaveDataClick();
}

void TAppMainWnd::UpdateInstalling(int32_t value)
{
    // Only the low byte carries the code. 0x101 gives 1, so the time is stored and the window
    // closes; 0x102 gives 2 and is ignored.
    const int code = value & 0xFF;
    if (code != 0 && code != 1)
        return;
    // Stored before close(), which may end the program or be refused by the window; the time is
    // kept in both cases.
    StoreUpdateCheckTime(Store(), core::Now());
    if (code == 1)
        close();
}
