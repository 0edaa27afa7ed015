/*
 * Prepares a histogram and a scatter plot of RR intervals, or of their differences, for one
 * diagram of a study. DiagramRange turns the diagram's kind into windows of beat indices, and
 * MakeVrsDiagramPrint walks them twice with the same filters: first for the range of values and
 * the scatter points, then to count the values into bins laid over that range. The kind also
 * selects the titles and whether only pairs of normal beats enter the histogram. Values stay in
 * samples while they are binned and become milliseconds, 4 to a sample, in points and labels.
 */
#include "reports/forms/hrv/vrsrrsmodel.h"

#include <algorithm>
#include <cstdlib>

#include "core/format.h"
#include "render/graph/histobins.h"
#include "study/hrv/hrvperiods.h"
#include "study/hrv/nntrend.h"
#include "study/recognize/heartrate/heartratedaily.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace vrsrrs {

namespace {

// The beats of a study read for the distributions.
class VrsBeats
{
public:
    // Keeps references only, so both lists must outlive the object.
    VrsBeats(const TComplexList& beats, const std::vector<TViolate>& rhythms)
        : m_beats(beats)
        , m_rhythms(rhythms)
    {
    }
    std::int32_t Rr(std::int32_t i) const { return m_beats[i]->Rr; }
    char Class(std::int32_t i) const { return m_beats[i]->Class; }
    bool Artefact(std::int32_t i) const { return Class(i) == 'A'; }
    bool Normal(std::int32_t i) const { return Class(i) == 'N'; }
    // Beats i - 1 and i both normal, with no atrial fibrillation or flutter between them.
    bool NnPair(std::int32_t i) const
    {
        // Reads beat i - 1, so i must be at least 1. The rhythm episodes are searched only when
        // both beats are normal.
        return Normal(i) && Normal(i - 1)
            && !AtrialEpisodeMeets(m_rhythms, m_beats[i - 1]->Position, m_beats[i]->Position);
    }

private:
    const TComplexList& m_beats;
    const std::vector<TViolate>& m_rhythms;
};

// Walks the usable values of the windows: `value(v)` for each value of the histogram, `point(p)`
// for each scatter point, both with the filters of the diagram's kind.
template <class Value, class Point>
void walkValues(const TComplexList& list, const std::vector<TViolate>& rhythms, const std::vector<TVrsWindow>& windows,
    std::int32_t kind, Value value, Point point)
{
    const VrsBeats beats(list, rhythms);
    const bool nnOnly = IsNnOnly(kind);
    const bool differential = IsDifferential(kind);
    for (const TVrsWindow& w : windows) {
        // The start leaves room for the beats looked back at: i - 1 for intervals, i - 2 for
        // differences. A window that begins later does read one or two beats before its own first
        // one.
        for (std::int32_t i = std::max(w.First, differential ? 2 : 1); i <= w.Last; ++i) {
            // An interval needs both of its ends, so one artefact drops the two intervals that
            // touch it.
            if (beats.Artefact(i) || beats.Artefact(i - 1))
                continue;
            const std::int32_t rr = beats.Rr(i);
            if (rr > VrsIntervalLimit)
                continue;
            const std::int32_t previous = beats.Rr(i - 1);
            if (differential) {
                if (beats.Artefact(i - 2) || previous > VrsIntervalLimit)
                    continue;
                const bool pairNormal = beats.NnPair(i);
                // The normal-only filter applies to the histogram alone. The scatter plot gets its
                // point either way, and the pair's state decides just the colour entry.
                if (!nnOnly || (pairNormal && beats.NnPair(i - 1)))
                    value(rr - previous);
                // With an interval of 200 after one of 210 the histogram receives -10 and the plot
                // the point 800, -40 in milliseconds.
                point(TVrsPoint { rr * 4, (rr - previous) * 4, pairNormal ? 29 : 30 });
            } else {
                const bool pairNormal = beats.NnPair(i);
                if (!nnOnly || pairNormal)
                    value(rr);
                // An interval without a usable predecessor still counts in the histogram but gives
                // no point. Here the walk may start at beat 1, so i > 1 has to be tested before
                // beat i - 2 is read.
                if (previous <= VrsIntervalLimit && i > 1 && !beats.Artefact(i - 2))
                    point(TVrsPoint { rr * 4, previous * 4, pairNormal && beats.NnPair(i - 1) ? 29 : 30 });
            }
        }
    }
}

std::string timeText(TDateTime value)
{
    return core::FormatDateTime(core::kLongTimeFormat, value);
}

} // namespace

