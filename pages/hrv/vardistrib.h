#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/colortable.h"
#include "foundation/intrange.h"
#include "render/pointlist.h"
#include "study/hrv/analysisspan.h"

class IVrsLibrary;
struct _vrs_responce_struct;
class TResearch;
class TVarPeriods;
struct TProfileV27;

// The RR distribution and the differential distribution of the HRV page without their widgets:
// the bars of both histograms, the scatter cloud of each interval against the one before it and
// the cloud of dRR against RR, the texts of the boxes the charts draw, the bar hints, the beats
// behind a bar, and the cloud point under the mouse.
//
// An interval RR[n] belongs to the pair (beat n - 1, beat n) and dRR[n] = RR[n] - RR[n - 1] to the
// triple (n - 2, n - 1, n), n counted in the whole beat list and beat n inside a span of the
// period. A pair or triple counts when none of its beats is an artefact and its intervals are at
// most DistribIntervalLimit; with the NN-only option every beat of it must be 'N'. The clouds are
// blind to that option. Values are kept in samples and shown x 4 as milliseconds.

inline constexpr std::int32_t DistribIntervalLimit = 2500; // samples (10 s)
// Above this many cloud points the frame shows the wait cursor while it fills the series.
inline constexpr int CloudWaitCursorPoints = 2000;

enum class TDistribKind
{
    RR, // sub-page 4: RaspredChart and ScatterChart
    Diff, // sub-page 5: DiffChart and HaosChart
};

// One histogram as its latest build left it.
struct TDistribHistogram
{
    // Per cent of all beats of the period's spans, one bar per bin; empty when there are none
    // (then the bottom axis is automatic, else manual from -0.5 to Bins - 0.5).
    std::vector<double> Bars;
    std::vector<std::int32_t> Counts; // intervals (RR) or differences (dRR) per bin
    std::int64_t Total = 0; // beats of the period's spans, counted or not
    int Bins = 0; // the histogram ranges the bars were laid out with
    bool OnlyNN = true; // the NN-only option of the build
    std::string Title; // the first line of the chart's title
    std::string AxisCaption; // the right axis's caption
};

// The cloud point nearest the mouse.
struct TCloudHit
{
    std::int32_t X = 0; // the mouse in chart values, ms, rounded half up
    std::int32_t Y = 0;
    bool Hit = false;
    std::int32_t PointX = 0; // the point found, ms
    std::int32_t PointY = 0;
    // The beat the point names, -1 without a hit: the earlier beat of the pair (n - 1) on the
    // scatter, the later one (n) on the dRR cloud.
    std::int32_t Beat = -1;
    std::int32_t Position = -1; // that beat's sample: where a click moves the page
};

class TVarDistributions
{
public:
    // All five outlive the model.
    TVarDistributions(TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods,
        const TColorTable& colors = ColorTable());

    // The histogram parameters the next build takes: "Диапазонов гистограммы" and "Включить только
    // интервалы NN".
    std::int32_t HystoEdit = 10;
    bool OnlyNN = true;
    // Set while a histogram parameter changes: the builds then leave the clouds as they are, since
    // the clouds depend on neither parameter.
    bool HistogramOnly = false;

    // Of the RR values the histogram counts, and of the dRR values made symmetric, (-M, M); empty
    // (Min > Max) when nothing was counted.
    TIntRange RRRange { 2147483647, -2147483647 };
    TIntRange DiffRange { 2147483647, -2147483647 };
    // dRR over 50, 100 and 200 ms and the number of differences they refer to: counted here, or
    // with the NN-only option the library's NN50, NN100, NN200 and the base of their shares.
    std::int32_t Nn50Count = 0;
    std::int32_t Nn100Count = 0;
    std::int32_t Nn200Count = 0;
    std::int32_t DiffTotal = 0;

    // Sub-page 4 and 5. `clear`, or a study without beats, empties the bars and the clouds.
    void BuildRRDistribution(bool clear);
    void BuildDiffDistribution(bool clear);
    // After the histogram ranges or the NN-only option changed on sub-page 4 or 5: rebuilds that
    // sub-page's bars and keeps its cloud; other sub-pages: nothing.
    void HystoEditChange(int subPage);

    const TDistribHistogram& Histogram(TDistribKind kind) const;
    // The cloud's distinct points in ms (x = RR[n], y = RR[n - 1] or dRR[n]) with colour entry 29
    // when all beats of the pair or triple are 'N', else 30, in order of first appearance.
    const TPointCont& Cloud(TDistribKind kind) const;
    // The report's add button: the cloud holds a point.
    bool CanAddToReport(TDistribKind kind) const;

