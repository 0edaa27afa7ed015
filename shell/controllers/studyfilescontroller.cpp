#include "shell/controllers/studyfilescontroller.h"

#include <filesystem>

#include <QApplication>

#include "core/codepage.h"
#include "core/faulttext.h"
#include "foundation/cdburn.h"
#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "study/analysis/studyopenflow.h"
#include "study/import/importhub.h"
#include "study/research/fragmentstudy.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "study/research/studyfileops.h"
#include "study/research/studyopen.h"
#include "study/research/studysave.h"
#include "dialogs/studybase/labelswnd.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/studybase/openrshwnd.h"
#include "dialogs/studybase/patdatawnd.h"
#include "widgets/pagepieces/reviewform.h"
#include "shell/commandrules.h"
#include "shell/studycommands.h"
#include "shell/studyexporting.h"

namespace {

constexpr const char* kImportTitle = "Импорт результатов исследования";
constexpr const char* kImportFilter
    = "Файлы исследований (*.rsh)|*.rsh|Архивы с файлами исследований (*.zip)|*.zip|Файлы протоколов "
      "(*.pcp)|*.pcp|Файлы ЭКГ (*.ecg)|*.ecg|Файлы в формате EDF и BDF (*.edf, *.bdf)|*.edf;*.bdf|Файлы в "
      "формате WFDB (*.hea, *.dat)|*.hea;*.dat|Файлы в формате AHA (*.ano)|*.ano|Файлы Alive Technologies "
      "(*.ats)|*.ats|Файлы Альтоника (*.bin)|*.bin|Все совместимые "
      "форматы|*.pcp;*.ecg;*.ano;*.hea;*.edf;*.bdf;*.ats;*.bin;*.zip|Все файлы (*.*)|*.*";
constexpr const char* kExportTitle = "Экспорт результатов исследования";
constexpr const char* kExportFilter = "Файлы исследования (*.rsh)|*.rsh|Архив с файлами исследования (*.zip)|*.zip|"
                                      "Файлы ЭКГ в формате EDF (*.edf)|*.edf|";

// The study file whose lock guards the study of `fileName` (its base or its ".rsh"): the ".rsh"
// that a save writes, by its absolute path, so that every way of naming a study finds one lock.
std::string lockedStudyFile(const std::string& fileName)
{
    if (fileName.empty())
        return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
    return StudyCompanionPath((error ? std::filesystem::path(fileName) : absolute).lexically_normal().string(), ".rsh");
}

// The hourglass for the span of a command.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

bool TStudyFilesController::exportWritesStudy(const std::string& fileName)
{
    const std::string extension = core::ToLowerUtf8(ExtractFileExt(fileName));
    if (extension == ".zip" || extension == ".edf")
        return false;
    return !m_host.DiscWriter().IsCdPath(std::filesystem::path(fileName).lexically_normal().string());
}

TStudyFilesController::TStudyFilesController(IStudyCommands& study, TResearch* research, IStudyFilesHost& host)
    : m_study(study)
    , m_research(research)
    , m_host(host)
{
}

TResearch* TStudyFilesController::openResearch() const
{
    return LoadedStudy(m_research);
}

void TStudyFilesController::showError(const std::string& text)
{
    m_host.ShowMessage(QString::fromStdString(text), QStringLiteral("Ошибка"), 1);
}

void TStudyFilesController::forgetSavedStatus()
{
    if (!m_savedStatusShown)
        return;
    m_savedStatusShown = false;
    m_host.SetStatusPanel(0, QString());
}

bool TStudyFilesController::IsStudyModified() const
{
    return Modified || (m_study.IsLoaded() && m_study.HasUndoEdits());
}

bool TStudyFilesController::QuerySaveStudy()
{
    if (!IsStudyModified())
        return true;
    if (StudyReadOnly()) {
        // Nothing here can keep the changes: the user decides whether they are given up, and no
        // answer writes.
        return m_host.ShowMessage(QStringLiteral("Исследование открыто только для просмотра, и изменения в нем не "
                                                 "могут быть сохранены. Отказаться от изменений?"),
                   QStringLiteral("Предупреждение"), 8)
            == kMrYes;
    }
    const int answer = m_host.ShowMessage(
        QStringLiteral("Текущее исследование не сохранено. Сохранить исследование?"), QStringLiteral("Предупреждение"), 4);
    if (answer == kMrYes) {
        // A study whose save failed or was declined is not given up.
        return SaveStudy();
    }
    return answer == kMrNo;
}

bool TStudyFilesController::claimStudy(TStudyLock& lock, const std::string& file, std::string& why)
{
    why.clear();
    switch (lock.Take(file)) {
    case TStudyLock::State::HeldElsewhere:
        return false;
    case TStudyLock::State::Refused:
        why = TStudyLock::RefusalText(lock.Why(), file);
        return false;
    case TStudyLock::State::Held:
    case TStudyLock::State::Unlocked:
        break;
    }
    return true;
}

bool TStudyFilesController::holdsStudy(const std::string& file) const
{
    return !file.empty() && file == m_studyLock.StudyFile() && m_studyLock.Intact();
}

bool TStudyFilesController::claimForCommand(TStudyLock& lock, const std::string& studyFile, const std::string& notDone)
{
    const std::string file = lockedStudyFile(studyFile);
    // The study open here is this program's own while its lock is still the study's; once its
    // folder was moved, the name is claimed anew as any other study's.
    if (file.empty() || holdsStudy(file))
        return true;
    std::string why;
    if (claimStudy(lock, file, why))
        return true;
    const std::string name = ExtractFileName(ChangeFileExt(file, ""));
    showError(why.empty()
            ? "Исследование " + name + " открыто в другой копии программы: " + notDone + ". Закройте его там и повторите."
            : "Исследование " + name + " нельзя изменить: " + why + "; " + notDone + ".");
    return false;
}

bool TStudyFilesController::refusedAsMoved(const std::string& target)
{
    if (target.empty() || target != m_studyLock.StudyFile() || m_studyLock.Intact())
        return false;
    // Nothing of the study is written from now on, the auto-save included.
    m_studyLock.Release();
    m_readOnlyStudy = target;
    m_readOnlyWhy = MovedFolderReason(target);
    showError("Исследование не сохранено: " + m_readOnlyWhy + ".");
    return true;
}

void TStudyFilesController::turnReadOnlyWhenReplaced(std::int32_t code)
{
    if ((code != StudyErrorReplaced && code != StudySavedNotShown) || !m_study.IsLoaded())
        return;
    const std::string file
        = lockedStudyFile(m_study.FileName().empty() ? m_study.DefaultFileName() : m_study.FileName());
    if (file.empty())
        return;
    m_studyLock.Release();
    m_readOnlyStudy = file;
    m_readOnlyWhy = code == StudySavedNotShown
        ? SignalNotShownReason()
        : SignalReplacedReason(m_research != nullptr ? m_research->LastWriteFault.Path : std::string {});
}

std::string TStudyFilesController::readOnlyMessage() const
{
    if (m_readOnlyWhy.empty())
        return "Исследование открыто в другой копии программы. Здесь оно открыто только для просмотра: изменения в "
               "нем не будут сохранены.";
    return "Исследование открыто только для просмотра: изменения в нем не будут сохранены. Причина: " + m_readOnlyWhy
        + ", и нельзя узнать, не открыто ли оно в другой копии программы.";
}

bool TStudyFilesController::ReserveStudy(const std::string& fileName, std::string* why)
{
    const std::string file = lockedStudyFile(fileName);
    m_comingHeldElsewhere.clear();
    m_comingWhy.clear();
    if (why != nullptr)
        why->clear();
    // The study open here is held already: a second lock of this program's own would find it held.
    if (file.empty() || holdsStudy(file)) {
        m_comingLock.Release();
        return true;
    }
    if (!claimStudy(m_comingLock, file, m_comingWhy)) {
        m_comingHeldElsewhere = file;
        if (why != nullptr)
            *why = m_comingWhy;
        return false;
    }
    return true;
}

void TStudyFilesController::SyncStudyLock()
{
    std::string file;
    if (m_study.IsLoaded())
        file = lockedStudyFile(m_study.FileName().empty() ? m_study.DefaultFileName() : m_study.FileName());
    bool heldElsewhere = false;
    if (file.empty()) {
        m_studyLock.Release();
        m_readOnlyStudy.clear();
        m_readOnlyWhy.clear();
    } else if (file == m_comingLock.StudyFile()) {
        m_studyLock = std::move(m_comingLock);
        m_readOnlyStudy.clear();
        m_readOnlyWhy.clear();
    } else if (file == m_comingHeldElsewhere) {
        // Read while another program held it: saving it now would undo what that program saves.
        m_studyLock.Release();
        heldElsewhere = true;
        m_readOnlyStudy = file;
        m_readOnlyWhy = m_comingWhy;
    } else if (file != m_studyLock.StudyFile() && file != m_readOnlyStudy) {
        m_readOnlyStudy.clear();
        m_readOnlyWhy.clear();
        if (!claimStudy(m_studyLock, file, m_readOnlyWhy)) {
            heldElsewhere = true;
            m_readOnlyStudy = file;
        }
    }
    m_comingLock.Release();
    m_comingHeldElsewhere.clear();
    m_comingWhy.clear();
    if (heldElsewhere)
        m_host.ShowMessage(QString::fromStdString(readOnlyMessage()), QStringLiteral("Предупреждение"), 2);
}

bool TStudyFilesController::SaveStudy()
{
    if (!m_study.IsLoaded())
        return false;
    if (StudyReadOnly()) {
        // Saving would replace what the other program keeps of its own work.
        showError(m_readOnlyWhy.empty() ? std::string("Исследование открыто в другой копии программы и не может быть сохранено")
                                        : "Исследование открыто только для просмотра и не может быть сохранено: "
                    + m_readOnlyWhy);
        return false;
    }
    // The file the save writes is held before anything is asked or written: a study never saved
    // goes under its default name, which may be a study another program has open.
    const std::string target
        = lockedStudyFile(m_study.FileName().empty() ? m_study.DefaultFileName() : m_study.FileName());
    std::string why;
    // The study's folder was moved or renamed, or its lock replaced, since it was opened: the files
    // under its name may be another copy that another program holds.
    if (refusedAsMoved(target))
        return false;
    if (!target.empty() && target != m_studyLock.StudyFile() && !claimStudy(m_studyLock, target, why)) {
        showError(why.empty() ? std::string("Исследование с таким именем открыто в другой копии программы. Закройте "
                                            "его там и сохраните исследование снова.")
                              : "Исследование не сохранено: " + why + ".");
        return false;
    }
    const BusyMark busy(m_busy);
    WaitCursor wait;
    QCoreApplication::processEvents();
    if (m_study.FileName().empty() && m_study.DefaultFileExists()) {
        const int answer
            = m_host.ShowMessage(QStringLiteral("Данное исследование уже существует в базе данных. Перезаписать?"),
                QStringLiteral("Предупреждение"), 3);
        if (answer != kMrYes)
            return false;
    }
    const bool stPending = m_study.StPending();
    const bool qtPending = m_study.QtPending();
    const int code = m_study.Save();
    FinishProgress(m_host.ProgressSink());
    if (stPending)
        m_host.StChanged();
    if (qtPending)
        m_host.QtChanged();
    if (code == 0) {
        Modified = false;
        SyncStudyLock(); // a study saved for the first time has its file now
        // The folder may be one the user never chose (the default below the XDG data folder).
        m_host.SetStatusPanel(0,
            QStringLiteral("Исследование сохранено в папке %1")
                .arg(QString::fromStdString(ExtractFilePath(m_study.FileName()))));
        m_savedStatusShown = true;
        return true;
    }
    // The folder went away while the save ran: the write that failed is no fault of the disk.
    if (refusedAsMoved(target))
        return false;
    showError(StudySaveErrorText(code, false, m_research != nullptr ? m_research->LastWriteFault : TWriteFault {}));
    turnReadOnlyWhenReplaced(code);
    return false;
}

void TStudyFilesController::AutoSave()
{
    // An analysis run clears the results and pumps events before its progress window is up, and a
    // save or an open pumps events with the study half written or half read.
    if (m_busy != 0 || m_host.AnalysisUnderWay() || StudyReadOnly())
        return;
    if (!m_study.IsLoaded() || m_study.FileName().empty() || !IsStudyModified())
        return;
    // A tick that arrives while an operation pumps events (the progress window is up) or while a
    // dialog is open would save a study in the middle of a change: it waits for the next tick.
    if (m_host.ProgressSink().Visible() || m_host.ModalDialogOpen())
        return;
    m_host.SetStatusPanel(2, QStringLiteral("Сохранение исследования..."));
    SaveStudy();
}

void TStudyFilesController::CloseStudy()
{
    if (!m_study.IsLoaded() || !QuerySaveStudy())
        return;
    CloseStudyQuietly();
}

void TStudyFilesController::CloseStudyQuietly()
{
    forgetSavedStatus();
    m_study.Clear();
    m_host.SetPosition(0);
    m_host.StudyChanged(false);
    Modified = false;
}

bool TStudyFilesController::OpenStudy(const QString& path, bool askPatientData)
{
    if (m_research == nullptr || m_host.AnalysisRun() == nullptr)
        return false;
    const BusyMark busy(m_busy);
    const std::string file = path.toStdString();
    TOpenStudyHost host;
    host.Open = [this](TResearch& study, const std::string& name) {
        // Opening replaces the study whatever the file turns out to be; the import alone would
        // keep a loaded study for a file it does not take. Whether the new one is held elsewhere
        // is asked afresh: the other program may have ended.
        forgetSavedStatus();
        study.Clear();
        m_readOnlyStudy.clear();
        if (OpenFile(study, name, FileOperationImport))
            study.DerivedStale = true; // the file's own beats: their classes and episodes are made here
        return study.LastError;
    };
    host.ProcessMessages = [] { QCoreApplication::processEvents(); };
    host.SetModified = [this](bool modified) { Modified = modified; };
    host.SetPosition = [this](int32_t position) { m_host.SetPosition(position); };
    host.StudyChanged = [this](bool recalc) {
        m_host.StudyChanged(recalc);
        // An imported study goes under its default name: held before it can be edited or saved.
        SyncStudyLock();
    };
    host.ShowError = [this, &file](const std::string& text) {
        // The importer's own account first (why a record is refused, which converter is
        // missing), then the common text of the code, then a plain one for a code without text.
        QString message = QString::fromStdString(ImportStatusMessage(m_research->LastError, file));
        if (message.isEmpty())
            message = QString::fromStdString(text);
        if (message.isEmpty())
            message = QStringLiteral("Ошибка открытия файла ") + QString::fromStdString(ExtractFileName(file));
        m_host.ShowMessage(message, QStringLiteral("Ошибка"), 1);
    };
    host.ShowPatientData = [this](const std::string& name) {
        {
            TPatDataWnd wnd(*m_research, 1, m_host.DialogParent());
            wnd.SetImportFile(QString::fromStdString(name));
            wnd.ExecModal = [this](QDialog& dialog) { return m_host.ExecModal(dialog); };
            m_host.ExecModal(wnd);
        }
        m_host.RefreshAfterPatientData();
    };
    host.OpenTwelveLeadView = [this] { m_host.OpenTwelveLeadView(); };
    return ::OpenStudyFile(*m_research, *m_host.AnalysisRun(), file, askPatientData, host) == 0;
}

bool TStudyFilesController::OpenStudyFile(const QString& path)
{
    if (m_research == nullptr)
        return false;
    const BusyMark busy(m_busy);
    // Opened again, a study held elsewhere is looked at afresh: its other program may have ended.
    // The lock comes before the reading: what is read is what no other program saves over.
    const std::string file = path.toStdString();
    const std::string locked = lockedStudyFile(file);
    // A save cut off is finished or undone only by the holder of the lock: in another program's
    // hands the same files are a save under way.
    if (ReserveStudy(file) && !locked.empty() && (locked == m_comingLock.StudyFile() || locked == m_studyLock.StudyFile()))
        RecoverStudyFiles(StudyCompanionPath(file, ".rsh"), SystemStudyFileOps());
    TResearch& study = *m_research;
    forgetSavedStatus();
    bool needsSave = false;
    LoadFromFile(study, file, &needsSave);
    const std::int32_t code = study.LastError;
    Modified = needsSave;
    FinishProgress(m_host.ProgressSink());
    // Rhythm events are not stored: they come back from the beats and the edit journal.
    if (study.Loaded)
        m_host.RerunRhythmAnalysis(true);
    m_host.SetPosition(0);
    m_host.StudyChanged(false);
    SyncStudyLock();
    // A conversion the user stopped ends the open without a message.
    if (code != 0 && code != StudyCancelled)
        showError(core::WithFaultPlace(StudyLoadErrorText(code), study.LastFault));
    return code == 0;
}

bool TStudyFilesController::OpenStartFile(const QString& path, bool askPatientData)
{
    if (!path.endsWith(QStringLiteral(".rsh"), Qt::CaseInsensitive))
        return OpenStudy(path, askPatientData);
    // Imported, a saved study would lose its name and its first save would ask to write over the
    // very files it came from.
    if (!OpenStudyFile(path))
        return false;
    if (askPatientData)
        EditPatientData();
    return true;
}

int32_t TStudyFilesController::HostOpenStudy(const QString& path)
{
    if (m_research == nullptr)
        return 0;
    if (m_study.IsLoaded() && !QuerySaveStudy())
        return 0;
    QCoreApplication::processEvents();
    // A saved study opens as the study list opens it; any other file the program takes is
    // imported.
    if (path.endsWith(QStringLiteral(".rsh"), Qt::CaseInsensitive))
        OpenStudyFile(path);
    else
        OpenStudy(path, false);
    return m_research->LastError == 0 ? 1 : 0;
}

void TStudyFilesController::OpenFromList()
{
    TOpenRshWnd* list = m_host.StudyList();
    if (list == nullptr || (m_study.IsLoaded() && !QuerySaveStudy()))
        return;
    list->DeleteMode = false;
    if (m_host.ExecModal(*list) != 1)
        return;
    QCoreApplication::processEvents();
    OpenStudyFile(QString::fromStdString(list->FileName));
}

void TStudyFilesController::DeleteFromList()
{
    TOpenRshWnd* list = m_host.StudyList();
    if (list == nullptr)
        return;
    list->DeleteMode = true;
    list->CurrentFile = m_study.IsLoaded() ? m_study.FileName() : std::string();
    // The list deletes the files itself; the open study is let go first, without the question.
    list->OnDeleteCurrent = [this](TOpenRshWnd*) { CloseStudyQuietly(); };
    // A study another program has open keeps its files: they are pulled from under nobody.
    list->ClaimStudy = [this](const std::string& studyFile, TStudyLock& lock) {
        return claimForCommand(lock, studyFile, "оно не удалено");
    };
    m_host.ExecModal(*list);
    list->OnDeleteCurrent = {};
    list->ClaimStudy = {};
    list->DeleteMode = false;
}

void TStudyFilesController::Import()
{
    if (m_study.IsLoaded() && !QuerySaveStudy())
        return;
    std::string fileName;
    if (!ExecuteFileDialog(m_host.DialogParent(), fileName, kImportFilter, "", kImportTitle, "", false,
            m_host.Store(), m_host.FileDialog()))
        return;
    QCoreApplication::processEvents();
    OpenStudy(QString::fromStdString(fileName), true);
}

void TStudyFilesController::EditPatientData()
{
    if (openResearch() == nullptr)
        return;
    TPatDataWnd wnd(*m_research, 0, m_host.DialogParent());
    wnd.ExecModal = [this](QDialog& dialog) { return m_host.ExecModal(dialog); };
    if (m_host.ExecModal(wnd) == 1 && wnd.Changed) {
        Modified = true;
        m_host.RefreshAfterPatientData();
    }
}

void TStudyFilesController::EditLabels()
{
    if (openResearch() == nullptr)
        return;
    TLabelsWnd wnd(*m_research, m_host.DialogParent());
    wnd.Position = m_host.CurrentPosition();
    if (m_host.ExecModal(wnd) == 1)
        m_host.SetPosition(wnd.Position);
    if (wnd.Changed && wnd.Stored) {
        Modified = true;
        m_host.RebuildAllPages();
    }
}

void TStudyFilesController::SaveSelectedFragment()
{
    if (openResearch() == nullptr)
        return;
    const std::vector<TSelectedInterval> selection = m_study.Selection();
    if (!FragmentLongEnough(FragmentSamples(selection)))
        return;
    const TStudySaveEnv env = ProgramStudySaveEnv();
    const std::string name = FragmentStudyName(*m_research, selection[0].Start, selection[0].End);
    // The fragment's name may be a study another program has open: it is not saved over.
    TStudyLock lock;
    if (!claimForCommand(lock, FragmentStudyFile(name, env), "фрагмент под этим именем не сохранен"))
        return;
    {
        TBusyCursor busy;
        SaveFragmentAsStudy(*m_research, name, selection[0].Start, selection[0].End, env);
        FinishProgress(m_host.ProgressSink());
    }
    if (m_research->LastError != 0) {
        showError(StudySaveErrorText(m_research->LastError, true, m_research->LastWriteFault));
        turnReadOnlyWhenReplaced(m_research->LastError);
    } else
        m_host.ShowMessage(
            QStringLiteral("Фрагмент исследования успешно сохранен"), QStringLiteral("Фрагмент исследования"), 0);
}

void TStudyFilesController::SplitByDays()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    const TTimeBase timeBase = m_study.TimeBase();
    const std::int32_t days = SplitDayCount(GetRecordedLength(&timeBase));
    if (days < 2)
        return;
    if (m_host.ShowMessage(QString::fromStdString(SplitQuestion(days)), QStringLiteral("Разделить по суткам"), 3)
        != kMrYes)
        return;
    // Every day's name is held before the first is written: a split stopped half-way by a study
    // another program has open would leave the days before it saved over what they replaced.
    const TStudySaveEnv env = ProgramStudySaveEnv();
    std::vector<TStudyLock> locks;
    std::vector<std::string> names;
    for (const TSplitPart& part : SplitStudyParts(*m_research)) {
        locks.emplace_back();
        if (!claimForCommand(locks.back(), FragmentStudyFile(part.Name, env), "исследование не разделено по суткам"))
            return;
        names.push_back(part.Name);
    }
    std::int32_t saved = 0;
    {
        TBusyCursor busy;
        saved = SplitIntoStudies(*m_research, env);
        FinishProgress(m_host.ProgressSink());
    }
    // A split that stopped says so, and which days it wrote.
    if (m_research->LastError == StudyCancelled) {
        m_host.ShowMessage(QString::fromStdString(SplitStoppedText(StudyCancelled, {}, names, saved)),
            QStringLiteral("Разделить по суткам"), 2);
        return;
    }
    if (m_research->LastError != 0) {
        showError(SplitStoppedText(m_research->LastError, m_research->LastWriteFault, names, saved));
        turnReadOnlyWhenReplaced(m_research->LastError);
        return;
    }
    m_host.ShowPatientStudies();
}

