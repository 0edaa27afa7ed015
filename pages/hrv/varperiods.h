#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "study/hrv/analysisspan.h"
#include "study/hrv/hrvperiods.h"
#include "pages/varreportdialogs.h"

class TResearch;

// The analysis periods of the HRV page: the row of the period grid, an extra interval of the study
// journal (which takes precedence over the row), the rhythmogram selection, the spans each period
// walks and the texts that name it. No widgets: the page's frame shows what this answers.

enum TVarPeriod : int {
    vpWholeStudy = 0,
    vpNight = 1,
    vpMorning = 2,
    vpFragment = 3,
};

// The sub-pages of the page, in the order of its tabs.
enum TVarSubPageId : int {
    vsRhythm = 0,
    vsLegacy,
    vsShortSegment,
    vsHourly,
    vsRrDistribution,
    vsDiffDistribution,
    vsSpectra,
    vsSummary,
    VarSubPageCount
};

// The page header's period texts (PeriodTitle and PeriodLabel).
struct TPeriodHeader
{
    std::string Title;
    std::string Label;
};

class TVarPeriods
{
public:
    explicit TVarPeriods(TResearch& study);

    TVarPeriod Period = vpWholeStudy; // the period grid's row
    std::int32_t ExtraIntervalIndex = -1; // the journal interval chosen, -1 none
    std::int32_t SelBegin = -1; // complex indices of the rhythmogram selection, either order
    std::int32_t SelEnd = -1;
    int SubPageIndex = vsRhythm; // the texts differ on the spectral and summary sub-pages

    // SelBegin differs from SelEnd and both are beats of the study: one beat is no selection.
    bool HasSelection() const;
    // False exactly when there is a selection and the beat lies inside it (ends included).
    bool IsOutsideSelection(std::int32_t complex) const;
    // An extra interval of the journal is the period.
    bool ExtraIntervalChosen() const;

    // One span of the current period per call: start from a zeroed span and call while MoreSpans
    // is set. The whole study and the fragment are one span; the night, the morning and an extra
    // interval one per day of the recording.
    void NextAnalysisSpan(TAnalysisSpan& span) const;
    TAnalysisSpan SpanOfSampleRange(std::int32_t start, std::int32_t end) const;
    // The span of the reduced-HRV criteria: CriteriaNight and CriteriaMorning one per day as
    // NextAnalysisSpan walks them (the day counter in MoreSpans), CriteriaWholeRecording the
    // recording from the first beat's extent to the last one's end; another kind an empty span.
    void CriteriaPeriodSpan(int kind, TAnalysisSpan& span) const;

    // Kind 0 the grid cell ("Ночные часы: 01:00:00 - 05:00:00"), kind 1 the header ("|" between the
    // name and the times).
    std::string PeriodText(int kind) const;
    // Every grid cell PeriodText can give, its times "00:00:00 - 00:00:00": what a cell that shows
    // the period must hold.
    static std::vector<std::string> PeriodCellForms();
    // The header's two texts: the name with ": " and the times; both empty without beats.
    TPeriodHeader UpdatePeriodHeader() const;

    // The period grid's four rows.
    static std::vector<std::string> PeriodRows();
    // A click on a row of the period grid: the row becomes the period and no extra interval is.
    void ChooseRow(TVarPeriod row);

    // The interval list's items, "begin - end" per journal interval.
    std::vector<std::string> IntervalItems() const;
    void ChooseInterval(std::int32_t index);
    // Keeps the chosen interval inside the journal's list; -1 when the list is empty.
    void ClampExtraInterval();
    // An interval is chosen and its flag allows deleting it.
    bool CanDeleteInterval() const;
    // Appends {begin, end, flag 0} to the journal and chooses the first interval with that begin
    // and end. Answers the chosen index.
    std::int32_t AddExtraInterval(TDateTime begin, TDateTime end);
    // The question before deleting the chosen interval (empty texts when none is chosen).
    TVarQuestion DeleteIntervalQuestion() const;
    // Deletes the chosen interval (after a Yes) and clamps the index. False when none was chosen.
    bool DeleteExtraInterval();

private:
    void dailySpan(TDateTime endTime, TDateTime startTime, TAnalysisSpan& span) const;
    void wholeStudySpan(TAnalysisSpan& span) const;
    void fragmentSpan(TAnalysisSpan& span) const;
    void wholeRecordingSpan(TAnalysisSpan& span) const;
    std::int32_t lastSample() const;

    TResearch& m_study;
};