    // The left axis's fixed maximum, the highest bar x 1.04, when the marks are hidden; 0 (an
    // automatic axis) when they are shown or there are no bars.
    static double LeftAxisMaximum(const std::vector<double>& bars, bool marksShown);

    // The label under a bar edge: the label's own text read as a number (0 when it is not one),
    // plus 0.5, gives a bin index whose low bound x 4 is the label (ms). Automatic axes (no bars)
    // keep their text.
    std::string AxisLabel(TDistribKind kind, const std::string& text) const;

    // The box on the dRR histogram: three lines of NN50, NN100 and NN200 with their shares; empty
    // while DiffTotal is 0.
    std::vector<std::string> PnnBoxLines() const;
    // The box on the RR histogram: asymmetry, excess and Baevsky's indices, columns marked by "~"
    // for the frame to align; empty when the period held no beats or the library's mean NN is 0.
    std::string BaevskyText() const;
    // The box on the scatter: RR min, max, SCTPL and the percentiles of the distances from the
    // range's centre, columns marked by "~"; empty without counted intervals.
    std::string SctText() const;

    // The hint of a bar; empty for no bar.
    std::string BarHint(TDistribKind kind, int bar) const;
    // The review of a bar: the window's caption, and the sample positions of the beats whose pair
    // (RR) or triple (dRR) counts with its value in the bar's bin.
    std::string ReviewCaption(TDistribKind kind, int bar) const;
    std::vector<std::int32_t> BarComplexes(TDistribKind kind, int bar) const;

    // The squared distance below which a cloud point is hit: half the sum of the two axes' values
    // at pixel 4, rounded half up first.
    static std::int32_t CloudHitDistance(double xValueAtPixel4, double yValueAtPixel4);
    // The cloud point nearest the mouse (chart values in ms); the first of equally near ones.
    TCloudHit FindCloudPoint(TDistribKind kind, double x, double y, std::int32_t hitDistance) const;
    // The cloud's hint: the mouse's values, or with a hit the beat's time, the point's values and
    // the beat's date and time.
    std::string CloudHint(const TCloudHit& hit) const;

    // The hint of a bar of the short-segment charts: the bar's RR range of the profile and its
    // value, in ms (`percent` false) or per cent. Empty for a bar outside the profile's ranges and
    // for a profile of fewer than two ranges, which has no bound to name.
    static std::string ShortSegBarHint(const TProfileV27& profile, int bar, double value, bool percent);

private:
    struct TBaevskyInput
    {
        bool Valid = false;
        std::int32_t MinNn = 0;
        std::int32_t MaxNn = 0;
        std::int32_t MeanNn = 0;
    };
    struct TSctFigures
    {
        bool Valid = false;
        std::int32_t Percentile[5] = {}; // 10, 25, 50, 75 and 90 % of the distances
    };

    void collectSpans(TDistribKind kind);
    void layBars(TDistribKind kind, const TIntRange& range, const std::vector<std::int32_t>& values);
    void finishTitles(TDistribKind kind);
    void clearChart(TDistribKind kind);
    // The start of a build: the kind's bars emptied and, unless `clear` or a study without beats
    // ends the build here (false), its spans collected, its cloud made ready and `values` room for
    // what the bars will count.
    bool startBuild(TDistribKind kind, bool clear, std::vector<std::int32_t>& values);
    // A cloud point's colour: of normal intervals or of others.
    TColor cloudColor(bool normal) const;
    // The library's figures over the kind's spans as one period; `started` whether any span began it.
    _vrs_responce_struct runPeriod(TDistribKind kind, bool& started) const;
    // Beats n - 1 and n both 'N' with no atrial fibrillation or flutter between them.
    bool nnPair(std::int32_t n) const;
    bool pairCounts(std::int32_t n, bool onlyNN) const;
    bool tripleCounts(std::int32_t n, bool onlyNN) const;
    std::int32_t valueOf(TDistribKind kind, std::int32_t n) const;
    const char* intervalName(TDistribKind kind) const;
    std::int32_t rr(std::int32_t n) const;
    char cls(std::int32_t n) const;

    TResearch& m_study;
    const TProfileV27& m_profile;
    IVrsLibrary& m_library;
    const TVarPeriods& m_periods;
    const TColorTable& m_colors;
    TDistribHistogram m_histogram[2];
    TPointCont m_cloud[2];
    std::vector<TAnalysisSpan> m_spans[2]; // the spans of each sub-page's latest build
    TBaevskyInput m_baevsky;
    TSctFigures m_sct;
};
