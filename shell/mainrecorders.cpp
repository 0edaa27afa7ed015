// The recorder commands of the menu "Монитор": the exchange windows, the completion of a study
// received from a recorder, and the functional test of an outside library.
#include "shell/appmainwnd.h"

#include <QApplication>

#include "widgets/kit/messagewnd.h"
#include "dialogs/common/progresswnd.h"
#include "foundation/loaders/funcprobelibrary.h"
#include "recorder/clearmonwnd.h"
#include "recorder/dvxbinding.h"
#include "recorder/initecgwnd.h"
#include "recorder/loadecgwnd.h"
#include "recorder/monlinkwnd.h"
#include "recorder/settimewnd.h"
#include "shell/studycommands.h"
#include "study/recognize/recognize.h"
#include "study/analysis/studyopenflow.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

void TAppMainWnd::MenuTransmitDataClick()
{
    TInitEcgWnd wnd(PageContext(), RecorderLibrary(), this);
    wnd.Host = HostTable();
    ExecModal(wnd);
}

void TAppMainWnd::MenuClearMemClick()
{
    TClearMonWnd wnd(PageContext(), RecorderLibrary(), this);
    ExecModal(wnd);
}

void TAppMainWnd::MenuSetTimeClick()
{
    TSetTimeWnd wnd(PageContext(), RecorderLibrary(), this);
    ExecModal(wnd);
}

void TAppMainWnd::MenuLinkSetupClick()
{
    TMonLinkWnd wnd(PageContext(), RecorderLibrary(), this);
    ExecModal(wnd);
}

void TAppMainWnd::MenuReceiveDataClick()
{
    if (m_study.IsLoaded() && !QuerySaveStudy())
        return;
    TLoadEcgWnd wnd(PageContext(), RecorderLibrary(), this);
    wnd.ReserveStudy
        = [this](const std::string& studyFile, std::string& why) { return m_files.ReserveStudy(studyFile, &why); };
    if (ExecModal(wnd) == 1)
        CompleteReceivedStudy(wnd.StudySaved);
    else
        m_files.SyncStudyLock(); // nothing received: the study open before keeps its own lock
}

void TAppMainWnd::CompleteReceivedStudy(bool studySaved)
{
    if (m_research == nullptr)
        return;
    TResearch& study = *m_research;
    QCoreApplication::processEvents();
    Modified = study.Loaded && !studySaved;
    if (study.Loaded && study.Screening != 0) {
        // The recorder's own beats and events: only the journals are replayed over them.
        study.Results->FinishRhythmAnalysis(true);
        CompleteDerivedResults(study);
        study.Save(true, false);
        if (m_progress->isVisible())
            m_progress->Finish();
        Modified = study.LastError != 0;
    }
    SetPosition(0);
    StudyChanged(false);
    if (study.Loaded && study.Signal->IsTwelveLeadSource()) {
        // Shown as "Шумы или перепады изолинии" until the physician picks the leads to analyse.
        study.EcgQuality = 1;
        MenuEcg12Click();
    }
}

void TAppMainWnd::MenuFuncProbeClick()
{
    TFuncProbeLibrary library(FuncProbeLibrary);
    if (library.FuncProbe == nullptr) {
        ShowMessageWnd(QStringLiteral("Ошибка запуска функциональной пробы"), QStringLiteral("Ошибка"), 1, -1);
        return;
    }
    try {
        library.FuncProbe(HostTable());
    } catch (...) {
        // The test's own failure is the library's to show.
    }
}

IDvx& TAppMainWnd::RecorderLibrary() const
{
    static IDvx noLibrary;
    return m_options.Dvx != nullptr ? *m_options.Dvx : noLibrary;
}
