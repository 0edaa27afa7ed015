#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "outside/hevra/hevra.h"

namespace hevra {

// The NN rule in short. An NN interval is one cycle of the sinus node. The node's cycle changes
// gradually with the breath; what breaks that shows in the beats around it, and timing alone
// cannot tell everything that breaks it: a node that drops a beat doubles an interval as flutter
// conducted 2:1 with a 4:1 does, a node that stops a moment (a sinus arrest) leaves a pause as a
// premature P wave not conducted does, and slow fibrillation now and then leaves an interval as
// long. What tells them apart is the atrial wave the beats carry: a sinus beat carries the sinus
// P wave (SinusPOf), flutter and fibrillation beats carry their own waves. So whole ratios of one
// cycle are flutter only where the beats do not carry the sinus P wave (WholeRatioStretches). A
// pause is set aside as a premature P wave's (the irregular-stretch test reads the rhythm across
// it, and the pause itself is left out) only between beats that carry the sinus P wave: the
// premature P wave resets the node, which beats on at its cycle; between beats that do not, a long
// interval is that rhythm's own and is judged with it (BreathlessPauses). Pauses that come again
// within a few beats are a focus's; a lone pause between sinus P waves under one and a half cycles
// may be the node's own arrest as well as a P wave hidden in the T wave, and the series keeps what
// it cannot tell; one of two cycles or more is a beat dropped. Where the beats tell nothing (no
// likeness, noise, a template learnt afresh, which the flutter's waves may have taught), no pause
// is set aside and the timing alone decides the rest.

// The NN rule of the library's header for beat n, given beat n - 1; `eventMet` tells that a rhythm
// event meets the stretch from beat n - 1 to beat n.
inline bool IsNnInterval(char previousClass, char cls, std::int32_t rr, bool eventMet)
{
    return previousClass == formats::ComplexClassNormal && cls == formats::ComplexClassNormal && rr > 0
        && rr <= VrsMaxNn && !eventMet;
}

// The entry of SinusIntervals for the interval `rr` that ends at a beat: its length when it is a
// normal-to-normal interval, 0 for another stretch within the limit, -1 for a loss of signal.
inline std::int32_t SinusIntervalEntry(bool normalToNormal, std::int32_t rr)
{
    return normalToNormal ? rr : (rr > 0 && rr <= VrsMaxNn ? 0 : -1);
}

// What the beat recognition tells of a beat besides its class (VrsAtrialLikenessByte ...), and
// the P-wave analysis's probability of its P wave.
struct BeatMarks
{
    std::uint8_t Atrial = 0; // 0 not known, else 101 + 100 x the correlation
    std::uint8_t Family = 0; // 0 not known, else 1 + the family
    bool Noise = false;
    std::uint8_t PProbability = 0; // percent; 0 where the analysis found none or did not run
    std::uint8_t Template = 0; // 0 not known, else 1 + the times the likeness template was learnt afresh
};

inline BeatMarks MarksOf(const TComplex& c)
{
    return { c.Reserved80[VrsAtrialLikenessByte], c.Reserved80[VrsFamilyByte], c.Reserved80[VrsNoiseByte] == 1,
        c.PProbability, c.Reserved80[VrsAtrialTemplateByte] };
}

// Whether each beat carries the sinus P wave, as its own marks tell it whatever its neighbours
// show: 1 when its atrial wave is the sinus one by the template (VrsSinusWave) and, where the
// P-wave analysis ran over the beats (`pWaves`), its P wave probable (VrsSinusPProbability); -1
// when what is known reads otherwise (the waves of flutter or fibrillation, no P wave); 0 when the
// beat tells nothing: in noise, its likeness not known, read on a template learnt afresh, or its
// likeness and its probability disagreeing (after a premature P wave not conducted the analysis
// finds that P wave on the T wave before the next beat's and reads the next one's less probable).
// The recognition forgets its template only to learn it afresh from the windows that come, after
// a long run of windows unlike it (a flutter that long teaches its own waves, after which they
// read as the sinus one and the sinus beats as unlike it): likenesses of two templates do not
// compare, and only the first, learnt where the recording begins, is known to be the sinus
// wave's. `Template` numbers them from 0, the first: the recognition's own mark where the beats
// carry it (VrsAtrialTemplateByte), so that a stretch asked alone reads them as the whole
// recording does; on beats recognised before the mark was kept, a beat whose likeness is not
// known after one whose was starts another (the first of the beats given is then taken for the
// recording's first). A beat whose likeness is not known keeps the number of the one before.
struct SinusPEvidence
{
    std::vector<std::int8_t> Sinus;
    std::vector<std::uint32_t> Template;
    bool Told = false; // the likeness of some beat is known: beats from elsewhere carry none

    // Those of the beats [from, to] that carry the sinus P wave less those that carry other
    // waves; none where they were not all read on one template, or run past the end.
    std::optional<int> Balance(std::size_t from, std::size_t to) const
    {
        if (to >= Sinus.size() || from > to)
            return std::nullopt;
        int balance = 0;
        for (std::size_t k = from; k <= to; ++k) {
            if (Template[k] != Template[from])
                return std::nullopt;
            balance += Sinus[k];
        }
        return balance;
    }
};
template <typename MarksAt> SinusPEvidence SinusPOf(std::size_t count, MarksAt&& marksAt)
{
    SinusPEvidence out { std::vector<std::int8_t>(count, 0), std::vector<std::uint32_t>(count, 0) };
    bool pWaves = false, marked = false;
    for (std::size_t i = 0; i < count; ++i) {
        const BeatMarks* m = marksAt(i);
        pWaves = pWaves || (m != nullptr && m->PProbability > 0);
        marked = marked || (m != nullptr && m->Template > 0);
    }
    bool known = false;
    std::uint32_t templates = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const BeatMarks* m = marksAt(i);
        if (m == nullptr) {
            out.Template[i] = templates;
            continue;
        }
        if (marked)
            templates = m->Template > 0 ? std::uint32_t { m->Template } - 1 : templates;
        else
            templates += known && m->Atrial == 0 ? 1 : 0;
        known = m->Atrial != 0 && (!marked || m->Template > 0);
        out.Told = out.Told || known;
        out.Template[i] = templates;
        if (!known || m->Noise || templates > 0)
            continue;
        const bool wave = std::int32_t { m->Atrial } - 101 >= VrsSinusWave;
        const bool probable = !pWaves ? wave : std::int32_t { m->PProbability } >= VrsSinusPProbability;
        out.Sinus[i] = wave && probable ? 1 : !wave && !probable ? -1 : 0;
    }
    return out;
}

// Whether `beat` differs from the beats on both sides of it as no sinus beat does: its atrial wave
// lies VrsForeignWave hundredths or more below both of theirs (another focus, no P wave, a P wave
// hidden in the QRS) while noise does not blur its own, or its family is not the one both of them
// share (a fusion beat, an ectopic beat of another shape). Marks not known tell nothing.
inline bool ShowsNoSinusBeat(const BeatMarks& before, const BeatMarks& beat, const BeatMarks& after)
{
    const bool wave = before.Atrial != 0 && beat.Atrial != 0 && after.Atrial != 0 && !beat.Noise
        && std::int32_t { std::min(before.Atrial, after.Atrial) } - beat.Atrial >= VrsForeignWave;
    const bool family
        = before.Family != 0 && beat.Family != 0 && before.Family == after.Family && beat.Family != before.Family;
    return wave || family;
}

