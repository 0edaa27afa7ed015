/*
 * Opens a study file, then brings the study's results and the main window into step with the
 * outcome. The status code and study.Loaded are tested separately: beats are re-analysed whenever
 * a study is loaded, while the success steps and the error message go by the status.
 * CompleteDerivedResults runs after the rhythm analysis, and only for results marked stale.
 */
#include "study/analysis/studyopenflow.h"

#include <filesystem>

#include "core/faulttext.h"
#include "foundation/programlog.h"
#include "foundation/progress.h"
#include "study/analysis/analysisrun.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "study/research/studyopen.h"

std::string OpenErrorText(std::int32_t code, const std::string& name)
{
    return ImportStatusText(code, name);
}

namespace {

// An unset closure is skipped, so a host may fill in only some of them.
template <typename F, typename... A> void CallIfSet(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

} // namespace

void CompleteDerivedResults(TResearch& study)
{
    TRecognize& results = *study.Results;
    results.Episodes.MakeAutoEpisodes(
        results.Violates, results.Complexes, results.HeartRateSettings(), results.SignalLength());
    results.BuildClusters();
    const bool used[3] = { study.Lead1Used, study.Lead2Used, study.Lead3Used };
    // Must precede AnalyzeQt: a change of leads drops earlier QT results, so marking them
    // afterwards could discard fresh ones.
    UseQtLeads(results, used);
    results.AnalyzeSt();
    results.AnalyzeQt();
    study.DerivedStale = false;
}

std::int32_t OpenStudyFile(
    TResearch& study, TAnalysisRun& run, const std::string& path, bool askPatientData, const TOpenStudyHost& host)
{
    // Taken before loading, which may change Loaded. If a failed open turns it from true to false,
    // the comparison below still resets the position and reports the change.
    const bool wasLoaded = study.Loaded;
    std::int32_t result;
    if (host.Open) {
        result = host.Open(study, path);
    } else {
        LoadFromFile(study, path);
        result = study.LastError;
    }
    study.LastError = result;
    if (IProgress& progress = run.Progress(); progress.Visible()) {
        progress.Finish();
        CallIfSet(host.ProcessMessages);
    }
    if (!study.Loaded) {
        CallIfSet(host.SetModified, false);
    } else if (study.Results->Complexes.Count() > 0) {
        run.RerunRhythmAnalysis(true);
        if (study.DerivedStale)
            CompleteDerivedResults(study);
    }
    if (result == 0 || study.Loaded != wasLoaded) {
        CallIfSet(host.SetPosition, 0);
        CallIfSet(host.StudyChanged, false);
    }
    const std::string name = std::filesystem::path(path).filename().string();
    // A cancelled open is neither success nor error: it shows no message and skips the steps
    // below.
    if (result != 0 && result != StudyCancelled) {
        // The message box keeps its fixed text; where the file's bytes were at fault goes to the
        // log for whoever looks into the file.
        if (study.LastFault.code != core::ByteError::None)
            WriteProgramLog(core::WithFaultPlace("Файл " + path + " не открыт", study.LastFault));
        CallIfSet(host.ShowError, OpenErrorText(result, name));
    }
    if (result == 0) {
        CallIfSet(host.SetModified, true);
        const bool twelveLeads = study.Signal->IsTwelveLeadSource();
        // A lead with no quality code of its own takes this value in a later analysis, where 1
        // gives flag 4.
        if (twelveLeads)
            study.EcgQuality = 1;
        CallIfSet(host.ProcessMessages);
        if (askPatientData)
            CallIfSet(host.ShowPatientData, name);
        if (twelveLeads)
            CallIfSet(host.OpenTwelveLeadView);
    }
    return result;
}
