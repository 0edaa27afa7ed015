#include "outside/rhythm/regime.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "formats/violate.h"

namespace rhythm {
namespace {

constexpr std::size_t BlockBeats = 8;
constexpr std::size_t WindowBefore = 12; // the window of a block: 12 beats before it ..
constexpr std::size_t WindowAfter = 12; // .. its own 8 .. 12 after it: 32 beats
constexpr int EnterIrregularity = 70; // per mille
constexpr int RegularBelow = 45; // per mille: a regular rhythm (the junctional test)
constexpr std::size_t FibrillationReach = 8; // blocks each side: about a minute and a half in all
constexpr std::size_t FlutterReach = 4; // blocks each side (flutter windows)
constexpr std::size_t RatioChanges = 4; // in a window, for the flutter vote
constexpr int MinConducted = 8;
// Lags of the irregularity: the patterns of extrasystoles (bigeminy, trigeminy) repeat within
// them, fibrillation never does.
constexpr std::size_t MaxLag = 3;
// Turning points among successive intervals, per mille of the triples: two thirds in a random
// sequence such as fibrillation (with a standard deviation of about 8 % over a window), far
// fewer in a breathing sinus arrhythmia, which rises and falls over several beats (two turns in
// a breath of five beats or more). The mark lies three standard deviations below two thirds.
constexpr int RandomTurns = 430;
constexpr double WhiteNoiseLimit = 13.28; // chi-square, 4 degrees of freedom, 99th percentile
constexpr std::int32_t MinFibrillation = 7500; // samples: half a minute
// A window shows sinus P waves when its supraventricular beats' atrial likeness (recog.h) is at
// least 0.7 at the tenth percentile: nine beats in ten have a wave like the sinus template.
constexpr int SteadyAtrialPercentile = 10;
constexpr std::int32_t SinusAtrialLikeness = 70; // hundredths of correlation
// Frequent atrial extrasystoles (sinusAtrialWaves): at least a quarter of the beats carry the sinus
// wave, and the median interval before them is at least a quarter longer than before the others.
constexpr std::size_t SinusWaveShare = 4;
constexpr std::int64_t SinusWaveLonger = 125; // per cent
// .. and those intervals are as steady as a sinus rhythm: their middle half within a tenth of
// their median (in fibrillation the long intervals are as scattered as the short ones).
constexpr std::int64_t SinusWaveSpread = 10; // per cent
// .. or, for a sinus node that wanders, the sinus waves as clear as the template itself.
constexpr std::int32_t ClearSinusLikeness = 90; // hundredths of correlation
constexpr std::int32_t RegimeTachycardiaRr = 150; // 100 per minute
constexpr std::int32_t BradycardiaRr = 250; // 60 per minute
constexpr std::size_t MinSinusBlocks = 3;
// A flutter whose block changes in steps shows each multiple for a tenth of a window at least.
constexpr std::size_t StepShare = 10;
// The borders of a fibrillation or flutter stretch (WidenFibrillation): a sinus rhythm is steady
// over this many cycles, their longest within this share (per cent) of their shortest; a beat
// whose atrial wave correlates negatively with the usual one has no sinus P wave; and the
// irregular response reaches at most five blocks past the stretch (the vote over the windows
// around a block lags a couple of blocks behind the arrhythmia, more where a flutter conducts at
// one steady ratio for a while).
constexpr std::size_t SteadyIntervals = 4;
constexpr std::int64_t SteadySpread = 15;
constexpr std::int32_t UnlikeSinusWave = 0;
constexpr std::size_t BorderBeats = 5 * BlockBeats;
// The highest multiple of its atrial cycle that a flutter's varying block conducts at.
constexpr std::int32_t MaxFlutterBlock = 4;

enum class Label : std::uint8_t
{
    Unknown, // too few conducted intervals: as the neighbours
    Supraventricular, // sinus or another organised supraventricular rhythm (kind in Stats)
    Paced,
    Ventricular,
    Undetermined,
};

struct Stats
{
    Label label = Label::Unknown;
    std::int16_t kind = formats::RhythmSinus; // the kind when not fibrillating
    int irregularity = -1; // per mille over all conducted intervals, -1 unknown
    bool fibrillationLike = false;
    bool quantized = false; // conducted intervals on whole multiples of one atrial cycle
    bool changing = false; // .. their multiple changing often (Multiples::changes)
};

// Percentile of a scratch list (sorted in place).
std::int32_t percentile(std::vector<std::int32_t>& v, int percent)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t at = std::min(v.size() - 1, v.size() * static_cast<std::size_t>(percent) / 100);
    return v[at];
}

// The smallest over lags 1-3 of the median absolute difference of intervals that many places
// apart, per mille of their mean; 0 in `seq` marks a missing interval. -1 when not enough data.
int irregularity(const std::vector<std::int32_t>& seq, std::vector<std::int32_t>& scratch)
{
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (std::int32_t v : seq)
        if (v > 0) {
            sum += v;
            ++count;
        }
    if (count < MinConducted || sum <= 0)
        return -1;
    int best = -1;
    for (std::size_t lag = 1; lag <= MaxLag; ++lag) {
        scratch.clear();
        for (std::size_t j = 0; j + lag < seq.size(); ++j)
            if (seq[j] > 0 && seq[j + lag] > 0)
                scratch.push_back(std::abs(seq[j + lag] - seq[j]));
        if (scratch.size() < 4)
            continue;
        const std::int64_t median = percentile(scratch, 50);
        const int value = static_cast<int>(median * 1000 * count / sum);
        best = best < 0 ? value : std::min(best, value);
    }
    return best;
}

// Turning points per mille of the triples of successive intervals; -1 with fewer than 8 triples.
// Triples with two equal neighbours neither turn nor go on (the intervals of a flutter with a
// varying block take a few values only) and are not counted.
int turningPoints(const std::vector<std::int32_t>& seq)
{
    int triples = 0;
    int turns = 0;
    for (std::size_t j = 1; j + 1 < seq.size(); ++j) {
        if (seq[j - 1] <= 0 || seq[j] <= 0 || seq[j + 1] <= 0)
            continue;
        const std::int64_t up = seq[j] - seq[j - 1];
        const std::int64_t down = seq[j + 1] - seq[j];
        if (up == 0 || down == 0)
            continue;
        ++triples;
        turns += up * down < 0 ? 1 : 0;
    }
    return triples < 8 ? -1 : turns * 1000 / triples;
}

// Whether successive intervals look uncorrelated, as in fibrillation: the Box-Pierce statistic
// over lags 1-4 (the window's size times the sum of the squared autocorrelations) stays below the
// 99th percentile of its chi-square distribution with 4 degrees of freedom. A breathing sinus
// arrhythmia (a breath of 3 to 8 beats) and the patterns of extrasystoles are strongly
// correlated at one of these lags. Unknown (true) with too few intervals.
bool uncorrelated(const std::vector<std::int32_t>& seq)
{
    double sum = 0;
    int count = 0;
    for (std::int32_t v : seq)
        if (v > 0) {
            sum += v;
            ++count;
        }
    if (count < MinConducted)
        return true;
    const double mean = sum / count;
    double variance = 0;
    for (std::int32_t v : seq)
        if (v > 0)
            variance += (v - mean) * (v - mean);
    if (variance <= 0)
        return false; // perfectly regular
    double q = 0;
    for (std::size_t lag = 1; lag <= 4; ++lag) {
        double c = 0;
        for (std::size_t j = 0; j + lag < seq.size(); ++j)
            if (seq[j] > 0 && seq[j + lag] > 0)
                c += (seq[j] - mean) * (seq[j + lag] - mean);
        const double r = c / variance;
        q += r * r;
    }
    return q * count < WhiteNoiseLimit;
}

// An interval is `k` atrial cycles long: within 3 % (at least 3 samples), or `loosely` within 4 %
// (at least 5 samples, 20 ms). The node conducts a wave that comes soon after its last beat more
// slowly, so that where the ratio changes in steps a 2:1 interval after a longer one runs some 20 ms
// past its multiple and the one after it falls short.
bool onMultiple(std::int32_t interval, std::int32_t cycle, std::int32_t k, bool loosely = false)
{
    return std::abs(interval - k * cycle) * 100
        <= (loosely ? std::max(500, 4 * k * cycle) : std::max(300, 3 * k * cycle));
}

// The whole multiples of one atrial cycle that a window's conducted intervals fall on.
struct Multiples
{
    std::int32_t cycle = 0; // samples
    std::int32_t shortest = 0, longest = 0; // the multiples used
    std::size_t changes = 0; // times one interval on a multiple follows one on another
    // Of the triples of successive intervals on multiples, those whose middle one is on another
    // multiple than its neighbours, which are on one: a bigeminy's short-long pairs.
    std::size_t triples = 0, alternations = 0;
    // Two successive intervals both on a multiple longer than the shortest.
    std::size_t longerPairs = 0;

