#include "reports/mechanics/trendpages.h"

#include <algorithm>

#include "core/format.h"

namespace {

constexpr std::int32_t kTwelveHours = 10800000; // samples
constexpr std::int32_t kColumnPerSpan = 15250; // 61 seconds
constexpr double kInset = 29.1; // 2.91 mm
constexpr double kDoubleInset = 58.2;

} // namespace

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
    g.FreeHeight = pageLength - heading - footer - header - topMargin - bottomMargin - kDoubleInset;
    g.DataBand = g.FreeHeight / TTrendPageLines::PerPage;
    g.TrendImageHeight = g.DataBand - kInset;
    g.ImageWidth = bandWidth - kDoubleInset;
    return g;
}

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
