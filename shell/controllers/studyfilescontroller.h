#pragma once

#include <cstdint>
#include <string>

#include "shell/controllers/shellhost.h"
#include "study/research/studylock.h"

class IStudyCommands;
class TAnalysisRun;
class TCdWriter;
class TOpenRshWnd;

// What the study-file commands ask of the main window beyond the shell's common calls: the
// position and pages they refresh, the analysis re-run after an open, the windows they open next.
class IStudyFilesHost : public IPagesShellHost
{
public:
    // Refreshes everything after a study was opened or closed (false) or re-analysed (true).
    virtual void StudyChanged(bool sameStudy) = 0;
    virtual void StChanged() = 0;
    virtual void QtChanged() = 0;
    // A text of the status bar's panel 0 (where the study was saved) or 2 (the auto-save).
    virtual void SetStatusPanel(int panel, const QString& text) = 0;
    // The analysis run over the study object; null without one.
    virtual TAnalysisRun* AnalysisRun() const = 0;
    virtual void RerunRhythmAnalysis(bool quiet) = 0;
    virtual bool AnalysisUnderWay() const = 0; // an analysis run is under way
    // After the patient data changed: caption and commands, the navigator and conclusion pages
    // updated, every page rebuilt.
    virtual void RefreshAfterPatientData() = 0;
    virtual void OpenTwelveLeadView() = 0;
    virtual void ShowPatientStudies() = 0;
    // The study list of the run; null in runs without it.
    virtual TOpenRshWnd* StudyList() = 0;
    virtual TCdWriter& DiscWriter() = 0; // CD writing
    // A modal dialog is open (the auto-save waits).
    virtual bool ModalDialogOpen() const = 0;
};

// The study files of the main window: open (from the study list, by file, by import), save, close,
// delete, the patient data and diary marks, a fragment or the days saved as studies of their own,
// the export; with the unsaved mark, the lock against a second program saving over the study,
// the save question and the auto-save. The study is reached through IStudyCommands; the open,
// import, fragment, split and export work on the program's study object (none: they do nothing).
class TStudyFilesController
{
public:
    TStudyFilesController(IStudyCommands& study, TResearch* research, IStudyFilesHost& host);

    bool Modified = false; // unsaved changes the undo journal does not show

    // Modified, or the study's undo journal is not empty.
    bool IsStudyModified() const;
    // The open study is held by another running program, its lock cannot be had, its folder cannot
    // be written by this user, or its folder was moved since it was opened: it is open for reading
    // only and nothing of it is written.
    bool StudyReadOnly() const { return !m_readOnlyStudy.empty(); }
    // Before a study is read or received into the study file `fileName` (its base or its ".rsh"):
    // takes that study's lock, so that no other program saves it from now on; false when another
    // running program holds it or its lock cannot be had (an opening then gives the study for
    // reading only, a receive writes nothing). The lock passes to the study once it is open
    // (SyncStudyLock). `why`, when given, becomes why the lock could not be had (the lock's words)
    // and stays empty when another program holds the study.
    bool ReserveStudy(const std::string& fileName, std::string* why = nullptr);
    // Settles the lock on the study now open: the one its opening reserved, or taken now for a study
    // whose file no opening reserved (a never-saved study's default name); given up with the study.
    // A study another running program holds is said to be open for reading only, once.
    void SyncStudyLock();
    // "Текущее исследование не сохранено. Сохранить исследование?" (Да Нет Отмена): true for Нет and
    // for Да once the study was saved; false for Отмена and for a failed or declined save. A study
    // open for reading only asks whether its changes are given up instead (Да Нет): true for Да.
    bool QuerySaveStudy();
    // Saves under the study's own name; true when saved.
    bool SaveStudy();
    // The auto-save tick: saves a modified study that has a file name; a tick during an analysis
    // run, a save, an open or import, the progress window or a modal dialog waits.
    void AutoSave();
    void CloseStudy(); // "Закрыть исследование": the save question first
    void CloseStudyQuietly();

