/*
 * Runs the automatic analysis of a study: beat recognition first, then P waves, rhythm, clusters,
 * ST and QT. RunFull and RunQuick prepare the study, call runLibraries and go on to finishRun only
 * when beats were found. The libraries answer through two callbacks, which store results in
 * study.Results, move the progress and pass a cancel back to the library. Both runs take a
 * snapshot before changing the study and restore it when they are stopped. RerunRhythmAnalysis
 * repeats the rhythm part on the beats already held, and the functions at the end call the
 * conversion library.
 */
#include "study/analysis/analysisrun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

#include "foundation/appsettings.h"
#include "foundation/loaders/splicorlibrary.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "study/recognize/recogfeed.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"
#include "formats/signalview.h"

namespace {

// The end of a beat: T end, else QRS end, else its position.
std::int32_t BeatEnd(const TComplex& beat)
{
    // The ends are offsets from Position, with 0 meaning not set. A beat at 1000 with TEnd 0 and
    // QrsEnd 12 ends at 1012.
    if (beat.TEnd != 0)
        return beat.Position + beat.TEnd;
    if (beat.QrsEnd != 0)
        return beat.Position + beat.QrsEnd;
    return beat.Position;
}

bool LeadUsed(const TResearch& study, int lead)
{
    // Every index but 0 and 1 reads lead 3, so the caller must keep the index within 0..2.
    return lead == 0 ? study.Lead1Used : lead == 1 ? study.Lead2Used : study.Lead3Used;
}

std::int32_t LeadQuality(const TResearch& study, int lead)
{
    return lead == 0 ? study.Lead1Quality : lead == 1 ? study.Lead2Quality : study.Lead3Quality;
}

bool HasPacemakerChannel(const TResearch& study)
{
    return study.Signal->AuxChannels > 0 && study.Signal->Channels > 0;
}

// An empty entry is skipped silently, so a host or library set may leave entries unset. The result
// of the call is dropped; where a value is needed, as with RhythmModuleVersion or Now, the code
// tests the entry itself.
template <typename F, typename... A> void Call(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

} // namespace

TAnalysisLibraries OurAnalysisLibraries()
{
    TAnalysisLibraries lib;
    lib.RecogAddDataSection = ::RecogAddDataSection;
    lib.RecogRunAnalysis = ::RecogRunAnalysis;
    lib.RecogAbortAnalysis = ::RecogAbortAnalysis;
    lib.RhythmInitAnalysis = ::RhythmInitAnalysis;
    lib.RhythmRunAnalysis = ::RhythmRunAnalysis;
    lib.RhythmAbortAnalysis = ::RhythmAbortAnalysis;
    lib.RhythmModuleVersion = ::RhythmModuleVersion;
    return lib;
}

TStudyAnalyses StudyOwnAnalyses()
{
    // The lambdas capture nothing and get the study at the call, so this set is tied to no
    // particular study.
    TStudyAnalyses a;
    a.PWaveRange
        = [](TResearch& s, std::int32_t first, std::int32_t last) { s.Results->AnalyzePWaveRange(first, last); };
    a.PWaveAll = [](TResearch& s) { s.Results->AnalyzePWaveAll(); };
    a.Clusters = [](TResearch& s) { s.Results->BuildClusters(); };
    a.St = [](TResearch& s) { s.Results->AnalyzeSt(); };
    a.Qt = [](TResearch& s) { s.Results->AnalyzeQt(); };
    return a;
}

TAnalysisRegion WholeRecordingRegion(
    std::int64_t signalLength, std::int32_t skipBeginSeconds, std::int32_t skipEndSeconds)
{
    // Sample indexes are 32-bit in the region, so a longer signal is cut to what they can address.
    // The arithmetic below stays in 64 bits so that large skips cannot overflow before the limits
    // are applied.
    const std::int64_t length = std::min<std::int64_t>(signalLength, std::numeric_limits<std::int32_t>::max());
    std::int64_t first = static_cast<std::int64_t>(std::max(skipBeginSeconds, 0)) * kSamplesPerSecond;
    // The last index is inclusive, hence the -1. With S samples per second, a length of 100 S and
    // skips of 10 and 5 seconds, the region is 10 S to 95 S - 1.
    std::int64_t last = length - static_cast<std::int64_t>(std::max(skipEndSeconds, 0)) * kSamplesPerSecond - 1;
    // Skips that eat up the whole recording are settled in this order: the end is raised to 0
    // first, then the start is pulled back to the end. So 0 <= First <= Last holds for each input,
    // and an empty signal gives 0..0.
    if (last < 0)
        last = 0;
    if (first > last)
        first = last;
    return { static_cast<std::int32_t>(first), static_cast<std::int32_t>(last) };
}

void UseQtLeads(TRecognize& results, const bool used[3])
{
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t value = used[i] ? 1 : 0;
        if (results.QtLeads[i] != value) {
            results.QtLeads[i] = value;
            changed = true;
        }
    }
    // Setting the same leads again leaves the QT results valid; only a flag that really changed
    // invalidates them.
    if (changed)
        results.InvalidateQt();
}

