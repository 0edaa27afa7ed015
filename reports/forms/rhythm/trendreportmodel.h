#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "reports/mechanics/trendpages.h"

class TResearch;
class TTrendDesc;
struct TProfileV27;
class IVrsLibrary;

// The twenty trends of the rhythm-trend report: 0 the heart rate, 1-18 the event types of the
// trends page's kinds 2-19 in their order (256, 257, 258, 259, 260, 271, 261, ... 512, 513), 19
// the physician's own events (269), which have no kind of the page.
inline constexpr int TrendReportCount = 20;

// The trend's name, its caption over the picture.
std::string TrendReportName(int trend);
// The trends page's kind that a trend draws as (0, 2-19); -1 for trend 19 and outside 0..19.
int TrendReportKind(int trend);
// The event type a trend counts; 0 for the heart rate and outside 0..19.
int TrendReportEventType(int trend);
// Whether events of `type` belong to the trend.
bool EventMatchesTrend(int type, int trend);
// Whether the study's single, group or tachycardia/bradycardia lists hold an event of the trend.
bool HasTrendEvents(const TResearch& study, int trend);

// Everything the trend report prints for one study, built at print time: the averaging, the trend
// lines (the selected heart rate always, every other selected trend with events), and the series
// of the lines filled in one pass of TTrendFill with their captions.
class TTrendReportModel
{
public:
    TTrendReportModel();
    ~TTrendReportModel();

    // `selection` is the 20-bit set of TTrendReportItems; `repeatHeartRate` the preference
    // "RepHrtTrend".
    void Build(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs, std::uint32_t selection,
        bool repeatHeartRate);

    const TTrendPageAveraging& Averaging() const { return m_averaging; }
    TTrendPageLines& Lines() { return m_lines; }
    const TTrendPageLines& Lines() const { return m_lines; }
    // The filled series of a trend of the lines (an empty one for any other).
    const TTrendDesc& Series(int trend) const;
    // "Средняя ЧСС: %d уд/мин" of the heart rate, "Всего: %d" of an event trend.
    std::string Caption(int trend) const;

private:
    TTrendPageAveraging m_averaging;
    TTrendPageLines m_lines;
    std::array<std::unique_ptr<TTrendDesc>, TrendReportCount> m_series;
};
