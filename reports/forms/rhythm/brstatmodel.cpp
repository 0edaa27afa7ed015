/*
 * Computes the figures and texts for two tables: totals per kind of base rhythm, and an
 * hour-by-hour distribution. Build must run first; it groups the rhythm segments into rows and
 * counts the hours. RowTexts then formats those stored rows, while HourTexts goes back to the
 * study and calculates its hour afresh on each call. Segment ends are inclusive throughout.
 */
#include "reports/forms/rhythm/brstatmodel.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "reports/mechanics/pagebands.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

namespace brstat {

const std::array<const char*, HourColumns> ColumnTitles { "Синусовый|ритм", "Предсердный|ритм", "Узловой|ритм",
    "Миграция|водителя ритма", "Мерцание|предсердий", "Трепетание|предсердий", "Идиовентри-|кулярный ритм",
    "Регулярный|ритм", "Нерегулярный|ритм", "Стимулиро-|ванный ритм", "Другой|базовый ритм" };

int KindSlot(int kind)
{
    return kind >= 0 && kind <= 13 ? kind : 13;
}

// Kind -1, the uncovered rest, gets name 14, whereas KindSlot sends out-of-range segment types to
// slot 13.
std::string KindName(int kind)
{
    return RhythmName(kind >= 0 && kind <= 13 ? kind : 14);
}

// For example, kind 4 gives column 1, kind 12 gives column 9 and kind 13 gives column 10.
int HourColumn(int kind)
{
    if (kind >= 0 && kind <= 3)
        return 0;
    if (kind >= 4 && kind <= 12)
        return kind - 3;
    return HourColumns - 1;
}

std::string DurationText(std::int32_t samples)
{
    return SamplesToTimeText(samples);
}

// 0.99 gives "<1%" and 12.5 gives "13%". Zero would also read "<1%", so HourTexts writes a dash
// for an empty column before calling this.
std::string PercentText(double share)
{
    if (share < 1)
        return "<1%";
    return core::Format("%d%%", static_cast<int>(std::floor(share + 0.5)));
}

} // namespace brstat

namespace {

std::string rateText(std::int32_t rate)
{
    return rate == 0 ? std::string("—") : std::to_string(rate);
}

} // namespace

void TBRStatModel::ClearItems()
{
    m_rows.clear();
    m_hours = 0;
}

void TBRStatModel::Build(const TResearch& study)
{
    ClearItems();
    const TRecognize& results = *study.Results;
    const std::int64_t samples = study.Signal->SampleCount;
    // Rounds up to begun hours: 900000 samples make 1 hour, 900001 make 2. It is set before the
    // early return, so a study without complexes still gets its hour rows.
    m_hours = static_cast<int>(samples / brstat::HourSamples + (samples % brstat::HourSamples != 0 ? 1 : 0));
    if (results.Complexes.Empty())
        return;
    std::array<TRhythmStatRow, brstat::SlotCount> records {};
    std::array<std::int64_t, brstat::SlotCount> hrateSums {};
    const THeartRateSettings hr = results.HeartRateSettings();
    for (const TViolate& segment : results.Violates.BaseRhythms) {
        const auto slot = static_cast<std::size_t>(brstat::KindSlot(segment.Type));
        TRhythmStatRow& row = records[slot];
        // Both ends belong to the segment, hence the + 1.
        const std::int32_t d = segment.End - segment.Start + 1;
        row.Total += d;
        // The strict comparison keeps the first of several equally long segments.
        if (d > row.LongestLength) {
            row.LongestStart = segment.Start;
            row.LongestLength = d;
        }
        // Adds one mean per segment, so the row's rate is the plain average over segments: means
        // of 60 and 80 give 70 whatever the segments' lengths.
        hrateSums[slot] += MeanHeartRate(results.Complexes, segment.Start, segment.End, hr);
        ++row.Count;
    }
    const TTimeBase time = study.TimeBase();
    const std::int32_t length = GetStudyLength(&time);
    std::int32_t restSamples = length;
    double restShare = 100.0;
    for (std::size_t slot = 0; slot < records.size(); ++slot) {
        TRhythmStatRow row = records[slot];
        // KindSlot never returns 14, so the last slot is always skipped here; the rest row is made
        // after the loop instead.
        if (row.Count == 0)
            continue;
        row.Kind = static_cast<std::int32_t>(slot);
        row.Share = length > 0 ? row.Total * 100.0 / length : 0.0;
        row.MeanHrate = static_cast<std::int32_t>(hrateSums[slot] / row.Count);
        restSamples -= row.Total;
        restShare -= row.Share;
        m_rows.push_back(row);
    }
    // The small threshold also keeps floating-point residue from the subtractions from producing a
    // rest row.
    if (restShare > 0.01) {
        TRhythmStatRow rest;
        rest.Kind = -1;
        rest.Total = restSamples;
        rest.Share = restShare;
        m_rows.push_back(rest);
    }
}

