#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "core/datetime.h"
#include "study/analysis/analysisrun.h"

class TBpAnalysis;
class TRecognize;
class TResearch;
struct TAppSettings;
struct TDefaults;

// The counts of the ectopic beats of one origin, single and by pattern.
struct TEctopicCounts
{
    std::int32_t Beats = 0; // single
    std::int32_t Couplets = 0, Runs = 0;
    std::int32_t Bigeminy = 0, Trigeminy = 0, Quadrigeminy = 0;
};

// The figures of one column of the study comparison: a saved study or a period of the open
// study. Counts and heart rates are whole numbers, pressures doubles (NaN where a statistic
// cannot be computed).
struct TCompareResults
{
    TCompareResults() = default;
    explicit TCompareResults(QString title)
        : Title(std::move(title))
    {
    }

    TDateTime Date = 0; // study: its start; period: the period's start as given
    QString Title; // period: the column title; study: empty
    TEctopicCounts Ventricular; // types 256-260 and 271
    TEctopicCounts Supraventricular; // types 261-265 and 272
    std::int32_t Pauses = 0; // 266
    std::int32_t MeanHr = 0; // beats per minute
    std::int32_t MaxHr = 0;
    std::int32_t MinHr = 0;
    bool HasEcg = false;
    double SbpMean = 0, DbpMean = 0;
    double SbpSd = 0, DbpSd = 0;
    double SbpNightDip = 0, DbpNightDip = 0;
    double SbpTimeIndex = 0, DbpTimeIndex = 0;
    double SbpLoadIndex = 0, DbpLoadIndex = 0;
    double SbpMax = 0, DbpMax = 0;
    double SbpMin = 0, DbpMin = 0;
    bool HasBp = false;
    bool IsCurrent = false; // the reference column

    static constexpr int EcgValueCount = 16;
    static constexpr int BpValueCount = 14;
    // The thirteen counts and the three heart rates, in the order of the table's rows.
    std::array<std::int32_t, EcgValueCount> EcgValues() const;
    // The fourteen pressures, systolic before diastolic in each pair, in the order of the rows.
    std::array<double, BpValueCount> BpValues() const;
    // The count field of a rhythm-event type; null for the types not compared.
    std::int32_t* CountOf(int type);
};

// One column of the period comparison of the open study.
struct TComparePeriod
{
    QString Title;
    TDateTime Start = 0;
    TDateTime End = 0;
};

// The periods of the open study, in column order: the fragment [fragmentStart, fragmentEnd]
// (samples; when they are equal, the selection's one interval stands in; ends swapped as needed),
// the whole study, day and night when the sleep start differs from the sleep end, then the extra
// intervals of the journal. The first is the reference.
std::vector<TComparePeriod> ComparePeriods(
    const TResearch& study, std::int32_t fragmentStart, std::int32_t fragmentEnd);

// The figures of the comparison columns, without a window.
//
// Contract:
// - LoadStudyResults reads a saved study into objects of its own (TRshDummy), runs the rhythm
//   library over its beats with its own corrections and pacing type, and counts the whole
//   recording; the open study is only read, and its ST library gets the open study's thresholds
//   back after every load of another study. A half that cannot be read keeps its flag false.
// - ComputePeriodResults reads the open study's lists as they stand. A period whose start and
//   end both carry a date is one sample range; otherwise it is the daily window between the two
//   times of day on every day of the recording (absent windows skipped, counts added per window,
//   an event counted once for each window it shares a sample with).
// - User-interface thread only; one study is analysed at a time (RhythmTarget is one slot).
class TCompareModel
{
public:
    TCompareModel(
        TResearch& study, const TDefaults& defaults, const TAppSettings& settings, TAnalysisLibraries libraries);

    // The results that receive the rhythm library's events; set only while LoadStudyResults
    // runs the library.
    TRecognize* RhythmTarget = nullptr;

    // `path` is the study's path without extension.
    void LoadStudyResults(const std::string& path, TCompareResults& record);
    void ComputePeriodResults(TDateTime start, TDateTime end, TCompareResults& record) const;
    // The rhythm library's callback: kind 0 an event, kind 1 a base-rhythm segment, others ignored.
    void OnRhythmEvent(TRhythmEvent* event);

    // The columns of a comparison: the saved studies of `studyFiles` when there are any, else the
    // periods of the open study with the first as the reference.
    std::vector<std::unique_ptr<TCompareResults>> Fill(
        const std::vector<std::string>& studyFiles, std::int32_t fragmentStart, std::int32_t fragmentEnd);

private:
    TResearch& m_study;
    const TDefaults& m_defaults;
    const TAppSettings& m_settings;
    TAnalysisLibraries m_libraries;
};

// The fourteen pressures of a period kind (0 day, 1 night, 2 the whole window, 4 from..to) into
// the record; NaN stays NaN.
void FillPressureValues(const TBpAnalysis& pressure, int kind, TDateTime from, TDateTime to, TCompareResults& record);
