#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "pages/beateditanalysis.h"
#include "shell/controllers/shellhost.h"
#include "study/analysis/analysisrun.h"

struct TProfileMenuHost;

// What the analysis commands ask of the main window beyond the shell's common calls: the pages
// they refresh, the navigator's lead checks, the profile menu and the unsaved mark.
class IAnalysisHost : public IPagesShellHost
{
public:
    virtual void SetModified() = 0;
    // The status bar follows AnalysisRunning.
    virtual void UpdateStatus() = 0;
    virtual void StudyChanged(bool sameStudy) = 0;
    virtual void RebuildEcgPage() = 0;
    virtual void UpdateComplexesPage() = 0;
    // Caption, commands and status bar.
    virtual void RefreshCommands() = 0;
    virtual void KeepSelection(bool on) = 0; // the ECG page keeps its selection during a fragment run
    virtual void SetLeadChecks(bool lead1, bool lead2, bool lead3) = 0;
    // The leads the analysis takes: the navigator's boxes (the study's own choice without it).
    virtual std::array<bool, 3> NavigatorLeads() = 0;
    virtual void FillProfileMenu() = 0;
    // The samples the ECG strip shows, first and last; the current position twice without it.
    virtual std::pair<int32_t, int32_t> ShownStrip() = 0;
};

// The automatic analysis of the program's study object: the one analysis run, the full and quick
// runs, the rhythm re-run after beat edits (the pages' and the outside modules'), undo of the last
// beat edit, re-clustering, the analysis information and the profile choice. Without a study
// object every command does nothing.
class TAnalysisController final : public IBeatEditAnalysis
{
public:
    TAnalysisController(TResearch* research, IAnalysisHost& host);
    ~TAnalysisController() override;
    TAnalysisController(const TAnalysisController&) = delete;
    TAnalysisController& operator=(const TAnalysisController&) = delete;

    bool AnalysisRunning = false;

    // Binds the progress window to the study and makes the run over the analysis libraries and the
    // study's own analyses (tests give fakes).
    void Start(IProgress& progress, TAnalysisLibraries libraries = OurAnalysisLibraries(),
        TStudyAnalyses analyses = StudyOwnAnalyses());
    // The study object outlives the window: nothing of the window may stay reachable from it.
    void Release();
    TAnalysisRun* Run() const { return m_run.get(); }

    // "Автоматический анализ ЭКГ...": the start dialog, then the full run with its choices.
    void RunFull();
    // The navigator's analysis button: the question (when one is due), then the quick run.
    void RunQuick();
    void RerunRhythmAnalysis(bool quiet);
    // The pages' beat and event edits.
    void RerunAfterBeatEdit(bool quiet) override;
    // An outside module's re-run: 1 when a study with beats was re-analysed.
    int32_t HostRerunRhythmAnalysis();
    // Undo of the last beat edit: the re-run, then the view moves to the restored beat when the
    // strip does not show it.
    void UndoLastEdit();
    // The complexes page's re-clustering under the progress window.
    void Recluster();
    // "Параметры анализа ЭКГ...": the information window, or a notice when nothing was analysed.
    void ShowParameters();
    // A profile chosen in the box (value = its index) or the submenu (value = the entry's number).
    void ChooseProfile(bool fromBox, int value);
    // "Профили анализа ЭКГ..." and "Настройка профилей...".
    void EditProfiles();

private:
    TResearch* loadedStudy() const;
    // The loaded study with an ECG while no run is under way; null otherwise.
    TResearch* studyToAnalyse() const;
    TProfileMenuHost profileMenuHost();

    TResearch* m_research;
    IAnalysisHost& m_host;
    IProgress* m_progress = nullptr;
    std::unique_ptr<TAnalysisRun> m_run;
};
