#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/colortable.h"
#include "foundation/intrange.h"
#include "study/reportitems/analysisitems.h"

class TResearch;

// What the RR-distribution report draws of one picked diagram, worked out from the study without
// any form: the windows of its period, the histogram of RR (or of successive RR differences) as
// per cent of the windows' complexes, the scatter of RR against the previous RR (or the chaosgram
// of RR against the difference), and the captions. RR values are in samples of 4 ms; an interval
// above VrsIntervalLimit samples, or one next to an artefact 'A', takes no part.

inline constexpr std::int32_t VrsIntervalLimit = 2500;
// The HRV page offers 1 to 100 bins; a stored count beyond that (a damaged file) is held to it, so
// that the chart never asks for millions of bars.
inline constexpr std::int32_t VrsMostBins = 100;

// Complex indexes first..last of one window of a diagram.
struct TVrsWindow
{
    std::int32_t First = 0;
    std::int32_t Last = 0;
    bool operator==(const TVrsWindow&) const = default;
};

// One scatter point in ms with its colour-table entry (29: all its complexes 'N', else 30).
struct TVrsPoint
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    int ColorEntry = 29;
    bool operator==(const TVrsPoint&) const = default;
};

struct TVrsHistogram
{
    TIntRange Range { 2147483647, -2147483647 }; // of the counted values; symmetric for dRR
    int Bins = 0; // 0 when the range is empty: no bars
    std::vector<double> Bars; // per cent of Total
    std::vector<std::int32_t> Counts;
    std::int64_t Total = 0; // complexes of the windows
    double LeftMaximum = 0; // the highest bar x 1.04
};

struct TVrsDiagramPrint
{
    std::vector<TVrsWindow> Windows;
    TVrsHistogram Histogram;
    std::vector<TVrsPoint> Points; // in the order collected
    std::string HistogramTitle;
    std::string ScatterTitle;
    std::string HistogramAxisTitle; // the right axis's title
    std::string ScatterAxisTitle;
    std::string PeriodText;
};

namespace vrsrrs {

inline bool IsDifferential(std::int32_t kind)
{
    return (kind & 16) != 0;
}
inline bool IsNnOnly(std::int32_t kind)
{
    return (kind & 32) != 0;
}

// The windows of a diagram (TVrsRRsReport::DiagramRange): period 0 all complexes, period 3 its
// first..last cut to the complexes, periods 1, 2 and 4 the daily windows of NextWindow. Windows
// that hold no complex are left out.
std::vector<TVrsWindow> DiagramRange(const TResearch& study, const TVrsDiagram& diagram);

// One daily window from the time of day of the diagram's begin to that of its end, taken with
// the day counter `day` (0 first; called again while it is not 0), from the first complex's start
// to the last complex's end and never the window still open at the first beat; false when the
// counter's day holds none.
bool NextWindow(const TResearch& study, const TVrsDiagram& diagram, std::int32_t& day, TVrsWindow& window);

// The bounds [low, high) of bin `index` of `bins` over `range` (TVrsRRsReport::BinBounds): even
// bins of RR, bins of dRR symmetric around 0 on whole milliseconds, the last one closed one higher.
void BinBounds(const TIntRange& range, bool differential, int bins, double index, std::int32_t& low,
    std::int32_t& high);

// The text of the histogram's bottom-axis label at `position`: the low bound x 4 of the bin
// at position + 0.5, the middle of bin `position`, in ms.
std::string BinLabel(const TVrsHistogram& histogram, bool differential, double position);

std::string HistogramTitle(std::int32_t kind);
std::string ScatterTitle(std::int32_t kind);
std::string HistogramAxisTitle(std::int32_t kind);
std::string ScatterAxisTitle(std::int32_t kind);
// "Все исследование", "Ночные часы", "Утренние часы", else begin - end as times of day.
std::string PeriodText(const TVrsDiagram& diagram);

// The whole diagram: windows, histogram, points and texts.
TVrsDiagramPrint MakeVrsDiagramPrint(const TResearch& study, const TVrsDiagram& diagram);

} // namespace vrsrrs
