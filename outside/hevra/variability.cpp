/*
 * Gathers time-domain statistics of NN intervals over one or more spans of beats and derives
 * reports and criteria from them. start() takes the settings and holds the first span, run()
 * analyses it, and add() feeds further spans into the same sums. analyse() sends every NN interval
 * through one visitor that updates the overall sums, the histogram, the fixed-length segments and
 * the stretches sorted by mean interval. response() computes its results from these sums without
 * changing them, and the criteria build on it. Lengths are in samples of 4 ms unless a line says
 * otherwise.
 */
#include "outside/hevra/variability.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hevra {
namespace {

// Bins of 1/128 s: an interval of r samples (4 ms each) falls into bin r x 4 / 7.8125.
constexpr int histogramBin(std::int32_t rr)
{
    // 4 / 7.8125 equals 64 / 125, so integers suffice: 200 samples (800 ms) give 102.4 and fall
    // into bin 102. The 64-bit product cannot overflow.
    return static_cast<int>(std::int64_t { rr } * 64 / 125);
}
// One past the bin of the longest NN interval; the histogram index is not checked, so visit must
// get nothing longer than VrsMaxNn.
constexpr int HistogramBins = histogramBin(VrsMaxNn) + 1;

std::int32_t nearest(double value)
{
    return static_cast<std::int32_t>(std::lround(value));
}

const TVrsRangeTable* standardSplit(int count)
{
    if (count == StandardRanges3.Count)
        return &StandardRanges3;
    if (count == StandardRanges8.Count)
        return &StandardRanges8;
    return nullptr;
}

int standardIndex(int count)
{
    // Anything but the 3-range count maps to 1, so callers must first make sure that
    // standardSplit() knows the count.
    return count == StandardRanges3.Count ? 0 : 1;
}

// The norms brought to range k of a standard split by its weight.
std::int32_t limitOf(std::int32_t norm, const TVrsRangeTable& table, int k)
{
    // popCriterion() asks for all VrsMaxRanges entries; those past the split's own ranges get 0.
    return k < table.Count ? nearest(static_cast<double>(norm) / table.Values[k]) : 0;
}

} // namespace

double IntegerMoments::deviation() const
{
    if (Count < 2)
        return 0.0;
    // n·Σx² − (Σx)² is exact in integers; only the last division and the root round.
    const __int128 spread = static_cast<__int128>(Count) * SumSquares - static_cast<__int128>(Sum) * Sum;
    return std::sqrt(static_cast<double>(spread) / (static_cast<double>(Count) * static_cast<double>(Count - 1)));
}

double IntegerMoments::rootMeanSquare() const
{
    return Count > 0 ? std::sqrt(static_cast<double>(SumSquares) / static_cast<double>(Count)) : 0.0;
}

double RealMoments::deviation() const
{
    if (Count < 2)
        return 0.0;
    const double n = static_cast<double>(Count);
    // Rounding can bring the difference of nearly equal sums slightly below zero; the floor keeps
    // the root from turning into NaN.
    return std::sqrt(std::max(0.0, (SumSquares - Sum * Sum / n) / (n - 1)));
}

Span SpanOf(const _vrs_init_struct& params)
{
    // Pointer and count are taken together or not at all. The lists themselves are not copied, so
    // after start() the caller's arrays must stay alive until run() has used them.
    Span span;
    if (params.Complexes != nullptr && params.ComplexCount > 0) {
        span.Complexes = params.Complexes;
        span.ComplexCount = params.ComplexCount;
    }
    if (params.Events != nullptr && params.EventCount > 0) {
        span.Events = params.Events;
        span.EventCount = params.EventCount;
    }
    if (params.Rhythms != nullptr && params.RhythmCount > 0) {
        span.Rhythms = params.Rhythms;
        span.RhythmCount = params.RhythmCount;
    }
    return span;
}

void VariabilityAnalysis::reset()
{
    const std::array<bool, 2> standard = m_standardLatest;
    *this = VariabilityAnalysis {};
    m_standardLatest = standard;
}

