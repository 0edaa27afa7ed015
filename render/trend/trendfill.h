#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "render/trend/trendkinds.h"
#include "core/datetime.h"

class IVrsLibrary;
class TResearch;
class TTrendDesc;
struct TProfileV27;

// What differs between the fills of the trends page and of the comparative trends report.
struct TTrendFillOptions
{
    int QuantFilter = 0; // least quality level (QuantQualityLevel) of an ST or QT quantum taken; 0 all
    bool PageCaptions = false; // the page's own captions: kinds 1 and 20 ("Среднее и размах ..."), 21
                               // (mean NN difference), 23 ("NN50count") and the ST etalon
    // The ST and QT pages' trends: kind 0's fixed range spans its non-zero values (0 .. 0, the
    // automatic range, when there are none); the ST kinds name the etalon's shift or slope of
    // their lead in millivolts ("Эталонное смещение (отв. № %d): %1.2f мВ", "Эталонный наклон
    // ..."); the QT kinds 34-43 name the study's mean ("Среднее QT: %d мс", by QtStudyMeanMs) and
    // draw no threshold lines.
    bool QuantPages = false;
};

// The series to fill, one per kind; null: the kind is not filled.
using TTrendSeriesSet = std::array<TTrendDesc*, TrendKindCount>;

// A series of the events of one type, filled as the event kinds 2-19 are: for a type that has no
// kind of its own (the physician's events, 269) or a caller's own numbering of the types.
struct TTrendEventSeries
{
    int Type = 0;
    TTrendDesc* Series = nullptr;
};

// What a fill found over the whole study besides the series.
struct TTrendFillTotals
{
    // Per kind, the ST (27-32) and QT (33-48) quanta that went into its series over all intervals;
    // 0 for the other kinds and for a lead the study does not have.
    std::array<int, TrendKindCount> QuantsUsed {};
    // Per QT interval kind (34-43), the whole study's mean in ms over the quanta taken
    // (QtStudyMeanMs); meaningful only where QuantsUsed is not 0.
    std::array<int, TrendKindCount> StudyMean {};
    // The mean heart rate of the caption of kind 0 (0 without beats or without kind 0).
    int MeanHeartRate = 0;
};

// The values, ranges, reference lines and captions of the trend kinds of a study, per interval of
// `period` samples (interval i covers i x period up to (i + 1) x period): one set of rules for the
// trends page and the comparative trends report.
//
// Per interval:
//   0      mean heart rate 15000 / RR over beats whose predecessor and they are not artefacts
//          ('A'), rates below 20 left out
//   1, 20  mean RR (1: no artefact; 20: both 'N') x 4 ms up to the RR limit (4 x MaxPause ms,
//          10,000 when MaxPause is 0); with a range series also its minimum and maximum
//   21     10 x mean of 4 x (RR(c) - RR(p)) ms over runs q, p, c of normal beats, truncated
//   2-19   events of the kind's type whose middle lies in the interval; the caption "Всего: %d"
//          of every event of the type (the series of TTrendEventSeries alike)
//   22-26  SDNN x 4, NN50, pNN50, RMSSD x 4, СВВР x 4 of one variability run over the interval's
//          beats (at least VrsLength of them); when the interval ends past the end of the last
//          beat its last beat is the study's last one; none (0) when its NN intervals cover less
//          than the rule's share of its time (VrsTooLittleNnTime)
//   27-32  mean ST shift (level1 - level2) and slope (level2 - level3) of leads 0-2 over the
//          quanta taken; the means of the reliable ones (longest run 4 or more), held within four
//          times the thresholds, widen the fixed range from 0; without the page's captions the
//          caption "Отведение № n" (46-48 too)
//   33-45  QRS, QT, RT, JT, QTm, RTm x 4 ms, the corrected ones x 4 / 10, and the variances of QT
//          and QTc (0 below two quanta)
//   46-48  mean T amplitude, the reliable mean held within ±1 mV widening the fixed range
//   49-54  the blood-pressure parameter interpolated at the middle of the interval, truncated;
//          0 when not above 0
// All divisions are integer divisions. Each list (beats, three event lists, ST and QT quanta) is
// walked once, keeping its place from interval to interval.
class TTrendFill
{
public:
    // The study, profile and library are not owned and must outlive the fill.
    TTrendFill(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs);

    // Fills the given series, each already sized to `count` values and cleared. Nothing is written
    // to a null series. The variability library runs once over the whole study and once per
    // interval when a variability kind (22-26) is given. The events are counted by their type, in
    // the series of the type's kind and in each series of `byType` of that type.
    TTrendFillTotals Fill(const TTrendSeriesSet& series, int period, int count, const TTrendFillOptions& options,
        std::span<const TTrendEventSeries> byType = {});

    // The level 0..5 of a quantum's status word (low half the complex count, high half the longest
    // run): 0 for one complex, else by the run: 1 up to 1, 2, 3, 4, and 5 from 5 on.
    static int QuantQualityLevel(std::uint32_t status);

private:
    class Pass;

    const TResearch& m_study;
    const TProfileV27& m_profile;
    IVrsLibrary& m_vrs;
};
