/*
 * Builds the bars, point clouds and summary figures of RR intervals and of their differences from
 * the beats of the analysed period. A build resets its figures, stores the period's spans, walks
 * their beats through the pair or triple tests, and hands the accepted values to layBars. The
 * library is run over the same spans for the figures that it supplies. BarComplexes and
 * FindCloudPoint keep no list of beats: they walk the stored spans again with the same tests, so
 * they need a build first and a new one after the beats or the period change.
 */
#include "pages/hrv/vardistrib.h"

#include <algorithm>
#include <cstdlib>

#include "render/graph/histobins.h"
#include "pages/hrv/varperiods.h"
#include "study/hrv/nntrend.h"
#include "study/hrv/variabilityrun.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

constexpr int kDistribRR = 0;
constexpr int kDistribDiff = 1;

int DistribIndex(TDistribKind kind)
{
    return kind == TDistribKind::RR ? kDistribRR : kDistribDiff;
}

// The element at `index` of the ascending list that `counts` (occurrences per value from 0) stands
// for.
std::int32_t DistribCountedElement(const std::vector<std::int32_t>& counts, std::int64_t index)
{
    // Adds up occurrences until the running sum passes the index, which counts from 0. With counts
    // 2, 0, 3 and index 2 the sums are 2, 2, 5, so the answer is 2. An index past the end gives 0.
    std::int64_t seen = 0;
    for (std::size_t v = 0; v < counts.size(); ++v) {
        seen += counts[v];
        if (seen > index)
            return static_cast<std::int32_t>(v);
    }
    return 0;
}

} // namespace

TVarDistributions::TVarDistributions(TResearch& study, const TProfileV27& profile, IVrsLibrary& library,
    const TVarPeriods& periods, const TColorTable& colors)
    : m_study(study)
    , m_profile(profile)
    , m_library(library)
    , m_periods(periods)
    , m_colors(colors)
{
    finishTitles(TDistribKind::RR);
    finishTitles(TDistribKind::Diff);
}

std::int32_t TVarDistributions::rr(std::int32_t n) const
{
    return m_study.Results->Complexes[n]->Rr;
}

char TVarDistributions::cls(std::int32_t n) const
{
    return m_study.Results->Complexes[n]->Class;
}

// Reads beat n - 1 without a check, so n must be at least 1. Two 'N' beats still fail when an
// atrial episode meets the stretch between their positions.
bool TVarDistributions::nnPair(std::int32_t n) const
{
    const TRecognize& results = *m_study.Results;
    return cls(n) == 'N' && cls(n - 1) == 'N'
        && !AtrialEpisodeMeets(
            results.Violates.BaseRhythms, results.Complexes[n - 1]->Position, results.Complexes[n]->Position);
}

bool TVarDistributions::pairCounts(std::int32_t n, bool onlyNN) const
{
    // The test of n comes first because the later ones read beat n - 1. An interval of exactly the
    // limit still counts.
    if (n < 1 || rr(n) > DistribIntervalLimit || cls(n) == 'A' || cls(n - 1) == 'A')
        return false;
    return !onlyNN || nnPair(n);
}

bool TVarDistributions::tripleCounts(std::int32_t n, bool onlyNN) const
{
    // Builds on pairCounts for beats n - 1 and n, then adds the earlier interval and beat n - 2.
    // The test of n guards that access.
    if (n < 2 || !pairCounts(n, onlyNN) || rr(n - 1) > DistribIntervalLimit || cls(n - 2) == 'A')
        return false;
    return !onlyNN || nnPair(n - 1);
}

// The difference reads beat n - 1, so callers pass an n that has gone through pairCounts or
// tripleCounts.
std::int32_t TVarDistributions::valueOf(TDistribKind kind, std::int32_t n) const
{
    return kind == TDistribKind::RR ? rr(n) : rr(n) - rr(n - 1);
}

const TDistribHistogram& TVarDistributions::Histogram(TDistribKind kind) const
{
    return m_histogram[DistribIndex(kind)];
}

const TPointCont& TVarDistributions::Cloud(TDistribKind kind) const
{
    return m_cloud[DistribIndex(kind)];
}

bool TVarDistributions::CanAddToReport(TDistribKind kind) const
{
    return Cloud(kind).Count() > 0;
}