    // The multiples alternate (nine triples in ten, of 8 at least) as the coupling and the return
    // cycle of a bigeminy do; a flutter's block that changes at random seldom keeps to that.
    bool Alternating() const { return triples >= 8 && alternations * 10 >= triples * 9; }
    // No two longer intervals come in a row: single pauses within a rhythm on the shortest.
    bool SinglePauses() const { return longerPairs == 0; }
};

// Atrial flutter with a varying block: the conducted intervals lie on whole multiples (2 or more)
// of one atrial cycle of 160-280 ms, using at least two different multiples, each for at least
// 1 / `share` of the intervals (which, when `found` is given, it receives).
bool quantized(
    const std::vector<std::int32_t>& seq, std::size_t share = 5, Multiples* found = nullptr, bool loosely = false)
{
    std::size_t total = 0;
    for (std::int32_t v : seq)
        total += v > 0 ? 1 : 0;
    if (total < static_cast<std::size_t>(MinConducted))
        return false;
    for (std::int32_t cycle = 40; cycle <= 70; ++cycle) {
        std::size_t hits = 0, misses = 0;
        std::size_t perMultiple[9] = {};
        // A tenth of the intervals off the multiples rules the cycle out.
        for (std::size_t j = 0; j < seq.size() && misses * 10 <= total; ++j) {
            const std::int32_t v = seq[j];
            if (v <= 0)
                continue;
            const std::int32_t k = (v + cycle / 2) / cycle;
            if (k >= 2 && k <= 8 && onMultiple(v, cycle, k, loosely)) {
                ++hits;
                ++perMultiple[k];
            } else {
                ++misses;
            }
        }
        Multiples m { cycle };
        std::size_t used = 0;
        for (std::int32_t k = 2; k <= 8; ++k)
            if (perMultiple[k] * share >= total) {
                ++used;
                m.shortest = m.shortest == 0 ? k : m.shortest;
                m.longest = k;
            }
        if (hits * 10 >= total * 9 && used >= 2) {
            if (found != nullptr) {
                std::int32_t before = 0, twoBefore = 0;
                for (std::int32_t v : seq) {
                    const std::int32_t k = v > 0 ? (v + cycle / 2) / cycle : 0;
                    const std::int32_t on = k >= 2 && k <= 8 && onMultiple(v, cycle, k, loosely) ? k : 0;
                    m.changes += on != 0 && before != 0 && on != before ? 1 : 0;
                    m.longerPairs += on > m.shortest && before > m.shortest ? 1 : 0;
                    if (on != 0 && before != 0 && twoBefore != 0) {
                        ++m.triples;
                        m.alternations += on != before && on == twoBefore ? 1 : 0;
                    }
                    twoBefore = before;
                    before = on;
                }
                *found = m;
            }
            return true;
        }
    }
    return false;
}

// Whether the intervals spread as far as two multiples (8:1 and 7:1 at the most) of one cycle do:
// a quick test that spares most windows of a sinus rhythm the search for a flutter's cycle.
bool twoMultiplesApart(const std::vector<std::int32_t>& seq)
{
    std::int32_t shortest = 0, longest = 0;
    for (std::int32_t v : seq)
        if (v > 0) {
            shortest = shortest == 0 ? v : std::min(shortest, v);
            longest = std::max(longest, v);
        }
    return std::int64_t { longest } * 100 >= std::int64_t { shortest } * 114;
}

// The sinus cycle across an isolated ventricular extrasystole (N V N): it leaves the sinus node
// alone, so the span is two sinus cycles (a full compensatory pause) and its half is one, as
// regular as the sinus rhythm; a bigeminy keeps the rhythm judged. In fibrillation the beat
// after the extrasystole comes whenever the next wave gets through: the spans are as irregular
// as the intervals. A span shorter than one and a half times the interval before it holds an
// interpolated extrasystole, not a compensated one (0: no interval). With `noisyUndetermined` an
// undetermined beat in noise counts as the extrasystole too: noise deforms the extrasystoles of a
// bigeminy until the recognition leaves them undetermined, and without their spans a window
// keeps only the few irregular intervals between them.
std::int32_t compensatedCycle(const std::vector<Beat>& beats, std::size_t i, bool noisyUndetermined = false)
{
    if (i < 3)
        return 0;
    const Beat& after = beats[i];
    const Beat& ectopic = beats[i - 1];
    const Beat& before = beats[i - 2];
    const bool extrasystole = ectopic.Class == 'V' || (noisyUndetermined && ectopic.Class == 'U' && ectopic.InNoise);
    if (after.Class != 'N' || !extrasystole || before.Class != 'N' || !after.Measured || !ectopic.Measured)
        return 0;
    const std::int64_t span = static_cast<std::int64_t>(after.Position) - before.Position;
    const Beat& first = beats[i - 3];
    const bool cycleBefore = before.Measured && first.Class == 'N';
    if (cycleBefore && span * 2 < std::int64_t { before.Rr } * 3)
        return 0;
    return static_cast<std::int32_t>(span / 2);
}

struct PInfo
{
    bool present = false; // the P-wave analysis filled the beats
    int sign = 1; // the recording's usual P polarity
};

PInfo pInfo(const std::vector<Beat>& beats)
{
    std::size_t normal = 0;
    std::size_t withP = 0;
    std::int64_t positive = 0;
    for (const Beat& b : beats) {
        if (b.Class != 'N')
            continue;
        ++normal;
        if (b.POffset < 0 && b.PConfidence >= 1) {
            ++withP;
            positive += b.PAmplitude > 0 ? 1 : (b.PAmplitude < 0 ? -1 : 0);
        }
    }
    PInfo p;
    p.present = normal > 0 && withP * 10 >= normal * 3;
    p.sign = positive >= 0 ? 1 : -1;
    return p;
}

class BlockJudge
{
public:
    explicit BlockJudge(const std::vector<Beat>& beats)
        : m_beats(beats)
        , m_p(pInfo(beats))
    {
    }

