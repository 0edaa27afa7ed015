// The study commands of the menu "Исследование" beyond save and close: opening from the study
// list, deleting, the patient data and diary marks, saving a fragment, splitting by days and the
// import.
#include "shell/appmainwnd.h"

#include <QApplication>

#include "dialogs/labelswnd.h"
#include "dialogs/messagewnd.h"
#include "dialogs/openrshwnd.h"
#include "dialogs/patdatawnd.h"
#include "dialogs/progresswnd.h"
#include "pages/common/reviewform.h"
#include "pages/rootframe.h"
#include "shell/commandrules.h"
#include "shell/studycommands.h"
#include "study/research/fragmentstudy.h"
#include "study/research/research.h"
#include "study/research/studyopen.h"
#include "study/research/studysave.h"

namespace {

constexpr const char* kImportTitle = "Импорт результатов исследования";
// Pairs of a label and its patterns, parted by bars, with semicolons between the patterns of one
// pair. The pairs must stay whole, or the labels after a break would go with the wrong patterns.
constexpr const char* kImportFilter
    = "Файлы исследований (*.rsh)|*.rsh|Архивы с файлами исследований (*.zip)|*.zip|Файлы протоколов "
      "(*.pcp)|*.pcp|Файлы ЭКГ (*.ecg)|*.ecg|Файлы в формате EDF и BDF (*.edf, *.bdf)|*.edf;*.bdf|Файлы в "
      "формате WFDB (*.hea, *.dat)|*.hea;*.dat|Файлы в формате AHA (*.ano)|*.ano|Файлы Alive Technologies "
      "(*.ats)|*.ats|Файлы Альтоника (*.bin)|*.bin|Все совместимые "
      "форматы|*.pcp;*.ecg;*.ano;*.hea;*.edf;*.bdf;*.ats;*.bin;*.zip|Все файлы (*.*)|*.*";

void ShowStudyError(const std::string& text)
{
    ShowMessageWnd(QString::fromStdString(text), QStringLiteral("Ошибка"), 1, -1);
}

} // namespace

// The save question comes before the list, so declining it leaves everything as it was. Cancelling
// the list afterwards also keeps the present study open.
void TAppMainWnd::MenuOpenDataClick()
{
    if (OpenRshWnd == nullptr || (m_study.IsLoaded() && !QuerySaveStudy()))
        return;
    // The list window is shared with MenuDeleteDataClick, so the mode is set before each use.
    OpenRshWnd->DeleteMode = false;
    if (ExecModal(*OpenRshWnd) != 1)
        return;
    QCoreApplication::processEvents();
    OpenStudyFile(QString::fromStdString(OpenRshWnd->FileName));
}

// Loads a saved study and returns true if the load gave no error. It does not ask about unsaved
// changes; callers do that first. Clearing m_readOnlyStudy lets SyncStudyLock try the lock again,
// where it would otherwise return early on the remembered name.
bool TAppMainWnd::OpenStudyFile(const QString& path)
{
    if (m_research == nullptr)
        return false;
    const TBusyMark busy(m_saveBusy);
    // Opened again, a study held elsewhere is looked at afresh: its other program may have ended.
    m_readOnlyStudy.clear();
    TResearch& study = *m_research;
    bool needsSave = false;
    LoadFromFile(study, path.toStdString(), &needsSave);
    // Kept at once, so that the result and the message speak of the load, whatever the steps below
    // do to LastError.
    const std::int32_t code = study.LastError;
    Modified = needsSave;
    if (m_progress->isVisible())
        m_progress->Finish();
    // Rhythm events are not stored: they come back from the beats and the edit journal.
    if (study.Loaded)
        RerunRhythmAnalysis(true);
    SetPosition(0);
    StudyChanged(false);
    // The message comes last, when the window already shows the state after the load.
    if (code != 0)
        ShowStudyError(StudyLoadErrorText(code));
    return code == 0;
}