// Copies the period's spans into the kind's own list, cut to the beats that exist, and sums their
// beats into Total, the base of the bars' per cents.
void TVarDistributions::collectSpans(TDistribKind kind)
{
    std::vector<TAnalysisSpan>& spans = m_spans[DistribIndex(kind)];
    TDistribHistogram& histogram = m_histogram[DistribIndex(kind)];
    const std::int32_t beats = m_study.Results->Complexes.Count();
    spans.clear();
    histogram.Total = 0;
    TAnalysisSpan span;
    // The same span object goes back into each call, so the iteration can carry on from it. A
    // skipped span still reaches the loop's condition, because continue in a do loop jumps there.
    do {
        m_periods.NextAnalysisSpan(span);
        if (span.ComplexCount <= 0 || span.FirstComplex < 0 || span.FirstComplex >= beats)
            continue;
        TAnalysisSpan kept = span;
        // With 100 beats, a span of 20 starting at beat 90 is kept as 10, so the loops over the
        // stored spans stay inside the list.
        kept.ComplexCount = std::min(span.ComplexCount, beats - span.FirstComplex);
        spans.push_back(kept);
        histogram.Total += kept.ComplexCount;
    } while (span.MoreSpans != 0);
}

void TVarDistributions::clearChart(TDistribKind kind)
{
    const int k = DistribIndex(kind);
    m_histogram[k].Bars.clear();
    m_histogram[k].Counts.clear();
    m_histogram[k].Total = 0;
    // At least one bin is laid out, even when the edit holds 0 or less. The parameters are stored
    // with the histogram, so later questions about a bar use those it was built with.
    m_histogram[k].Bins = std::max(HystoEdit, 1);
    m_histogram[k].OnlyNN = OnlyNN;
    m_spans[k].clear();
}

bool TVarDistributions::startBuild(TDistribKind kind, bool clear, std::vector<std::int32_t>& values)
{
    const int k = DistribIndex(kind);
    const TComplexList& beats = m_study.Results->Complexes;
    clearChart(kind);
    // This path empties the cloud even while HistogramOnly is set, so no points remain beside an
    // empty histogram.
    if (clear || beats.Count() == 0) {
        m_cloud[k].Clear();
        finishTitles(kind);
        return false;
    }
    collectSpans(kind);
    // With HistogramOnly the earlier cloud stays, and the build loops add nothing to it.
    if (!HistogramOnly)
        m_cloud[k] = TPointCont(beats.Count() / 2);
    values.reserve(static_cast<std::size_t>(m_histogram[k].Total));
    return true;
}

TColor TVarDistributions::cloudColor(bool normal) const
{
    return m_colors.Color(normal ? color::NnInterval : color::OtherRrInterval);
}

// Needs the spans of a build. StartPeriod is called once before the loop, so that the spans count
// as one period. The response starts zeroed and stays so when there are no spans.
_vrs_responce_struct TVarDistributions::runPeriod(TDistribKind kind, bool& started) const
{
    TVariabilityRun run(m_library, *m_study.Results, m_profile);
    run.StartPeriod();
    _vrs_responce_struct response {};
    for (const TAnalysisSpan& span : m_spans[DistribIndex(kind)])
        run.RunPeriodSpan(span, response);
    started = run.PeriodStarted();
    return response;
}

// Counts the values per bin and turns the counts into per cents of Total. Without a valid range or
// any beats the bars stay empty, which also avoids a division by 0. Since Total includes rejected
// beats, the bars can add up to less than 100: 30 values in a bin of a period of 200 beats give
// 15.
void TVarDistributions::layBars(TDistribKind kind, const TIntRange& range, const std::vector<std::int32_t>& values)
{
    TDistribHistogram& histogram = m_histogram[DistribIndex(kind)];
    if (!IsRangeValid(range) || histogram.Total <= 0)
        return;
    const THistogramBins bins(range, kind == TDistribKind::Diff, histogram.Bins);
    histogram.Counts.assign(static_cast<std::size_t>(bins.Count()), 0);
    for (const std::int32_t value : values) {
        const int bin = bins.BinOf(value);
        if (bin >= 0)
            ++histogram.Counts[static_cast<std::size_t>(bin)];
    }
    histogram.Bars.reserve(histogram.Counts.size());
    for (const std::int32_t count : histogram.Counts)
        histogram.Bars.push_back(count * 100.0 / static_cast<double>(histogram.Total));
}