    Stats Judge(std::size_t from, std::size_t to)
    {
        Stats s;
        std::size_t counts[4] = {}; // N V P other
        m_conducted.clear();
        m_any.clear();
        m_sinus.clear();
        m_cycles.clear();
        m_ventricular.clear();
        m_likeness.clear();
        m_sinusWaveRr.clear();
        m_otherWaveRr.clear();
        std::size_t normal = 0, withP = 0, opposite = 0;
        std::vector<std::int32_t>& pq = m_pq;
        pq.clear();
        for (std::size_t i = from; i < to; ++i) {
            const Beat& b = m_beats[i];
            counts[b.Class == 'N' ? 0 : b.Class == 'V' ? 1 : b.Class == 'P' ? 2 : 3] += 1;
            if (b.Class == 'N') {
                ++normal;
                if (b.AtrialKnown) {
                    m_likeness.push_back(b.AtrialLikeness);
                    if (b.Measured && i > from)
                        (b.AtrialLikeness >= SinusAtrialLikeness ? m_sinusWaveRr : m_otherWaveRr).push_back(b.Rr);
                }
                if (b.POffset < 0 && b.PConfidence >= 1) {
                    ++withP;
                    opposite += b.PAmplitude != 0 && (b.PAmplitude > 0 ? 1 : -1) != m_p.sign ? 1 : 0;
                    pq.push_back(b.QrsOnset - b.POffset);
                }
            }
            if (i == 0)
                continue;
            const Beat& a = m_beats[i - 1];
            const bool conducted = b.Measured && b.Class == 'N' && a.Class == 'N';
            const std::int32_t cycle = conducted ? b.Rr : compensatedCycle(m_beats, i, true);
            m_conducted.push_back(cycle);
            m_any.push_back(b.Measured ? b.Rr : 0);
            if (conducted)
                m_sinus.push_back(b.Rr);
            if (cycle > 0)
                m_cycles.push_back(cycle);
            if (b.Measured && b.Class == 'V' && a.Class == 'V')
                m_ventricular.push_back(b.Rr);
        }
        const std::size_t beats = to - from;
        if (counts[2] * 2 >= beats) {
            s.label = Label::Paced;
            return s;
        }
        // Ventricular beats in a row, not alternating with others as in a bigeminy.
        if (m_ventricular.size() * 2 >= beats) {
            s.label = Label::Ventricular;
            const std::int32_t rr = percentile(m_ventricular, 50);
            s.kind = rr > 0 && rr <= RegimeTachycardiaRr ? formats::RhythmOther : formats::RhythmIdioventricular;
            return s;
        }
        if (counts[3] * 2 >= beats) {
            s.label = Label::Undetermined;
            const int any = irregularity(m_any, m_scratch);
            s.kind = any > EnterIrregularity ? formats::RhythmIrregular : formats::RhythmRegular;
            return s;
        }
        s.irregularity = irregularity(m_conducted, m_scratch);
        if (s.irregularity < 0)
            return s; // Unknown
        s.label = Label::Supraventricular;
        const int turns = turningPoints(m_conducted);
        const bool irregular
            = s.irregularity > EnterIrregularity && (turns < 0 || turns >= RandomTurns) && uncorrelated(m_conducted);
        // Only intervals between two conducted beats fall on multiples of the flutter cycle.
        s.quantized = irregular && quantized(m_sinus);
        // Flutter waves are as regular as P waves and may look alike before every beat.
        s.fibrillationLike = irregular && (s.quantized || !sinusAtrialWaves());
        // A block that changes in steps (2:1 for a while, then 4:1) keeps the intervals equal
        // within each step, as regular as a sinus rhythm from beat to beat: two multiples of one
        // atrial cycle without a sinus wave before the beats are a flutter too, and with one when
        // they step as only a flutter does (flutterSteps).
        Multiples steps;
        if (!irregular && quantized(m_sinus, StepShare, &steps) && !steps.Alternating()
            && (!sinusAtrialWaves() || flutterSteps(steps))) {
            s.quantized = true;
            s.fibrillationLike = true;
        }
        // A flutter whose ratio changes again and again, near its multiples.
        Multiples changing;
        s.changing = twoMultiplesApart(m_sinus) && quantized(m_sinus, StepShare, &changing, true)
            && changing.changes >= RatioChanges && !changing.Alternating()
            && (!sinusAtrialWaves() || flutterSteps(changing));
        s.kind = organisedKind(normal, withP, opposite, s.irregularity);
        return s;
    }

private:
    // Fibrillating atria make no P wave: the stretch before the QRS holds fibrillation waves,
    // unlike the sinus template from one beat to the next. When nearly all supraventricular beats
    // of the window (nine tenths of at least 8 that carry the likeness) have a wave that is like
    // the sinus one, the atria are not fibrillating, however irregular the intervals are (frequent
    // atrial extrasystoles, a marked sinus arrhythmia), unless they fall on multiples of one
    // atrial cycle, as in a flutter.
    bool sinusAtrialWaves()
    {
        if (m_likeness.size() < static_cast<std::size_t>(MinConducted))
            return false;
        if (alikeBeforeEveryBeat())
            return true;
        // Atrial extrasystoles may outnumber the sinus beats, each with its own wave: the beats
        // with the sinus wave are then still a fair share, and they are the ones that end the
        // longer intervals (the sinus cycle after each reset), where in fibrillation a wave like
        // the template comes by chance, after short intervals and long ones alike, and the long
        // intervals scatter.
        if (m_sinusWaveRr.size() * SinusWaveShare < m_likeness.size() || m_otherWaveRr.size() < 2)
            return false;
        const std::int64_t sinusRr = percentile(m_sinusWaveRr, 50);
        const std::int64_t otherRr = percentile(m_otherWaveRr, 50);
        const std::int64_t spread = percentile(m_sinusWaveRr, 75) - percentile(m_sinusWaveRr, 25);
        if (sinusRr * 100 < otherRr * SinusWaveLonger)
            return false;
        if (spread * 100 <= sinusRr * SinusWaveSpread)
            return true;
        // A slow sinus node may wander widely, yet its cycles stay apart from the couplings of the
        // atrial beats (the shorter quarter of them longer than the longer quarter of those), and
        // its waves are the template itself, where in fibrillation the waves that pass for it
        // after the longer intervals, on a quieter baseline, only just do.
        if (percentile(m_sinusWaveRr, 25) <= percentile(m_otherWaveRr, 75))
            return false;
        m_scratch.clear();
        for (const std::int32_t likeness : m_likeness)
            if (likeness >= SinusAtrialLikeness)
                m_scratch.push_back(likeness);
        return percentile(m_scratch, 50) >= ClearSinusLikeness;
    }

