/*
 * Turns the chosen analysis period into a span of samples and complexes, and into the texts that
 * name it. The choice is kept in Period and ExtraIntervalIndex, and a valid index into the
 * journal's intervals takes precedence over Period when the span is built. Clock periods and
 * journal intervals go through dailySpan, while the selection and the whole study are measured
 * directly on the list of complexes. The index has to follow the journal's list, so choosing,
 * adding and deleting an interval each set it anew.
 */
#include "pages/hrv/varperiods.h"

#include <algorithm>
#include <cstdlib>

#include "core/format.h"
#include "study/recognize/heartrate/heartratedaily.h"
#include "study/recognize/recognize.h"
#include "study/recordingjournal/journal.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

std::string PeriodTimes(TDateTime begin, TDateTime end)
{
    return core::TimeToStr(begin) + " - " + core::TimeToStr(end);
}

void ClearSpan(TAnalysisSpan& span)
{
    span = TAnalysisSpan {};
}

} // namespace

TVarPeriods::TVarPeriods(TResearch& study)
    : m_study(study)
{
}

// Both ends must be existing complexes and must differ, so a single complex is no selection. With
// an empty list last is -1 and the answer is false. The ends may come in either order, so users of
// the selection take their minimum and maximum.
bool TVarPeriods::HasSelection() const
{
    const std::int32_t last = m_study.Results->Complexes.Count() - 1;
    return SelBegin != SelEnd && SelBegin >= 0 && SelEnd >= 0 && SelBegin <= last && SelEnd <= last;
}

// Without a selection each complex counts as outside. With SelBegin 20 and SelEnd 10, both 10 and
// 20 are inside, while 9 and 21 are outside.
bool TVarPeriods::IsOutsideSelection(std::int32_t complex) const
{
    if (!HasSelection())
        return true;
    return complex < std::min(SelBegin, SelEnd) || complex > std::max(SelBegin, SelEnd);
}

// An index of -1 means no interval is chosen. The upper bound is tested as well, so code that asks
// here first can index the list directly.
bool TVarPeriods::ExtraIntervalChosen() const
{
    return ExtraIntervalIndex >= 0 && ExtraIntervalIndex < static_cast<std::int32_t>(m_study.Journal->Intervals.size());
}

std::int32_t TVarPeriods::lastSample() const
{
    const TTimeBase base = m_study.TimeBase();
    return GetStudyLength(&base) - 1;
}

// Takes the end before the start. Both have the same type, so swapped arguments would compile
// without a warning. Unlike the other span builders it does not clear the span, so NextDailySpan
// receives it as the caller left it.
void TVarPeriods::dailySpan(TDateTime endTime, TDateTime startTime, TAnalysisSpan& span) const
{
    NextDailySpan(m_study.Results->Complexes, m_study.Results->Violates.Single, m_study.TimeBase(), endTime,
        startTime, span);
}

// Starts at sample 0 even if the first complex begins later, which is the difference from
// wholeRecordingSpan. A study without complexes leaves the span cleared.
void TVarPeriods::wholeStudySpan(TAnalysisSpan& span) const
{
    ClearSpan(span);
    const TComplexList& beats = m_study.Results->Complexes;
    if (beats.Count() == 0)
        return;
    span.ComplexCount = beats.Count();
    span.StartSample = 0;
    // The last complex may reach past the recording, so its end is held to the last sample: in
    // 1000 samples an end at 1010 becomes 999.
    span.EndSample = std::min(ComplexEndSample(*beats[beats.Count() - 1]), lastSample());
    FindSpanEvents(m_study.Results->Violates.Single, span);
}

// Works for a selection made in either direction: SelBegin 20 and SelEnd 10 give a first complex
// of 10 and a count of 11, both ends included.
void TVarPeriods::fragmentSpan(TAnalysisSpan& span) const
{
    ClearSpan(span);
    if (!HasSelection())
        return;
    const TComplexList& beats = m_study.Results->Complexes;
    span.FirstComplex = std::min(SelBegin, SelEnd);
    span.ComplexCount = std::abs(SelEnd - SelBegin) + 1;
    span.StartSample = formats::ComplexStart(*beats[span.FirstComplex]);
    span.EndSample = ComplexEndSample(*beats[std::max(SelBegin, SelEnd)]);
    FindSpanEvents(m_study.Results->Violates.Single, span);
}