void TStudyFilesController::Export()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    std::string fileName = StudyDisplayName(m_research);
    if (!ExecuteFileDialog(m_host.DialogParent(), fileName, kExportFilter, "", kExportTitle, "", true, m_host.Store(),
            m_host.FileDialog()))
        return;
    // A study written under the chosen name replaces its files: another program's study there is
    // not exported over. A zip archive, an EDF file and a disc hold no study of that name.
    TStudyLock lock;
    if (exportWritesStudy(fileName)
        && !claimForCommand(lock, fileName, "исследование под этим именем не экспортировано"))
        return;
    // Unsaved corrections (the undo journal included) stay for the user to save: the study's own
    // file is rewritten after the export only when it holds everything the study does.
    const bool unchanged = !IsStudyModified();
    std::int32_t result = 0;
    {
        TBusyCursor busy;
        // The export brings pending ST and QT results up to date; the pages hear of it afterwards.
        const bool stPending = m_study.StPending();
        const bool qtPending = m_study.QtPending();
        result = ExportStudy(*m_research, fileName, unchanged, m_host.DiscWriter(), &m_host.ProgressSink());
        if (stPending)
            m_host.StChanged();
        if (qtPending)
            m_host.QtChanged();
    }
    if (result == 0) {
        // The study's own file is written under its lock, never through one whose name now leads
        // elsewhere (the study's folder moved since it was opened).
        const std::string own = lockedStudyFile(m_study.FileName());
        TStudyLock ownLock;
        std::string why;
        if (unchanged && !StudyReadOnly()
            && (holdsStudy(own) || (own != m_studyLock.StudyFile() && claimStudy(ownLock, own, why))))
            m_research->RewriteStudyFile();
        return;
    }
    const std::string text = StudyExportErrorText(result, ExtractFileName(fileName), m_research->LastWriteFault);
    if (!text.empty())
        showError(text);
    turnReadOnlyWhenReplaced(result);
}