    // Steps of a flutter's block however alike the waves before the beats are: the flutter wave
    // that precedes each conducted beat at the same delay is often what the recognition learnt
    // as the usual atrial wave, and the beats of the longer steps, on which it learns, end
    // intervals as steady as a sinus rhythm between atrial extrasystoles. Only a flutter conducts
    // 2:1 at its rate, and its block seldom exceeds 4:1; a sinus rhythm whose every second wave is
    // blocked at times steps by halves, on higher multiples of any cycle of a flutter's length.
    // Without 2:1, a longer interval that always stands alone between shorter ones, the same wave
    // before every beat, is a sinus rhythm whose premature P wave now and then is not conducted
    // (its pause a third of a cycle longer falls on 4:3 of any cycle a third of the sinus one),
    // not a flutter, whose block keeps a ratio for some beats or varies at random.
    bool flutterSteps(const Multiples& m)
    {
        return m.longest <= MaxFlutterBlock && (m.shortest == 2 || (alikeBeforeEveryBeat() && !m.SinglePauses()));
    }

    // Nine tenths of at least 8 supraventricular beats of the window have a wave like the
    // recognition's usual one: no ectopic atrial beats among them.
    bool alikeBeforeEveryBeat()
    {
        return m_likeness.size() >= static_cast<std::size_t>(MinConducted)
            && percentile(m_likeness, SteadyAtrialPercentile) >= SinusAtrialLikeness;
    }

