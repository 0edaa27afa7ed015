/*
 * Computes the trend, texts and bar values of the variability form; it draws nothing itself. Build
 * is the entry point: it fills the trend, the day and night rates and the period titles, then
 * takes the three periods in turn. For each one RunHrvPeriod stores the library's response,
 * addBars appends that period's bars and fillCells turns the figures into text. The later steps
 * read the response and the withheld flag left by the first, so their order within a period is
 * fixed. The criteria are counted last, in runs of their own.
 */
#include "reports/forms/hrv/legacyreportmodel.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "foundation/profile.h"
#include "study/hrv/hrvperiods.h"
#include "study/hrv/nntrend.h"
#include "render/trend/trendpicture.h"
#include "reports/forms/main/mainresults.h"
#include "reports/mechanics/trendpages.h"
#include "study/hrv/variabilityrun.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

// The order is tied to the indices used in fillCells: the text at index n names the figure written
// to c[n].
const std::array<const char*, LegacyCellRows> LegacyRowTitles = { "Всего интервалов RR", "Из них интервалов NN", "SDNN",
    "SDANN", "SDNN индекс", "Коэффициент вариации CV", "NN50", "pNN50", "RMSSD", "SDSD", "Триангулярный индекс",
    "Средний NN", "Максимальный NN", "Минимальный NN", "Исключено из периода" };

namespace {

// Times are held in units of 4 ms, so 200 reads "800 мс". The value is widened before multiplying
// so that a large one cannot overflow, and anything below 1 becomes a dash.
std::string legacyMs(std::int32_t word)
{
    return word >= 1 ? std::to_string(static_cast<std::int64_t>(word) * 4) + " мс" : LegacyDash;
}

std::string legacyRate(std::int32_t rate)
{
    return rate > 0 ? core::Format("%d уд/мин", rate) : LegacyDash;
}

} // namespace

// Names the bound at `value` on an axis where each period takes `ranges` bars and a gap. With 8
// ranges, -0.5 gives k = 0 and "<", 0.5 gives k = 1 and the first bound of the profile, 7.5 gives
// k = 8 and ">", and 8.5 starts the next period with "<". `ranges` must not be negative; Build
// clamps it to 0 or more, which keeps the divisor at least 1.
std::string LegacyAxisLabel(double value, int ranges, const TProfileV27& profile)
{
    // Converting NaN to an integer is undefined, so it is read as the axis's left end.
    if (std::isnan(value))
        value = -0.5;
    const auto k = static_cast<long long>(std::floor(value + 0.5 + 0.5));
    const long long groups = static_cast<long long>(ranges) + 1;
    // The remainder of a negative k is negative in C++; adding `groups` brings it back into
    // 0..ranges.
    const long long m = ((k % groups) + groups) % groups;
    if (m == 0)
        return "<";
    if (m == ranges)
        return ">";
    const auto bound = static_cast<std::size_t>(m - 1);
    // Positions beyond the profile's bounds get an empty text, which the form's painter leaves
    // out.
    return bound < profile.NnBounds.size() ? std::to_string(profile.NnBounds[bound] * 4) : std::string {};
}

TLegacyReportModel::TLegacyReportModel(IVrsLibrary& library)
    : m_library(library)
    , m_trend(std::make_unique<TTrendDesc>(true))
{
}

TLegacyReportModel::~TLegacyReportModel() = default;

// The averaging is chosen from the study's length and decides both the number of points and the
// interval of each. The columns are requested with the same two values, so column i belongs to
// point i. The vertical scale is fixed from 0 to LegacyTrendTop whatever the data.
void TLegacyReportModel::BuildNNTrend(const TResearch& study, const TProfileV27& profile, TTrendDesc& trend)
{
    const TTimeBase time = study.TimeBase();
    const std::int32_t length = GetStudyLength(&time);
    const TTrendPageAveraging averaging = TTrendPageAveraging::Of(length);
    trend.SetCount(averaging.PointCount);
    trend.FixedMin = 0;
    trend.FixedMax = LegacyTrendTop;
    trend.Period = averaging.Interval;
    trend.Gaps = true;
    const TRecognize& results = *study.Results;
    const std::vector<TNnTrendColumn> columns
        = NnTrendColumns(results.Complexes, results.Violates.Single, results.Violates.BaseRhythms, profile.MaxPause,
            length, averaging.Interval, static_cast<std::size_t>(averaging.PointCount));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        trend.Values[i] = columns[i].Mean;
        trend.Mins[i] = columns[i].Min;
        trend.Maxs[i] = columns[i].Max;
    }
}