// Per beat of a list of `count`, 1 when it ShowsNoSinusBeat against the beats on both sides of it,
// else 0; `marksAt(i)` gives beat i's marks, or null for a null entry (which tells nothing).
template <typename MarksAt> std::vector<std::uint8_t> ForeignBeats(std::size_t count, MarksAt&& marksAt)
{
    std::vector<std::uint8_t> out(count, 0);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const BeatMarks* before = marksAt(i - 1);
        const BeatMarks* beat = marksAt(i);
        const BeatMarks* after = marksAt(i + 1);
        if (before != nullptr && beat != nullptr && after != nullptr)
            out[i] = ShowsNoSinusBeat(*before, *beat, *after) ? 1 : 0;
    }
    return out;
}

// A breathing rhythm over the intervals before a beat: a sinus node that the breath speeds and
// slows repeats its cycle with every breath, so that each interval follows from the few before it
// as the samples of a swing do (a constant and a weight for each of the Order intervals before it,
// fitted by least squares), and the breath's period, which varies from breath to breath, moves the
// fit only slowly. Fibrillation has no period: no fit over its intervals foretells the next, and a
// premature beat breaks the one of the rhythm around it.
struct BreathFit
{
    static constexpr int Order = VrsBreathOrder;
    bool Valid = false; // the VrsBreathFit intervals and the Order before them are normal-to-normal
    double Constant = 0;
    double Weights[Order] = {}; // of the interval 1 .. Order before
    double Residual = 0; // RMS of the fit's errors over its intervals
    double Differences = 0; // RMS of their successive differences

    // The interval at `n` as the fit foretells it from the Order intervals before it.
    double predict(std::span<const std::int32_t> intervals, std::size_t n) const
    {
        double v = Constant;
        for (int i = 0; i < Order; ++i)
            v += Weights[i] * intervals[n - 1 - static_cast<std::size_t>(i)];
        return v;
    }
    // The fit foretells the intervals far better than each one the next: a breathing rhythm.
    bool breathing() const { return Valid && Residual * VrsBreathDivisor <= Differences; }
    // `rr`, foretold as `predicted`, keeps the rhythm: within the fit's own bound of error.
    bool keeps(double rr, double predicted) const { return std::abs(rr - predicted) * VrsBreathDivisor <= Differences; }
};