std::uint32_t LeadFlagWord(std::int32_t leadQuality, std::int32_t studyQuality, bool pacedAnalysed)
{
    // A lead's own quality is stored one higher than the study's, because 0 means "take the
    // study's". Lead quality 3 becomes 2, low amplitude; lead quality 0 with study quality 1 gives
    // noisy. Values other than 1 and 2 count as good.
    const std::int32_t q = leadQuality > 0 ? leadQuality - 1 : studyQuality;
    std::uint32_t word = q == 1 ? RecogLeadNoisy : q == 2 ? RecogLeadLowAmplitude : RecogLeadGood;
    if (pacedAnalysed)
        word += RecogLeadPacedStudy;
    return word;
}

bool PacemakerAnalysed(const TResearch& study, bool skipPacemaker)
{
    return study.PacingType != 0 && !skipPacemaker;
}

TRecogSignalSection MakeSignalSection(const TResearch& study)
{
    const TEcgSource& signal = *study.Signal;
    TRecogSignalSection section;
    section.Samples = signal.Data;
    section.SamplesPerChannel = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(signal.SampleCount, 0, std::numeric_limits<std::int32_t>::max()));
    // Limited before narrowing to a byte, since a plain cast would wrap: 256 would become 0
    // instead of 255.
    section.Channels = static_cast<std::uint8_t>(std::clamp(signal.Channels, 0, 255));
    section.AdcBits = static_cast<std::uint8_t>(std::clamp(signal.AdcBits, 0, 255));
    return section;
}

TRecogParamSection MakeParamSection(const TResearch& study, const TAppSettings& settings, TAnalysisRegion region,
    bool skipPacemaker, TSectionLeads leads)
{
    // EveryLead sets the user's choices aside: the pacemaker is not skipped, and the leads, up to
    // 9, get flags from the study's quality whether or not they are switched on.
    if (leads == TSectionLeads::EveryLead)
        skipPacemaker = false;
    TRecogParamSection p;
    p.First = region.First;
    p.Last = region.Last;
    p.Reserved8 = 0;
    // A leading lead outside 0..EcgLeadCount()-1 is written as 255, so a study without one needs
    // no separate field.
    p.MainLead = study.LeadingLead >= 0 && study.LeadingLead < study.EcgLeadCount()
        ? static_cast<std::uint8_t>(study.LeadingLead)
        : 255;
    p.Reserved10 = 1;
    p.Reserved11 = 1;
    p.RecogMode = static_cast<std::uint8_t>(std::clamp(settings.RecogMode, 1, 4));
    const bool paced = PacemakerAnalysed(study, skipPacemaker);
    p.PacingGroup = paced ? static_cast<std::int8_t>(PacingGroup(study.PacingType)) : 0;
    if (leads == TSectionLeads::EveryLead) {
        const int count = std::clamp(study.EcgLeadCount(), 0, 9);
        for (int lead = 0; lead < count; ++lead)
            p.ChannelFlags[lead] = LeadFlagWord(0, study.EcgQuality, paced);
    } else {
        const int count = std::min(study.EcgLeadCount(), 3);
        // A lead that is switched off gets no flag word here and keeps the value the section was
        // created with.
        for (int lead = 0; lead < count; ++lead)
            if (LeadUsed(study, lead))
                p.ChannelFlags[lead] = LeadFlagWord(LeadQuality(study, lead), study.EcgQuality, paced);
    }
    if (HasPacemakerChannel(study) && paced) {
        // The pacemaker channel is the signal's last one: with 4 channels it is index 3. This is
        // written after the lead loops so that it replaces a lead's flags should both fall on the
        // same index.
        const std::int32_t channel = study.Signal->Channels - 1;
        if (channel >= 0 && channel < 9)
            p.ChannelFlags[channel] = RecogPacemakerChannel;
    }
    return p;
}

TRhythmParams MakeRhythmParams(
    const TResearch& study, const TDefaults& defaults, std::vector<const TRhythmSegment*>& corrections)
{
    return MakeRhythmParams(*study.Results, study.PacingType, defaults, corrections);
}

