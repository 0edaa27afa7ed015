/*
 * Scores detected beats, runs and rhythm episodes against reference annotations. MakeReference
 * turns annotations into labelled beats and fibrillation spans, and Compare pairs those beats with
 * test beats into a 6 by 6 table from which the Confusion methods read their totals. FindRuns
 * groups neighbouring beats of one label for CompareRuns, while RhythmSpans and UnionOf build the
 * time spans that CompareDurations measures. LargestTimingSpread looks at the timing of matched
 * beats instead of their labels. The matching passes move forward through both lists, so their
 * inputs must be in time order.
 */
#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace ecgeval {
namespace {

// Rows of the table are reference labels and columns test labels. Index 5 stands for no beat on
// that side, so row 5 holds extra detections and column 5 missed beats.
int index(char label)
{
    switch (label) {
    case 'N':
        return 0;
    case 'S':
        return 1;
    case 'V':
        return 2;
    case 'F':
        return 3;
    case 'Q':
        return 4;
    default:
        return 5;
    }
}

// Stands in for the time of a beat past the end of a list. A quarter of the maximum leaves room to
// subtract times and add windows without overflow.
constexpr std::int64_t Far = std::numeric_limits<std::int64_t>::max() / 4;

// For each run of `runs` whose first beat lies in [start, end], in its length class: one more,
// one more overlapped by a run of `other` when one is, and one more met by a run of its own
// class. Both lists are in time order without overlaps, so one pass over each serves.
void countOverlaps(std::span<const Run> runs, std::span<const Run> other, std::int64_t start, std::int64_t end,
    std::int64_t window, std::array<std::int64_t, 3>& all, std::array<std::int64_t, 3>& overlapped,
    std::array<std::int64_t, 3>* sameClass)
{
    std::size_t j = 0;
    for (const Run& r : runs) {
        if (r.First < start || r.First > end)
            continue;
        // Runs of `other` that end too early for this run are also too early for later ones, so j
        // never has to go back.
        while (j < other.size() && other[j].Last + window < r.First)
            ++j;
        bool met = false, same = false;
        // Scans from j without moving it, because a long run in `other` may also meet the next
        // run. The window widens each run of `other` on both sides.
        for (std::size_t k = j; k < other.size() && other[k].First - window <= r.Last; ++k) {
            met = true;
            same = same || other[k].Length() == r.Length();
        }
        // The length class is used directly as an array index, so its values must stay within 0 to
        // 2.
        const auto c = static_cast<std::size_t>(r.Length());
        all[c] += 1;
        overlapped[c] += met ? 1 : 0;
        if (sameClass != nullptr)
            (*sameClass)[c] += same ? 1 : 0;
    }
}

std::int64_t clippedLength(std::pair<std::int64_t, std::int64_t> span, std::int64_t start, std::int64_t end)
{
    // Without the 0, a span wholly outside the period would count as negative time.
    return std::max<std::int64_t>(0, std::min(span.second, end) - std::max(span.first, start));
}

} // namespace

void Confusion::Add(const Confusion& other)
{
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            Count[r][c] += other.Count[r][c];
}

// Any beat paired with a beat counts here, whatever the two labels are.
std::int64_t Confusion::QrsTruePositives() const
{
    std::int64_t s = 0;
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t c = 0; c < 5; ++c)
            s += Count[r][c];
    return s;
}
std::int64_t Confusion::QrsFalseNegatives() const
{
    std::int64_t s = 0;
    for (std::size_t r = 0; r < 5; ++r)
        s += Count[r][5];
    return s;
}
std::int64_t Confusion::QrsFalsePositives() const
{
    std::int64_t s = 0;
    for (std::size_t c = 0; c < 5; ++c)
        s += Count[5][c];
    return s;
}
std::int64_t Confusion::VebTruePositives() const
{
    return Count[2][2];
}
std::int64_t Confusion::VebFalseNegatives() const
{
    return Count[2][0] + Count[2][1] + Count[2][3] + Count[2][4] + Count[2][5];
}
std::int64_t Confusion::VebFalsePositives() const
{
    // Fusion and Q beats called V, rows 3 and 4, are left out: they count neither for nor against
    // the detector.
    return Count[0][2] + Count[1][2] + Count[5][2];
}
std::int64_t Confusion::SvebTruePositives() const
{
    return Count[1][1];
}
std::int64_t Confusion::SvebFalseNegatives() const
{
    return Count[1][0] + Count[1][2] + Count[1][3] + Count[1][4] + Count[1][5];
}
std::int64_t Confusion::SvebFalsePositives() const
{
    // Unlike the V count, this one includes fusion beats; only Q beats called S are left out.
    return Count[0][1] + Count[2][1] + Count[3][1] + Count[5][1];
}