// The least-squares BreathFit of the VrsBreathFit intervals before `n` (each on the Order before it).
inline BreathFit FitBreathing(std::span<const std::int32_t> intervals, std::size_t n)
{
    constexpr int P = BreathFit::Order;
    BreathFit fit;
    const auto count = static_cast<std::size_t>(VrsBreathFit);
    if (n < count + P || n > intervals.size())
        return fit;
    double mean = 0;
    for (std::size_t k = n - count - P; k < n; ++k) {
        if (intervals[k] <= 0)
            return fit;
        mean += intervals[k];
    }
    mean /= static_cast<double>(count + P);
    // The normal equations about the mean, which keeps them well conditioned.
    const auto u = [&](std::size_t k) { return intervals[k] - mean; };
    double m[P + 1][P + 2] = {};
    for (std::size_t k = n - count; k < n; ++k) {
        double row[P + 1];
        row[0] = 1;
        for (int i = 0; i < P; ++i)
            row[i + 1] = u(k - 1 - static_cast<std::size_t>(i));
        for (int i = 0; i <= P; ++i) {
            for (int j = 0; j <= P; ++j)
                m[i][j] += row[i] * row[j];
            m[i][P + 1] += row[i] * u(k);
        }
    }
    // Gauss-Jordan elimination with partial pivoting; a steady stretch leaves no swing to fit.
    for (int col = 0; col <= P; ++col) {
        int pivot = col;
        for (int r = col + 1; r <= P; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        if (std::abs(m[pivot][col]) < 1e-6 * (1 + std::abs(m[0][0])))
            return fit;
        for (int j = 0; j <= P + 1; ++j)
            std::swap(m[col][j], m[pivot][j]);
        for (int r = 0; r <= P; ++r) {
            if (r == col)
                continue;
            const double f = m[r][col] / m[col][col];
            for (int j = col; j <= P + 1; ++j)
                m[r][j] -= f * m[col][j];
        }
    }
    double sum = 0;
    for (int i = 0; i < P; ++i) {
        fit.Weights[i] = m[i + 1][P + 1] / m[i + 1][i + 1];
        sum += fit.Weights[i];
    }
    fit.Constant = m[0][P + 1] / m[0][0] + mean * (1 - sum);
    double errors = 0, differences = 0;
    for (std::size_t k = n - count; k < n; ++k) {
        const double e = intervals[k] - fit.predict(intervals, k);
        const double d = intervals[k] - intervals[k - 1];
        errors += e * e;
        differences += d * d;
    }
    fit.Residual = std::sqrt(errors / static_cast<double>(count));
    fit.Differences = std::sqrt(differences / static_cast<double>(count));
    fit.Valid = true;
    return fit;
}

// A swing runs alike both ways, so that the fit of the intervals after one foretells it as well
// where a break lies too near before it: `out` becomes the `length` intervals from `first` in
// reverse order (its storage reused from call to call), false and empty when they run past the end.
inline bool Reversed(
    std::span<const std::int32_t> intervals, std::size_t first, std::size_t length, std::vector<std::int32_t>& out)
{
    out.clear();
    if (first + length > intervals.size())
        return false;
    out.assign(intervals.rbegin() + static_cast<std::ptrdiff_t>(intervals.size() - first - length),
        intervals.rbegin() + static_cast<std::ptrdiff_t>(intervals.size() - first));
    return true;
}

// Whether the interval at `n` and the next keep a breathing rhythm (BreathFit) of the intervals
// before them, or of those after them.
inline bool KeepsBreathing(std::span<const std::int32_t> intervals, std::size_t n)
{
    if (n + 1 >= intervals.size())
        return false;
    const BreathFit before = FitBreathing(intervals, n);
    if (before.breathing() && before.keeps(intervals[n], before.predict(intervals, n))
        && before.keeps(intervals[n + 1], before.predict(intervals, n + 1)))
        return true;
    // Backwards, the next interval comes first.
    const std::size_t length = static_cast<std::size_t>(VrsBreathFit + BreathFit::Order) + 2;
    std::vector<std::int32_t> back;
    if (!Reversed(intervals, n, length, back))
        return false;
    const BreathFit after = FitBreathing(back, length - 2);
    return after.breathing() && after.keeps(back[length - 2], after.predict(back, length - 2))
        && after.keeps(back[length - 1], after.predict(back, length - 1));
}

// Marks as another stretch (0) the normal-to-normal interval that ends at each beat `foreign`
// tells (ShowsNoSinusBeat) and the next one, when the beat comes sooner than the interval before
// it by a tenth (VrsForeignEarlyDivisor) or more and the next is longer than its own: an atrial
// premature beat less than a fifth early, or a fusion beat, with the interval out of it. A sinus
// arrhythmia shortens the cycle as much, and a sinus beat's wave reads low at times; a beat that
// comes on time, or a little early, is taken for a sinus beat whatever its wave. Where the
// interval before is no normal-to-normal one (the margin after an episode, an event, a beat of
// another class, a pause the sinus node runs on across: `across` tells those), the next must be
// longer than the beat's own by a tenth; where the beat's own is none, the next is left out when
// it is longer by a tenth than the one after it (the pause). The first sinus cycle there is still
// unknown, and a pause is no cycle to come sooner than: after a P wave not conducted the node
// beats on at the cycle it left, the breath's fast phase shortening it. In a breathing rhythm
// (BreathFit) a beat whose interval and the next keep the rhythm is its fast phase, not a
// premature beat: there the P wave comes on the T wave before it and reads low.
inline void LeaveOutForeignBeats(std::vector<std::int32_t>& intervals, std::span<const std::uint8_t> foreign,
    std::span<const std::uint8_t> across = {})
{
    // The rhythm is read from the intervals as they came: one beat left out does not hide it from
    // the next.
    const std::vector<std::int32_t> given = intervals;
    const auto sooner = [](std::int64_t shorter, std::int64_t longer) {
        return shorter * VrsForeignEarlyDivisor <= longer * (VrsForeignEarlyDivisor - 1);
    };
    const std::size_t count = std::min(intervals.size(), foreign.size());
    for (std::size_t n = 1; n + 1 < count; ++n) {
        const std::int64_t x = intervals[n], after = intervals[n + 1];
        if (foreign[n] != 0 && x <= 0 && n + 2 < count && after > 0 && intervals[n + 2] > 0
            && sooner(intervals[n + 2], after)) {
            intervals[n + 1] = 0;
            ++n;
            continue;
        }
        const bool cycleBefore = intervals[n - 1] > 0 && !(n - 1 < across.size() && across[n - 1] != 0);
        const std::int64_t before = cycleBefore ? intervals[n - 1] : after;
        if (foreign[n] == 0 || before <= 0 || x <= 0 || after <= x || !sooner(x, before) || KeepsBreathing(given, n))
            continue;
        intervals[n] = 0;
        intervals[n + 1] = 0;
        ++n;
    }
}

// Whether the intervals [from, to) repeat with the breath: each foretold by the BreathFit of the
// intervals before it or by that of those after it, whichever does better (where the stretch
// starts or ends one of them lies over another rhythm, or over a break), the errors 1 /
// VrsBreathDivisor or less of the successive differences of the fits' intervals over the stretch.
// A stretch of which fewer than half have a fit either way does not repeat.
inline bool RepeatsWithBreath(std::span<const std::int32_t> intervals, std::size_t from, std::size_t to)
{
    const std::size_t length = static_cast<std::size_t>(VrsBreathFit + BreathFit::Order) + 1;
    double errors = 0, differences = 0;
    std::size_t fitted = 0;
    std::vector<std::int32_t> back;
    for (std::size_t k = from; k < to; ++k) {
        if (intervals[k] <= 0)
            continue;
        // The better of the fits before and after it: at the rhythm's edge one of them is another's.
        double error = -1, difference = 0;
        const auto take = [&](const BreathFit& fit, double rr, double predicted) {
            if (!fit.Valid || fit.Differences <= 0)
                return;
            // A fit that does not foretell its own intervals foretells no other.
            const double d = fit.Differences * fit.Differences;
            const double e = fit.breathing() ? (rr - predicted) * (rr - predicted) : d;
            if (error < 0 || e * difference < error * d) {
                error = e;
                difference = d;
            }
        };
        const BreathFit before = FitBreathing(intervals, k);
        if (before.Valid)
            take(before, intervals[k], before.predict(intervals, k));
        if (Reversed(intervals, k, length, back)) {
            const BreathFit after = FitBreathing(back, length - 1);
            if (after.Valid)
                take(after, intervals[k], after.predict(back, length - 1));
        }
        if (error < 0)
            continue;
        errors += error;
        differences += difference;
        ++fitted;
    }
    return fitted * 2 >= to - from && errors * VrsBreathDivisor * VrsBreathDivisor <= differences;
}

// Marks as another stretch (0) the normal-to-normal intervals of every irregular stretch, with
// VrsIrregularMargin of them on each side: a stretch is irregular when, of
// VrsIrregularDifferences successive differences of normal-to-normal intervals in a row, half or
// more turn back from the difference before (a longer interval after a shorter one after a longer
// one, or the other way) by a fifth (VrsMaxNnStepDivisor) of the shorter interval or more. Beside a
// fibrillation or flutter episode (`beside` tells per interval that it lies within
// VrsIrregularReach of the episode's margin) every irregular stretch is left out: fibrillation the
// rhythm analysis found late or ended early zigzags beat after beat there, and the beats around
// it, where it starts or ends more regularly, are no more certain to be sinus beats. Elsewhere
// only a stretch that does not repeat with the breath (RepeatsWithBreath) is: a marked breathing
// sinus arrhythmia turns back by a fifth every two or three beats, as fibrillation the rhythm
// analysis missed does, but it repeats with every breath.
inline void LeaveOutIrregularStretches(std::vector<std::int32_t>& intervals, std::span<const std::uint8_t> beside = {},
    std::span<const std::uint8_t> setAside = {})
{
    if (std::any_of(setAside.begin(), setAside.end(), [](std::uint8_t s) { return s != 0; })) {
        // The rhythm read as if the intervals set aside were not there: the sinus node runs on
        // across a pause that a P wave not conducted made, and its rhythm is the stretch's.
        std::vector<std::size_t> at;
        std::vector<std::int32_t> rest;
        std::vector<std::uint8_t> restBeside;
        for (std::size_t n = 0; n < intervals.size(); ++n) {
            if (n < setAside.size() && setAside[n] != 0)
                continue;
            at.push_back(n);
            rest.push_back(intervals[n]);
            if (!beside.empty())
                restBeside.push_back(n < beside.size() ? beside[n] : 0);
        }
        LeaveOutIrregularStretches(rest, restBeside);
        for (std::size_t k = 0; k < at.size(); ++k)
            intervals[at[k]] = rest[k];
        return;
    }
    const std::size_t count = intervals.size();
    const auto window = static_cast<std::size_t>(VrsIrregularDifferences);
    const auto margin = static_cast<std::size_t>(VrsIrregularMargin);
    // Per interval n after a normal-to-normal n - 1: 1 when it turns back from the one before by a
    // fifth of the shorter or more, else 0; -1 where there is no difference.
    std::vector<int> turn(count, -1);
    for (std::size_t n = 1; n < count; ++n) {
        const std::int64_t a = intervals[n - 1], b = intervals[n];
        if (a <= 0 || b <= 0)
            continue;
        const std::int64_t d = b - a;
        const std::int64_t before = n >= 2 && intervals[n - 2] > 0 ? a - intervals[n - 2] : 0;
        turn[n] = std::abs(d) * VrsMaxNnStepDivisor >= std::min(a, b) && d * before < 0 ? 1 : 0;
    }
    // The irregular windows joined where they meet or overlap: [first, last] of the intervals they
    // span.
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    std::size_t run = 0; // differences in a row ending at n
    int turns = 0; // turns among the last `window` of them
    for (std::size_t n = 1; n < count; ++n) {
        if (turn[n] < 0) {
            run = 0;
            turns = 0;
            continue;
        }
        ++run;
        turns += turn[n];
        if (run > window)
            turns -= turn[n - window];
        if (run >= window && static_cast<std::size_t>(turns) * 2 >= window) {
            const std::size_t first = n - window;
            if (!stretches.empty() && first <= stretches.back().second + 1)
                stretches.back().second = n;
            else
                stretches.emplace_back(first, n);
        }
    }
    std::vector<bool> irregular(count, false);
    for (const auto& [first, last] : stretches) {
        const std::size_t from = first - std::min(first, margin);
        const std::size_t to = std::min(count, last + 1 + margin);
        const bool nearEpisode
            = std::any_of(beside.begin() + static_cast<std::ptrdiff_t>(std::min(from, beside.size())),
                beside.begin() + static_cast<std::ptrdiff_t>(std::min(to, beside.size())),
                [](std::uint8_t b) { return b != 0; });
        if (nearEpisode || !RepeatsWithBreath(intervals, first, last + 1))
            std::fill(irregular.begin() + static_cast<std::ptrdiff_t>(from),
                irregular.begin() + static_cast<std::ptrdiff_t>(to), true);
    }
    for (std::size_t n = 0; n < count; ++n)
        if (irregular[n])
            intervals[n] = 0;
}

// Per interval, 1 where it is a pause that no breath makes, 2 where it is a pause the sinus node
// makes itself, else 0: a breath speeds and slows the
// sinus node as a smooth wave, its intervals changing gradually, so that the wave through the two
// intervals on either side of one (a cubic through them) foretells it to within a seventh even
// where a marked swing turns at four beats a breath; an interval longer than that by a fifth
// (VrsPauseDivisor) and longer than both beside it is a pause within the rhythm: a premature P
// wave not conducted (its coupling and one cycle, 1.3 to 1.6 cycles), a beat not conducted, a beat
// missed; between two such pauses of one focus, by an eighth, and by a tenth above both beside it
// (VrsPauseInRhythmDivisor).
// Its interval is no sinus cycle, but the sinus node runs on across it. A neighbour two
// away that is itself such a pause is replaced by the one beside the interval. A pause no breath
// makes is one event within the rhythm, not a zigzag of it: the rhythm is read across it. The
// node's own pause is one of the rhythm's intervals and is judged with them. Where `evidence` is
// given (SinusPOf), only an interval between beats that carry the sinus P wave is a pause: the
// node a premature P wave reset runs on at its cycle, while beside beats that carry other waves
// (flutter, fibrillation), or that tell nothing, a long interval is that rhythm's own.
inline std::vector<std::uint8_t> BreathlessPauses(std::span<const std::int32_t> intervals,
    std::span<const std::uint8_t> paused = {}, const SinusPEvidence* evidence = nullptr)
{
    const std::size_t count = intervals.size();
    std::vector<std::uint8_t> out(count, 0);
    std::vector<std::uint8_t> edge(count, 0);
    const auto at = [&](std::size_t n) { return n < count ? std::int64_t { intervals[n] } : 0; };
    // Whether the interval at `n` lies between beats that carry the sinus P wave (SinusPOf), read
    // on one template: of the four, its own two and one more on each side, two more carry it than
    // carry other waves (three of four where every beat tells), and neither of its own two carries
    // other waves. A sinus beat's wave reads low now and then, and two beats of fibrillation or
    // flutter read sinus by chance now and then; three of four around a pause hardly ever do.
    // Where the rhythm changes at the pause (fibrillation ends, the sinus node takes over), the
    // beat before it is not the node's. Between two pauses of a focus found so, where noise or a
    // wave reading low now and then may leave the beats about one telling little, the beats of
    // the focus's span on either side tell instead (`inRhythm`): two more of them carry the
    // sinus P wave than carry other waves.
    const auto carries = [&](std::size_t n, bool inRhythm) {
        if (evidence == nullptr || n == 0 || n >= evidence->Sinus.size())
            return false;
        const std::size_t reach = inRhythm ? static_cast<std::size_t>(VrsFocusBeats) : 2;
        const std::optional<int> balance
            = evidence->Balance(n - std::min(n, reach), std::min(n + reach - 1, evidence->Sinus.size() - 1));
        if (!balance)
            return false;
        return inRhythm ? *balance >= 0 : *balance >= 2 && evidence->Sinus[n - 1] >= 0 && evidence->Sinus[n] >= 0;
    };
    // Above both neighbours by a tenth and by more than they differ (the one known, where the
    // other is not): another pause, beside which the wave cannot be read.
    const auto standsOut = [&](std::size_t n) {
        std::int64_t a = n > 0 ? at(n - 1) : 0, x = at(n), b = at(n + 1);
        a = a > 0 ? a : b;
        b = b > 0 ? b : a;
        return a > 0 && x - std::max(a, b) > std::abs(a - b) && x * 10 >= std::max(a, b) * 11;
    };
    // Three intervals from `n` on in direction `step`, other pauses passed over, each within
    // 1 / VrsPauseSteadyDivisor of the next.
    const auto steady = [&](std::size_t n, int step) {
        std::int64_t last = 0;
        int taken = 0;
        for (std::size_t m = n; taken < 3 && m < count && at(m) > 0; m += static_cast<std::size_t>(step)) {
            if (m != n && standsOut(m))
                continue;
            if (last > 0 && std::abs(at(m) - last) * VrsPauseSteadyDivisor > std::min(at(m), last))
                return false;
            last = at(m);
            ++taken;
            if (m == 0)
                break;
        }
        return taken == 3;
    };
    // Whether the interval at `n` stands out as a pause; `inRhythm`: it lies between two
    // pauses of a focus, where less above the wave and the cycle will do.
    const auto standsAsPause = [&](std::size_t n, bool inRhythm) {
        // Beside a beat that carries no sinus P wave (flutter, fibrillation) a long interval is
        // that rhythm's own: only one between beats that carry it is a P wave not conducted.
        if (evidence != nullptr && !carries(n, inRhythm))
            return false;
        // Where the list ends within two intervals on one side (its start or end, a loss of
        // signal; a stretch asked alone has no beats before its first), the other side stands
        // for it when its rhythm is steady: a zigzag seen from one side is no rhythm to stand out
        // from. Beside a beat of another kind there is no rhythm to read; two away, the one
        // beside the interval stands for it.
        const bool before = at(n - 1) > 0, after = at(n + 1) > 0;
        const bool edgeBefore = before ? n < 2 || intervals[n - 2] < 0 : intervals[n - 1] < 0;
        const bool edgeAfter = after ? n + 2 >= count || intervals[n + 2] < 0 : n + 1 >= count || intervals[n + 1] < 0;
        if ((!before && !edgeBefore) || (!after && !edgeAfter))
            return false;
        if (!inRhythm && ((edgeBefore && !steady(n + 1, 1)) || (edgeAfter && !steady(n - 1, -1))))
            return false;
        const std::int64_t x = at(n), a = before ? at(n - 1) : at(n + 1), b = after ? at(n + 1) : a;
        // The cycle on both sides: the two beside it nearer each other than to it (an early beat
        // beside a longer interval is no cycle to stand out from). Between two pauses of a focus
        // a tenth above both will do: a node slowing or the breath may move the cycle it resumes
        // at by more than the pause's excess over it.
        if (a <= 0 || b <= 0 || x - std::max(a, b) <= 0
            || (x - std::max(a, b) <= std::abs(a - b) && !(inRhythm && x * 10 >= std::max(a, b) * 11)))
            return false;

        const std::int64_t p0 = before && n >= 2 ? at(n - 2) : 0, q0 = after ? at(n + 2) : 0;
        const std::int64_t p = p0 > 0 && !standsOut(n - 2) ? p0 : a;
        const std::int64_t q = q0 > 0 && !standsOut(n + 2) ? q0 : b;
        // The rhythm on both sides changes gradually, by less than the pause's excess: where it
        // zigzags (fibrillation), a long interval is one of its own.
        const std::int64_t excess = x - std::max(a, b);
        if (std::abs(a - p) >= excess || std::abs(q - b) >= excess)
            return false;
        // The cubic through the intervals at -2, -1, +1 and +2, at 0 (times 6).
        const std::int64_t wave = 4 * (a + b) - p - q;
        const std::int32_t waveDivisor = inRhythm ? VrsPauseInRhythmDivisor : VrsPauseDivisor;
        if (wave <= 0 || x * 6 * waveDivisor < wave * (waveDivisor + 1))
            return false;
        // Far above the wave, less above the cycle will do: the breath's fast phase shortens the
        // cycle before a premature P wave and the one the node resumes at, so that a coupling of
        // 0.3 leaves a pause of 1.17-1.2 cycles, but no breath rises a quarter above its wave. So
        // too between two pauses of a focus: half as much above the cycle.
        const bool sharp = x * 6 * VrsPauseSharpDivisor >= wave * (VrsPauseSharpDivisor + 1);
        const std::int32_t cycleDivisor = inRhythm ? (sharp ? 2 * VrsPauseInRhythmDivisor : VrsPauseInRhythmDivisor)
                                                   : (sharp ? VrsPauseSharpCycleDivisor : VrsPauseCycleDivisor);
        // And above the cycle: the lower middle of the four intervals on either side, other
        // pauses among them left out (a focus that fires every third or fourth beat puts two
        // among the eight). A breath that turns every two or three beats, its swing
        // an eighth of the cycle, sets a peak far above its neighbours but not so far above its
        // mean cycle.
        std::array<std::int64_t, 8> around {};
        std::size_t known = 0;
        for (std::size_t k = 1; k <= 4; ++k) {
            if (n >= k && at(n - k) > 0 && (k == 1 || !standsOut(n - k)))
                around[known++] = at(n - k);
            if (at(n + k) > 0 && (k == 1 || !standsOut(n + k)))
                around[known++] = at(n + k);
        }
        const auto middle = around.begin() + static_cast<std::ptrdiff_t>((known - 1) / 2);
        std::nth_element(around.begin(), middle, around.begin() + static_cast<std::ptrdiff_t>(known));
        return x * cycleDivisor > *middle * (cycleDivisor + 1);
    };
    const auto mark = [&](std::size_t n) {
        out[n] = 1;
        // The list ends within a focus's few beats of it: its next pause may lie beyond.
        bool near = false;
        for (std::size_t k = 1; k <= static_cast<std::size_t>(VrsFocusBeats) && !near; ++k)
            near = n < k || intervals[n - k] < 0 || n + k >= count || intervals[n + k] < 0;
        edge[n] = near ? 1 : 0;
    };
    for (std::size_t n = 1; n < count; ++n)
        if (standsAsPause(n, false))
            mark(n);
    // A focus fires again within a few beats; between two of its pauses, each that near, the
    // breath's fast phase may leave a pause of the same focus less above the wave, and so two
    // such pauses in a row, each between a pause found and the other, and one between the list's
    // end and a pause found (the rhythm on its one side too short to read, the other not steady
    // enough to stand for both); and the first or last of a focus's run, two pauses found in a
    // row on its one side, the sinus rhythm on the other. A pause found so is found as the others
    // are: a run of a focus whose cycle the node moves as it fires (its pauses less above the
    // slowing rhythm the further they lie from the run's clear ones) is followed pause by pause.
    std::vector<std::uint8_t> found = out;
    const auto focusBeats = static_cast<std::size_t>(VrsFocusBeats);
    // Whether `n` stands out as a pause between two of a focus's (asked once each).
    std::vector<std::int8_t> stands(count, -1);
    const auto candidate = [&](std::size_t n) {
        if (n == 0 || n >= count || found[n] != 0)
            return false;
        if (stands[n] < 0)
            stands[n] = standsAsPause(n, true) ? 1 : 0;
        return stands[n] != 0;
    };
    // Whether a pause found lies 2 to VrsFocusBeats intervals from `n` in direction `step`.
    const auto foundNear = [&](std::size_t n, int step) {
        for (std::size_t d = 2; d <= focusBeats; ++d) {
            const std::size_t m = step < 0 ? (n >= d ? n - d : count) : n + d;
            if (m < count && found[m] != 0)
                return true;
        }
        return false;
    };
    const auto joinsFocus = [&](std::size_t n) {
        if (!candidate(n))
            return false;
        const bool before = foundNear(n, -1), after = foundNear(n, 1);
        bool pairBefore = false, pairAfter = false; // the other of two, the found one beyond it
        bool runBefore = false, runAfter = false; // two found ones in a row on that side
        for (std::size_t d = 2; d <= focusBeats; ++d) {
            pairBefore = pairBefore || (n >= d && candidate(n - d) && foundNear(n - d, -1));
            pairAfter = pairAfter || (n + d < count && candidate(n + d) && foundNear(n + d, 1));
            runBefore = runBefore || (n >= d && found[n - d] != 0 && foundNear(n - d, -1));
            runAfter = runAfter || (n + d < count && found[n + d] != 0 && foundNear(n + d, 1));
        }
        // The list's end within two intervals on one side: the focus's pauses on the other stand.
        const bool endBefore = n < 3 || intervals[n - 1] < 0 || intervals[n - 2] < 0;
        const bool endAfter = n + 2 >= count || intervals[n + 1] < 0 || intervals[n + 2] < 0;
        return (before && after) || (before && pairAfter) || (pairBefore && after) || (endBefore && after)
            || (before && endAfter) || runBefore || runAfter;
    };
    // Only within two of a focus's spans of a pause found can an interval join it. One sweep asks
    // every such interval, then each pause found asks those around it again, until none is found
    // (each interval asked at most once for each pause found within that reach: the work stays
    // linear). Finding only adds, so the order of asking does not change what is found.
    const std::size_t reach = 2 * focusBeats;
    std::vector<std::size_t> ask;
    const auto join = [&](std::size_t n) {
        mark(n);
        found[n] = 1;
        for (std::size_t m = n - std::min(n, reach); m <= n + reach && m < count; ++m)
            if (found[m] == 0)
                ask.push_back(m);
    };
    std::size_t lastFound = count, nextFound = 1; // the last found before the sweep's interval, the next after
    for (std::size_t n = 1; n < count; ++n) {
        if (found[n] != 0) {
            lastFound = n;
            continue;
        }
        while (nextFound < count && (nextFound <= n || found[nextFound] == 0))
            ++nextFound;
        const bool near
            = (lastFound < count && n - lastFound <= reach) || (nextFound < count && nextFound - n <= reach);
        if (near && joinsFocus(n)) {
            join(n);
            lastFound = n;
        }
    }
    while (!ask.empty()) {
        const std::size_t n = ask.back();
        ask.pop_back();
        if (found[n] == 0 && joinsFocus(n))
            join(n);
    }
    // Pauses the sinus node makes itself (2): a vagal surge lengthens the cycle at once and lets
    // it come back over several beats, so that the node beats slower after its pauses than before
    // them, whereas the node that a premature P wave reset runs on at the cycle it left, the
    // breath moving it either way, and a focus that fires once fires again within a few beats.
    // The pauses VrsPauseChain intervals apart or nearer form a group, the node's when the
    // VrsPauseSide intervals after its pauses are longer by 1 / VrsPauseStepDivisor or more than
    // the VrsPauseSide before them, all added up (other pauses among them passed over), and by
    // more than twice what those before them are longer than the VrsPauseSide before those: a
    // vagal surge slows the node at its pause, while a node slowing of its own (its rate moving
    // to another) slows as much before a focus's pauses as across them. A pause
    // alone is the node's too when the rhythm around it swings so far (withinSwing): there one
    // pause tells no focus from the node, and the series keeps what it cannot tell. Not a
    // group of VrsFocusPauses or more that come every VrsFocusBeats intervals or sooner on the
    // average, though: added up, such sides are the cycle before the group's first pause and
    // after its last, which drifts over the run. And a group whose list ends within VrsFocusBeats
    // intervals of its first or last pause is judged as going on beyond.
    const auto side = static_cast<std::size_t>(VrsPauseSide);
    const auto chain = static_cast<std::size_t>(VrsPauseChain);
    // The sum of the `side` intervals from `n` on in direction `step` that are no pause, the
    // first `skip` of them passed over, 0 where the run breaks first.
    const auto sum = [&](std::size_t n, int step, std::size_t skip = 0) {
        std::int64_t total = 0;
        std::size_t taken = 0;
        for (std::size_t m = n; taken < skip + side && m < count && at(m) > 0; m += static_cast<std::size_t>(step)) {
            if (out[m] == 0) {
                total += taken >= skip ? at(m) : 0;
                ++taken;
            }
            if (m == 0 && step < 0)
                break;
        }
        return taken == skip + side ? total : 0;
    };
    // Whether the pause at `n` rises above the highest of the VrsPauseEnvelope intervals on either
    // side (other pauses left out) by VrsPauseSwings times their spread or less: the node that
    // swings so far beat to beat may pause so far once; a rhythm that steady does not, and the
    // node that runs on after it at the cycle it left was reset by a P wave not conducted. Too
    // few intervals known tell nothing.
    const auto withinSwing = [&](std::size_t n) {
        std::int64_t highest = 0, lowest = 0;
        std::size_t known = 0;
        const auto reach = static_cast<std::size_t>(VrsPauseEnvelope);
        for (std::size_t m = n - std::min(n, reach); m <= n + reach && m < count; ++m) {
            // Another pause, standing out from its neighbours or with none known beside it (the
            // list's end on one side, a beat of another kind on the other), is no swing of the
            // rhythm.
            if (m == n || at(m) <= 0 || out[m] != 0 || standsOut(m) || (at(m - 1) <= 0 && at(m + 1) <= 0))
                continue;
            highest = known == 0 ? at(m) : std::max(highest, at(m));
            lowest = known == 0 ? at(m) : std::min(lowest, at(m));
            ++known;
        }
        return known < reach || at(n) - highest <= (highest - lowest) * VrsPauseSwings;
    };
    std::vector<std::size_t> group;
    std::vector<std::size_t> gaps; // between the pauses of a group, its storage reused from group to group
    std::int64_t before = 0, after = 0, earlier = 0;
    const auto close = [&] {
        if (group.empty())
            return;
        // A group the list's end may cut may go on beyond it.
        const bool cut = edge[group.front()] != 0 || edge[group.back()] != 0;
        const bool focus = (group.size() >= VrsFocusPauses || cut)
            && group.back() - group.front() <= static_cast<std::size_t>(VrsFocusBeats) * (group.size() - 1);
        const bool slows = before > 0 && after * VrsPauseStepDivisor >= before * (VrsPauseStepDivisor + 1)
            && after - before > 2 * (before - earlier);
        if (!focus && (slows || (group.size() == 1 && withinSwing(group.front()))))
            for (std::size_t n : group)
                out[n] = out[n] == 1 ? 2 : out[n];
        // Between beats that carry the sinus P wave, a pause alone, or pauses further apart than a
        // focus's on the whole, may be the node's own (a sinus arrest) as well as P waves not
        // conducted hidden in the T wave: timing and the beats cannot tell them, and the series
        // keeps what it cannot tell. Only one under one and a half cycles, though, as the sinus
        // cycle stays (SinusIntervals): one of two cycles is a beat dropped.
        std::size_t apart = 0; // the median of the intervals between the group's pauses
        if (group.size() > 1) {
            gaps.clear();
            for (std::size_t k = 1; k < group.size(); ++k)
                gaps.push_back(group[k] - group[k - 1]);
            std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
            apart = gaps[gaps.size() / 2];
        }
        if (!focus && (group.size() < VrsFocusPauses || apart > focusBeats))
            for (std::size_t n : group)
                if (out[n] == 1 && carries(n, false) && at(n) * 2 < at(n - 1) * 3)
                    out[n] = 2;
        group.clear();
        before = after = earlier = 0;
    };
    for (std::size_t n = 1; n < count; ++n) {
        // A pause the rhythm analysis marked (its interval another stretch) is one of the group
        // too: the shorter pauses of the same focus are not alone beside it.
        const bool marked = n < paused.size() && paused[n] != 0 && intervals[n] == 0;
        if (out[n] != 1 && !marked)
            continue;
        if (!group.empty() && n - group.back() > chain)
            close();
        group.push_back(n);
        if (marked)
            continue;
        const std::int64_t b = sum(n - 1, -1), a = sum(n + 1, 1), e = sum(n - 1, -1, side);
        if (b > 0 && a > 0) {
            before += b;
            after += a;
            earlier += e > 0 ? e : b;
        }
    }
    close();
    return out;
}

// Per interval, 1 where it lies in a stretch whose intervals fall into whole ratios of one short
// cycle, else 0: atrial flutter conducted 2:1 with a 4:1 now and then, whose short intervals are
// two flutter waves and whose long ones exactly twice them. A breath never doubles an interval
// between two alike; a single doubled interval is a beat missed or a pause, but doubled intervals
// that come again and again with the same short cycle between them are a conduction ratio. The
// stretch: the intervals within 1 / VrsWholeRatioDivisor of the short cycle, or of twice it, about
// two or more doubled intervals VrsWholeRatioReach apart or nearer, as far again beyond the first
// and the last, and the interval on each side of it (the change into that rhythm and out of it).
// A sinus node that drops a beat now and then (a sinoatrial or an AV block, beats the detection
// missed) doubles intervals as often, and its beats carry the sinus P wave: a stretch where
// more of the beats that tell carry it (`evidence`, SinusPOf) than do not is the sinus node's,
// and its doubled intervals are judged as any pause is. Where the beats tell nothing, or the
// likeness template was learnt afresh within the stretch (the flutter's own waves may have
// taught it), the timing decides.
inline std::vector<std::uint8_t> WholeRatioStretches(
    std::span<const std::int32_t> intervals, const SinusPEvidence* evidence = nullptr)
{
    // Whether the beats of the intervals [from, to] carry the sinus P wave.
    const auto sinus = [&](std::size_t from, std::size_t to) {
        const std::optional<int> balance
            = evidence != nullptr ? evidence->Balance(from - std::min<std::size_t>(from, 1), to) : std::nullopt;
        return balance && *balance > 0;
    };
    const std::size_t count = intervals.size();
    std::vector<std::uint8_t> out(count, 0);
    const auto near = [](std::int64_t v, std::int64_t to) { return std::abs(v - to) * VrsWholeRatioDivisor <= to; };
    const auto reach = static_cast<std::size_t>(VrsWholeRatioReach);
    std::size_t n = 1;
    std::size_t scanned = 0; // the intervals before this were scanned: no run reaches back over them
    std::vector<std::size_t> doubled; // of the run at hand, its storage reused from run to run
    while (n + 1 < count) {
        const std::int64_t a = intervals[n - 1], x = intervals[n], b = intervals[n + 1];
        if (a <= 0 || b <= 0 || x <= 0 || !near(a, b) || !near(x, a + b)) {
            ++n;
            continue;
        }
        // The run of intervals at the short cycle or twice it around this doubled one, and the
        // doubled ones in it.
        const std::int64_t cycle = (a + b) / 2;
        const auto fits = [&](std::int64_t v) { return v > 0 && (near(v, cycle) || near(v, 2 * cycle)); };
        std::size_t first = n, last = n;
        while (first > scanned && fits(intervals[first - 1]))
            --first;
        while (last + 1 < count && fits(intervals[last + 1]))
            ++last;
        doubled.clear();
        for (std::size_t k = first; k <= last; ++k)
            if (near(intervals[k], 2 * cycle))
                doubled.push_back(k);
        for (std::size_t g = 0; g < doubled.size();) {
            std::size_t h = g;
            while (h + 1 < doubled.size() && doubled[h + 1] - doubled[h] <= reach)
                ++h;
            if (h > g) {
                const std::size_t from = doubled[g] - std::min(doubled[g] - first, reach);
                const std::size_t to = std::min(last, doubled[h] + reach);
                const std::size_t begin = from - std::min<std::size_t>(from, 1), end = std::min(count - 1, to + 1);
                if (!sinus(begin, end))
                    for (std::size_t k = begin; k <= end; ++k)
                        out[k] = 1;
            }
            g = h + 1;
        }
        scanned = last + 1;
        n = last + 2;
    }
    return out;
}

// Which normal-to-normal intervals are NN intervals (the header's NN rule): the sinus cycle
// followed over the intervals of a beat list by what the beats around each interval show.
// `intervals` holds, per beat, the length of the interval that ends at it when that is a
// normal-to-normal interval (IsNnInterval), 0 when the stretch is another one (another class, an
// event), and -1 where there is none to compare across (the first beat, a break of the list, an
// interval beyond the limit or of 0).
//
// A sinus node changes its cycle by a fifth and more from one beat to the next in a sinus
// arrhythmia, so the length of an interval alone tells little; what is no sinus cycle shows in the
// beats after it. An early beat (an ectopic beat taken for a normal one) is followed by the pause
// that makes up for it, which holds the beat's coupling to the sinus node and is no cycle either,
// or by the next beat of an ectopic run; a noise spike taken for a beat splits one cycle in two;
// a beat not detected leaves an interval of about two cycles. A change of rate that the next beat
// keeps is the sinus node's, whichever way it goes, but for a jump far faster than the cycle and
// than the sinus node went of late (VrsSinusJumpPercent), which a supraventricular tachycardia
// makes, not the sinus node. The cycle is the last NN interval; at the
// start of a run it is the median of the first three intervals (the longer of two), so that a
// disturbance there does not set it. Irregular stretches are left out first
// (LeaveOutIrregularStretches), then the beats `foreign` tells with their timing
// (LeaveOutForeignBeats); `foreign` holds per beat what the beats around it show
// (ShowsNoSinusBeat), none when empty, and `beside` per beat whether its interval lies beside a
// fibrillation or flutter episode (NnCover::besideEpisode), none when empty, and `paused` per beat
// whether a pause event of the rhythm analysis meets its interval (NnCover::pauseMeets), none when
// empty; `evidence` per beat whether it carries the sinus P wave (SinusPOf), which decides the
// whole ratios and the pauses: where none is given, or no beat's likeness is known (beats from
// elsewhere), the timing alone decides them.
inline std::vector<bool> SinusIntervals(std::span<const std::int32_t> given, std::span<const std::uint8_t> foreign = {},
    std::span<const std::uint8_t> beside = {}, std::span<const std::uint8_t> paused = {},
    const SinusPEvidence* evidence = nullptr)
{
    evidence = evidence != nullptr && evidence->Told ? evidence : nullptr;
    std::vector<std::int32_t> intervals(given.begin(), given.end());
    // No breath: a stretch of whole ratios of one short cycle, and a pause the sinus node runs
    // on across. The node's own pause stays in the series, so the rhythm is judged with it: set
    // aside, the longest intervals of fibrillation, which stand out as such pauses do, took its
    // largest turns with them and the rest passed for a breath.
    const std::vector<std::uint8_t> ratios = WholeRatioStretches(given, evidence);
    const std::vector<std::uint8_t> pauses = BreathlessPauses(given, paused, evidence);
    std::vector<std::uint8_t> acrossPauses(pauses.size(), 0);
    for (std::size_t n = 0; n < intervals.size(); ++n) {
        if (ratios[n] != 0)
            intervals[n] = 0;
        acrossPauses[n] = pauses[n] == 1 ? 1 : 0;
    }
    LeaveOutIrregularStretches(intervals, beside, acrossPauses);
    // An early beat is told by the longer interval after it, pause or not.
    LeaveOutForeignBeats(intervals, foreign, acrossPauses);
    for (std::size_t n = 0; n < intervals.size(); ++n)
        if (pauses[n] == 1 && intervals[n] > 0)
            intervals[n] = 0;
    const std::size_t count = intervals.size();
    std::vector<bool> keep(count, false);
    const auto near = [](std::int64_t rr, std::int64_t to) { return std::abs(rr - to) * VrsMaxNnStepDivisor <= to; };
    const auto at = [&](std::size_t n) { return n < count ? std::max(intervals[n], 0) : 0; };
    std::int32_t cycle = 0;
    std::int32_t jumps = 0; // intervals left out in a row as a jump from the cycle
    // The shortest of the last VrsRecentNn NN intervals: (its number among them, its length),
    // ascending in both.
    std::deque<std::pair<std::size_t, std::int32_t>> fastest;
    std::size_t kept = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const std::int32_t x = intervals[n];
        if (x <= 0) {
            cycle = x < 0 ? 0 : cycle;
            continue;
        }
        const std::int32_t y = at(n + 1); // the next normal-to-normal interval, 0 for none
        if (cycle == 0) {
            std::int32_t first[3] = { x, y, y > 0 ? at(n + 2) : 0 };
            const auto known
                = static_cast<std::size_t>(std::count_if(first, first + 3, [](std::int32_t v) { return v > 0; }));
            std::sort(first, first + 3, std::greater<>());
            cycle = first[(known - 1) / 2];
        }
        // A faster rate that lasts but comes at once, VrsSinusJumpPercent of the cycle or less and
        // faster than the sinus node went of late, is no sinus node's: it speeds up over beats, a
        // supraventricular tachycardia starts so. The way back from a halved rate (a 2:1 block)
        // is no jump.
        const bool jump = std::int64_t { x } * 100 <= std::int64_t { cycle } * VrsSinusJumpPercent
            && (fastest.empty()
                || std::int64_t { x } * 100 <= std::int64_t { fastest.front().second } * VrsRecentJumpPercent);
        bool nn = near(x, cycle) || (y > 0 && near(y, x));
        // A jump is never within a fifth of the cycle, so only a lasting rate reaches here; once it
        // has lasted VrsCycleMemory jumps it is the sinus node's after all (the cycle was learnt
        // long before, and the rate moved while other beats came).
        if (nn && jump)
            nn = ++jumps > VrsCycleMemory;
        if (!nn && x < cycle) {
            // An early beat whose faster rate does not last: no sinus beat, and the interval out
            // of it (its pause, the rest of a cycle split in two, or the next beat of an ectopic
            // run) is none either.
            if (y > 0)
                ++n;
            continue;
        } else if (!nn) {
            // A late beat: a beat missed before it when it is one and a half cycles or more.
            nn = y > 0 && std::int64_t { x } * 2 < std::int64_t { cycle } * 3;
        }
        keep[n] = nn;
        if (nn) {
            cycle = x;
            jumps = 0;
            while (!fastest.empty() && fastest.back().second >= x)
                fastest.pop_back();
            fastest.emplace_back(kept, x);
            ++kept;
            while (fastest.front().first + static_cast<std::size_t>(VrsRecentNn) < kept)
                fastest.pop_front();
        }
    }
    return keep;
}

