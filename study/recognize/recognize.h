#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "formats/complex.h"
#include "core/bytes.h"
#include "study/recognize/beats/clusters.h"
#include "study/recognize/beats/complexbounds.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/editjournal/complexjournal.h"
#include "study/recognize/measures/pwaveanalyzer.h"
#include "study/recognize/measures/qtresults.h"
#include "study/recognize/measures/stresults.h"
#include "study/recognize/heartrate/episodes.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/editjournal/editjournal.h"
#include "study/recognize/events/violatelists.h"

class IProgress;
class TEcgSource;
class TRecogCorrection;
struct TDefaults;
struct TAppSettings;

// The analysis results of a study: the beats found by the beat recognition and corrected by the
// physician, and their classes. Pages, reports and exports read the public members directly.
//
// Contract:
// - Samples are indexes into the study's signal at 250 per second; the signal length is the
//   sample count of Signal (0 while nothing is mapped).
// - Complexes owns the beats. After EnsureSorted and after every edit (InsertComplex,
//   InsertComplexes, ReplaceComplex, DeleteComplex, DeleteComplexAt) the list is in ascending
//   position order. The feeding operations (AppendComplex, UpdateComplexLike, DeleteComplexLike)
//   are for the recognition run and the importers: they neither journal nor cluster nor fix
//   bounds, and an out-of-order append only clears the sorted flag.
// - Every edit is journalled through JournalComplex (the edit counter rises by one and the
//   installed journal receives a copy), keeps the beat classes up to date and sets ST and QT
//   stale. Bounds: FixComplexAt keeps a beat's extent between its neighbours' extents and inside
//   the signal; a beat inserted or moved into the previous beat's extent makes that beat give way
//   (journalled as a replacement of it), so the extents of neighbours stay apart after every edit.
// - The 84 bytes of a beat are copied whole wherever a record is taken over, so bytes the program
//   does not interpret (10 and 80-83) survive every operation.
// - Clusters groups the beats without owning them: whatever takes a beat out of Complexes takes it
//   out of Clusters first (RemoveComplex) or clears the classes (ClearAll), as every operation
//   here does.
// - Settings are read at each use from the profile (`TDefaults::CurrentProfile`: short-QT level
//   for the default T end, RR in clustering, largest cluster and family counts) and the
//   application settings ("KMeansCount", "CompSort").
// - User-interface thread only; not copyable.
class TRecognize : public TStResults, public TQtResults
{
public:
    // With the program's current profile, settings and shape-matching library, and the linked ST
    // library (the other constructor leaves StLibrary null, for tests to fill).
    explicit TRecognize(TEcgSource* signal);
    TRecognize(
        TEcgSource* signal, const TDefaults& defaults, const TAppSettings& settings, TRecogCorrection* correction);
    ~TRecognize();
    TRecognize(const TRecognize&) = delete;
    TRecognize& operator=(const TRecognize&) = delete;

    TEcgSource* Signal = nullptr; // not owned
    // The progress window of the P-wave, clustering, ST and QT stages (null: none, the start).
    // Handed to the P-wave library before every run, so that it survives a reload of the library.
    void SetProgress(IProgress* progress);
    IProgress* Progress() const { return m_progress; }
    std::int32_t AmplitudeShift = 0; // ADC bits - 10, set by BuildClusters
    std::array<std::int32_t, 2> DescriptorLeads { 0, 0 }; // channels of the shape descriptor
    std::int32_t EditCounter = 0; // journalled user edits, less those taken back
    TComplexList Complexes;
    TClusters Clusters;
    // --- ST, QT and P-wave results ---
    // The ST results (StQuants, StEpisodes, the etalon, borders and thresholds, StQuantsDirty,
    // StEpisodesDirty, AnalyzeSt ...) come from TStResults, the QT results (QtQuants, QtEpisodes,
    // QtDirty, AnalyzeQt ...) from TQtResults. Clear resets both; every beat edit sets
    // StQuantsDirty, StEpisodesDirty and QtDirty.
    // The P-wave analysis runs only with the setting "EnablePQCalc" on and the library loaded;
    // Clear resets the distribution statistics.
    TPWaveAnalyzer PWaveAnalyzer;
    // The beats inside [from, to], every lead but the weak one.
    void AnalyzePWaveRange(std::int32_t from, std::int32_t to);
    // The common worker: beats first..last with the leads of `mask`.
    void AnalyzePWave(std::int32_t first, std::int32_t last, std::uint16_t mask);
    void CleanPqOutliers();
    // --- end of ST, QT and P-wave results ---