TRhythmParams MakeRhythmParams(const TRecognize& results, std::int32_t pacingType, const TDefaults& defaults,
    std::vector<const TRhythmSegment*>& corrections)
{
    TRhythmParams p;
    p.MinPause = defaults.CurrentProfile.MinPause;
    p.MaxPause = defaults.CurrentProfile.MaxPause;
    p.MaxPreEctopic = defaults.CurrentProfile.MaxPreEctopic;
    // The vector belongs to the caller and receives pointers into results.Violates.Corrections.
    // The returned parameters point into the vector in turn, so neither the vector nor that list
    // may change while the parameters are in use.
    corrections.clear();
    for (const TViolate& c : results.Violates.Corrections)
        corrections.push_back(&c);
    // Taken only after the vector is filled, because push_back may move its storage.
    p.Corrections = corrections.empty() ? nullptr : corrections.data();
    p.CorrectionCount = static_cast<std::int32_t>(corrections.size());
    p.PacingGroup = PacingGroup(pacingType);
    // An unpaced study gets group 0 whatever PacingGroup returns for type 0.
    if (pacingType == 0)
        p.PacingGroup = 0;
    return p;
}

// Brings back old beats near the region's end that lie beyond the last beat now standing there,
// and returns how many. `handback` must run from the latest beat to the earliest: the walk stops
// at the first one not past that beat's end, since those after it lie earlier still.
std::int32_t MergeHandedBack(
    TResearch& study, std::int32_t regionLast, std::vector<std::unique_ptr<TComplex>>& handback)
{
    TRecognize& results = *study.Results;
    // The last beat standing at or before the region's end: the slot holding that sample may be
    // the new copy of an old beat (a region ending between its R and its T end), and the old copy
    // must then not come back beside it.
    const std::int32_t last = results.Complexes.UpperBound(regionLast) - 1;
    // With no beat at or before the region's end there is no end to measure from, so nothing is
    // brought back.
    if (last < 0)
        return 0;
    const std::int32_t e = BeatEnd(*results.Complexes.Items()[last]);
    std::int32_t appended = 0;
    for (const std::unique_ptr<TComplex>& old : handback) {
        if (!old || old->Position <= e)
            break;
        TComplex beat = *old;
        // The returning beat must not reach into the one before it, so its P offset and QRS onset
        // are cut to start one sample after `e`. With e = 5000, a beat at 5040 and a P offset of
        // -50 would start at 4990; the offset becomes 5001 - 5040 = -39.
        if (e >= beat.Position + beat.POffset)
            beat.POffset = static_cast<std::int16_t>(e + 1 - beat.Position);
        if (e >= beat.Position + beat.QrsOnset)
            beat.QrsOnset = static_cast<std::int16_t>(e + 1 - beat.Position);
        results.AppendComplex(beat);
        ++appended;
    }
    // The beats were appended at the end of the list, latest first, so the order by position has
    // to be restored.
    if (appended > 0)
        results.EnsureSorted();
    return appended;
}

std::optional<std::string> QuickAnalysisQuestion(const TResearch& study, bool reportHasItems)
{
    // Screening results are asked about before the beat count is looked at, so the question also
    // comes for a study without beats.
    if (study.Screening != 0)
        return std::string("При автоматическом анализе будут потеряны результаты\nскрининг-диагностики. "
                           "Провести автоматический анализ?");
    const TRecognize& results = *study.Results;
    // No value means that nothing would be lost and the run may start without asking.
    if (results.Complexes.Count() == 0)
        return std::nullopt;
    // Each line names something RunQuick resets or drops. When none applies, the heading goes too
    // and only the plain question remains.
    std::string lines;
    if (study.PartialAnalysis)
        lines += "       — в качестве области анализа будет принят весь файл ЭКГ\n";
    if (!results.Journal.Stored.empty() || !results.Journal.Undo().empty() || results.EditCounter > 0)
        lines += "       — будут потеряны корректировки, внесенные врачом\n";
    if (reportHasItems)
        lines += "       — будут удалены все элементы, включенные в отчет\n";
    if (study.LeadingLead >= 0 && study.LeadingLead < study.EcgLeadCount())
        lines += "       — анализ будет выполнен без учета ведущего отведения\n";
    if (study.Lead1Quality != 0 || study.Lead2Quality != 0 || study.Lead3Quality != 0)
        lines += "       — не будет учитываться качество отдельных отведений\n";
    std::string text = "Автоматический анализ исследования уже выполнен. ";
    if (!lines.empty())
        text += "\n\nПри повторном анализе:\n" + lines + "\n";
    text += "Провести повторный анализ?";
    return text;
}