    std::int16_t organisedKind(std::size_t normal, std::size_t withP, std::size_t opposite, int irregular)
    {
        // A window judged through its compensated cycles (a bigeminy) is named by them.
        std::vector<std::int32_t>& sinus
            = m_sinus.size() >= static_cast<std::size_t>(MinConducted) ? m_sinus : m_cycles;
        const std::int32_t median = percentile(sinus, 50);
        if (m_p.present && normal > 0) {
            if (withP * 5 < normal && irregular >= 0 && irregular < RegularBelow && median > RegimeTachycardiaRr)
                return formats::RhythmJunctional;
            if (withP * 5 >= normal * 3) {
                const std::int32_t spread = percentile(m_pq, 90) - percentile(m_pq, 10);
                if (opposite * 4 >= withP && (withP - opposite) * 4 >= withP)
                    return formats::RhythmWanderingPacemaker;
                if (spread > 10 && median > RegimeTachycardiaRr)
                    return formats::RhythmWanderingPacemaker;
                if (opposite * 5 >= withP * 3)
                    return formats::RhythmAtrial;
            }
        }
        if (median <= 0)
            return formats::RhythmSinus;
        if (median <= RegimeTachycardiaRr)
            return formats::RhythmSinusTachycardia;
        if (median > BradycardiaRr)
            return formats::RhythmSinusBradycardia;
        const std::int32_t spread = percentile(sinus, 90) - percentile(sinus, 10);
        if (spread > 40 && spread * 100 > median * 15)
            return formats::RhythmSinusArrhythmia;
        return formats::RhythmSinus;
    }