// Tells, for stretches asked in ascending order of their ends, whether one of the events (in start
// order), widened by `margin` samples on both sides, meets the stretch. `at(i)` gives event i or
// null.
class EventCover
{
public:
    explicit EventCover(std::int32_t margin = 0)
        : m_margin(std::max(margin, 0))
    {
    }

    template <typename EventAt> bool meets(std::int32_t from, std::int32_t to, std::int32_t count, EventAt&& at)
    {
        while (m_next < count) {
            const TViolate* e = at(m_next);
            if (e != nullptr) {
                if (std::int64_t { e->Start } - m_margin > to)
                    break;
                m_coveredTo = std::max<std::int64_t>(m_coveredTo, std::int64_t { e->End } + m_margin);
            }
            ++m_next;
        }
        return m_coveredTo >= from;
    }

private:
    std::int64_t m_margin;
    std::int32_t m_next = 0;
    std::int64_t m_coveredTo = INT64_MIN; // the latest end of the events started so far
};

// What keeps the stretch from one beat to the next from being an NN interval besides the beats
// themselves: a rhythm event (a pause, an artefact or a signal loss lies between its two beats and
// covers neither), an atrial fibrillation or flutter episode of the base rhythm (it covers its
// beats) with the margin around it (VrsEpisodeMargin), or a segment of a base rhythm that is not
// the sinus node's (VrsNotSinusRhythm). Asked for stretches in ascending order of their ends.
class NnCover
{
public:
    NnCover(const TViolate* const* events, std::int32_t eventCount, const TViolate* rhythms, std::int32_t rhythmCount)
        : m_events(events)
        , m_eventCount(events != nullptr ? std::max(eventCount, 0) : 0)
        , m_rhythms(rhythms)
        , m_rhythmCount(rhythms != nullptr ? std::max(rhythmCount, 0) : 0)
    {
    }