// The night and the morning can give several spans in a long study, the whole study gives exactly
// one. The numbering, 0 for the whole, 1 for the night and 2 for the morning, is shared with the
// titles and bounds in Build.
std::vector<TAnalysisSpan> TLegacyReportModel::WindowRange(const TResearch& study, int period)
{
    const TRecognize& results = *study.Results;
    switch (period) {
    case 1:
        return DailySpans(results.Complexes, results.Violates.Single, study.TimeBase(), NightEnd, NightBegin);
    case 2:
        return DailySpans(results.Complexes, results.Violates.Single, study.TimeBase(), MorningEnd, MorningBegin);
    default:
        return { WholeStudySpan(results.Complexes, results.Violates.Single) };
    }
}

// The criteria use the first span of a period, while RunHrvPeriod passes on all of them.
// WindowRange must therefore return at least one span.
TAnalysisSpan TLegacyReportModel::CriterionWindow(const TResearch& study, int code)
{
    const int period = code == CriteriaNight ? 1 : code == CriteriaMorning ? 2 : 0;
    return WindowRange(study, period).front();
}

void TLegacyReportModel::Build(const TResearch& study, const TProfileV27& profile)
{
    const TRecognize& results = *study.Results;
    m_trend->Clear();
    BuildNNTrend(study, profile, *m_trend);
    dayNightRates(study, profile);

    const TDateTime bounds[LegacyPeriodCount][2]
        = { { study.StartTime, study.GetEndTime() }, { NightBegin, NightEnd }, { MorningBegin, MorningEnd } };
    for (int period = 0; period < LegacyPeriodCount; ++period)
        m_titles[static_cast<std::size_t>(period)] = std::string(DailyPeriodName(period)) + " "
            + core::TimeToStr(bounds[period][0]) + " - " + core::TimeToStr(bounds[period][1]);

    // Set before the first addBars, which uses it as the limit when indexing the library's arrays.
    m_ranges = std::clamp(profile.NnRangeCount, 0, VrsMaxRanges);
    // addBars appends, so without this reset a second Build would put its groups behind those of
    // the first.
    m_bars = {};
    m_storage = {};
    for (int period = 0; period < LegacyPeriodCount; ++period) {
        RunHrvPeriod(study, profile, period);
        addBars(m_responses[static_cast<std::size_t>(period)], period);
        fillCells(period);
    }
    // Without beats the criteria are not run at all.
    m_criteria = results.Complexes.Count() == 0 ? std::string("Нет") : CriteriaText(study, profile);
}

void TLegacyReportModel::RunHrvPeriod(const TResearch& study, const TProfileV27& profile, int period)
{
    _vrs_responce_struct& response = m_responses[static_cast<std::size_t>(period)];
    TVariabilityRun run(m_library, *study.Results, profile);
    const std::vector<TAnalysisSpan> windows = WindowRange(study, period);
    const std::int64_t beats = run.HrvWindowRun(windows, response);
    // From here on CallerWord holds the number of beats analysed. fillCells prints it and divides
    // by it, and addBars takes 0 to mean that there is nothing to draw.
    response.CallerWord = static_cast<std::int32_t>(beats);
    response.NnCountWord += 1;
    bool& withheld = m_withheld[static_cast<std::size_t>(period)];
    withheld = false;
    // Without beats the whole response is cleared, including the count just raised by one, so that
    // every figure of the period shows as a dash.
    if (response.CallerWord == 0)
        response = _vrs_responce_struct {};
    else
        withheld = WithholdScantFigures(response, response.NnCountWord);
}

// Appends one entry per range and one gap to each of the four series, with or without data. This
// equal length lets the form find a period's first bar by its index alone.
void TLegacyReportModel::addBars(const _vrs_responce_struct& response, int period)
{
    const auto ranges = static_cast<std::size_t>(m_ranges);
    // A period of too few NN intervals draws no bar: neither its variation nor its distribution.
    if (response.CallerWord > 0 && !m_withheld[static_cast<std::size_t>(period)]) {
        // The call is given no period, so it belongs right after the run of the period being
        // charted. If it yields no limits, the limit bars stay empty while the other two series
        // are still drawn.
        const bool limits = m_library.VRSPopCriterium(m_storage, CriteriaCode(m_ranges, CriteriaWholeRecording)) != 0;
        for (std::size_t i = 0; i < ranges; ++i) {
            m_bars.Vkr.emplace_back(response.Vkrm[i] * 4.0);
            m_bars.Lower.push_back(limits ? std::optional<double>(m_storage.Lower[i] * 4.0) : std::nullopt);
            m_bars.Upper.push_back(limits ? std::optional<double>(m_storage.Upper[i] * 4.0) : std::nullopt);
            m_bars.Prs.emplace_back(static_cast<double>(m_storage.Percent[i]));
        }
    } else {
        for (TLegacyBars* bars : { &m_bars.Vkr, &m_bars.Lower, &m_bars.Upper, &m_bars.Prs })
            bars->insert(bars->end(), ranges, std::nullopt);
    }
    for (TLegacyBars* bars : { &m_bars.Vkr, &m_bars.Lower, &m_bars.Upper, &m_bars.Prs })
        bars->push_back(std::nullopt);
}