void VariabilityAnalysis::start(const _vrs_init_struct& params)
{
    reset();
    Settings& s = m_settings;
    // n ranges have n - 1 bounds between them, and the clamp keeps both copies inside their
    // arrays.
    s.RangeCount = std::clamp<std::int32_t>(params.RangeCount, 1, VrsMaxRanges);
    std::copy_n(params.RangeBounds, s.RangeCount - 1, s.Bounds.begin());
    std::copy_n(params.RangeValues, s.RangeCount, s.Values.begin());
    // No stretch may be shorter than two intervals, because addStretch() divides by length - 1.
    s.StretchLength = params.VrsLength >= 2 ? params.VrsLength : 33;
    s.MinStretchLength = std::clamp(params.VrsMinLength, 2, s.StretchLength);
    s.Segment = params.VrsExtra > 0 ? params.VrsExtra : VrsDefaultSegment;
    // Updates only the slot of this count: a 3-range analysis with other bounds clears slot 0 and
    // leaves the 8-range memory alone. The bounds must already be in m_settings, where
    // usesStandardSplit() reads them.
    if (standardSplit(s.RangeCount) != nullptr)
        m_standardLatest[static_cast<std::size_t>(standardIndex(s.RangeCount))] = usesStandardSplit(s.RangeCount);

    m_histogram.assign(HistogramBins, 0);
    m_run.reserve(static_cast<std::size_t>(s.StretchLength));
    m_started = true;
    m_pending = true;
    m_pendingSpan = SpanOf(params);
}

bool VariabilityAnalysis::run()
{
    if (!m_pending)
        return false;
    // Cleared first, so that a span is analysed once; a second run() returns false.
    m_pending = false;
    analyse(m_pendingSpan);
    m_pendingSpan = Span {};
    return true;
}

void VariabilityAnalysis::add(const _vrs_init_struct& params)
{
    if (!m_started) {
        start(params);
        run();
        return;
    }
    // A span given to VRSInit but never run is run first, so that no span is lost.
    run();
    // Only the lists of params are used here; the settings stay those of start().
    analyse(SpanOf(params));
}

bool VariabilityAnalysis::usesStandardSplit(int count) const
{
    const TVrsRangeTable* table = standardSplit(count);
    // Only the bounds are compared; a caller's own weights do not make a split non-standard.
    return table != nullptr && m_settings.RangeCount == count
        && std::equal(table->Bounds, table->Bounds + count - 1, m_settings.Bounds.begin());
}

void VariabilityAnalysis::analyse(const Span& span)
{
    // Null entries count as well: the total tells response() whether any span has been analysed.
    m_complexes += span.ComplexCount;
    if (span.ComplexCount == 0)
        return;
    const TComplex* first = nullptr;
    for (std::int32_t i = 0; i < span.ComplexCount && first == nullptr; ++i)
        first = span.Complexes[i];
    // Segments are counted from the first real beat of this span, so each span starts its own
    // grid.
    const std::int64_t origin = first != nullptr ? first->Position : 0;

    IntegerMoments segment;
    std::int64_t segmentIndex = -1;
    std::int32_t previous = 0;
    // A stretch never runs on from one span into the next.
    m_run.clear();

    auto visit = [&](std::int32_t rr, std::int32_t position, bool adjacent) {
        // The extremes must be tested before m_nn.add(), since a count of 0 marks the very first
        // interval. Strict comparison keeps the position of the earliest one.
        if (m_nn.Count == 0 || rr < m_min) {
            m_min = rr;
            m_minPosition = position;
        }
        if (m_nn.Count == 0 || rr > m_max) {
            m_max = rr;
            m_maxPosition = position;
        }
        m_nn.add(rr);
        ++m_histogram[static_cast<std::size_t>(histogramBin(rr))];

        const std::int64_t index = std::max<std::int64_t>(0, position - origin) / m_settings.Segment;
        // With segments of 75000 samples, a beat 160000 past the origin has index 2. The start
        // value -1 makes the first interval close an empty segment, which addSegment() ignores.
        if (index != segmentIndex) {
            addSegment(segment);
            segment = IntegerMoments {};
            segmentIndex = index;
        }
        segment.add(rr);

        // Differences are taken only between neighbouring intervals, yet previous is updated every
        // time so that the next pair is right.
        if (adjacent) {
            const std::int32_t d = rr - previous;
            m_differences.add(d);
            const std::int32_t magnitude = std::abs(d);
            // Times 4 turns samples into ms: a change of 12 samples (48 ms) does not count, 13 (52
            // ms) does.
            m_nn50 += magnitude * 4 > 50 ? 1 : 0;
            m_nn100 += magnitude * 4 > 100 ? 1 : 0;
            m_nn200 += magnitude * 4 > 200 ? 1 : 0;
        }
        previous = rr;

        m_run.push_back(rr);
        // A full stretch is closed at once, and the next begins with the following interval; they
        // share none.
        if (static_cast<int>(m_run.size()) == m_settings.StretchLength) {
            addStretch(m_run.data(), m_settings.StretchLength);
            m_run.clear();
        }
    };
    auto broken = [&] {
        // A run cut short still counts from MinStretchLength on; addStretch() scales it up.
        // Shorter rests are dropped.
        if (static_cast<int>(m_run.size()) >= m_settings.MinStretchLength)
            addStretch(m_run.data(), static_cast<int>(m_run.size()));
        m_run.clear();
    };
    ForEachNn(span, visit, broken, m_times);
    // visit closes a segment only when an interval falls into another, so the last one is still
    // open here.
    addSegment(segment);
}

