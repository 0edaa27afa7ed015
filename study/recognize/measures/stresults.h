#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/stquant.h"
#include "outside/segmon/segmon.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/measures/quantlist.h"
#include "study/recognize/measures/quantprogress.h"

class TEcgSource;
struct TDefaults;
struct TAppSettings;

// One ST episode reported by the ST library's scan.
struct TIshemia
{
    std::int32_t Lead = 0; // 0-based
    std::int32_t Start = 0; // sample
    std::int32_t Length = 0; // samples
    std::int32_t Type = 0; // episode type of the ST library
    std::int32_t MaxPosition = 0; // sample of the largest deviation
    std::int32_t MaxDeviation = 0; // signed ADC units
    std::string Comment;
    std::uint8_t Included = 1; // include in the report

    // Counterparts: same lead and type.
    bool CounterpartOf(const TIshemia& other) const { return Lead == other.Lead && Type == other.Type; }
};

// Total duration in samples of the included episodes of one type: the union of their spans, across
// leads, so that time covered by several overlapping episodes counts once.
std::int64_t StEpisodeDuration(const std::vector<std::unique_ptr<TIshemia>>& episodes, std::int32_t type);

// Index of the quantum (ST or QT) holding the beat that covers the sample; when no beat covers it,
// the samples 20, 40, ... after it (while inside the signal), then 20, 40, ... before it (while
// above 0) are tried. -1 when no beat is found or its quantum lies past `quantCount`.
std::int32_t QuantIndexAt(
    const TComplexList& complexes, const TEcgSource* signal, std::int32_t sample, std::int32_t quantCount);

// The ST side of a study's analysis results (a base of TRecognize, whose members these are): the
// ST quanta of eight beats each, the reference quantum (etalon), the baseline and ST windows, the
// thresholds and the ST episodes.
//
// Contract:
// - Quantum i covers beats 8i .. 8i + 7 of the position-sorted beat list; there are
//   (beats / 8) quanta. The ST library (StLibrary) reads the beat list's and the quantum list's
//   pointer arrays in place. Without the library (StLibrary null) nothing is measured and the
//   results and flags stay as they are.
// - Staleness: StQuantsDirty implies a rescan. Beat edits set both flags (InvalidateSt); etalon
//   changes and UpdateStQuants set only StEpisodesDirty (UpdateStQuants also takes the etalon
//   again from the re-measured quanta by its mode, as a build does); AnalyzeSt clears both, also after a
//   cancelled build (the quanta made so far are kept). While either flag is set the quanta are
//   not stored (StQuantsStorable).
// - Thresholds are hundredths of a millivolt (depression negative); the library gets them scaled
//   to the signal's ADC bits.
// - A rescan keeps the comment and the include flag of an earlier episode of the same lead and
//   type whose start and length each lie less than 60 s (15,000 samples) away.
// - User-interface thread only.
class TStResults
{
public:
    // `progress` is the owner's progress window, read at each analysis (null: none).
    TStResults(TComplexList& complexes, TEcgSource* const& signal, IProgress* const& progress,
        const TDefaults& defaults, const TAppSettings& settings);
    ~TStResults();
    TStResults(const TStResults&) = delete;
    TStResults& operator=(const TStResults&) = delete;

    static constexpr TStBorders DefaultStBorders = StDefaultBorders; // -30, -26, 30, 40
    static constexpr std::uint32_t StMarkingManual = 1;
    static constexpr std::uint32_t StMarkingJunction = 2;

    TQuantList<TStQuant> StQuants;
    std::vector<std::unique_ptr<TIshemia>> StEpisodes; // sorted by start
    TStQuant StEtalon; // copy of the reference quantum; Position -1 for the zero etalon
    std::int32_t StEtalonMode = 1; // 0 zero etalon, 1 automatic, 2 fixed at StEtalonPosition
    std::int32_t StEtalonPosition = -1; // sample of the fixed etalon, -1 none
    std::int32_t StElevationThreshold = 0; // 0.01 mV, positive
    std::int32_t StDepressionThreshold = 0; // 0.01 mV, negative
    std::uint32_t StMarking = 0; // bit 0 manual, bit 1 J point; bit 16 borders set by the user
    TStBorders StBorders; // all 0 (not valid) until computed
    std::uint8_t StQuantsDirty = 1; // the ST quanta must be rebuilt from the beats
    std::uint8_t StEpisodesDirty = 1; // the ST episodes must be rescanned
    const TSegmonApi* StLibrary = nullptr; // not owned; null: no ST analysis

    void InitStLibrary();
    void AnalyzeSt();
    void UpdateStQuants();
    void InvalidateSt();
    void SetStManualMarking(bool on);
    void SetStJunctionMarking(bool on);
    void CalcStBorders();
    void FindAutoStEtalon();
    void ClearStEtalon();
    void SetStEtalonAt(std::int32_t sample);
    std::int32_t StQuantIndexAt(std::int32_t sample) const;
    TStQuant* StQuantAt(std::int32_t sample) const;
    // Area of an episode in millivolt-minutes.
    double StEpisodeArea(const TIshemia& episode) const;
    void ClearStEpisodes();
    // Merges overlapping counterparts (the earlier one absorbs the later) and sorts by start.
    void MergeStEpisodes();
    // Handles one event of the ST library's scan.
    void OnStEvent(const TStEvent& event);

    // Whether the study file may store the quanta (neither flag set).
    bool StQuantsStorable() const { return !StQuantsDirty && !StEpisodesDirty; }
    // After the quanta were read from a study file: they count as current when there is one per
    // eight beats; the episodes are rescanned in any case.
    void StQuantsLoaded();

protected:
    // The cleared state: no quanta or episodes, etalon mode 1 at no position, marking 0, borders
    // 0, thresholds from the profile, both flags set. The etalon copy is kept.
    void ClearSt();

private:
    static void onStEventThunk(void* object, const TStEvent* event);
    void setStMarkingMode(std::uint32_t mode, std::uint32_t other, bool on);
    // Takes the etalon again from the quanta by its mode (1 automatic, 2 fixed; 0 stays zero).
    void refreshStEtalon();

    TComplexList& m_complexes;
    TEcgSource* const& m_signal;
    IProgress* const& m_stProgress;
    const TDefaults& m_stDefaults;
    const TAppSettings& m_stSettings;
    std::vector<std::unique_ptr<TIshemia>>* m_previousSt = nullptr; // only during a rescan
};
