#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/complex.h"
#include "foundation/loaders/splicorlibrary.h"
#include "outside/recog/recog.h"
#include "outside/rhythm/rhythm.h"
#include "core/progresspacer.h"

class IProgress;
class TRecognize;
class TResearch;
struct TAppSettings;
struct TDefaults;

// The automatic ECG analysis of the open study: the full run (with the choices of the start
// dialog), the quick run (the navigator's button), the re-run of the rhythm analysis alone and the
// signal-conversion hook. Qt-free: the run drives the progress window through IProgress, reaches
// the message box and the pages through closures that the main window fills (TAnalysisHost) and
// the two analysis libraries through an entry table (TAnalysisLibraries), so that tests run
// everything with fakes. The study's members report their own stages (P waves, clusters, ST, QT)
// to the same window through the study's progress binding.
//
// Contract:
// - Library calls. A run hands the beat recognition exactly two sections, the signal (kind 2) and
//   the parameters (kind 4), then calls RecogRunAnalysis once; the rhythm library gets
//   RhythmInitAnalysis then RhythmRunAnalysis over every beat of the study in position order.
// - Region. A partial or fragment run analyses the selection [start, end]; otherwise
//   [SkipAreaBegin x 250, length - SkipAreaEnd x 250 - 1], the end raised to 0 and the start
//   lowered to the end (a 5-second recording analyses [1249, 1249]).
// - Flag words (parameter section): an analysed lead gets 4 for quality 1 (noise), 8 for quality 2
//   (low amplitude), 2 otherwise, plus 16 when the study is paced and the pacemaker is analysed;
//   the quality is the lead's own code minus 1 when that is above 0, else the study's EcgQuality.
//   The auxiliary (pacemaker) channel gets 64 under the same pacing condition; all others 0.
// - Cancel. Every library callback reads the progress window's cancel flag (the window pumps
//   messages at each paced report; the confirmed cancel hides it) and, once set, calls the
//   library's abort entry and tells it to stop. The run then goes on with every remaining analysis
//   (P waves, rhythm, clusters, ST, QT) on the beats found, but opens no further progress step.
// - Partial run. The old beats of the region are taken out (TRecognize::TakeComplexes) before the
//   recognition. When it finds no beat or is cancelled, they are put back and nothing else of the
//   study changes. Otherwise the rest of the region's results go (ClearRangeResults), and of the
//   latest 16 old beats those lying after the last beat standing at or before the region's end
//   are put back, their P and QRS onsets moved past it: an old beat comes back only where the new
//   analysis found none.
// - Progress reports from the library callbacks, while the window is up, are paced by
//   core::ProgressPacer starting at once (the first callback of each library reports) on the
//   host's Ticks.
// - User-interface thread only; a run is never re-entered.

// The entries of the beat-recognition and rhythm libraries a run calls. OurAnalysisLibraries()
// gives the linked libraries; tests give fakes.
struct TAnalysisLibraries
{
    std::function<std::int32_t(const void* data, std::uint16_t size, std::int32_t kind)> RecogAddDataSection;
    std::function<std::int32_t(const TRecogCallback& callback)> RecogRunAnalysis;
    std::function<void()> RecogAbortAnalysis;
    std::function<void(const TRhythmCallback& callback, const TRhythmParams* params)> RhythmInitAnalysis;
    std::function<std::int32_t(const TComplex* const* complexes, std::int32_t count, const TRhythmParams* params)>
        RhythmRunAnalysis;
    std::function<void()> RhythmAbortAnalysis;
    std::function<std::int32_t()> RhythmModuleVersion;
};
TAnalysisLibraries OurAnalysisLibraries();

// The study's own analyses that a run calls after the libraries; by default the study's members
// (TRecognize::AnalyzePWaveRange, AnalyzePWaveAll, BuildClusters, AnalyzeSt, AnalyzeQt). Tests
// replace them by recorders.
struct TStudyAnalyses
{
    std::function<void(TResearch& study, std::int32_t first, std::int32_t last)> PWaveRange;
    std::function<void(TResearch& study)> PWaveAll;
    std::function<void(TResearch& study)> Clusters;
    std::function<void(TResearch& study)> St;
    std::function<void(TResearch& study)> Qt;
};
TStudyAnalyses StudyOwnAnalyses();