    // --- Rhythm events and edit journals ---
    // The five event lists over the beats and the undo and stored journals. The journal receives
    // every beat and event edit; Clear empties lists and journals, ClearRange drops the journal
    // entries of the stretch.
    TViolateLists Violates { Complexes };
    TEditJournal Journal { EditCounter };
    // Takes back the last group of edits (each within one second of the next); the sample to
    // show, or -1.
    std::int32_t UndoLastEdit(std::size_t floor = 0) { return Journal.UndoLastEdit(*this, Violates, floor); }
    // The episodes of the report and the episodes page; Clear empties the list (keeping its
    // order), ClearRange removes those of the stretch.
    TEpisodeList Episodes;
    // Before a rhythm analysis: empties the event and base-rhythm lists and takes the pause limits
    // from the current profile; `rhythmVersion` is the rhythm library's version.
    void ClearViolates(std::int32_t rhythmVersion);
    // After the rhythm library has run: sorts, derives tachycardia, bradycardia and the group
    // events with the current profile (unless `replayOnly`) and replays both journals.
    void FinishRhythmAnalysis(bool replayOnly);
    // The heart-rate criteria of the current profile.
    THeartRateSettings HeartRateSettings() const;
    // --- end of rhythm events and edit journals ---

    // Frees every result; ST and QT stale, list sorted, edit counter 0; tells the shape-matching
    // library to forget the study.
    void Clear();
    // Removes the results of the stretch [from, to] before it is analysed again: TakeComplexes,
    // then ClearRangeResults. Removed beats go to `handback` (when given) while it holds fewer
    // than 16, the latest first; the others are freed.
    void ClearRange(std::int32_t from, std::int32_t to, std::vector<std::unique_ptr<TComplex>>* handback);
    // The beats whose position lies in [from, to], taken out in list order; every class is
    // cleared and ST and QT are stale. Nothing else changes, so that PutBackComplexes can give
    // the stretch back as it was.
    std::vector<std::unique_ptr<TComplex>> TakeComplexes(std::int32_t from, std::int32_t to);
    // Gives a stretch back: frees the beats now in [from, to], puts `beats` (taken from that
    // stretch) in their place and rebuilds the classes from the indexes the beats carry.
    void PutBackComplexes(std::int32_t from, std::int32_t to, std::vector<std::unique_ptr<TComplex>> beats);
    // The rest of ClearRange: every class, rhythm event and base-rhythm segment, every ST quantum
    // and episode and QT quantum and episode; the corrections that touch the stretch
    // (ViolateTouches); the journal entries of what goes (TEditJournal::ClearRange); the episodes
    // inside it; a fixed etalon inside it becomes automatic at no position. ST and QT are stale.
    void ClearRangeResults(std::int32_t from, std::int32_t to);
    // Drops beats that reach before sample 0 or past the signal's end, from both ends of the list.
    void TrimToSignal();

    // Feeding.
    std::int32_t AppendComplex(const TComplex& record);
    void UpdateComplexLike(const TComplex& record);
    void DeleteComplexLike(const TComplex& record);
    void EnsureSorted();

    // Completing a freshly built list.
    void RecalcRR();
    void FixComplexAt(std::int32_t index);
    void FixAllComplexes();
    void ResolveOverlaps();
    void BuildClusters();
    void RestoreClusters();

    // User edits.
    std::int32_t InsertComplex(const TComplex& record);
    void InsertComplexes(std::span<const TComplex> records);
    void ReplaceComplex(std::int32_t index, const TComplex& record);
    void DeleteComplex(std::int32_t index);
    void DeleteComplexAt(std::int32_t sample);

    // Searches of the sorted list (see TComplexList).
    std::int32_t FindComplexIndex(std::int32_t sample) const { return Complexes.FindComplexIndex(sample); }
    TComplex* FindComplex(std::int32_t sample) const { return Complexes.FindComplex(sample); }
    std::int32_t FindNearestComplexIndex(std::int32_t sample) const
    {
        return Complexes.FindNearestComplexIndex(sample);
    }
    std::int32_t FindComplexSlot(std::int32_t sample) const { return Complexes.FindComplexSlot(sample); }
    std::int32_t PrevComplexPosition(std::int32_t sample) const { return Complexes.PrevComplexPosition(sample); }
    std::int32_t NextComplexPosition(std::int32_t sample) const { return Complexes.NextComplexPosition(sample); }

    // Chooses the descriptor leads from the three analysed-lead flags: both of 0 and 2 when they
    // are analysed, else the analysed pair, else the one analysed lead twice; unchanged for none.
    void SetDescriptorLeads(bool first, bool second, bool third);
    // The lead whose mean QRS amplitude is below a quarter of the largest lead's, -1 when none,
    // with 2 or fewer leads or no beat. Only the first three leads are compared.
    std::int32_t FindWeakLead() const;
    // Peak-to-peak amplitude per lead (the first three) of the samples from QRS onset up to, not
    // including, QRS end; 0 for leads the signal lacks or an empty stretch.
    void QrsAmplitudes(const TComplex& beat, std::array<std::int32_t, 3>& amplitudes) const;

