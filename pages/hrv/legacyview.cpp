/*
 * Computes the parameter table and the NN trend and answers what the page asks about them.
 * FillLegacyView drives the work: it resets the table, builds the trend over the whole study, then
 * runs the library span by span while collecting beat totals and rate extremes. fillRows and
 * fillStudyRows turn these into texts and row positions. The hints, clicks, shading and arrow keys
 * read what the last fill stored, so they have to follow it.
 */
#include "pages/hrv/legacyview.h"

#include <algorithm>
#include <climits>

#include "core/format.h"
#include "foundation/profile.h"
#include "foundation/textutils.h"
#include "pages/hrv/varperiods.h"
#include "reports/forms/main/mainresults.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

constexpr std::int32_t kLegacyDefaultWindow = 2500;

// Rows whose column-1 object is a position the page can move to.
bool IsLegacyPositionRow(int row)
{
    // Rows 14 and 15 hold the extreme rates, 17 and 18 the extreme NN intervals; row 16 between
    // them is a mean and has no single place in the recording.
    return row == 14 || row == 15 || row == 17 || row == 18;
}

std::string LegacyMsText(std::int32_t samples)
{
    // A sample lasts 4 ms, so 200 samples read "800 мс". The product is formed in 64 bits, and a
    // value below 1 counts as absent.
    return samples < 1 ? LegacyMissing : core::IntToText(static_cast<long long>(samples) * 4) + " мс";
}

std::string LegacyRateText(std::int64_t rate)
{
    return rate < 1 ? LegacyMissing : core::IntToText(rate) + " уд/мин";
}

} // namespace

std::int32_t NnTrendWindow(std::int32_t studyLength, int plotWidth)
{
    // A 24-hour study of 21600000 samples on 1000 pixels gives 21600 per column, rounded to 21500,
    // or 86 seconds. 100000 samples on the same width give 100, which rounds to 0 and yields the
    // default.
    const int window = RoundToMultiple(studyLength / std::max(plotWidth, 1), 250);
    return window != 0 ? window : kLegacyDefaultWindow;
}

TNnTrend ComputeNnTrend(const TComplexList& beats, const std::vector<TViolate>& singles,
    const std::vector<TViolate>& rhythms, std::int32_t rrLimit, std::int32_t studyLength, int plotWidth)
{
    TNnTrend trend;
    trend.Window = NnTrendWindow(studyLength, plotWidth);
    trend.RightCaption = core::Format("Усреднение: %d сек", trend.Window / 250);
    trend.Columns = NnTrendColumns(
        beats, singles, rhythms, rrLimit, studyLength, trend.Window, static_cast<std::size_t>(std::max(plotWidth, 1)));
    return trend;
}

TLegacyView::TLegacyView(TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods)
    : m_study(study)
    , m_profile(profile)
    , m_library(library)
    , m_periods(periods)
{
    clearValues();
}

const std::array<std::string, LegacyRowCount>& TLegacyView::RowTitles()
{
    static const std::array<std::string, LegacyRowCount> titles { "Параметр", "Период времени", "Интервалов RR",
        "Интервалов NN", "SDNN", "SDANN", "SDNN индекс (iSDNN)", "Коэф. вариации (CV)", "NN50", "pNN50", "RMSSD",
        "SDSD", "Триангулярный индекс", "Средняя ЧСС", "Максимальная ЧСС", "Минимальная ЧСС", "Средний NN",
        "Максимальный NN", "Минимальный NN", "Исключено из периода", "Все исследование", "Средняя ЧСС",
        "Средняя ЧСС днем", "Средняя ЧСС ночью", "Время сна", "Циркадный индекс" };
    return titles;
}

bool TLegacyView::IsKeyRow(int row)
{
    return (row >= 4 && row <= 7) || (row >= 13 && row <= 15);
}

void TLegacyView::clearValues()
{
    m_values.fill(std::string {});
    m_values[0] = "Значение";
    m_objects.fill(-1);
}