// Looks up the window of one day. `day` is the caller's cursor, handed on by reference, and false
// says only that this day gave no window, not that the search is over.
bool NextWindow(const TResearch& study, const TVrsDiagram& diagram, std::int32_t& day, TVrsWindow& window)
{
    const TComplexList& beats = study.Results->Complexes;
    std::int32_t from = -1;
    std::int32_t to = -1;
    NextDailyWindow(beats, study.TimeBase(), from, to, day, diagram.End, diagram.Begin, false);
    if (from < 0 || to < 0)
        return false;
    const std::int32_t first = beats.FindComplexSlot(from);
    const std::int32_t last = beats.FindComplexSlot(to);
    // Rejects a period in which no beat is found, or whose last beat would come before its first.
    if (first < 0 || last < first)
        return false;
    window = { first, last };
    return true;
}

std::vector<TVrsWindow> DiagramRange(const TResearch& study, const TVrsDiagram& diagram)
{
    std::vector<TVrsWindow> windows;
    const std::int32_t count = study.Results->Complexes.Count();
    if (count == 0)
        return windows;
    // The low four bits of the kind choose the period; the others are ignored here.
    switch (diagram.Kind & 15) {
    case 0:
        windows.push_back({ 0, count - 1 });
        break;
    case 3: {
        // A selection of an older analysis may reach past the complexes it has now.
        const std::int32_t first = std::max(diagram.First, 0);
        const std::int32_t last = std::min(diagram.Last, count - 1);
        if (first <= last)
            windows.push_back({ first, last });
        break;
    }
    case 1:
    case 2:
    case 4: {
        std::int32_t day = 0;
        // The cursor starts at 0, and 0 also ends the walk, so the body has to run before the
        // test. A day without a window is skipped and the next ones are still visited.
        do {
            TVrsWindow window;
            if (NextWindow(study, diagram, day, window))
                windows.push_back(window);
        } while (day != 0);
        break;
    }
    // Another period value gives no windows, and the print then carries only its texts.
    default:
        break;
    }
    return windows;
}

void BinBounds(const TIntRange& range, bool differential, int bins, double index, std::int32_t& low, std::int32_t& high)
{
    HistogramBinBounds(range, &low, differential, &high, index, bins, true);
}

// The position is moved on by half a bin before the bounds are asked for, and the lower bound is
// given in milliseconds: 150 samples read "600".
std::string BinLabel(const TVrsHistogram& histogram, bool differential, double position)
{
    std::int32_t low = 0;
    std::int32_t high = 0;
    BinBounds(histogram.Range, differential, histogram.Bins, position + 0.5, low, high);
    return std::to_string(low * 4);
}

std::string HistogramTitle(std::int32_t kind)
{
    if (IsNnOnly(kind))
        return IsDifferential(kind) ? "Дифф.распределение NN" : "Распределение NN";
    return IsDifferential(kind) ? "Дифф.распределение RR" : "Распределение RR";
}

std::string ScatterTitle(std::int32_t kind)
{
    return IsDifferential(kind) ? "Хаосграмма" : "Скатерограмма";
}

std::string HistogramAxisTitle(std::int32_t kind)
{
    const char* name = IsDifferential(kind) ? (IsNnOnly(kind) ? "dNN" : "dRR") : (IsNnOnly(kind) ? "NN" : "RR");
    return std::string("Ось X - ") + name + "     Ось Y - %";
}