    const std::vector<Beat>& m_beats;
    PInfo m_p;
    // Per interval of the window (0 where none): conducted intervals and compensated cycles.
    std::vector<std::int32_t> m_conducted;
    // The intervals of the window: any measured; those between two supraventricular beats; those
    // and the compensated cycles; those between two ventricular beats.
    std::vector<std::int32_t> m_any, m_sinus, m_cycles, m_ventricular;
    std::vector<std::int32_t> m_pq, m_likeness, m_scratch;
    std::vector<std::int32_t> m_sinusWaveRr, m_otherWaveRr; // intervals before beats with / without the sinus wave
};

bool supraventricularKind(std::int16_t k)
{
    return k >= formats::RhythmSinus && k <= formats::RhythmWanderingPacemaker;
}

} // namespace

bool FindBaseRhythm(const std::vector<Beat>& beats, Pacer& pacer, std::vector<std::int16_t>& kinds)
{
    const std::size_t n = beats.size();
    kinds.assign(n, formats::RhythmSinus);
    if (n == 0)
        return true;
    const std::size_t blocks = (n + BlockBeats - 1) / BlockBeats;
    std::vector<Stats> stats(blocks);
    BlockJudge judge(beats);
    for (std::size_t b = 0; b < blocks; ++b) {
        if (!pacer.Tick(b * BlockBeats))
            return false;
        const std::size_t first = b * BlockBeats;
        const std::size_t from = first >= WindowBefore ? first - WindowBefore : 0;
        const std::size_t to = std::min(n, first + BlockBeats + WindowAfter);
        stats[b] = judge.Judge(from, to);
    }

    // Fibrillation: most (60 %) of the judged windows around a block, over about a minute and a
    // half, are irregular in the way of fibrillation. A burst of ectopy or a stretch of marked
    // sinus arrhythmia makes a few windows irregular, not most.
    std::vector<std::uint8_t> fibrillating(blocks, 0);
    // The share (tenths) of the judged windows within `reach` blocks of `b` that `counts`.
    const auto vote = [&](std::size_t b, std::size_t reach, std::size_t tenths, auto counts) {
        std::size_t judged = 0, found = 0;
        const std::size_t from = b >= reach ? b - reach : 0;
        for (std::size_t k = from; k < blocks && k <= b + reach; ++k)
            if (stats[k].label == Label::Supraventricular) {
                ++judged;
                found += counts(stats[k]) ? 1 : 0;
            }
        return judged >= 4 && found * 10 >= judged * tenths;
    };
    // A flutter that conducts 2:1 most of the time, its ratio changing now and then, makes fewer
    // windows fibrillation-like (those where it changes), but windows on multiples of one atrial
    // cycle whose multiple changes again and again come from nothing else (a run of atrial beats
    // within a sinus rhythm on multiples of one cycle changes twice): half of those within four
    // blocks either side, about 40 s, make a flutter of a paroxysm too short for the wider vote.
    for (std::size_t b = 0; b < blocks; ++b) {
        fibrillating[b] = stats[b].label != Label::Paced && stats[b].label != Label::Ventricular
                && stats[b].label != Label::Undetermined
                && (vote(b, FibrillationReach, 6, [](const Stats& x) { return x.fibrillationLike; })
                    || vote(b, FlutterReach, 5, [](const Stats& x) { return x.changing; }))
            ? 1
            : 0;
    }
    // Unknown blocks at the ends of a stretch do not belong to it.
    std::vector<std::int16_t> blockKind(blocks, -1);
    for (std::size_t b = 0; b < blocks;) {
        if (fibrillating[b] == 0) {
            ++b;
            continue;
        }
        std::size_t e = b;
        while (e + 1 < blocks && fibrillating[e + 1] != 0)
            ++e;
        std::size_t last = e;
        while (last > b && stats[last].label == Label::Unknown)
            --last;
        std::size_t flutter = 0, judged = 0;
        for (std::size_t k = b; k <= last; ++k)
            if (stats[k].label == Label::Supraventricular) {
                ++judged;
                flutter += stats[k].quantized || stats[k].changing ? 1 : 0;
            }
        const std::int16_t kind
            = flutter * 2 > judged ? formats::RhythmAtrialFlutter : formats::RhythmAtrialFibrillation;
        // A flutter is as long as the windows on its multiples reach, past its blocks on either side.
        const bool flutterKind = kind == formats::RhythmAtrialFlutter;
        const std::size_t before = flutterKind ? WindowBefore : 0, after = flutterKind ? WindowAfter : 0;
        const std::int32_t from = beats[b * BlockBeats >= before ? b * BlockBeats - before : 0].Position;
        const std::int32_t to = beats[std::min(n, (last + 1) * BlockBeats + after) - 1].Position;
        if (static_cast<std::int64_t>(to) - from >= MinFibrillation)
            for (std::size_t k = b; k <= last; ++k)
                blockKind[k] = kind;
        b = e + 1;
    }

    // The other blocks by their own window; unknown ones as the block before (or after).
    for (std::size_t b = 0; b < blocks; ++b)
        if (blockKind[b] < 0 && stats[b].label != Label::Unknown)
            blockKind[b] = stats[b].label == Label::Paced ? formats::RhythmPaced : stats[b].kind;
    std::int16_t carried = -1;
    for (std::size_t b = 0; b < blocks; ++b) {
        if (blockKind[b] >= 0)
            carried = blockKind[b];
        else
            blockKind[b] = carried;
    }
    carried = formats::RhythmSinus;
    for (std::size_t b = blocks; b-- > 0;) {
        if (blockKind[b] >= 0)
            carried = blockKind[b];
        else
            blockKind[b] = carried;
    }

    // A short change of the organised supraventricular kind (a few blocks of tachycardia within
    // sinus rhythm at 99 per minute) takes the kind before it.
    for (std::size_t b = 1; b < blocks;) {
        std::size_t e = b;
        while (e + 1 < blocks && blockKind[e + 1] == blockKind[b])
            ++e;
        if (e - b + 1 < MinSinusBlocks && supraventricularKind(blockKind[b])
            && supraventricularKind(blockKind[b - 1])) {
            for (std::size_t k = b; k <= e; ++k)
                blockKind[k] = blockKind[b - 1];
        }
        b = e + 1;
    }

    for (std::size_t i = 0; i < n; ++i)
        kinds[i] = blockKind[i / BlockBeats];
    return true;
}