void TLegacyView::FillLegacyView(bool clear, int plotWidth)
{
    const TTimeBase base = m_study.TimeBase();
    const std::int32_t length = GetStudyLength(&base);
    const TRecognize& results = *m_study.Results;
    m_spans.clear();
    clearValues();
    if (clear || results.Complexes.Count() == 0) {
        m_trend = TNnTrend {};
        m_trend.Window = NnTrendWindow(length, plotWidth);
        // The columns hold default values but still number one per pixel, so ArrowKeyPosition
        // keeps answering on an emptied table.
        m_trend.Columns.assign(static_cast<std::size_t>(std::max(plotWidth, 1)), TNnTrendColumn {});
        m_trend.RightCaption = core::Format("Усреднение: %d сек", m_trend.Window / 250);
        return;
    }
    m_trend = ComputeNnTrend(results.Complexes, results.Violates.Single, results.Violates.BaseRhythms,
        m_profile.MaxPause, length, plotWidth);
    m_values[1] = m_periods.PeriodText(0);

    const THeartRateSettings rate = THeartRateSettings::FromProfile(m_profile);
    TVariabilityRun run(m_library, results, m_profile);
    _vrs_responce_struct response {};
    std::int64_t total = 0;
    std::int64_t rateSum = 0;
    int rateCount = 0;
    THrExtremes extremes;
    // Starting values outside any real rate: the first span that has an extreme replaces them, and
    // fillRows shows a dash if none did.
    extremes.MinRate = INT_MAX;
    extremes.MaxRate = INT_MIN + 1;
    TAnalysisSpan span;
    do {
        m_periods.NextAnalysisSpan(span);
        // In a do loop, continue goes to the MoreSpans test, so a span without beats is passed
        // over and later ones are still analysed.
        if (span.ComplexCount <= 0)
            continue;
        run.RunPeriodSpan(span, response);
        m_spans.push_back({ span.StartSample, span.EndSample });
        total += span.ComplexCount;
        const std::int32_t mean = MeanHeartRate(results.Complexes, span.StartSample, span.EndSample, rate);
        // 0 stands for no rate and would pull the average down. Spans weigh the same whatever
        // their length: means of 70 and 81 give 75.
        if (mean != 0) {
            rateSum += mean;
            ++rateCount;
        }
        // A span without a rate answers 0 at position -1: it has no extreme to offer.
        const THrExtremes found = FindHrExtremes(results.Complexes, span.StartSample, span.EndSample, rate);
        if (found.MinPosition >= 0 && found.MinRate < extremes.MinRate) {
            extremes.MinRate = found.MinRate;
            extremes.MinPosition = found.MinPosition;
        }
        if (found.MaxPosition >= 0 && found.MaxRate > extremes.MaxRate) {
            extremes.MaxRate = found.MaxRate;
            extremes.MaxPosition = found.MaxPosition;
        }
    } while (span.MoreSpans != 0);

    // The period's text in row 1 stays, but the study rows 21 to 25 get a dash too, since
    // fillStudyRows is not reached.
    if (total == 0) {
        for (int row = 2; row < LegacyRowCount; ++row)
            if (row != LegacySectionRow)
                m_values[static_cast<std::size_t>(row)] = LegacyMissing;
        return;
    }
    // Has to come before fillRows, which formats whatever the response then holds. The response is
    // as the last RunPeriodSpan left it, while total, the rate sum and the extremes were gathered
    // over the analysed spans.
    WithholdScantFigures(response, std::int64_t { response.NnCountWord } + 1);
    fillRows(response, total, rateSum, rateCount, extremes);
    fillStudyRows();
}

void TLegacyView::fillRows(const _vrs_responce_struct& r, std::int64_t total, std::int64_t rateSum, int rateCount,
    const THrExtremes& extremes)
{
    auto& v = m_values;
    v[2] = core::IntToText(total);
    // The field is one less than the number of intervals, so 0 means one. With 5 NN among 1000
    // intervals the percentage below truncates to 0 and the cell reads "5 (<1%)". The caller has
    // already returned when total is 0, so the division holds.
    const std::int64_t nn = static_cast<std::int64_t>(r.NnCountWord) + 1;
    if (nn < 1) {
        v[3] = LegacyMissing;
    } else {
        const std::int64_t percent = nn * 100 / total;
        v[3] = core::IntToText(nn) + (percent < 1 ? " (<1%)" : " (" + core::IntToText(percent) + "%)");
    }
    v[4] = LegacyMsText(r.Sdnn);
    v[5] = LegacyMsText(r.Sdann);
    v[6] = LegacyMsText(r.SdnnIndex);
    // Both terms are in samples, so the 4 ms cancel out: 50 over 800 gives 6.25 and shows "6%".
    // Testing MeanNn first avoids a division by zero.
    const double cv = r.MeanNn < 1 ? 0.0 : r.Sdnn * 100.0 / r.MeanNn;
    v[7] = cv < 1 ? LegacyMissing : core::Format("%1.0f%%", cv);
    v[8] = r.Nn50 < 1 ? LegacyMissing : core::IntToText(r.Nn50);
    if (r.Nn50 < 1)
        v[9] = LegacyMissing;
    else
        v[9] = r.Pnn50 < 1 ? " <1%" : core::IntToText(r.Pnn50) + "%";
    v[10] = LegacyMsText(r.Rmssd);
    v[11] = LegacyMsText(r.Sdsd);
    v[12] = r.TriangularIndex < 1 ? LegacyMissing : core::Format("%1.2f", r.TriangularIndex);
    v[13] = rateCount == 0 ? LegacyMissing : LegacyRateText(rateSum / rateCount);
    v[14] = LegacyRateText(extremes.MaxRate);
    if (extremes.MaxRate >= 1)
        m_objects[14] = extremes.MaxPosition;
    // INT_MAX needs its own test, because LegacyRateText would print it as a rate; the maximum's
    // starting value is negative and becomes a dash by itself.
    v[15] = extremes.MinRate == INT_MAX ? LegacyMissing : LegacyRateText(extremes.MinRate);
    if (extremes.MinRate != INT_MAX && extremes.MinRate >= 1)
        m_objects[15] = extremes.MinPosition;
    v[16] = LegacyMsText(r.MeanNn);
    v[17] = LegacyMsText(r.MaxNn);
    m_objects[17] = r.MaxNn < 1 ? -1 : r.MaxNnPosition;
    v[18] = LegacyMsText(r.MinNn);
    m_objects[18] = r.MinNn < 1 ? -1 : r.MinNnPosition;
    const std::string leftOut = LeftOutText(r);
    v[19] = leftOut.empty() ? LegacyMissing : leftOut;
}