// Every cell starts as a dash and is overwritten only when its figure is usable, so a cleared or
// withheld figure needs no case of its own.
void TLegacyReportModel::fillCells(int period)
{
    const _vrs_responce_struct& r = m_responses[static_cast<std::size_t>(period)];
    std::array<std::string, LegacyCellRows>& c = m_cells[static_cast<std::size_t>(period)];
    c.fill(LegacyDash);
    if (r.CallerWord >= 1) {
        c[0] = std::to_string(r.CallerWord);
        // Widened before multiplying by 100 to avoid overflow, and truncated: 99500 of 100000
        // gives 99%, and 500 of 100000 gives 0, shown as "<1%".
        const std::int64_t share = static_cast<std::int64_t>(r.NnCountWord) * 100 / r.CallerWord;
        c[1]
            = std::to_string(r.NnCountWord) + (share < 1 ? std::string(" (<1%)") : " (" + std::to_string(share) + "%)");
    }
    c[2] = legacyMs(r.Sdnn);
    c[3] = legacyMs(r.Sdann);
    c[4] = legacyMs(r.SdnnIndex);
    // Both figures are in the same unit, which cancels out: 30 against a mean of 200 gives "15%".
    // The condition also prevents a division by zero.
    if (r.MeanNn >= 1)
        c[5] = core::Format("%1.0f%%", r.Sdnn * 100.0 / r.MeanNn);
    // The share is shown only together with its count, so a count of 0 leaves both cells as
    // dashes.
    if (r.Nn50 >= 1) {
        c[6] = std::to_string(r.Nn50);
        c[7] = r.Pnn50 < 1 ? std::string("< 1%") : std::to_string(r.Pnn50) + "%";
    }
    c[8] = legacyMs(r.Rmssd);
    c[9] = legacyMs(r.Sdsd);
    if (r.TriangularIndex > 0)
        c[10] = core::Format("%1.2f", r.TriangularIndex);
    c[11] = legacyMs(r.MeanNn);
    c[12] = legacyMs(r.MaxNn);
    c[13] = legacyMs(r.MinNn);
    if (const std::string leftOut = LeftOutText(r); !leftOut.empty())
        c[14] = leftOut;
}

void TLegacyReportModel::dayNightRates(const TResearch& study, const TProfileV27& profile)
{
    const TComplexList& beats = study.Results->Complexes;
    const TTimeBase time = study.TimeBase();
    const THeartRateSettings rate = THeartRateSettings::FromProfile(profile);
    TDayNightRates rates;
    // Equal sleep times mean that no sleep is marked. The mean over the whole study then counts as
    // the day's rate, and the night's keeps its initial value. The end sample is held at 0 for an
    // empty study.
    if (study.SleepStart == study.SleepEnd)
        rates.Day = MeanHeartRate(beats, 0, std::max(GetStudyLength(&time) - 1, 0), rate);
    else
        rates = DayNightRates(beats, time, rate, study.SleepStart, study.SleepEnd);
    m_dayNight = legacyRate(rates.Day) + " / " + legacyRate(rates.Night);
    m_circadian = CircadianIndexText(rates.Day, rates.Night);
    m_sleep = "Время сна: " + core::TimeToStr(study.SleepStart) + " - " + core::TimeToStr(study.SleepEnd);
}

// Puts the sum before the periods it is made of. With 4 criteria a period, 2 met over the whole
// study, 1 in the morning and the night not judged, the text starts with "3 из 8", because just
// two periods were judged.
std::string TLegacyReportModel::CriteriaText(const TResearch& study, const TProfileV27& profile)
{
    TVariabilityRun run(m_library, *study.Results, profile);
    const std::array<int, 3> codes { CriteriaWholeRecording, CriteriaNight, CriteriaMorning };
    const std::array<const char*, 3> names { "Сутки", "Ночь", "Утро" };
    int total = 0;
    int judged = 0;
    std::string periods;
    for (std::size_t p = 0; p < codes.size(); ++p) {
        const std::optional<int> met = PeriodCriteria(run, m_library, CriterionWindow(study, codes[p]), codes[p]);
        periods += std::string(p == 0 ? "" : ", ") + names[p] + ": "
            + (met ? core::Format("%d из %d", *met, CriteriaPerPeriod) : std::string(CriteriaNotJudged));
        // A period judged with 0 criteria met still counts here; only one without a result is left
        // out of the total.
        if (met) {
            total += *met;
            ++judged;
        }
    }
    // Only the periods judged count toward the total.
    const std::string sum
        = judged == 0 ? std::string(CriteriaNotJudged) : core::Format("%d из %d", total, CriteriaPerPeriod * judged);
    return sum + " (" + periods + ")";
}