// ---- TAnalysisRun ------------------------------------------------------------------------------

TAnalysisRun::TAnalysisRun(TResearch& study, const TAppSettings& settings, const TDefaults& defaults,
    TAnalysisLibraries libraries, IProgress& progress, TAnalysisHost host, TStudyAnalyses analyses)
    : m_study(study)
    , m_settings(settings)
    , m_defaults(defaults)
    , m_lib(std::move(libraries))
    , m_progress(progress)
    , m_host(std::move(host))
    , m_analyses(std::move(analyses))
{
}

core::ProgressPacer TAnalysisRun::newPace() const
{
    return core::ProgressPacer(core::ProgressPacer::Start::AtOnce, m_host.Ticks);
}

namespace {

// What an analysis run changes of a study: a cancelled run puts it back, so that a physician who
// stops a run never keeps half of one (beats of part of the recording, rhythm results of a few
// minutes) in place of the results the study had. The study file's own form holds all of it but
// the rhythm results, which a study file does not keep (the opening derives them).
struct TAnalysisSnapshot
{
    // Sections without a directory: they can be read back only in the order they were written.
    std::vector<std::uint8_t> Bytes;
    std::vector<TViolate> Single, Group, TachyBrady, BaseRhythms;
    std::int32_t RhythmVersion = 0;
};

TAnalysisSnapshot AnalysisSnapshot(TResearch& study)
{
    TAnalysisSnapshot snapshot;
    core::ByteWriter out(snapshot.Bytes);
    // RestoreAnalysisSnapshot reads in this same order: study fields, report items, results, P
    // waves. A section added here must be added there at the same place, or the ones behind it are
    // misread.
    study.WriteStudyFields(out);
    study.Report->SaveItems(out);
    study.Results->WriteToFile(out, true);
    study.Results->WritePWaveSection(out);
    const TViolateLists& rhythm = study.Results->Violates;
    snapshot.Single = rhythm.Single;
    snapshot.Group = rhythm.Group;
    snapshot.TachyBrady = rhythm.TachyBrady;
    snapshot.BaseRhythms = rhythm.BaseRhythms;
    snapshot.RhythmVersion = rhythm.RhythmVersion;
    return snapshot;
}

void RestoreAnalysisSnapshot(TResearch& study, const TAnalysisSnapshot& snapshot)
{
    core::ByteReader in(snapshot.Bytes);
    // Whatever the stopped run left is dropped first. The reads are chained, so the first failure
    // skips the rest.
    study.Results->Clear();
    const bool whole = study.ReadStudyFields(in) && study.Report->LoadItems(in) && study.Results->ReadFromFile(in)
        && study.Results->ReadPWaveSection(in);
    // The bytes are our own of a moment ago; a failure would be a fault of the writers.
    if (!whole)
        std::fprintf(stderr, "holter: the study's results before the cancelled analysis could not be restored\n");
    // The rhythm lists come last so that neither the clearing nor the reading can overwrite them.
    TViolateLists& rhythm = study.Results->Violates;
    rhythm.Single = snapshot.Single;
    rhythm.Group = snapshot.Group;
    rhythm.TachyBrady = snapshot.TachyBrady;
    rhythm.BaseRhythms = snapshot.BaseRhythms;
    rhythm.RhythmVersion = snapshot.RhythmVersion;
}

} // namespace

bool TAnalysisRun::cancelled() const
{
    return m_progress.Cancelled();
}

void TAnalysisRun::beginStep(std::int32_t step, std::int32_t share)
{
    m_progress.BeginStep(ProgressStepText(step), share, 1);
}

void TAnalysisRun::reportProgress(core::ProgressPacer& pace, std::int32_t reached)
{
    if (!m_progress.Visible() || !pace.Due())
        return;
    // The share is measured against the whole signal, not the analysed region. `reached` is an
    // index, so 1 is added: sample 999 of 1000 gives 100 percent. The minimum length of 1 avoids a
    // division by zero on an empty signal.
    const std::int64_t length = std::max<std::int64_t>(m_study.Signal->SampleCount, 1);
    const std::int64_t percent = 100 * (static_cast<std::int64_t>(reached) + 1) / length;
    m_progress.SetStepProgress(static_cast<std::int32_t>(std::clamp<std::int64_t>(percent, 0, 100)));
}