    bool eventMeets(std::int32_t from, std::int32_t to)
    {
        return m_eventCover.meets(from, to, m_eventCount, [&](std::int32_t i) { return m_events[i]; });
    }
    // A pause event meets the stretch: the rhythm analysis found a pause there.
    bool pauseMeets(std::int32_t from, std::int32_t to)
    {
        return m_pauseCover.meets(from, to, m_eventCount, [&](std::int32_t i) {
            return m_events[i] != nullptr && m_events[i]->Type == formats::ViolatePause ? m_events[i] : nullptr;
        });
    }
    // An episode or its margin meets the stretch: no NN interval.
    bool episodeMeets(std::int32_t from, std::int32_t to)
    {
        return m_episodeCover.meets(from, to, m_rhythmCount, [&](std::int32_t i) { return episodeAt(i); });
    }
    // The episode itself meets the stretch (its margin aside): the time fibrillation or flutter
    // took.
    bool episodeItselfMeets(std::int32_t from, std::int32_t to)
    {
        return m_episodeItselfCover.meets(from, to, m_rhythmCount, [&](std::int32_t i) { return episodeAt(i); });
    }
    // The stretch lies within VrsIrregularReach of an episode's margin, where an irregular stretch
    // is left out whatever it repeats (LeaveOutIrregularStretches).
    bool besideEpisode(std::int32_t from, std::int32_t to)
    {
        return m_besideCover.meets(from, to, m_rhythmCount, [&](std::int32_t i) { return episodeAt(i); });
    }
    // A segment of a rhythm that is not the sinus node's (VrsNotSinusRhythm) meets the stretch.
    bool otherRhythmMeets(std::int32_t from, std::int32_t to)
    {
        return m_otherRhythmCover.meets(from, to, m_rhythmCount,
            [&](std::int32_t i) { return VrsNotSinusRhythm(m_rhythms[i].Type) ? &m_rhythms[i] : nullptr; });
    }

private:
    const TViolate* episodeAt(std::int32_t i) const
    {
        return VrsLeavesOut(m_rhythms[i].Type) ? &m_rhythms[i] : nullptr;
    }