// What the run asks of the main window and its pages; an empty closure does nothing.
struct TAnalysisHost
{
    // The program's message box: caption "Ошибка", kind 1, top at half the screen height.
    std::function<void(const std::string& text)> ShowError;
    std::function<void()> ProcessMessages;
    std::function<void(bool running)> SetAnalysisRunning; // status bar "Выполняется анализ ЭКГ"
    std::function<void(bool recalc)> StudyChanged;
    std::function<void()> RebuildAllPages;
    std::function<void()> RebuildEcgPage;
    std::function<void()> UpdateComplexesPage;
    std::function<void()> RefreshCommands;
    std::function<void(bool on)> KeepSelection; // TEcgFrame::KeepSelection
    std::function<void(bool lead1, bool lead2, bool lead3)> SetLeadChecks; // TNavFrame::SetLeadChecks
    std::function<void()> SetModified;
    std::function<void(bool busy)> SetBusyCursor;
    core::TickClock Ticks; // milliseconds, wrapping; default: core::TickCount
    std::function<double()> Now; // local date and time; default: the system's
};

// The choices of the start dialog, read back after Ok.
struct TAnalysisChoice
{
    bool Lead1Used = true;
    bool Lead2Used = true;
    bool Lead3Used = true;
    std::int32_t MainLead = 255;
    bool AnalyseFragment = false;
    bool Supplement = false;
    std::int32_t Lead1Quality = 0;
    std::int32_t Lead2Quality = 0;
    std::int32_t Lead3Quality = 0;
    bool SkipPacemaker = false;
    std::int32_t SelectionStart = -1;
    std::int32_t SelectionEnd = -1;
};

// ---- The rules, as plain functions -------------------------------------------------------------

struct TAnalysisRegion
{
    std::int32_t First = 0;
    std::int32_t Last = 0;
    bool operator==(const TAnalysisRegion&) const = default;
};
// The region of a run over the whole recording.
TAnalysisRegion WholeRecordingRegion(
    std::int64_t signalLength, std::int32_t skipBeginSeconds, std::int32_t skipEndSeconds);

// The flag word of an analysed lead.
std::uint32_t LeadFlagWord(std::int32_t leadQuality, std::int32_t studyQuality, bool pacedAnalysed);
// The study is paced and the pacemaker is analysed in this run.
bool PacemakerAnalysed(const TResearch& study, bool skipPacemaker);
// Marks the three leads the QT analysis measures; a change drops the QT results measured before.
void UseQtLeads(TRecognize& results, const bool used[3]);
// Which channels a parameter section gives the recognition: the leads chosen for the run, each
// with its own quality (the full and quick runs), or every ECG lead of the recording (up to nine)
// with the study's quality alone and the pacemaker never skipped (the run that only gathers the
// shapes of the complexes for the similar-complex search).
enum class TSectionLeads
{
    Chosen,
    EveryLead,
};
// The two sections of a run over [first, last].
TRecogSignalSection MakeSignalSection(const TResearch& study);
TRecogParamSection MakeParamSection(const TResearch& study, const TAppSettings& settings, TAnalysisRegion region,
    bool skipPacemaker, TSectionLeads leads = TSectionLeads::Chosen);
// The rhythm parameters; `corrections` must outlive the run.
TRhythmParams MakeRhythmParams(
    const TResearch& study, const TDefaults& defaults, std::vector<const TRhythmSegment*>& corrections);
// The same for results held apart from their study (a saved study read for a comparison): the
// corrections of `results` and the study's pacing type.
TRhythmParams MakeRhythmParams(const TRecognize& results, std::int32_t pacingType, const TDefaults& defaults,
    std::vector<const TRhythmSegment*>& corrections);
// Puts back the handed-back beats (latest first) that lie after the end of the last beat standing
// at or before `regionLast`; returns how many were put back.
std::int32_t MergeHandedBack(
    TResearch& study, std::int32_t regionLast, std::vector<std::unique_ptr<TComplex>>& handback);