void TLegacyView::fillStudyRows()
{
    const TTimeBase base = m_study.TimeBase();
    const TComplexList& beats = m_study.Results->Complexes;
    const THeartRateSettings rate = THeartRateSettings::FromProfile(m_profile);
    m_values[21] = LegacyRateText(MeanHeartRate(beats, 0, GetStudyLength(&base) - 1, rate));
    TDayNightRates dayNight;
    // Equal sleep bounds give no night to split by, so both rates keep their default values.
    if (m_study.SleepStart != m_study.SleepEnd)
        dayNight = DayNightRates(beats, base, rate, m_study.SleepStart, m_study.SleepEnd);
    m_values[22] = LegacyRateText(dayNight.Day);
    m_values[23] = LegacyRateText(dayNight.Night);
    m_values[24] = core::TimeToStr(m_study.SleepStart) + " - " + core::TimeToStr(m_study.SleepEnd);
    const std::string index = CircadianIndexText(dayNight.Day, dayNight.Night);
    m_values[25] = index.empty() ? LegacyMissing : index;
}

bool TLegacyView::TrendColumnShade(std::int32_t position) const
{
    if (!m_periods.ExtraIntervalChosen() && m_periods.Period == vpWholeStudy)
        return false;
    // Both ends of a span count as analysed. With no spans stored, none_of is true and the
    // position is shaded.
    return std::none_of(m_spans.begin(), m_spans.end(),
        [&](const TAnalysedSpan& span) { return span.Start <= position && position <= span.End; });
}

std::string TLegacyView::TrendHint(std::int32_t position, std::int32_t value) const
{
    const TDateTime at = SampleToDateTime(m_study.TimeBase(), position);
    const std::string when = m_study.Loaded ? core::FormatDateTime("ddddd tt", at) : core::TimeToStr(at);
    return "|Позиция указателя: " + when + core::Format("     Значение: %d мс", value);
}

std::string TLegacyView::GridHint(int row) const
{
    if (!IsLegacyPositionRow(row))
        return {};
    const std::int32_t position = m_objects[static_cast<std::size_t>(row)];
    if (position <= 0 || m_values[static_cast<std::size_t>(row)] == LegacyMissing)
        return {};
    const std::string when = core::FormatDateTime("ddddd tt", SampleToDateTime(m_study.TimeBase(), position));
    return when + "|Позиция по ячейке таблицы: " + when;
}

std::int32_t TLegacyView::GridClickTarget(int row) const
{
    if (!IsLegacyPositionRow(row))
        return -1;
    return std::max(m_objects[static_cast<std::size_t>(row)], -1);
}

bool TLegacyView::ArrowKeyPosition(std::int32_t position, bool forward, std::int32_t& target) const
{
    if (m_trend.Columns.empty())
        return false;
    const std::int32_t step = m_trend.Window != 0 ? m_trend.Window : kLegacyDefaultWindow;
    // Widened to 64 bits so that the step cannot overflow. The clamp below keeps the result within
    // 32 bits, not within the study, so target can be negative or past the end.
    const std::int64_t moved = static_cast<std::int64_t>(position) + (forward ? step : -step);
    target = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT_MIN, INT_MAX));
    return true;
}