// Called by the recognition library with new beats or an error; false asks it to stop. No
// exception may pass through the library, so each one is caught here, reported and turned into an
// abort.
bool TAnalysisRun::RecogEventCallback(TRecogEvent* event, TRecogComplexList* list)
{
    try {
        if (event == nullptr)
            return true;
        // The feed lives for one event, so its Added count covers this event alone and is summed
        // into m_found.
        TRecogFeed feed(*m_study.Results);
        // A fragment run takes only beats inside the selected interval, which is why RunFull sets
        // the selection before it starts the library.
        if (m_fragment)
            feed.Restriction = [this](std::int32_t position) { return m_study.Selection->InSingleInterval(position); };
        feed.OnFirstComplex = [this] { beginStep(AnalysisStepMarking, m_settings.EnablePQCalc ? 55 : 75); };
        feed.OnError = [this] { Call(m_host.ShowError, std::string(RecogErrorText)); };
        feed.Handle(event, list);
        m_found += feed.Added;
        reportProgress(m_recogPace, event->Reached);
        // Checked after the event is handled. m_aborted outlives the callback and makes the run
        // count as stopped, so the beats stored so far are replaced by the snapshot.
        if (cancelled()) {
            m_aborted = true;
            Call(m_lib.RecogAbortAnalysis);
            return false;
        }
        return true;
    } catch (...) {
        Call(m_host.ShowError, std::string("Недостаточно памяти для анализа ЭКГ"));
        // An exception ends like a cancel: the run counts as stopped and the earlier results are
        // restored.
        m_aborted = true;
        Call(m_lib.RecogAbortAnalysis);
        return false;
    }
}

void TAnalysisRun::RhythmEventCallback(TRhythmEvent* event)
{
    if (event == nullptr)
        return;
    TRecognize& results = *m_study.Results;
    switch (event->Kind) {
    case RhythmEventViolate:
        results.Violates.AddAnalysisViolate(event->Record, true);
        break;
    case RhythmEventBaseRhythm:
        results.Violates.AddBaseRhythm(event->Record);
        break;
    case RhythmEventError:
        Call(m_host.ShowError, std::string("Ошибка анализа ритма"));
        break;
    default:
        break;
    }
    reportProgress(m_rhythmPace, event->Reached);
    // The confirmed cancel hides the window: the flag alone says so.
    if (cancelled() && !m_rhythmAborted) {
        m_rhythmAborted = true;
        Call(m_lib.RhythmAbortAnalysis);
    }
}

void TAnalysisRun::runLibraries(const TAnalysisRegion& region, bool skipPacemaker, bool fragment)
{
    // The callback reads and updates these members, so they are reset before the library can call
    // it.
    m_fragment = fragment;
    m_aborted = false;
    m_found = 0;
    m_recogPace = newPace();
    // Both sections are locals whose addresses go to the library; they stay alive until
    // RecogRunAnalysis has returned.
    const TRecogSignalSection signal = MakeSignalSection(m_study);
    const TRecogParamSection params = MakeParamSection(m_study, m_settings, region, skipPacemaker);
    Call(m_lib.RecogAddDataSection, &signal, static_cast<std::uint16_t>(sizeof signal), RecogSectionSignal);
    Call(m_lib.RecogAddDataSection, &params, static_cast<std::uint16_t>(sizeof params), RecogSectionParams);
    // The preliminary share of 5 and the 55 or 75 that OnFirstComplex gives to marking add up to
    // the 60 or 80 marking gets here. With EnablePQCalc on, the later steps complete it: 60 + 20 +
    // 0 + 10 + 5 + 5 = 100.
    if (HasPacemakerChannel(m_study) && PacemakerAnalysed(m_study, skipPacemaker))
        beginStep(AnalysisStepPreliminary, 5);
    else
        beginStep(AnalysisStepMarking, m_settings.EnablePQCalc ? 60 : 80);
    // The beats arrive through the callback during this call. The code after it takes m_found and
    // m_aborted as final.
    if (m_lib.RecogRunAnalysis)
        m_lib.RecogRunAnalysis([this](TRecogEvent* e, TRecogComplexList* l) { return RecogEventCallback(e, l); });
    // Later steps search the beats by position, as MergeHandedBack does with UpperBound, and so
    // need them in order.
    m_study.Results->EnsureSorted();
}

void TAnalysisRun::runRhythm()
{
    TRecognize& results = *m_study.Results;
    m_rhythmPace = newPace();
    m_rhythmAborted = false;
    // Must outlive both library calls, because `params` points into it.
    std::vector<const TRhythmSegment*> corrections;
    const TRhythmParams params = MakeRhythmParams(m_study, m_defaults, corrections);
    // `params` already holds pointers to the corrections, so ClearViolates must leave that list in
    // place while it empties the analysis results.
    results.ClearViolates(m_lib.RhythmModuleVersion ? m_lib.RhythmModuleVersion() : RhythmVersion);
    if (m_lib.RhythmInitAnalysis)
        m_lib.RhythmInitAnalysis([this](TRhythmEvent* e) { RhythmEventCallback(e); }, &params);
    if (m_lib.RhythmRunAnalysis)
        m_lib.RhythmRunAnalysis(results.Complexes.Items(), results.Complexes.Count(), &params);
}