    // Opens a study or an import file (by its extension), then the patient data when asked.
    bool OpenStudy(const QString& path, bool askPatientData);
    // Opens a saved study by its file, its lock taken before it is read: Modified takes the load's
    // needs-saving flag, the rhythm analysis is re-run quietly, every page moves to 0 (also after a
    // failure). The study list, the command line and an outside module's open all come here.
    bool OpenStudyFile(const QString& path);
    // The file given on the command line: a saved study opens as the study list opens it, then the
    // patient data when asked; any other file is imported (OpenStudy).
    bool OpenStartFile(const QString& path, bool askPatientData);
    // An outside module's open: after the save question (Отмена: 0) the file is opened; 1 when
    // it opened.
    int32_t HostOpenStudy(const QString& path);
    void OpenFromList(); // "Открыть исследование..."
    void DeleteFromList(); // "Удалить исследование..."
    void Import(); // "Импорт исследования..."
    void EditPatientData();
    void EditLabels();
    void SaveSelectedFragment();
    void SplitByDays();
    void Export();

private:
    TResearch* openResearch() const;
    void showError(const std::string& text);
    // The status line's "saved in the folder" belongs to the study saved: another study, opened
    // or not, does not show it.
    void forgetSavedStatus();
    // Takes `lock` on the study file `file` by the rule of every write: true when this program may
    // write the study (held, or its folder not made yet); false when another program holds it
    // (`why` empty), its lock cannot be had or its folder cannot be written (`why` says why).
    static bool claimStudy(TStudyLock& lock, const std::string& file, std::string& why);
    // Before a command writes or deletes the study `studyFile` (its base or its ".rsh"): its lock
    // taken into `lock` by the rule of the save, the study open here counting as this program's
    // own; false, after a message that names the study and says `notDone`, when another program
    // holds it or its lock cannot be had.
    bool claimForCommand(TStudyLock& lock, const std::string& studyFile, const std::string& notDone);
    // This program holds the lock of the study file `file` (as lockedStudyFile gives it), and the
    // lock's name still leads to it.
    bool holdsStudy(const std::string& file) const;
    // When the study's lock of `target` (the file a save writes) no longer leads to the one held,
    // the study turns read-only after a message that says so: true then.
    bool refusedAsMoved(const std::string& target);
    // After a save, an export, a fragment save or a split that ended with `code`: a study whose
    // signal or companion file was found replaced by another file (StudyErrorReplaced), or whose
    // signal could not be opened again once it was saved (StudySavedNotShown), turns read-only, so
    // that nothing of it is written from now on, the auto-save included.
    void turnReadOnlyWhenReplaced(std::int32_t code);
    // An export to `fileName` writes a study of that name (not an archive, an EDF file or a disc).
    bool exportWritesStudy(const std::string& fileName);
    // What a study open for reading only is said to be, once, as it opens.
    std::string readOnlyMessage() const;
    // Saves, opens and imports under way (each pumps events); the auto-save waits for them.
    struct BusyMark
    {
        explicit BusyMark(int& count)
            : m_count(count)
        {
            ++m_count;
        }
        ~BusyMark() { --m_count; }
        BusyMark(const BusyMark&) = delete;
        BusyMark& operator=(const BusyMark&) = delete;
        int& m_count;
    };

    IStudyCommands& m_study;
    TResearch* m_research;
    IStudyFilesHost& m_host;
    int m_busy = 0;
    TStudyLock m_studyLock; // the open study's
    std::string m_readOnlyStudy; // the file of a study another program holds or whose lock cannot be had
    std::string m_readOnlyWhy; // why its lock cannot be had; empty when another program holds it
    bool m_savedStatusShown = false; // the status line says where the open study was saved
    TStudyLock m_comingLock; // reserved before a study is read, until it is open
    std::string m_comingHeldElsewhere; // a study file found held elsewhere when it was to be read
    std::string m_comingWhy; // why its lock could not be had, as m_readOnlyWhy
};