void TVarDistributions::BuildRRDistribution(bool clear)
{
    const int k = kDistribRR;
    // The figures are reset before startBuild, so that a build ending early leaves none from the
    // period before.
    ResetRange(RRRange);
    m_baevsky = {};
    m_sct = {};
    std::vector<std::int32_t> values;
    if (!startBuild(TDistribKind::RR, clear, values))
        return;
    for (const TAnalysisSpan& span : m_spans[k]) {
        // Beat 0 has no beat before it, so a span starting there begins at 1. A later span may
        // pair its first beat with the one just before the span.
        for (std::int32_t n = std::max(span.FirstComplex, 1); n < span.FirstComplex + span.ComplexCount; ++n) {
            if (!pairCounts(n, false))
                continue;
            const bool normalPair = nnPair(n);
            // The NN option filters the histogram's values alone. The cloud takes points of both
            // sorts and tells them apart by colour.
            if (!OnlyNN || normalPair) {
                ExtendRange(RRRange, rr(n));
                values.push_back(rr(n));
            }
            // A scatter point needs two intervals and so three beats. These are the tests that
            // tripleCounts adds to pairCounts, which has already passed for n.
            if (!HistogramOnly && n >= 2 && rr(n - 1) <= DistribIntervalLimit && cls(n - 2) != 'A')
                m_cloud[k].AddWithColor(rr(n) * 4, rr(n - 1) * 4, cloudColor(normalPair && nnPair(n - 1)));
        }
    }
    layBars(TDistribKind::RR, RRRange, values);

    // The scatter's box: distances from the range's centre, sorted by counting (they are bounded by
    // the range's width).
    if (!values.empty()) {
        // For a range of 150 to 250 the centre is 200 and no distance exceeds 50. The list has 101
        // slots, enough because a distance from the centre cannot exceed the range's width.
        const std::int32_t centre = (RRRange.Min + RRRange.Max) / 2;
        std::vector<std::int32_t> distances(static_cast<std::size_t>(RRRange.Max - RRRange.Min) + 1, 0);
        for (const std::int32_t value : values)
            ++distances[static_cast<std::size_t>(std::abs(value - centre))];
        const std::int64_t count = std::ssize(values);
        const int percents[5] = { 10, 25, 50, 75, 90 };
        // The index is cut down to a whole number: with 40 values the 10 % figure is element 4
        // counted from 0, the fifth smallest distance.
        for (int i = 0; i < 5; ++i)
            m_sct.Percentile[i] = DistribCountedElement(distances, count * percents[i] / 100);
        m_sct.Valid = true;
    }

    // The box of asymmetry and indices takes the library's NN extremes and mean over the period.
    bool started = false;
    const _vrs_responce_struct response = runPeriod(TDistribKind::RR, started);
    // A mean of 0 leaves the box's input invalid, as does a period that no span started.
    if (started && response.MeanNn != 0)
        m_baevsky = { true, response.MinNn, response.MaxNn, response.MeanNn };
    finishTitles(TDistribKind::RR);
}

void TVarDistributions::BuildDiffDistribution(bool clear)
{
    const int k = kDistribDiff;
    Nn50Count = 0;
    Nn100Count = 0;
    Nn200Count = 0;
    DiffTotal = 0;
    ResetRange(DiffRange);
    std::vector<std::int32_t> values;
    if (!startBuild(TDistribKind::Diff, clear, values))
        return;
    for (const TAnalysisSpan& span : m_spans[k]) {
        // A difference needs two intervals, so the first possible beat is 2.
        for (std::int32_t n = std::max(span.FirstComplex, 2); n < span.FirstComplex + span.ComplexCount; ++n) {
            if (!tripleCounts(n, false))
                continue;
            const std::int32_t d = rr(n) - rr(n - 1);
            const bool normalPair = nnPair(n);
            if (!OnlyNN || (normalPair && nnPair(n - 1))) {
                ExtendRange(DiffRange, d);
                values.push_back(d);
            }
            if (!OnlyNN) {
                ++DiffTotal;
                const std::int32_t magnitude = std::abs(d);
                // The limits are in samples of 4 ms and strict: 13 samples are 52 ms and count as
                // over 50, while 12 are 48 and do not. Likewise 26 samples pass 100 ms and 51 pass
                // 200 ms.
                Nn50Count += magnitude > 12 ? 1 : 0;
                Nn100Count += magnitude > 25 ? 1 : 0;
                Nn200Count += magnitude > 50 ? 1 : 0;
            }
            if (!HistogramOnly)
                m_cloud[k].AddWithColor(rr(n) * 4, d * 4, cloudColor(normalPair));
        }
    }
    if (IsRangeValid(DiffRange)) {
        // The range is made symmetric about 0 by its larger end: -30 to 45 becomes -45 to 45. This
        // must come before layBars, which lays the bins over it.
        const std::int32_t larger = std::abs(DiffRange.Min) > std::abs(DiffRange.Max) ? DiffRange.Min : DiffRange.Max;
        SetRange(DiffRange, -std::abs(larger), std::abs(larger));
    }
    layBars(TDistribKind::Diff, DiffRange, values);

    // With the NN-only option the counts are the library's, over the period as one analysis.
    if (OnlyNN) {
        bool started = false;
        const _vrs_responce_struct response = runPeriod(TDistribKind::Diff, started);
        Nn50Count = response.Nn50;
        Nn100Count = response.Nn100;
        Nn200Count = response.Nn200;
        // The base of the library's shares (its pNN50 divides by this word).
        DiffTotal = std::max(response.NnCountWord, 0);
    }
    finishTitles(TDistribKind::Diff);
}

