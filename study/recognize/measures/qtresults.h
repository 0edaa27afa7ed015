#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "outside/intervo/intervo.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/measures/quantlist.h"
#include "study/recognize/measures/quantprogress.h"

class TEcgSource;
struct TDefaults;

// One QT dynamics episode: a stretch of quanta whose QTc lies above the long-QT threshold
// (prolongation) or below the short-QT threshold (shortening). Kept in memory only; rebuilt from
// the quanta after a study is read.
struct TQtEpisode
{
    std::int32_t Start = 0; // sample: position of the quantum that opened the episode
    std::int32_t Duration = 0; // samples: position of the last quantum counted - Start + 1
    std::uint8_t Kind = 0; // 1 prolongation (long QT), 0 shortening
    std::int32_t ExtremumPos = 0; // sample: the quantum of the largest (smallest) QTc
    std::int32_t QT = 0; // ms, of the extreme quantum
    std::int32_t QTc = 0; // ms, of the extreme quantum
    std::uint8_t Included = 1; // include in the report
};

// QT formulas of the analysis profile.
inline constexpr std::int32_t QtFormulaBazett = 0;
inline constexpr std::int32_t QtFormulaFridericia = 1;
inline constexpr std::int32_t QtFormulaFramingham = 2;

// Corrects the four intervals of a measured quantum by the profile's formula. Bazett (and any
// unknown formula) keeps the library's corrected values, and so does a quantum without RR.
// Fridericia: 10 x raw / (RR s)^(1/3); Framingham: 10 x raw + 154 ms x (1 - RR s) in tenths of a
// sample (0.385 x (1000 - RR ms)), so that RR = 1 s leaves 10 x raw. Both cut toward zero.
void CorrectQtQuant(QTQuant& quant, std::int32_t formula);

// The whole study's mean of a QT measure in ms, one rule wherever such a mean is shown (the QT
// page's statistics, the captions of the QT trends on the page, in the QT trend report and in the
// exchange's graphs): `sum` of the measure over `count` measured quanta, in samples, or in tenths
// of a sample when `corrected`, times 4 and divided by the count (ten-fold when corrected). The
// multiplication comes first, so that the mean is not cut to whole samples (steps of 4 ms). 0 when
// the count is 0.
std::int32_t QtStudyMeanMs(std::int64_t sum, std::int64_t count, bool corrected);

// The QT side of a study's analysis results (a base of TRecognize, whose members these are).
//
// Contract:
// - Quantum i covers beats 8i .. 8i + 7; there are (beats - 1) / 8 quanta. Without the QT library
//   (QtLibrary null) nothing is measured and the results and the flag stay as they are.
// - AnalyzeQt initialises the library on every call, rebuilds the quanta only while QtDirty, then
//   rescans the episodes and clears QtDirty (also after a cancel, keeping the quanta made so far).
//   While QtDirty the quanta are not stored (QtQuantsStorable).
// - The episode scan slides a window of N quanta (the profile's QT browse depth) over the quanta,
//   every window including the last one; an episode opens in a window where at least
//   N x 85 / 100 (at least 1) measured quanta lie beyond the threshold and closes in the first
//   window where at most 2 fewer do. A threshold of 0 or below switches its kind off.
// - Include flags survive a rescan from an earlier episode of the same kind whose start and
//   duration each lie less than 60 s away; after a read (no earlier episodes) they come from
//   QtEpisodeMask.
// - User-interface thread only.
class TQtResults
{
public:
    // `progress` is the owner's progress window, read at each analysis (null: none).
    TQtResults(const TComplexList& complexes, TEcgSource* const& signal, IProgress* const& progress,
        const TDefaults& defaults, const TQuantList<TStQuant>& stQuants);
    ~TQtResults();
    TQtResults(const TQtResults&) = delete;
    TQtResults& operator=(const TQtResults&) = delete;

    TQuantList<QTQuant> QtQuants;
    std::vector<std::unique_ptr<TQtEpisode>> QtEpisodes; // in the order found
    std::uint8_t QtDirty = 1; // the QT quanta must be rebuilt
    std::uint8_t QtLeads[3] = { 1, 1, 1 }; // leads 1-3 take part in the measurement
    std::int32_t QtShortThreshold = 0; // ms; 0 or below: no shortening episodes
    std::int32_t QtLongThreshold = 0; // ms; 0 or below: no prolongation episodes
    std::uint32_t QtEpisodeMask = 0; // bit k: episode k (k < 32) is not in the report
    const TIntervoApi* QtLibrary = nullptr; // not owned; null: no QT analysis

    void AnalyzeQt();
    void InvalidateQt() { QtDirty = 1; }
    void ScanQtEpisodes();
    void ClearQtEpisodes();
    void SetQtEpisodeChecked(TQtEpisode& episode, bool include);
    std::int32_t QtQuantIndexAt(std::int32_t sample) const;
    // The mean QTc in ms of the measured quanta (ComplexCount not 0), by QtStudyMeanMs; 0 without.
    std::int32_t MeanQtc() const;
    QTQuant* QtQuantAt(std::int32_t sample) const;
    // T-wave amplitude of a lead in quantum i, ADC units; 0 when not available.
    std::int32_t QuantTAmplitude(std::int32_t lead, std::int32_t index) const;

    bool QtQuantsStorable() const { return !QtDirty; }
    // After the quanta were read from a study file: current when there is one per eight beats
    // (then the episodes are scanned at once), else stale.
    void QtQuantsLoaded();

protected:
    // No quanta or episodes, QT stale, all three leads on, thresholds from the profile, mask 0.
    void ClearQt();

private:
    const TComplexList& m_qtComplexes;
    TEcgSource* const& m_qtSignal;
    IProgress* const& m_qtProgress;
    const TDefaults& m_qtDefaults;
    const TQuantList<TStQuant>& m_stQuants;
};