char AamiLabel(int code)
{
    switch (code) {
    case wfdb::Normal:
    case wfdb::Lbbb:
    case wfdb::Rbbb:
    case wfdb::Bbb:
        return 'N';
    case wfdb::Npc:
    case wfdb::Apc:
    case wfdb::Svpb:
    case wfdb::Aberr:
    case wfdb::Nesc:
    case wfdb::Aesc:
    case wfdb::Svesc:
        return 'S';
    case wfdb::Pvc:
    case wfdb::Ront:
    case wfdb::Vesc:
        return 'V';
    case wfdb::Fusion:
        return 'F';
    case wfdb::Unknown:
    case wfdb::Pace:
    case wfdb::Pfus:
    case wfdb::Learn:
        return 'Q';
    default:
        return 'O';
    }
}

Reference MakeReference(std::span<const wfdb::Annotation> annotations)
{
    Reference ref;
    // -1 means that no fibrillation is open. An end mark without a start therefore adds no span.
    std::int64_t vfOn = -1;
    for (const wfdb::Annotation& a : annotations) {
        if (a.Type == wfdb::VfOn) {
            vfOn = a.Time;
            continue;
        }
        if (a.Type == wfdb::VfOff) {
            if (vfOn >= 0)
                ref.Fibrillation.emplace_back(vfOn, a.Time);
            vfOn = -1;
            continue;
        }
        if (vfOn >= 0 || !wfdb::IsQrs(a.Type))
            continue; // beats inside fibrillation are not scored
        if (a.Type == wfdb::Pace || a.Type == wfdb::Pfus)
            ref.Paced = true;
        ref.Beats.push_back({ a.Time, AamiLabel(a.Type) });
    }
    // Fibrillation still open at the last annotation runs on without limit.
    if (vfOn >= 0)
        ref.Fibrillation.emplace_back(vfOn, Far);
    return ref;
}

TimingSpread LargestTimingSpread(std::span<const ScoredBeat> reference, std::span<const TimedBeat> test,
    std::int64_t start, std::int64_t window, std::int64_t minimum)
{
    struct Sums
    {
        std::int64_t n = 0;
        double sum = 0, squares = 0;
    };
    std::map<int, Sums> families;
    std::size_t r = 0;
    for (const TimedBeat& t : test) {
        if (t.Time < start)
            continue;
        // Moves to the nearest reference beat. On a tie it takes the later one, which also carries
        // it past beats with equal times.
        while (r + 1 < reference.size() && std::llabs(reference[r + 1].Time - t.Time) <= std::llabs(reference[r].Time - t.Time))
            ++r;
        if (r >= reference.size() || std::llabs(reference[r].Time - t.Time) > window)
            continue;
        const double offset = static_cast<double>(t.Time - reference[r].Time);
        Sums& f = families[t.Family];
        ++f.n;
        f.sum += offset;
        f.squares += offset * offset;
    }
    TimingSpread largest;
    for (const auto& [family, f] : families) {
        // The deviation divides by n - 1, so a family needs two beats whatever minimum the caller
        // gives.
        if (f.n < minimum || f.n < 2)
            continue;
        const double mean = f.sum / static_cast<double>(f.n);
        // Offsets 2, 4 and 6 have sum 12, squares 56 and mean 4, so (56 - 48) / 2 = 4 and the
        // deviation is 2. The max stops rounding from putting a small negative number under the
        // root.
        const double deviation
            = std::sqrt(std::max(0.0, (f.squares - f.sum * mean) / static_cast<double>(f.n - 1)));
        // The test for 0 beats lets the first family in even when its deviation is 0.
        if (largest.Beats == 0 || deviation > largest.Deviation)
            largest = { deviation, mean, family, f.n };
    }
    return largest;
}