TRhythmStatTexts TBRStatModel::RowTexts(const TResearch& study, int index) const
{
    TRhythmStatTexts t;
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return t;
    const TRhythmStatRow& row = m_rows[static_cast<std::size_t>(index)];
    t.Kind = brstat::KindName(row.Kind);
    t.Duration = brstat::DurationText(row.Total);
    t.Percent = brstat::PercentText(row.Share);
    // The rest row has neither a rate of its own nor a longest segment, so these three cells show
    // dashes.
    if (row.Kind < 0) {
        t.Hrate = t.Start = t.Length = "—";
        return t;
    }
    t.Hrate = std::to_string(row.MeanHrate);
    t.Start = core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(study.TimeBase(), row.LongestStart));
    t.Length = brstat::DurationText(row.LongestLength);
    return t;
}

TRhythmHourTexts TBRStatModel::HourTexts(const TResearch& study, int hour) const
{
    TRhythmHourTexts t;
    const TRecognize& results = *study.Results;
    const std::int64_t samples = study.Signal->SampleCount;
    const std::int64_t start = static_cast<std::int64_t>(hour) * brstat::HourSamples;
    const auto from = static_cast<std::int32_t>(start);
    // The last hour ends with the signal: with 1000000 samples, hour 1 runs from 900000 to 999999.
    // The inner max keeps the end from falling before the start.
    const auto to = static_cast<std::int32_t>(std::min(start + brstat::HourSamples - 1, std::max<std::int64_t>(samples - 1, start)));
    const TTimeBase time = study.TimeBase();
    t.Time = core::FormatDateTime(core::kShortTimeFormat, SampleToDateTime(time, from)) + " - "
        + core::FormatDateTime(core::kShortTimeFormat, SampleToDateTime(time, to));
    const THeartRateSettings hr = results.HeartRateSettings();
    t.AveHrt = rateText(MeanHeartRate(results.Complexes, from, to, hr));
    const THrExtremes extremes = FindHrExtremes(results.Complexes, from, to, hr);
    t.MaxHrt = rateText(extremes.MaxRate);
    t.MinHrt = rateText(extremes.MinRate);

    std::array<std::int64_t, brstat::HourColumns> sums {};
    const std::vector<TViolate>& segments = results.Violates.BaseRhythms;
    // The segments lie apart in start order: the first that reaches the hour is found by its end.
    auto it = std::partition_point(segments.begin(), segments.end(), [from](const TViolate& s) { return s.End < from; });
    // Each segment is clipped to the hour, so one that crosses the boundary adds its part to both
    // hours. Start order lets the loop stop at the first segment beginning after the hour.
    for (; it != segments.end() && it->Start <= to; ++it) {
        const std::int32_t a = std::max(it->Start, from);
        const std::int32_t b = std::min(it->End, to);
        if (b >= a)
            sums[static_cast<std::size_t>(brstat::HourColumn(it->Type))] += std::int64_t { b } - a + 1;
    }
    // The span is the distance between the first and last sample, 899999 for a full hour, and 1
    // when they coincide, which avoids dividing by zero. A fully covered hour sums to 900000
    // samples, slightly over 100 %, hence the cap below.
    const double span = to > from ? to - from : 1;
    for (std::size_t c = 0; c < sums.size(); ++c)
        t.Shares[c]
            = sums[c] == 0 ? std::string("—") : brstat::PercentText(std::min(100.0, static_cast<double>(sums[c]) * 100 / span));
    return t;
}

bool TBRStatModel::ClosesAfterHour(int row) const
{
    return TRowBreaks { FirstPageHours(), brstat::HourRowsPerPage }.ClosesAfter(row, m_hours);
}