// The flag is lowered again afterwards, since the next full build would otherwise leave the old
// cloud standing.
void TVarDistributions::HystoEditChange(int subPage)
{
    HistogramOnly = true;
    if (subPage == vsRrDistribution)
        BuildRRDistribution(false);
    else if (subPage == vsDiffDistribution)
        BuildDiffDistribution(false);
    HistogramOnly = false;
}

std::vector<std::int32_t> TVarDistributions::BarComplexes(TDistribKind kind, int bar) const
{
    const int k = DistribIndex(kind);
    const TDistribHistogram& histogram = m_histogram[k];
    std::vector<std::int32_t> positions;
    if (bar < 0 || bar >= std::ssize(histogram.Bars))
        return positions;
    const bool differential = kind == TDistribKind::Diff;
    std::int32_t low = 0;
    std::int32_t high = 0;
    HistogramBinBounds(differential ? DiffRange : RRRange, &low, differential, &high, bar, histogram.Bins);
    const TComplexList& beats = m_study.Results->Complexes;
    for (const TAnalysisSpan& span : m_spans[k]) {
        for (std::int32_t n = span.FirstComplex; n < span.FirstComplex + span.ComplexCount; ++n) {
            // Uses the NN option and the bin number stored by the build, not the public
            // parameters, which may have changed since. The beats found then match the bars on
            // show.
            const bool counts = differential ? tripleCounts(n, histogram.OnlyNN) : pairCounts(n, histogram.OnlyNN);
            if (!counts)
                continue;
            const std::int32_t value = valueOf(kind, n);
            // The lower bound belongs to the bin and the upper one does not, so a value on the
            // border of two bins is not listed in both.
            if (low <= value && value < high)
                positions.push_back(beats[n]->Position);
        }
    }
    return positions;
}

std::int32_t TVarDistributions::CloudHitDistance(double xValueAtPixel4, double yValueAtPixel4)
{
    return DistribRoundHalfUp(xValueAtPixel4 + yValueAtPixel4) / 2;
}

// Searches the beats rather than the stored cloud, because a cloud point does not name its beat.
// The NN option is passed as false, as the cloud shows those points too.
TCloudHit TVarDistributions::FindCloudPoint(TDistribKind kind, double x, double y, std::int32_t hitDistance) const
{
    TCloudHit hit;
    hit.X = DistribRoundHalfUp(x);
    hit.Y = DistribRoundHalfUp(y);
    std::int64_t best = -1;
    std::int32_t bestBeat = -1;
    for (const TAnalysisSpan& span : m_spans[DistribIndex(kind)]) {
        for (std::int32_t n = std::max(span.FirstComplex, 2); n < span.FirstComplex + span.ComplexCount; ++n) {
            if (!tripleCounts(n, false))
                continue;
            const std::int64_t px = static_cast<std::int64_t>(rr(n)) * 4;
            const std::int64_t py
                = static_cast<std::int64_t>(kind == TDistribKind::RR ? rr(n - 1) : valueOf(kind, n)) * 4;
            // Squared distances are kept in 64 bits, so no root is needed and the squares have
            // room. The strict comparison below lets the first of equally near points win.
            const std::int64_t distance = (px - hit.X) * (px - hit.X) + (py - hit.Y) * (py - hit.Y);
            if (best < 0 || distance < best) {
                best = distance;
                bestBeat = n;
                hit.PointX = static_cast<std::int32_t>(px);
                hit.PointY = static_cast<std::int32_t>(py);
            }
        }
    }
    // On a miss the point is zeroed, because the loop has already written the nearest one there.
    // Beat and Position keep their -1.
    if (best < 0 || best >= hitDistance) {
        hit.PointX = 0;
        hit.PointY = 0;
        return hit;
    }
    hit.Hit = true;
    hit.Beat = kind == TDistribKind::RR ? bestBeat - 1 : bestBeat;
    hit.Position = m_study.Results->Complexes[hit.Beat]->Position;
    return hit;
}
