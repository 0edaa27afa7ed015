/*
 * Flattens the open study into one plain block of fixed text fields, numbers and pointers for code
 * outside the program. Fill drives it: texts pass through SetText, the start through PluginTimeOf,
 * and the event lists through PointersTo into the block's own vectors. Samples, beats and event
 * records stay where the study keeps them, so Fill must run again once those lists change.
 */
#include "study/research/pluginblock.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <span>
#include <string>
#include <climits>

#include "formats/signalview.h"
#include "formats/violate.h"
#include "foundation/recordtext.h"
#include "study/research/research.h"

namespace {

// The result points into `pointers`, and those point into `list`: refilling the one or growing the
// other leaves it dangling.
TPluginViolates PointersTo(const std::vector<TViolate>& list, std::vector<const TViolate*>& pointers)
{
    pointers.clear();
    pointers.reserve(list.size());
    for (const TViolate& record : list)
        pointers.push_back(&record);
    return { pointers.data(), static_cast<std::int32_t>(pointers.size()) };
}

// N comes from the array itself; the limit N - 1 leaves a byte for the closing zero, so a 260-byte
// field takes 259 bytes of text.
template <std::size_t N> void SetText(char (&field)[N], const std::string& utf8)
{
    std::span<char> bytes(field, N);
    SetRecordFieldText(bytes, utf8, N - 1);
}

std::string StudyFileOf(const TResearch& study)
{
    // The study's own name is held without extension, unlike the signal names below.
    if (!study.FileName.empty())
        return study.FileName + ".rsh";
    if (!study.Signal->SourceFileName.empty())
        return study.Signal->SourceFileName;
    if (!study.Signal->FileName.empty())
        return study.Signal->FileName;
    return study.Pressure->SignalFileName();
}

} // namespace

// The plug-in's calendar moment is SYSTEMTIME under other names: the same eight fields in order.
static_assert(sizeof(TPluginTime) == sizeof(SYSTEMTIME)
    && offsetof(TPluginTime, DayOfWeek) == offsetof(SYSTEMTIME, wDayOfWeek)
    && offsetof(TPluginTime, Milliseconds) == offsetof(SYSTEMTIME, wMilliseconds));

TPluginTime PluginTimeOf(TDateTime moment)
{
    SYSTEMTIME st;
    if (!core::DateTimeToSystemTime(moment, st))
        return {};
    // The bit copy relies on the layout asserted above.
    return std::bit_cast<TPluginTime>(st);
}

void TPluginBlock::Fill(TResearch& study, std::int32_t position)
{
    // This also wipes what the caller set, so the caller's own fields go in after Fill.
    Data = TPluginData {};
    SetText(Data.PatientName, study.Patient->Name);
    SetText(Data.StudyFile, StudyFileOf(study));
    Data.Start = PluginTimeOf(study.StartTime);

    const TSignalView signal = SignalViewOf(study.Signal.get());
    Data.Samples = signal.Data;
    Data.LeadCount = signal.Leads;
    // The count is 64-bit in the view: 3,000,000,000 samples would be given as 2,147,483,647.
    Data.SampleCount = static_cast<std::int32_t>(std::min<std::int64_t>(signal.Samples, INT32_MAX));
    Data.AdcBits = signal.AdcBits;
    Data.ChannelCount = signal.Channels;

    Data.Position = position;
    Data.SelectionStart = study.Selection->GetStart();
    Data.SelectionEnd = study.Selection->GetEnd();
    Data.PacingType = study.PacingType;

    const TRecognize& results = *study.Results;
    Data.Complexes = { results.Complexes.Items(), results.Complexes.Count() };
    const TViolateLists& events = results.Violates;
    // Each list needs a vector of its own, since the block keeps pointing into it.
    Data.BaseRhythms = PointersTo(events.BaseRhythms, m_baseRhythms);
    Data.SingleEvents = PointersTo(events.Single, m_single);
    Data.GroupEvents = PointersTo(events.Group, m_group);
    Data.TachyBradyEvents = PointersTo(events.TachyBrady, m_tachyBrady);
    Data.Study = &study;
}
