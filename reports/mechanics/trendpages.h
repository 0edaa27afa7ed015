#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TResearch;

// The mechanics of the report forms that print trends seven to a page under a heading, an hour
// scale under every page of trends: the averaging of the study into columns, the band geometry,
// the list of trend lines and where the scale band goes. Plain values; the forms fill the series
// (TTrendFill) and draw them (TTrendPrint).

// The averaging: 61 seconds a column for every begun 12 hours of the study.
struct TTrendPageAveraging
{
    std::int32_t Interval = 15250; // samples per column
    int PointCount = 0; // columns: length / Interval, plus 1 for a remainder
    int Minutes = 1; // (61 x (k + 1)) / 60, k the whole 12-hour spans

    static TTrendPageAveraging Of(std::int32_t length);
    // "Усреднение: %d мин".
    std::string MeanText() const;
};

// The bands of a page of trends, native units (0.1 mm): seven trend bands share the page below
// the heading, less 5.82 mm that the scale band always finds under the seventh.
struct TTrendBandGeometry
{
    double FreeHeight = 0;
    double DataBand = 0; // FreeHeight / 7
    double TrendImageHeight = 0; // DataBand - 2.91 mm
    double ImageWidth = 0; // of the trend and the scale pictures: the band's width - 5.82 mm

    // From the page length, the heading's, page footer's and page header's heights, the top and
    // bottom margins and the band's width.
    static TTrendBandGeometry Of(double pageLength, double heading, double footer, double header, double topMargin,
        double bottomMargin, double bandWidth);
};

// The trend lines of a form and the scale under each page of them. A line carries the form's
// own trend number. With the repeated heart rate, every page of seven starts with the heart-rate
// line (a further heart-rate line follows every seventh line added, and a heart-rate line left
// last is dropped); with the scale before the heart rate, a heart-rate line always starts a page.
class TTrendPageLines
{
public:
    static constexpr int PerPage = 7;

    struct TOptions
    {
        bool RepeatHeartRate = false;
        bool ScaleBeforeHeartRate = false;
        int HeartRate = 0; // the heart rate's trend number
    };

    // The lines of `trends` (in order), the count of printed lines back at 0.
    void Build(std::span<const int> trends, const TOptions& options);
    const std::vector<int>& Lines() const { return m_lines; }

    // Line `index` printed a trend: true when the scale band follows it (after the seventh trend
    // printed since the last scale, after the last line, and before a heart-rate line when the
    // options say so); the count then starts again. A line that prints nothing is not reported.
    bool Printed(int index);

private:
    std::vector<int> m_lines;
    TOptions m_options;
    int m_printed = 0;
};

// Whether the study's rhythm event lists (single, group, tachy/brady) hold an event whose type
// `matches` takes.
bool AnyRhythmEvent(const TResearch& study, const std::function<bool(int type)>& matches);