void WidenFibrillation(const std::vector<Beat>& beats, const std::vector<TViolate>& corrections,
    std::vector<std::int16_t>& kinds, std::size_t reach, bool byWaves)
{
    const std::size_t n = beats.size();
    std::vector<std::uint8_t> corrected(n, 0);
    std::size_t at = 0;
    for (const TViolate& c : corrections) {
        while (at < n && beats[at].Position < c.Start)
            ++at;
        for (std::size_t k = at; k < n && beats[k].Position <= c.End; ++k)
            corrected[k] = c.Type != formats::RhythmRemoved ? 1 : 0;
    }
    // The sinus cycle each beat ends: its interval between two supraventricular beats, the second
    // not clearly without the sinus wave, or half the span across an isolated ventricular
    // extrasystole (Skipped: the extrasystole itself); 0 where none.
    constexpr std::int32_t Skipped = -1;
    std::vector<std::int32_t> cycle(n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        const Beat& b = beats[i];
        if (b.Class == 'N' && b.AtrialKnown && b.AtrialLikeness < UnlikeSinusWave)
            continue;
        if (b.Class == 'N' && beats[i - 1].Class == 'N')
            cycle[i] = b.Measured ? b.Rr : 0;
        else if (const std::int32_t half = compensatedCycle(beats, i); half > 0) {
            cycle[i] = half;
            cycle[i - 1] = Skipped;
        }
    }
    // The waves tell a sinus rhythm only in a recording whose supraventricular beats outside the
    // fibrillation carry the wave the recognition learnt as a rule: where they seldom do (its
    // template fits the recording's P waves badly), a wave unlike it is no sign of fibrillation.
    if (byWaves) {
        std::size_t known = 0, sinusWaves = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (beats[i].Class == 'N' && beats[i].AtrialKnown && !beats[i].InNoise && supraventricularKind(kinds[i])) {
                ++known;
                sinusWaves += beats[i].AtrialLikeness >= SinusAtrialLikeness ? 1 : 0;
            }
        byWaves = sinusWaves * 2 >= known;
    }
    // Whether the sinus cycles from the beat `from` on, by `step` (+1 or -1), are a steady rhythm.
    // `onFlutter`, when not 0, is the atrial cycle of the flutter, whose conduction at one ratio
    // (2:1 to 4:1) is as steady: cycles all on its multiples are no sinus rhythm.
    const auto steady = [&](std::size_t from, int step, std::int32_t onFlutter) {
        std::int32_t shortest = 0, longest = 0;
        std::size_t told = 0, onMultiples = 0, known = 0, sinusWaves = 0;
        for (std::size_t i = from; i < n && told < SteadyIntervals; i += static_cast<std::size_t>(step)) {
            if (cycle[i] == Skipped)
                continue;
            if (cycle[i] <= 0)
                return false;
            if (beats[i].AtrialKnown && !beats[i].InNoise) {
                ++known;
                sinusWaves += beats[i].AtrialLikeness >= SinusAtrialLikeness ? 1 : 0;
            }
            shortest = told == 0 ? cycle[i] : std::min(shortest, cycle[i]);
            longest = std::max(longest, cycle[i]);
            for (std::int32_t k = 2; onFlutter > 0 && k <= MaxFlutterBlock; ++k)
                onMultiples += onMultiple(cycle[i], onFlutter, k, true) ? 1 : 0;
            ++told;
        }
        const bool waves = !byWaves || known < SteadyIntervals || sinusWaves * 2 >= known;
        return told == SteadyIntervals && onMultiples < told && waves
            && std::int64_t { longest - shortest } * 100 <= std::int64_t { shortest } * SteadySpread;
    };
    const auto fibrillation
        = [](std::int16_t k) { return k == formats::RhythmAtrialFibrillation || k == formats::RhythmAtrialFlutter; };
    const std::vector<std::int16_t> found = kinds;
    const auto widens = [&](std::size_t i) { return corrected[i] == 0 && supraventricularKind(found[i]); };
    std::vector<std::int32_t> conducted;
    for (std::size_t s = 0; s < n;) {
        if (!fibrillation(found[s])) {
            ++s;
            continue;
        }
        std::size_t e = s;
        while (e + 1 < n && fibrillation(found[e + 1]))
            ++e;
        Multiples flutter;
        if (found[s] == formats::RhythmAtrialFlutter || found[e] == formats::RhythmAtrialFlutter) {
            conducted.clear();
            for (std::size_t i = s + 1; i <= e; ++i)
                if (beats[i].Measured && beats[i].Class == 'N' && beats[i - 1].Class == 'N')
                    conducted.push_back(beats[i].Rr);
            quantized(conducted, StepShare, &flutter, true);
        }
        // Back to the beat that ends a steady sinus rhythm, on to the one that starts one.
        std::size_t from = s;
        for (std::size_t k = 0; k < reach && from > 1 && widens(from - 1); ++k) {
            if (steady(from - 1, -1, flutter.cycle))
                break;
            kinds[--from] = found[s];
        }
        std::size_t to = e;
        for (std::size_t k = 0; k < reach && to + 2 < n && widens(to + 1); ++k) {
            if (steady(to + 2, 1, flutter.cycle))
                break;
            kinds[++to] = found[e];
        }
        s = e + 1;
    }
}

} // namespace rhythm