void TVarPeriods::wholeRecordingSpan(TAnalysisSpan& span) const
{
    ClearSpan(span);
    const TComplexList& beats = m_study.Results->Complexes;
    if (beats.Count() == 0)
        return;
    span.ComplexCount = beats.Count();
    // Runs from the first complex, and a start before the recording is raised to 0.
    span.StartSample = std::max(formats::ComplexStart(*beats[0]), 0);
    span.EndSample = std::min(ComplexEndSample(*beats[beats.Count() - 1]), lastSample());
    FindSpanEvents(m_study.Results->Violates.Single, span);
}

// A chosen journal interval is tried first and hides Period completely. A Period without a case of
// its own is treated as the whole study.
void TVarPeriods::NextAnalysisSpan(TAnalysisSpan& span) const
{
    if (ExtraIntervalChosen()) {
        const TInterval& interval = m_study.Journal->Intervals[static_cast<std::size_t>(ExtraIntervalIndex)];
        dailySpan(interval.End, interval.Begin, span);
        return;
    }
    switch (Period) {
    case vpNight:
        dailySpan(NightEnd, NightBegin, span);
        return;
    case vpMorning:
        dailySpan(MorningEnd, MorningBegin, span);
        return;
    case vpFragment:
        fragmentSpan(span);
        return;
    case vpWholeStudy:
    default:
        wholeStudySpan(span);
        return;
    }
}

TAnalysisSpan TVarPeriods::SpanOfSampleRange(std::int32_t start, std::int32_t end) const
{
    // The leading colons are needed: without them the name would find this member and not the free
    // function.
    return ::SpanOfSampleRange(m_study.Results->Complexes, m_study.Results->Violates.Single, start, end);
}

// Takes its period from the argument alone, so neither Period nor a chosen interval affects it. An
// unknown kind gives a cleared span.
void TVarPeriods::CriteriaPeriodSpan(int kind, TAnalysisSpan& span) const
{
    switch (kind) {
    case CriteriaNight:
        dailySpan(NightEnd, NightBegin, span);
        return;
    case CriteriaMorning:
        dailySpan(MorningEnd, MorningBegin, span);
        return;
    case CriteriaWholeRecording:
        wholeRecordingSpan(span);
        return;
    default:
        ClearSpan(span);
        return;
    }
}

namespace {

// The periods' names in the grid cell, before their times.
constexpr const char* kIntervalName = "Интервал";
constexpr const char* kNightName = "Ночные часы";
constexpr const char* kMorningName = "Утренние часы";
constexpr const char* kFragmentName = "Ритмограмма";
constexpr const char* kStudyName = "Исследование";

} // namespace

// Sample texts for measuring how wide the period cell must be. They have to keep the names and the
// layout that PeriodText gives for kind 0, or the measured column will not fit the real text.
std::vector<std::string> TVarPeriods::PeriodCellForms()
{
    std::vector<std::string> forms;
    for (const char* name : { kIntervalName, kNightName, kMorningName, kFragmentName, kStudyName })
        forms.push_back(std::string(name) + ": 00:00:00 - 00:00:00");
    return forms;
}

std::string TVarPeriods::PeriodText(int kind) const
{
    // Kind 0 yields one line for the grid cell; other kinds put a bar between name and times,
    // where UpdatePeriodHeader splits them.
    const std::string separator = kind == 0 ? ": " : "|";
    // The comparison relies on the order of the sub-page values: those after vsDiffDistribution
    // ignore the chosen interval.
    if (ExtraIntervalChosen() && SubPageIndex <= vsDiffDistribution) {
        const TInterval& interval = m_study.Journal->Intervals[static_cast<std::size_t>(ExtraIntervalIndex)];
        return kIntervalName + separator + PeriodTimes(interval.Begin, interval.End);
    }
    // The spectra and summary sub-pages name the selected fragment whatever Period says.
    const TVarPeriod row = SubPageIndex == vsSpectra || SubPageIndex == vsSummary ? vpFragment : Period;
    switch (row) {
    case vpNight:
        return kNightName + separator + PeriodTimes(NightBegin, NightEnd);
    case vpMorning:
        return kMorningName + separator + PeriodTimes(MorningBegin, MorningEnd);
    case vpFragment: {
        std::string text = kFragmentName;
        // Without a selection the name stands alone, with no separator and no times.
        if (HasSelection()) {
            const TComplexList& beats = m_study.Results->Complexes;
            const TTimeBase base = m_study.TimeBase();
            const std::int32_t start = formats::ComplexStart(*beats[std::min(SelBegin, SelEnd)]);
            const std::int32_t end = ComplexEndSample(*beats[std::max(SelBegin, SelEnd)]);
            text += separator + PeriodTimes(SampleToDateTime(base, start), SampleToDateTime(base, end));
        }
        return text;
    }
    case vpWholeStudy:
    default:
        return (kind == 1 ? "Все исследование" : kStudyName) + separator
            + PeriodTimes(m_study.StartTime, m_study.GetEndTime());
    }
}

