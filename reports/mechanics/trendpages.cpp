/*
 * Computes the plain values behind pages of trends: how many samples go into a column, how tall
 * the bands are, which lines print and where a scale follows. The line list is built first, and
 * its lines are then reported in print order, since the place of the scale depends on a count
 * carried from one report to the next.
 */
#include "reports/mechanics/trendpages.h"

#include <algorithm>

#include "core/format.h"
#include "reports/engine/formmargins.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

constexpr std::int32_t kTwelveHours = 10800000; // samples
constexpr std::int32_t kColumnPerSpan = 15250; // 61 seconds

} // namespace

// For 25000000 samples there are 2 whole spans, so a column takes 3 x 15250 = 45750 samples. That
// gives 546 full columns and one for the remainder, 547 in all, and 183 / 60 = 3 minutes. A length
// of zero or less gives no columns.
TTrendPageAveraging TTrendPageAveraging::Of(std::int32_t length)
{
    TTrendPageAveraging a;
    const std::int32_t spans = length > 0 ? length / kTwelveHours : 0;
    a.Interval = (spans + 1) * kColumnPerSpan;
    const std::int32_t samples = length > 0 ? length : 0;
    a.PointCount = samples / a.Interval + (samples % a.Interval != 0 ? 1 : 0);
    a.Minutes = (spans * 61 + 61) / 60;
    return a;
}

std::string TTrendPageAveraging::MeanText() const
{
    return core::Format("Усреднение: %d мин", Minutes);
}

TTrendBandGeometry TTrendBandGeometry::Of(double pageLength, double heading, double footer, double header,
    double topMargin, double bottomMargin, double bandWidth)
{
    TTrendBandGeometry g;
    g.FreeHeight = pageLength - heading - footer - header - topMargin - bottomMargin - 2 * kReportInset;
    g.DataBand = g.FreeHeight / TTrendPageLines::PerPage;
    g.TrendImageHeight = g.DataBand - kReportInset;
    g.ImageWidth = bandWidth - 2 * kReportInset;
    return g;
}

// With heart rate 0 repeated, the trends 0 to 7 become 0 1 2 3 4 5 6, then 0 7: the inserted line
// counts as the first of its page, so onPage restarts at 1.
void TTrendPageLines::Build(std::span<const int> trends, const TOptions& options)
{
    m_options = options;
    m_lines.clear();
    m_printed = 0;
    const bool repeat
        = options.RepeatHeartRate && std::find(trends.begin(), trends.end(), options.HeartRate) != trends.end();
    int onPage = 0;
    for (const int trend : trends) {
        m_lines.push_back(trend);
        if (repeat && ++onPage == PerPage) {
            m_lines.push_back(options.HeartRate);
            onPage = 1;
        }
    }
    // After exactly seven trends the repeated heart rate would stand alone on a page, so it goes;
    // the size test keeps a list of one line whole.
    if (m_lines.size() >= 2 && m_lines.back() == options.HeartRate)
        m_lines.pop_back();
}

bool TTrendPageLines::Printed(int index)
{
    ++m_printed;
    const bool last = index + 1 >= static_cast<int>(m_lines.size());
    const bool heartRateNext = !last && m_options.ScaleBeforeHeartRate
        && m_lines[static_cast<std::size_t>(index + 1)] == m_options.HeartRate;
    if (m_printed % PerPage == 0 || last || heartRateNext) {
        m_printed = 0;
        return true;
    }
    return false;
}

bool AnyRhythmEvent(const TResearch& study, const std::function<bool(int type)>& matches)
{
    const TViolateLists& events = study.Results->Violates;
    // The lists are visited by pointer, which avoids copying them, and the search ends at the
    // first match.
    for (const std::vector<TViolate>* list : { &events.Single, &events.Group, &events.TachyBrady })
        for (const TViolate& event : *list)
            if (matches(event.Type))
                return true;
    return false;
}