std::string ScatterAxisTitle(std::int32_t kind)
{
    return IsDifferential(kind) ? "Ось X - RR     Ось Y - dRR" : "Ось X - RR[n]     Ось Y - RR[n-1]";
}

// Periods 0 to 2 have fixed names. The others show the diagram's stored times, even for a
// selection, whose beats are chosen by index.
std::string PeriodText(const TVrsDiagram& diagram)
{
    const int period = diagram.Kind & 15;
    return period <= 2 ? DailyPeriodName(period) : timeText(diagram.Begin) + " - " + timeText(diagram.End);
}

TVrsDiagramPrint MakeVrsDiagramPrint(const TResearch& study, const TVrsDiagram& diagram)
{
    TVrsDiagramPrint print;
    const std::int32_t kind = diagram.Kind;
    const bool differential = IsDifferential(kind);
    print.HistogramTitle = HistogramTitle(kind);
    print.ScatterTitle = ScatterTitle(kind);
    print.HistogramAxisTitle = HistogramAxisTitle(kind);
    print.ScatterAxisTitle = ScatterAxisTitle(kind);
    print.PeriodText = PeriodText(diagram);
    print.Windows = DiagramRange(study, diagram);
    const TComplexList& beats = study.Results->Complexes;
    const std::vector<TViolate>& rhythms = study.Results->Violates.BaseRhythms;

    TVrsHistogram& h = print.Histogram;
    ResetRange(h.Range);
    // The first pass only widens the range and collects the points, since the bins cannot be laid
    // out until the smallest and largest values are known.
    walkValues(
        beats, rhythms, print.Windows, kind, [&h](std::int32_t v) { ExtendRange(h.Range, v); },
        [&print](const TVrsPoint& p) { print.Points.push_back(p); });
    // No value passed the filters, so there are no bins or bars. Points may still be present,
    // because the normal-only filter does not hold them back.
    if (!IsRangeValid(h.Range))
        return print;
    // Differences get a range symmetric about zero: values from -30 to 50 are drawn over -50 to
    // 50.
    if (differential) {
        const std::int32_t m = std::abs(h.Range.Max) < std::abs(h.Range.Min) ? std::abs(h.Range.Min)
                                                                             : std::abs(h.Range.Max);
        h.Range = { -m, m };
    }
    // At least one bin, so that the range is not divided among none.
    h.Bins = std::clamp(diagram.BinCount, 1, VrsMostBins);
    const THistogramBins bins(h.Range, differential, h.Bins, true);
    h.Counts.assign(static_cast<std::size_t>(h.Bins), 0);
    walkValues(
        beats, rhythms, print.Windows, kind,
        [&](std::int32_t v) {
            const int bin = bins.BinOf(v);
            // A negative answer means the value has no bin, and it must not be used as an index.
            if (bin >= 0)
                ++h.Counts[static_cast<std::size_t>(bin)];
        },
        [](const TVrsPoint&) {});
    // Counts the beats of the windows, including artefacts and those the filters dropped, so the
    // bars may add up to less than 100 per cent. With 200 beats, a bin of 30 values gives 15.
    for (const TVrsWindow& w : print.Windows)
        h.Total += w.Last - w.First + 1;
    h.Bars.assign(static_cast<std::size_t>(h.Bins), 0.0);
    double highest = 0;
    for (std::size_t i = 0; i < h.Bars.size(); ++i) {
        if (h.Total > 0)
            h.Bars[i] = h.Counts[i] * 100.0 / static_cast<double>(h.Total);
        highest = std::max(highest, h.Bars[i]);
    }
    // Leaves 4 per cent above the highest bar: a bar of 25 gives an axis up to 26.
    h.LeftMaximum = highest * 1.04;
    return print;
}

} // namespace vrsrrs