// Splits the text at its bar: "Ночные часы|23:00:00 - 06:00:00" gives the title "Ночные часы: "
// and the label "23:00:00 - 06:00:00". With no bar the whole text becomes the title and the label
// stays empty. A study without complexes has an empty header.
TPeriodHeader TVarPeriods::UpdatePeriodHeader() const
{
    if (m_study.Results->Complexes.Count() == 0)
        return {};
    const std::string text = PeriodText(1);
    const std::size_t bar = text.find('|');
    const std::string name = text.substr(0, bar);
    TPeriodHeader header;
    header.Title = name.empty() ? std::string {} : name + ": ";
    header.Label = bar == std::string::npos ? std::string {} : text.substr(bar + 1);
    return header;
}

std::vector<std::string> TVarPeriods::PeriodRows()
{
    return { "Все исследование", "Ночь (" + PeriodTimes(NightBegin, NightEnd) + ")",
        "Утро (" + PeriodTimes(MorningBegin, MorningEnd) + ")", "Участок ритмограммы" };
}

void TVarPeriods::ChooseRow(TVarPeriod row)
{
    Period = row;
    // The index must be reset, or the chosen interval would go on hiding the new row in
    // NextAnalysisSpan.
    ExtraIntervalIndex = -1;
}

// The items keep the journal's order, so an item's position can be passed to ChooseInterval as it
// is.
std::vector<std::string> TVarPeriods::IntervalItems() const
{
    std::vector<std::string> items;
    for (const TInterval& interval : m_study.Journal->Intervals)
        items.push_back(PeriodTimes(interval.Begin, interval.End));
    return items;
}

void TVarPeriods::ChooseInterval(std::int32_t index)
{
    ExtraIntervalIndex = index;
    ClampExtraInterval();
}

// With three intervals, 5 becomes 2 and -4 becomes -1. An empty list makes the upper bound -1 too,
// so the result is -1, no interval.
void TVarPeriods::ClampExtraInterval()
{
    const auto last = static_cast<std::int32_t>(m_study.Journal->Intervals.size()) - 1;
    ExtraIntervalIndex = std::clamp(ExtraIntervalIndex, -1, last);
}

// Only an interval with a zero Frequency may be deleted. DeleteExtraInterval tests just that one
// is chosen, so callers ask here first.
bool TVarPeriods::CanDeleteInterval() const
{
    return ExtraIntervalChosen()
        && m_study.Journal->Intervals[static_cast<std::size_t>(ExtraIntervalIndex)].Frequency == 0;
}

std::int32_t TVarPeriods::AddExtraInterval(TDateTime begin, TDateTime end)
{
    m_study.Journal->AddInterval(TInterval { begin, end, 0 });
    const std::vector<TInterval>& intervals = m_study.Journal->Intervals;
    // The new interval is looked up by its times, so nothing depends on where the journal places
    // it. Among equal intervals the first is chosen. If none matches, the index equals the list
    // size, which ExtraIntervalChosen reports as not chosen.
    const auto found = std::find_if(intervals.begin(), intervals.end(),
        [&](const TInterval& interval) { return interval.Begin == begin && interval.End == end; });
    ExtraIntervalIndex = static_cast<std::int32_t>(found - intervals.begin());
    return ExtraIntervalIndex;
}

TVarQuestion TVarPeriods::DeleteIntervalQuestion() const
{
    if (!ExtraIntervalChosen())
        return {};
    const TInterval& interval = m_study.Journal->Intervals[static_cast<std::size_t>(ExtraIntervalIndex)];
    return { "Удалить дополнительный интервал " + PeriodTimes(interval.Begin, interval.End) + "?", "Удаление" };
}

bool TVarPeriods::DeleteExtraInterval()
{
    if (!ExtraIntervalChosen())
        return false;
    m_study.Journal->DeleteInterval(ExtraIntervalIndex);
    // The index stays where it was, so the interval after the deleted one becomes the chosen one.
    // Deleting the last of three moves it from 2 to 1, and deleting the only one gives -1.
    ClampExtraInterval();
    return true;
}