void VariabilityAnalysis::addSegment(const IntegerMoments& segment)
{
    // A segment counts when its intervals cover at least half of it.
    if (segment.Count == 0 || segment.Sum * 2 < m_settings.Segment)
        return;
    m_segmentMeans.add(segment.mean());
    m_segmentDeviations += segment.deviation();
}

void VariabilityAnalysis::addStretch(const std::int32_t* intervals, int length)
{
    std::int64_t sum = intervals[0];
    std::int64_t variation = 0;
    for (int i = 1; i < length; ++i) {
        sum += intervals[i];
        variation += std::abs(intervals[i] - intervals[i - 1]);
    }
    // The range of the mean interval: compared as sums, so that no rounding moves a stretch.
    int range = 0;
    // Takes the first range whose upper bound is not reached, so the bounds must ascend. With a
    // bound of 200 and 33 intervals, a sum of 6599 stays below and 6600 moves up.
    while (range < m_settings.RangeCount - 1 && sum >= std::int64_t { m_settings.Bounds[range] } * length)
        ++range;
    // Brings a short stretch to full length by its number of differences: 9 intervals with a
    // variation of 40 count as 40 x 32 / 8 = 160 when the full length is 33.
    const double scaled
        = static_cast<double>(variation) * (m_settings.StretchLength - 1) / static_cast<double>(length - 1);
    m_stretches[static_cast<std::size_t>(range)].add(scaled);
    m_stretchNn[static_cast<std::size_t>(range)] += length;
}