// Derives everything that rests on the beats, after recognition has found some. `handback` matters
// only to a partial run. The order is fixed: the set of beats must be complete before RR intervals
// and overlaps are worked out, and the rhythm results must exist before episodes are made from
// them.
void TAnalysisRun::finishRun(Kind kind, bool partial, const TAnalysisRegion& region, bool leads[3],
    std::vector<std::unique_ptr<TComplex>>& handback)
{
    TRecognize& results = *m_study.Results;
    if (partial)
        MergeHandedBack(m_study, region.Last, handback);
    results.RecalcRR();
    results.ResolveOverlaps();

    // After a cancel no further step is announced, but the calculations below still run. Their
    // results do not last, since the caller then restores the snapshot.
    if (!cancelled())
        beginStep(AnalysisStepPWave, 20);
    // A quick run covers the whole list of beats; a full run keeps to its region, so a partial one
    // does not redo P waves elsewhere.
    if (kind == Kind::Quick)
        Call(m_analyses.PWaveAll, m_study);
    else
        Call(m_analyses.PWaveRange, m_study, region.First, region.Last);

    if (!cancelled())
        beginStep(AnalysisStepRhythm, 0);
    runRhythm();
    results.FinishRhythmAnalysis(false);
    // A full run makes automatic episodes only when there are none, so a partial run keeps those
    // the study already has.
    if (kind == Kind::Quick || results.Episodes.Items.empty())
        results.Episodes.MakeAutoEpisodes(
            results.Violates, results.Complexes, results.HeartRateSettings(), results.SignalLength());

    if (!cancelled())
        beginStep(AnalysisStepClusters, 10);
    Call(m_analyses.Clusters, m_study);

    if (!cancelled())
        beginStep(AnalysisStepSt, 5);
    Call(m_analyses.St, m_study);

    if (!cancelled())
        beginStep(AnalysisStepQt, 5);
    // A partial run leaves the QT leads alone, since the results outside its region were made with
    // them.
    if (!partial)
        UseQtLeads(results, leads);
    Call(m_analyses.Qt, m_study);
}