Confusion Compare(const Reference& reference, std::span<const ScoredBeat> test, std::int64_t start, std::int64_t end,
    std::int64_t window, std::vector<Mismatch>* mismatches)
{
    Confusion result;
    const std::vector<ScoredBeat>& ref = reference.Beats;
    auto inFibrillation = [&](std::int64_t t) {
        // Both ends of a span belong to the fibrillation.
        for (const auto& [on, off] : reference.Fibrillation)
            if (on <= t && t <= off)
                return true;
        return false;
    };
    std::int64_t at = 0;
    auto pair = [&](char r, char t) {
        if (r == 'O' && t == 'O')
            return;
        if (mismatches != nullptr && r != t)
            mismatches->push_back({ r, t, at });
        result.Count[static_cast<std::size_t>(index(r))][static_cast<std::size_t>(index(t))] += 1;
    };
    auto refTime = [&](std::size_t i) { return i < ref.size() ? ref[i].Time : Far; };
    auto testTime = [&](std::size_t j) { return j < test.size() ? test[j].Time : Far; };
    auto extraTest = [&](std::size_t j) {
        // A test beat without a reference partner: not counted inside reference fibrillation.
        at = test[j].Time;
        if (!inFibrillation(test[j].Time))
            pair('O', test[j].Label);
    };

    std::size_t i = 0;
    while (i < ref.size() && ref[i].Time < start)
        ++i;
    std::size_t j = 0;
    while (j < test.size() && test[j].Time < start)
        ++j;

    // The test beat just before the scored period may still be the partner of the first
    // reference beat; a test beat just after its start that matches the next reference beat
    // better is left out.
    if (i < ref.size()) {
        const std::int64_t T = ref[i].Time;
        // With start 1000, window 37, a reference beat at 1005 and test beats at 990 and 1030, the
        // beat at 990 is 15 away against 25, so it is the partner. Only i advances, since j is
        // already past that test beat.
        if (j > 0 && T - test[j - 1].Time <= window && T - test[j - 1].Time < std::llabs(T - testTime(j))) {
            pair(ref[i].Label, test[j - 1].Label);
            ++i;
        } else if (j < test.size() && test[j].Time - start <= window
            && std::llabs(T - testTime(j + 1)) < std::llabs(T - test[j].Time)) {
            ++j;
        }
    }

    // Goes on while either list has a beat in the period, so a partner may lie just after `end`.
    // An unpaired beat is the earlier of the two at hand, so it is counted only up to `end`.
    while ((i < ref.size() && ref[i].Time <= end) || (j < test.size() && test[j].Time <= end)) {
        const std::int64_t T = refTime(i), T2 = refTime(i + 1);
        const std::int64_t t = testTime(j), t2 = testTime(j + 1);
        if (T >= Far && t >= Far)
            break;
        at = T < Far ? T : t;
        if (t < T) {
            // Within the window, t is paired if it is nearer to T than t2 is, or if t2 is nearer
            // to T2 than to T. Take T = 1000, t = 970, t2 = 1010 and window 37. With T2 = 1250, t
            // is extra and 1010 goes to T; with T2 = 1012, t pairs with T, which leaves 1010 for
            // T2.
            if (T - t <= window && (T - t < std::llabs(T - t2) || std::llabs(T2 - t2) < std::llabs(T - t2))) {
                pair(ref[i].Label, test[j].Label);
                ++i;
                ++j;
            } else {
                extraTest(j);
                ++j;
            }
        } else {
            // The same rule with the roles swapped: a reference beat gives up this test beat if
            // the next reference beat suits it better, and then counts as missed.
            if (t - T <= window && (t - T < std::llabs(t - T2) || std::llabs(t2 - T2) < std::llabs(t - T2))) {
                pair(ref[i].Label, test[j].Label);
                ++i;
                ++j;
            } else {
                pair(ref[i].Label, 'O');
                ++i;
            }
        }
    }
    return result;
}