int VariabilityAnalysis::response(_vrs_responce_struct& out) const
{
    // The caller's own word survives the clearing of the report.
    const std::int32_t callerWord = out.CallerWord;
    out = _vrs_responce_struct {};
    out.CallerWord = callerWord;
    if (m_complexes == 0)
        return 0;

    const std::int64_t n = m_nn.Count;
    // One less than the intervals counted, hence -1 when beats were analysed but no NN interval
    // was found; the return value is the full count.
    out.NnCountWord = static_cast<std::int32_t>(n - 1);
    if (n > 0) {
        out.Sdnn = nearest(m_nn.deviation());
        out.MeanNn = nearest(m_nn.mean());
        out.MinNn = m_min;
        out.MaxNn = m_max;
        out.MinNnPosition = m_minPosition;
        out.MaxNnPosition = m_maxPosition;
        // At least 1 here, as each counted interval also entered a bin. 1000 intervals with a
        // highest bin of 80 give 12.5.
        const std::int64_t highest = *std::max_element(m_histogram.begin(), m_histogram.end());
        out.TriangularIndex = static_cast<double>(n) / static_cast<double>(highest);
    }
    out.Sdann = nearest(m_segmentMeans.deviation());
    out.SdnnIndex
        = m_segmentMeans.Count > 0 ? nearest(m_segmentDeviations / static_cast<double>(m_segmentMeans.Count)) : 0;
    out.Rmssd = nearest(m_differences.rootMeanSquare());
    out.Sdsd = nearest(m_differences.deviation());
    out.Nn50 = static_cast<std::int32_t>(m_nn50);
    out.Nn100 = static_cast<std::int32_t>(m_nn100);
    out.Nn200 = static_cast<std::int32_t>(m_nn200);
    out.Pnn50 = out.NnCountWord >= 1 ? static_cast<std::int32_t>(m_nn50 * 100 / out.NnCountWord) : 0;
    out.IntervalTime = m_times.Interval;
    out.NnTime = m_times.Nn;
    out.EpisodeTime = m_times.Episode;

    RealMoments all;
    std::int64_t allNn = 0;
    double weighted = 0;
    for (int k = 0; k < m_settings.RangeCount; ++k) {
        const RealMoments& s = m_stretches[static_cast<std::size_t>(k)];
        allNn += m_stretchNn[static_cast<std::size_t>(k)];
        // Adding the raw sums gives the moments of all stretches together, which the ranges'
        // finished deviations could not.
        all.Count += s.Count;
        all.Sum += s.Sum;
        all.SumSquares += s.SumSquares;
        // Each range's mean is weighted by its intervals and its percentage. 330 intervals at 100
        // % with mean 200 and 110 at 150 % with mean 100 give 82500 / 440 = 187.5, reported as
        // 188.
        weighted += static_cast<double>(m_stretchNn[static_cast<std::size_t>(k)])
            * m_settings.Values[static_cast<std::size_t>(k)] / 100.0 * s.mean();
    }
    auto fill = [&](int entry, const RealMoments& s, std::int64_t nn) {
        out.Vkrm[entry] = nearest(s.mean());
        out.SdVkr[entry] = nearest(s.deviation());
        out.RangeNn[entry] = static_cast<std::int32_t>(nn);
        // Cut to whole percents, so the ranges may add up to less than 100: three equal ones give
        // 33 each.
        out.Prs[entry] = allNn > 0 ? static_cast<std::uint8_t>(nn * 100 / allNn) : 0;
    };
    for (int k = 0; k < m_settings.RangeCount; ++k)
        fill(k, m_stretches[static_cast<std::size_t>(k)], m_stretchNn[static_cast<std::size_t>(k)]);
    fill(VrsAllRanges, all, allNn);
    out.Svvr = allNn > 0 ? nearest(weighted / static_cast<double>(allNn)) : 0;
    return static_cast<int>(n);
}

int VariabilityAnalysis::criterion(long code) const
{
    // The range count sits above the low 16 bits and the period in them: 0x80002 is 8 ranges,
    // period 2. The period is only checked, not used further.
    const int count = static_cast<int>(code >> 16);
    const long period = code & 0xFFFF;
    if (!m_started || period < 1 || period > 3 || !usesStandardSplit(count))
        return -1;
    _vrs_responce_struct r;
    response(r);
    if (r.RangeNn[VrsAllRanges] == 0)
        return -1;
    const TVrsRangeTable& table = *standardSplit(count);
    int holding = 0, low = 0;
    for (int k = 0; k < count; ++k) {
        if (r.RangeNn[k] == 0)
            continue;
        ++holding;
        low += r.Vkrm[k] < limitOf(VrsLowerNorm, table, k) ? 1 : 0;
    }
    // From 0 to 2, one point per test. The second needs at least half of the ranges that hold
    // intervals to be low: 2 of 4 pass, 1 of 3 does not.
    return (r.Svvr < VrsSvvrCriterion ? 1 : 0) + (low * 2 >= holding ? 1 : 0);
}

int VariabilityAnalysis::popCriterion(_vrs_criteria_storage& out, long code) const
{
    _vrs_responce_struct r;
    response(r);
    // The shares are filled in whatever the result; Lower and Upper are left as they were when 0
    // is returned.
    std::copy_n(r.Prs, VrsMaxRanges, out.Percent);
    const int count = static_cast<int>(code >> 16);
    const TVrsRangeTable* table = standardSplit(count);
    // Asks the memory of the latest analysis with this count, not the current settings, so the
    // 3-range limits remain available after an 8-range analysis has started.
    if (table == nullptr || !m_standardLatest[static_cast<std::size_t>(standardIndex(count))])
        return 0;
    for (int k = 0; k < VrsMaxRanges; ++k) {
        out.Lower[k] = limitOf(VrsLowerNorm, *table, k);
        out.Upper[k] = limitOf(VrsUpperNorm, *table, k);
    }
    return 1;
}

} // namespace hevra