// Shows the study list in its delete mode. CurrentFile tells it which study is open, or is empty
// if none is.
void TAppMainWnd::MenuDeleteDataClick()
{
    if (OpenRshWnd == nullptr)
        return;
    OpenRshWnd->DeleteMode = true;
    OpenRshWnd->CurrentFile = m_study.IsLoaded() ? m_study.FileName() : std::string();
    // The list deletes the files itself; the open study is let go first, without the question.
    OpenRshWnd->OnDeleteCurrent = [this](TOpenRshWnd*) { CloseStudyQuietly(); };
    ExecModal(*OpenRshWnd);
    // The window outlives this command, so the handler and the mode are taken back; a later
    // opening must not start in delete mode.
    OpenRshWnd->OnDeleteCurrent = {};
    OpenRshWnd->DeleteMode = false;
}

// Needs the frames of NavPage and NotePage to exist, as both are used without a null test.
void TAppMainWnd::RefreshAfterPatientData()
{
    UpdateCaptionAndCommands();
    m_frames[NavPage]->Update();
    m_frames[NotePage]->Update();
    RebuildAllPages();
}

void TAppMainWnd::MenuPatientDataClick()
{
    if (OpenResearch() == nullptr)
        return;
    TPatDataWnd wnd(*m_research, 0, this);
    // Dialogs that the patient window opens in turn also run through the main window's ExecModal.
    wnd.ExecModal = [this](QDialog& dialog) { return ExecModal(dialog); };
    // Closing with 1 but without a change does not mark the study as modified.
    if (ExecModal(wnd) == 1 && wnd.Changed) {
        Modified = true;
        RefreshAfterPatientData();
    }
}

void TAppMainWnd::MenuLabelsClick()
{
    if (OpenResearch() == nullptr)
        return;
    TLabelsWnd wnd(*m_research, this);
    wnd.Position = CurrentPosition();
    // Moving and changing are separate: the position is taken over only when the dialog ends with
    // 1, but stored changes to the marks count however it was closed.
    if (ExecModal(wnd) == 1)
        SetPosition(wnd.Position);
    if (wnd.Changed && wnd.Stored) {
        Modified = true;
        RebuildAllPages();
    }
}

// Saves the first selected interval, from its Start to its End, as a study of its own. A selection
// that is too short ends the command without a message.
void TAppMainWnd::MenuSaveSelectedClick()
{
    if (OpenResearch() == nullptr)
        return;
    const std::vector<TSelectedInterval> selection = m_study.Selection();
    if (!FragmentLongEnough(FragmentSamples(selection)))
        return;
    {
        // The block ends the busy cursor before the message box below appears.
        TBusyCursor busy;
        SaveFragment(*m_research, selection[0].Start, selection[0].End, ProgramStudySaveEnv());
        if (m_progress->isVisible())
            m_progress->Finish();
    }
    if (m_research->LastError != 0)
        ShowStudyError(StudySaveErrorText(m_research->LastError, true));
    else
        ShowMessageWnd(
            QStringLiteral("Фрагмент исследования успешно сохранен"), QStringLiteral("Фрагмент исследования"), 0, -1);
}

// Splits the recording by days after a confirmation. A count of 1 ends the command silently; from
// 2 on the user is asked. After success the list of the patient's studies opens, and after an
// error only the message is shown.
void TAppMainWnd::MenuSplitDataClick()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    const TTimeBase timeBase = m_study.TimeBase();
    const std::int32_t days = SplitDayCount(GetRecordedLength(&timeBase));
    if (days < 2)
        return;
    if (ShowMessageWnd(QString::fromStdString(SplitQuestion(days)), QStringLiteral("Разделить по суткам"), 3, -1)
        != kMrYes)
        return;
    {
        TBusyCursor busy;
        SplitIntoStudies(*m_research, ProgramStudySaveEnv());
        if (m_progress->isVisible())
            m_progress->Finish();
    }
    if (m_research->LastError != 0) {
        ShowStudyError(StudySaveErrorText(m_research->LastError, true));
        return;
    }
    MenuOpenAllRshClick();
}

// The present study is dealt with first, then the file is chosen. Cancelling either step leaves
// that study open.
void TAppMainWnd::MenuImportDataClick()
{
    if (m_study.IsLoaded() && !QuerySaveStudy())
        return;
    std::string fileName;
    if (!ExecuteFileDialog(this, fileName, kImportFilter, "", kImportTitle, "", false, Store(), FileDialog()))
        return;
    QCoreApplication::processEvents();
    OpenStudy(QString::fromStdString(fileName), true);
}