void TAnalysisRun::RunFull(const TAnalysisChoice& choice)
{
    if (m_running)
        return;
    TResearch& study = m_study;
    TRecognize& results = *study.Results;
    // Taken before the first field changes, so that a stopped run can return the lead switches and
    // qualities as well as the beats.
    const TAnalysisSnapshot before = AnalysisSnapshot(study);
    Call(m_host.ProcessMessages);
    study.SetLead1Used(choice.Lead1Used);
    study.SetLead2Used(choice.Lead2Used);
    study.SetLead3Used(choice.Lead3Used);
    Call(m_host.SetLeadChecks, study.Lead1Used, study.Lead2Used, study.Lead3Used);
    // 0 stands for the study's own quality and 1..3 for a quality of the lead itself, as
    // LeadFlagWord reads them.
    study.Lead1Quality = std::clamp(choice.Lead1Quality, 0, 3);
    study.Lead2Quality = std::clamp(choice.Lead2Quality, 0, 3);
    study.Lead3Quality = std::clamp(choice.Lead3Quality, 0, 3);
    study.LeadingLead = choice.MainLead >= 0 && choice.MainLead <= 2 ? choice.MainLead : TResearch::LeadingLeadNone;
    const bool selectionValid = choice.SelectionStart >= 0 && choice.SelectionStart < choice.SelectionEnd;
    // A fragment needs a valid selection: the dialog offers it only then, and a region taken from
    // -1 would hand the library a region outside the signal.
    const bool fragment = choice.AnalyseFragment && selectionValid;
    // Three kinds of run follow from the choice. Without a fragment the recording is analysed
    // apart from the skipped ends; a fragment alone replaces all results by those of the stretch;
    // a partial run replaces the stretch and keeps the beats around it.
    const bool partial = fragment && choice.Supplement && results.Complexes.Count() > 0;
    study.PartialAnalysis = fragment;
    study.SkipPacing = choice.SkipPacemaker ? 1 : 0;
    study.Screening = 0;

    // A partial run's old beats of the stretch, in list order: until the new analysis has found
    // beats without being cancelled, the stretch can be given back as it was.
    std::vector<std::unique_ptr<TComplex>> stretch;
    std::vector<std::unique_ptr<TComplex>> handback;
    Call(m_host.KeepSelection, fragment);
    if (fragment)
        study.Selection->SelectInterval(choice.SelectionStart, choice.SelectionEnd);
    m_running = true;
    Call(m_host.SetAnalysisRunning, true);

    TAnalysisRegion region;
    if (partial) {
        region = { choice.SelectionStart, choice.SelectionEnd };
        // The old beats move out of the list into `stretch`, which owns them from here, so the
        // library's new beats do not land beside them.
        stretch = results.TakeComplexes(region.First, region.Last);
        Call(m_host.RebuildEcgPage);
    } else {
        if (fragment)
            region = { choice.SelectionStart, choice.SelectionEnd };
        else
            region = WholeRecordingRegion(results.SignalLength(), m_settings.SkipAreaBegin, m_settings.SkipAreaEnd);
        study.Report->ClearItems();
        results.Clear();
        Call(m_host.StudyChanged, true);
    }
    m_region = region;

    m_progress.Open(ProgressCaption(AnalysisStepMarking), 1, 1);
    runLibraries(region, choice.SkipPacemaker, fragment);

    // A partial run keeps the beats around the region: what counts is what this run found.
    bool stopped = m_aborted || cancelled();
    // A partial run can find nothing and still have beats, those outside the region, so m_found is
    // tested as well as the list.
    if (!stopped && (m_found == 0 || results.Complexes.Count() == 0))
        Call(m_host.ShowError, std::string("Ошибка анализа ЭКГ. Не найдено ни одного комплекса"));
    if (stopped) {
        // Put back below, with everything else the run changed.
    } else if (partial && m_found == 0) {
        // Nothing found, or the physician stopped the recognition: the stretch is given back whole
        // and every other result of the study stays as it was.
        results.PutBackComplexes(region.First, region.Last, std::move(stretch));
    } else if (m_found == 0 || results.Complexes.Count() == 0) {
        if (!fragment)
            results.Clear();
    } else {
        if (partial) {
            results.ClearRangeResults(region.First, region.Last);
            // Takes up to 16 of the latest old beats, last one first, as MergeHandedBack expects.
            // From a stretch of 40 beats these are indexes 39 down to 24.
            for (auto it = stretch.rbegin(); it != stretch.rend() && handback.size() < 16; ++it)
                handback.push_back(std::move(*it));
        }
        bool leads[3] = { study.Lead1Used, study.Lead2Used, study.Lead3Used };
        finishRun(Kind::Full, partial, region, leads, handback);
        // The user may also have cancelled during the later steps, which finishRun does not
        // report.
        stopped = cancelled();
    }

    handback.clear();
    stretch.clear();
    // The snapshot was taken before the stretch was removed, so it brings those beats back too.
    if (stopped)
        RestoreAnalysisSnapshot(study, before);
    endRun(stopped);
    if (fragment)
        study.Selection->SelectInterval(region.First, region.Last);
    // The boxes were set to the run's choice at the start and must now follow the restored
    // switches.
    if (stopped)
        Call(m_host.SetLeadChecks, study.Lead1Used, study.Lead2Used, study.Lead3Used);
    if (partial) {
        Call(m_host.UpdateComplexesPage);
        Call(m_host.RefreshCommands);
        Call(m_host.RebuildAllPages);
    } else {
        Call(m_host.StudyChanged, true);
    }
    Call(m_host.KeepSelection, false);
    // A stopped run has put the study back, so there is no change to mark.
    if (!stopped)
        Call(m_host.SetModified);
}

void TAnalysisRun::endRun(bool stopped)
{
    if (!stopped)
        m_study.AnalysisTime = m_host.Now ? m_host.Now() : core::Now();
    // Closing the progress and handling waiting messages come while m_running is still set, so a
    // run requested by one of those messages returns at once.
    m_progress.Finish();
    Call(m_host.ProcessMessages);
    m_running = false;
    Call(m_host.SetAnalysisRunning, false);
}