    const TViolate* const* m_events;
    std::int32_t m_eventCount;
    const TViolate* m_rhythms;
    std::int32_t m_rhythmCount;
    EventCover m_eventCover;
    EventCover m_pauseCover;
    EventCover m_episodeCover { VrsEpisodeMargin };
    EventCover m_episodeItselfCover;
    EventCover m_besideCover { VrsEpisodeMargin + VrsIrregularReach };
    EventCover m_otherRhythmCover;
};

// The beats of one span, their rhythm events and the study's base rhythm, as a parameter record
// names them.
struct Span
{
    const TComplex* const* Complexes = nullptr;
    std::int32_t ComplexCount = 0;
    const TViolate* const* Events = nullptr;
    std::int32_t EventCount = 0;
    const TViolate* Rhythms = nullptr;
    std::int32_t RhythmCount = 0;
};
Span SpanOf(const _vrs_init_struct& params);

// How much of a span its intervals cover, its NN intervals and the intervals that fibrillation or
// flutter episodes left out, in samples.
struct IntervalTimes
{
    std::int64_t Interval = 0;
    std::int64_t Nn = 0;
    std::int64_t Episode = 0;
};

// Calls `visit(rr, position, adjacent)` for every NN interval of the span in order; `adjacent`
// tells that the previous call was the NN interval of the beat before. `broken()` is called where
// a run of adjacent NN intervals ends. `times` gathers how much of the span was used.
template <typename Visit, typename Broken>
void ForEachNn(const Span& span, Visit&& visit, Broken&& broken, IntervalTimes& times)
{
    // The normal-to-normal intervals first: which of them are NN depends on the beats after them.
    NnCover cover(span.Events, span.EventCount, span.Rhythms, span.RhythmCount);
    std::vector<std::int32_t> intervals(static_cast<std::size_t>(span.ComplexCount), -1);
    std::vector<std::uint8_t> beside(static_cast<std::size_t>(span.ComplexCount), 0);
    std::vector<std::uint8_t> paused(static_cast<std::size_t>(span.ComplexCount), 0);
    const TComplex* previous = nullptr;
    for (std::int32_t i = 0; i < span.ComplexCount; ++i) {
        const TComplex* c = span.Complexes[i];
        if (c != nullptr && previous != nullptr) {
            const std::int64_t length = std::max<std::int64_t>(0, std::int64_t { c->Position } - previous->Position);
            const bool event = cover.eventMeets(previous->Position, c->Position);
            const bool episode = cover.episodeMeets(previous->Position, c->Position);
            const bool rhythm = cover.otherRhythmMeets(previous->Position, c->Position);
            intervals[static_cast<std::size_t>(i)]
                = SinusIntervalEntry(IsNnInterval(previous->Class, c->Class, c->Rr, event || episode || rhythm), c->Rr);
            times.Interval += length;
            times.Episode += cover.episodeItselfMeets(previous->Position, c->Position) ? length : 0;
            beside[static_cast<std::size_t>(i)] = cover.besideEpisode(previous->Position, c->Position) ? 1 : 0;
            paused[static_cast<std::size_t>(i)] = cover.pauseMeets(previous->Position, c->Position) ? 1 : 0;
        }
        previous = c;
    }
    std::vector<BeatMarks> marks(static_cast<std::size_t>(span.ComplexCount));
    for (std::int32_t i = 0; i < span.ComplexCount; ++i)
        if (span.Complexes[i] != nullptr)
            marks[static_cast<std::size_t>(i)] = MarksOf(*span.Complexes[i]);
    const auto marksAt = [&](std::size_t i) { return span.Complexes[i] != nullptr ? &marks[i] : nullptr; };
    const std::vector<std::uint8_t> foreign = ForeignBeats(marks.size(), marksAt);
    const SinusPEvidence evidence = SinusPOf(marks.size(), marksAt);
    const std::vector<bool> keep = SinusIntervals(intervals, foreign, beside, paused, &evidence);
    previous = nullptr;
    bool adjacent = false;
    for (std::int32_t i = 0; i < span.ComplexCount; ++i) {
        const TComplex* c = span.Complexes[i];
        const bool nn = c != nullptr && keep[static_cast<std::size_t>(i)];
        if (nn) {
            times.Nn += std::max<std::int64_t>(0, std::int64_t { c->Position } - previous->Position);
            visit(static_cast<std::int32_t>(c->Rr), c->Position, adjacent);
        } else if (adjacent) {
            broken();
        }
        adjacent = nn;
        previous = c;
    }
    if (adjacent)
        broken();
}

} // namespace hevra