    // The P-wave analysis of one beat and of every beat, called where the beat list changes.
    void AnalyzePWaveAt(std::int32_t index);
    void AnalyzePWaveAll();

    // Journals one user edit of a beat (EditComplexInserted, ...).
    void JournalComplex(std::uint8_t kind, const TComplex& beat);
    // The journal that receives the edits (not owned; null: the edits are only counted).
    void SetComplexJournal(IComplexJournal* journal) { m_journal = journal; }

    std::int64_t SignalLength() const;
    TBoundsLimits BoundsLimits() const;

    // --- Analysis-results section of the study file ---
    // Layout, in this order (little-endian, packed; counts are i32):
    //   descriptor leads (2 x i32), edit counter, n beats (84 bytes each, position order),
    //   m stored-journal entries (kind byte + 10-byte record), q ST quanta (48 bytes each), ST
    //   elevation and depression thresholds, etalon position, etalon quantum (48) and etalon mode,
    //   i ST episodes (24-byte record: lead, start, length, type, max position, max deviation;
    //   include byte; i32 comment length 0..260 and the CP1251 comment), r QT quanta (52 bytes
    //   each), three QT lead bytes, e episodes (position, type, include byte, comment as above),
    //   c base-rhythm corrections (10 bytes each), then the tail: ST marking flags (u32), ST
    //   borders (4 x i32), amplitude shift, short-QT and long-QT thresholds (ms), QT episode
    //   exclusion mask (u32).
    // Comments longer than 260 CP1251 bytes are written cut to 260 (the reader refuses longer).
    static constexpr std::int32_t MaxStoredCommentSize = 260;
    // The comment setters of the pages: the text cut to what the study file keeps (260 CP1251
    // bytes, never inside a character).
    static void SetStEpisodeComment(TIshemia& episode, std::string_view text);
    static void SetEpisodeComment(TEpisode& episode, std::string_view text);

    // Reads the section at the reader's position into the cleared results. False, with the results
    // cleared again, when a part before the tail is cut short, a beat, ST-episode, episode or
    // correction count is negative, any count exceeds what the remaining bytes can hold, or a
    // comment is longer than 260 bytes. Each tail field that is not there keeps its cleared value.
    // Beats not after the last one taken are dropped. ST borders that are not a valid set reset
    // the borders and the marking flags to 0; a QT threshold of 0 takes the profile's, and a
    // short-QT threshold above the long-QT one gives both the profile's. Afterwards ST is stale
    // unless there are no beats or one ST quantum per eight beats, the ST episodes count as
    // current, QT is stale unless there are no beats or (beats - 1) / 8 QT quanta (the QT episodes
    // are then scanned at once), and the beat classes are restored from the beats.
    bool ReadFromFile(core::ByteReader& in);
    // Appends the section. The undo journal's event edits are merged into the stored journal for
    // the write; unless `keepUndoJournal`, the undo journal is then emptied (its edits now belong to
    // the stored journal), otherwise the stored journal is truncated back. Stale ST (either flag)
    // or QT quanta are stored as none. The amplitude shift is taken from the mapped signal's ADC
    // bits; with no signal mapped the value held is written. Always true in memory.
    bool WriteToFile(core::ByteWriter& out, bool keepUndoJournal);
    // Appends the section of the stretch [from, to] with every sample shifted by -from: the beats
    // inside it (by position; a border beat's waves cut to it, so that each beat of a split lands
    // in one part), the stored and undo journals' event edits and the corrections overlapping it
    // (cut at the stretch's start), the episodes inside it, no ST or QT quanta and no ST episodes;
    // a fixed etalon outside the stretch is written as automatic at no position. Memory is left as
    // it was.
    bool WriteFragmentToFile(core::ByteWriter& out, std::int32_t from, std::int32_t to);
    // The P-wave section (the distribution statistics): count n (0..3), then when n > 0 the head
    // record and per lead its two records. A bad count or a short read gives false and an empty
    // distribution.
    bool ReadPWaveSection(core::ByteReader& in);
    bool WritePWaveSection(core::ByteWriter& out) const;

private:
    std::unique_ptr<TComplex> newBeat(const TComplex& record) const;
    void computeDescriptor(TComplex& beat) const;
    void keepApartFromPrevious(std::int32_t index);
    void journalAt(std::uint8_t kind, const TComplex& beat, std::int32_t at, const TGroupPlace& place);
    void beforeFirstBeat();
    void beatsChanged();

    const TDefaults& m_defaults;
    const TAppSettings& m_settings;
    TRecogCorrection* m_correction = nullptr;
    IComplexJournal* m_journal = nullptr;
    IProgress* m_progress = nullptr;
};