// The question before a quick run, or none when no question is asked (no beats, no screening).
std::optional<std::string> QuickAnalysisQuestion(const TResearch& study, bool reportHasItems);

// ---- The runs ----------------------------------------------------------------------------------

class TAnalysisRun
{
public:
    // `progress` is the program's progress window; it must outlive the run.
    TAnalysisRun(TResearch& study, const TAppSettings& settings, const TDefaults& defaults,
        TAnalysisLibraries libraries, IProgress& progress, TAnalysisHost host,
        TStudyAnalyses analyses = StudyOwnAnalyses());
    TAnalysisRun(const TAnalysisRun&) = delete;
    TAnalysisRun& operator=(const TAnalysisRun&) = delete;

    // The full run with the start dialog's choices (everything after the dialog's Ok).
    void RunFull(const TAnalysisChoice& choice);
    // The quick run, after the question (QuickAnalysisQuestion) was answered yes; the leads are the
    // navigator's lead checks.
    void RunQuick(bool lead1, bool lead2, bool lead3);
    // Re-runs the rhythm analysis over the study's beats and replays the journals.
    void RerunRhythmAnalysis(bool quiet);

    // The library callbacks (public for the similar runs of other windows and for tests).
    bool RecogEventCallback(TRecogEvent* event, TRecogComplexList* list);
    void RhythmEventCallback(TRhythmEvent* event);

    bool Running() const { return m_running; }
    IProgress& Progress() const { return m_progress; }

private:
    enum class Kind
    {
        Full,
        Quick
    };
    void runLibraries(const TAnalysisRegion& region, bool skipPacemaker, bool fragment);
    void runRhythm();
    void finishRun(Kind kind, bool partial, const TAnalysisRegion& region, bool leads[3],
        std::vector<std::unique_ptr<TComplex>>& handback);
    bool cancelled() const;
    // A finished run stamps the analysis time; finished or stopped, the progress closes and the
    // run is over.
    void endRun(bool stopped);
    void beginStep(std::int32_t step, std::int32_t share);
    void reportProgress(core::ProgressPacer& pace, std::int32_t reached);
    core::ProgressPacer newPace() const;

    TResearch& m_study;
    const TAppSettings& m_settings;
    const TDefaults& m_defaults;
    TAnalysisLibraries m_lib;
    IProgress& m_progress;
    TAnalysisHost m_host;
    TStudyAnalyses m_analyses;

    TAnalysisRegion m_region;
    bool m_running = false;
    bool m_fragment = false;
    bool m_aborted = false; // the library was told to stop
    bool m_rhythmAborted = false; // the rhythm library was told to stop
    std::int32_t m_found = 0; // beats this run's recognition added
    core::ProgressPacer m_recogPace { core::ProgressPacer::Start::AtOnce };
    core::ProgressPacer m_rhythmPace { core::ProgressPacer::Start::AtOnce };
};

// The signal store's conversion hook through the lead-conversion library ("Splicor.dll", entry
// "_EcgRemuxProgress"): 4 when the library or its entry is missing, else the entry's result (4 too
// when the signal needs no conversion: the store keeps it as recorded; SplicorCancelled when the
// user stopped it); a result of 0 stores the lead mask back into the study (`ConversionChoice`)
// and `target` names the converted file. The flags carry the signal's or the study's EASI (1) and
// restored-lead (2) systems. The conversion reports to the signal store's progress as the step
// AnalysisStepConversion, so that a long one shows its window ("Обработка ЭКГ") and can be
// cancelled. `mainWindow` is the
// main window's table of host functions that stands for the window handle (null until there is
// one); the library does not use it.
inline constexpr std::size_t EcgRemuxTargetSize = 260;
std::int32_t EcgRemuxHook(TResearch& study, const void* mainWindow, const std::string& source, std::string& target);
// The same with a given entry (null: 4), for tests and for a library loaded elsewhere.
std::int32_t EcgRemuxWith(
    TEcgRemuxEntry entry, TResearch& study, const void* mainWindow, const std::string& source, std::string& target);