RunLength Run::Length() const
{
    // Two beats make a couplet, three to five a short run, and six or more a long one.
    return Beats <= 2 ? Couplet : Beats <= 5 ? ShortRun : LongRun;
}

std::vector<Run> FindRuns(std::span<const ScoredBeat> beats, char label)
{
    std::vector<Run> runs;
    std::size_t k = 0;
    while (k < beats.size()) {
        if (beats[k].Label != label) {
            ++k;
            continue;
        }
        std::size_t last = k;
        while (last + 1 < beats.size() && beats[last + 1].Label == label)
            ++last;
        // A single beat is no run: N V V V N V gives one run of three. Only neighbours in the list
        // matter, not the time between them.
        if (last > k)
            runs.push_back({ beats[k].Time, beats[last].Time, static_cast<int>(last - k + 1) });
        k = last + 1;
    }
    return runs;
}

void RunCounts::Add(const RunCounts& other)
{
    for (std::size_t c = 0; c < 3; ++c) {
        Reference[c] += other.Reference[c];
        Detected[c] += other.Detected[c];
        AsSuch[c] += other.AsSuch[c];
        Test[c] += other.Test[c];
        True[c] += other.True[c];
    }
}

RunCounts CompareRuns(std::span<const Run> reference, std::span<const Run> test, std::int64_t start, std::int64_t end,
    std::int64_t window)
{
    RunCounts result;
    // The first pass asks how many reference runs the test found, the second how many test runs
    // are real. Length classes are those of the runs being counted, so one pair may fall into
    // different classes in the two passes.
    countOverlaps(reference, test, start, end, window, result.Reference, result.Detected, &result.AsSuch);
    countOverlaps(test, reference, start, end, window, result.Test, result.True, nullptr);
    return result;
}

Spans RhythmSpans(std::span<const wfdb::Annotation> annotations, const std::string& rhythm, std::int64_t end)
{
    Spans spans;
    std::int64_t on = -1;
    for (const wfdb::Annotation& a : annotations) {
        if (a.Type != wfdb::Rhythm)
            continue;
        // The aux text may carry its C string's terminating zero.
        const std::string text = a.Aux.substr(0, a.Aux.find('\0'));
        // A repeat of the same rhythm leaves the span open; any other rhythm text closes it.
        if (on >= 0 && text != rhythm) {
            spans.emplace_back(on, a.Time);
            on = -1;
        } else if (on < 0 && text == rhythm) {
            on = a.Time;
        }
    }
    // A rhythm that is still open lasts until `end`, unless it began there or later.
    if (on >= 0 && on < end)
        spans.emplace_back(on, end);
    return spans;
}

void DurationCounts::Add(const DurationCounts& other)
{
    Reference += other.Reference;
    Test += other.Test;
    Overlap += other.Overlap;
}

Spans UnionOf(const Spans& a, const Spans& b)
{
    Spans all(a);
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    Spans merged;
    for (const auto& span : all) {
        // Spans that only touch are joined too, so 0-10, 5-20 and 20-30 become 0-30. The max keeps
        // a long span from being cut short by one inside it.
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

// Spans within each list must not overlap, or shared time counts twice; UnionOf gives such lists.
// Reference 100-200 and test 150-260 give 100, 110 and an overlap of 50.
DurationCounts CompareDurations(const Spans& reference, const Spans& test, std::int64_t start, std::int64_t end)
{
    DurationCounts result;
    for (const auto& span : reference)
        result.Reference += clippedLength(span, start, end);
    for (const auto& span : test)
        result.Test += clippedLength(span, start, end);
    std::size_t j = 0;
    for (const auto& r : reference) {
        // Skips only test spans that end before this reference span begins; one that reaches
        // further may overlap several reference spans.
        while (j < test.size() && test[j].second <= r.first)
            ++j;
        for (std::size_t k = j; k < test.size() && test[k].first < r.second; ++k)
            result.Overlap
                += clippedLength({ std::max(r.first, test[k].first), std::min(r.second, test[k].second) }, start, end);
    }
    return result;
}

} // namespace ecgeval
