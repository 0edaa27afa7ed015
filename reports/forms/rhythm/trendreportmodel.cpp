/*
 * Decides which of the twenty rhythm trends are printed and fills their series. The free functions
 * translate a trend number into a page kind, an event type and a name. Build keeps the selected
 * trends that have something to show, lays out their lines, then prepares every series and fills
 * the used ones in a single pass. Series and Caption read the result, so they are meaningful only
 * after Build.
 */
#include "reports/forms/rhythm/trendreportmodel.h"

#include <algorithm>
#include <vector>

#include "core/format.h"
#include "gui/hinttext.h"
#include "render/trend/trendfill.h"
#include "render/trend/trendkinds.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

namespace {

// The last trend, the only one in range without a page kind, so it is told apart by number
// wherever a kind would be used as an index.
constexpr int kUndefinedTrend = 19;

} // namespace

std::string TrendReportName(int trend)
{
    if (trend == kUndefinedTrend)
        return "Неопределенные нарушения";
    const int kind = TrendReportKind(trend);
    if (kind < 0)
        return {};
    return ShortHint(TrendKindNames()[static_cast<std::size_t>(kind)]).toStdString();
}

int TrendReportKind(int trend)
{
    if (trend == 0)
        return 0;
    // Kind 1 has no trend here, so event trends sit one below their kinds: trend 1 is kind 2 and
    // trend 18 is kind 19.
    return trend >= 1 && trend < kUndefinedTrend ? trend + 1 : -1;
}

int TrendReportEventType(int trend)
{
    if (trend == kUndefinedTrend)
        return formats::ViolateUserEvent;
    const int type = KindToEventType(TrendReportKind(trend));
    return type < 0 ? 0 : type;
}

bool EventMatchesTrend(int type, int trend)
{
    // Trend 0 has event type 0, so without the first test an event of type 0 would count as heart
    // rate.
    return trend > 0 && type == TrendReportEventType(trend);
}

bool HasTrendEvents(const TResearch& study, int trend)
{
    if (trend <= 0 || trend >= TrendReportCount)
        return false;
    if (trend != kUndefinedTrend)
        return FindAvailableKinds(study).Kinds[static_cast<std::size_t>(TrendReportKind(trend))];
    return AnyRhythmEvent(study, [trend](int type) { return EventMatchesTrend(type, trend); });
}

TTrendReportModel::TTrendReportModel()
{
    // The series are created once and reused by every Build, so Series has an object to return
    // even before the first one.
    for (auto& series : m_series)
        series = std::make_unique<TTrendDesc>(false);
}

TTrendReportModel::~TTrendReportModel() = default;

void TTrendReportModel::Build(
    const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs, std::uint32_t selection, bool repeatHeartRate)
{
    const TTimeBase time = study.TimeBase();
    m_averaging = TTrendPageAveraging::Of(GetStudyLength(&time));
    const TTrendAvailability available = FindAvailableKinds(study);
    std::vector<int> trends;
    for (int trend = 0; trend < TrendReportCount; ++trend) {
        // Bit n selects trend n: a selection of 5 (binary 101) asks for trends 0 and 2.
        if ((selection & (1u << trend)) == 0)
            continue;
        // Trend 19 is tested first because its kind is -1 and must not reach the Kinds index. The
        // heart rate needs no events to be shown.
        const bool shown = trend == kUndefinedTrend
            ? HasTrendEvents(study, trend)
            : trend == 0 || available.Kinds[static_cast<std::size_t>(TrendReportKind(trend))];
        if (shown)
            trends.push_back(trend);
    }
    TTrendPageLines::TOptions options;
    options.RepeatHeartRate = repeatHeartRate;
    options.ScaleBeforeHeartRate = true;
    m_lines.Build(trends, options);

    TTrendSeriesSet kinds {};
    std::vector<TTrendEventSeries> byType;
    for (int trend = 0; trend < TrendReportCount; ++trend) {
        TTrendDesc& series = *m_series[static_cast<std::size_t>(trend)];
        const bool used = std::find(trends.begin(), trends.end(), trend) != trends.end();
        // Unused series are emptied too, so a trend dropped since the last Build keeps no old
        // points.
        series.SetCount(used ? m_averaging.PointCount : 0);
        series.Clear();
        series.Period = m_averaging.Interval;
        const int kind = TrendReportKind(trend);
        ApplyTrendKindStyle(series, kind >= 0 ? kind : 2); // trend 19 is drawn as an event kind
        if (!used)
            continue;
        if (kind >= 0)
            kinds[static_cast<std::size_t>(kind)] = &series;
        else
            byType.push_back(TTrendEventSeries { TrendReportEventType(trend), &series });
    }
    TTrendFill(study, profile, vrs).Fill(kinds, m_averaging.Interval, m_averaging.PointCount, {}, byType);
}

const TTrendDesc& TTrendReportModel::Series(int trend) const
{
    // Out-of-range numbers fall to the nearest end: -3 reads trend 0 and 25 reads trend 19.
    return *m_series[static_cast<std::size_t>(std::clamp(trend, 0, TrendReportCount - 1))];
}

std::string TTrendReportModel::Caption(int trend) const
{
    // The caption is the series' own name; when that is empty, a zero total or rate is printed
    // instead.
    const std::string& filled = Series(trend).Name;
    if (!filled.empty())
        return filled;
    return trend == 0 ? core::Format("Средняя ЧСС: %d уд/мин", 0) : core::Format("Всего: %d", 0);
}