void TAnalysisRun::RunQuick(bool lead1, bool lead2, bool lead3)
{
    if (m_running)
        return;
    TResearch& study = m_study;
    TRecognize& results = *study.Results;
    const TAnalysisSnapshot before = AnalysisSnapshot(study);
    // Running before anything is cleared, so that no auto-save writes the half-cleared study.
    m_running = true;
    Call(m_host.SetAnalysisRunning, true);
    study.Report->ClearItems();
    study.PartialAnalysis = false;
    study.SetLead1Used(lead1);
    study.SetLead2Used(lead2);
    study.SetLead3Used(lead3);
    study.LeadingLead = TResearch::LeadingLeadNone;
    // With 0 for each lead, LeadFlagWord falls back to the study's quality.
    study.Lead1Quality = study.Lead2Quality = study.Lead3Quality = 0;
    study.SkipPacing = 0;
    study.Screening = 0;
    results.Clear();
    Call(m_host.StudyChanged, true);

    const TAnalysisRegion region
        = WholeRecordingRegion(results.SignalLength(), m_settings.SkipAreaBegin, m_settings.SkipAreaEnd);
    m_region = region;
    m_progress.Open(ProgressCaption(AnalysisStepMarking), 1, 1);
    runLibraries(region, false, false);

    // A quick run covers the recording as a whole and has no old beats to bring back; finishRun
    // still needs a list to take.
    std::vector<std::unique_ptr<TComplex>> none;
    bool stopped = m_aborted || cancelled();
    if (stopped) {
        // Put back below.
    } else if (m_found == 0 || results.Complexes.Count() == 0) {
        Call(m_host.ShowError, std::string("Ошибка анализа ЭКГ. Не найдено ни одного комплекса"));
        results.Clear();
    } else {
        bool leads[3] = { study.Lead1Used, study.Lead2Used, study.Lead3Used };
        finishRun(Kind::Quick, false, region, leads, none);
        stopped = cancelled();
    }

    if (stopped)
        RestoreAnalysisSnapshot(study, before);
    endRun(stopped);
    if (stopped)
        Call(m_host.SetLeadChecks, study.Lead1Used, study.Lead2Used, study.Lead3Used);
    Call(m_host.StudyChanged, true);
    if (!stopped)
        Call(m_host.SetModified);
}

// Works on the beats as they stand, without recognition or a snapshot. `quiet` leaves out the page
// and command updates, for a caller that does them itself or needs none.
void TAnalysisRun::RerunRhythmAnalysis(bool quiet)
{
    Call(m_host.SetBusyCursor, true);
    TRecognize& results = *m_study.Results;
    const bool screening = m_study.Screening != 0;
    // With screening results held, the rhythm library is not run: the analysis results are only
    // cleared, and FinishRhythmAnalysis is told so by its argument.
    if (screening)
        results.ClearViolates(m_lib.RhythmModuleVersion ? m_lib.RhythmModuleVersion() : RhythmVersion);
    else
        runRhythm(); // clears the rhythm results first
    results.FinishRhythmAnalysis(screening);
    m_study.Selection->ComplexesFromIntervals();
    results.Clusters.Sort();
    if (!quiet) {
        Call(m_host.RebuildAllPages);
        if (results.Complexes.Count() == 0)
            Call(m_host.RefreshCommands);
    }
    Call(m_host.SetBusyCursor, false);
}

// ---- Conversion hook ---------------------------------------------------------------------------

std::int32_t EcgRemuxWith(
    TEcgRemuxEntry entry, TResearch& study, const void* mainWindow, const std::string& source, std::string& target)
{
    if (entry == nullptr)
        return 4;
    // The entry may change this copy; the study takes it over only on success, so a failed
    // conversion leaves the earlier choice.
    std::int32_t choice = study.ConversionChoice;
    std::int32_t flags = 0;
    // Bit 0 marks EASI leads and bit 1 restored ones; either the signal or the study's kind is
    // enough to set a bit. With both, flags is 3.
    if (study.Signal->IsEasi() || (study.Kind & StudyKindEasi) != 0)
        flags |= 1;
    if (study.Signal->HasRestoredLeads() || (study.Kind & StudyKindRestored) != 0)
        flags |= 2;
    // One byte longer than EcgRemuxTargetSize, so the zero written at that index after the call
    // ends the name even when the entry fills the full size.
    char buffer[EcgRemuxTargetSize + 1] = {};
    const std::int32_t result
        = entry(mainWindow, source.c_str(), buffer, &choice, flags, study.Signal->Progress, AnalysisStepConversion);
    if (result == 0) {
        study.ConversionChoice = choice;
        buffer[EcgRemuxTargetSize] = 0;
        target.assign(buffer, ::strnlen(buffer, EcgRemuxTargetSize));
    }
    return result;
}

std::int32_t EcgRemuxHook(TResearch& study, const void* mainWindow, const std::string& source, std::string& target)
{
    // Held in a local for the length of the call, since the entry belongs to the loaded module.
    // Without the module the result is 4, the same as for a null entry.
    TSplicorLibrary library;
    if (library.Module() == nullptr)
        return 4;
    return EcgRemuxWith(library.EcgRemux, study, mainWindow, source, target);
}
