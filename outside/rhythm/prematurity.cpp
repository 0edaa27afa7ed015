#include "outside/rhythm/prematurity.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "formats/violate.h"
#include "outside/rhythm/recentmedian.h"

namespace rhythm {
namespace {

// A supraventricular premature beat is conducted as the sinus beats are: its QRS is at most this
// much wider than theirs (samples: 20 ms). A wider early beat is aberrant or ventricular.
constexpr std::int32_t WiderQrs = 5;

// The sinus cycle is trusted only when the intervals it comes from agree within 40 % of it (a
// breathing sinus arrhythmia stays well within; the irregular intervals at the edges of a
// fibrillation do not), and while it is recent: without a sinus interval for 10 s (a stretch of
// bigeminy, a run) it is learnt again. A single premature beat told by the pause after it, which
// a sinus wave ends, keeps the cycle recent whatever its own wave: the sinus node is only held
// off, where a cycle learnt afresh would cost the premature beats it takes to learn, and where
// the premature wave passes for the sinus one it would learn the coupling as the cycle.
constexpr std::int32_t MaxSpread = 4; // tenths of the cycle
constexpr std::int32_t StaleCycle = 2500; // samples
// Where the P waves tell the sinus beats, an interval is sinus because a sinus P wave ends it, not
// because it agrees with the others: a slow sinus node may wander from 1.5 s to 6 s and be
// suppressed for a long run of atrial beats. Then the cycle is the lower quartile of the sinus
// intervals (a beat must come early against the sinus node's quicker cycles), and it is kept
// across runs for 30 s.
constexpr int ToldCyclePercentile = 25;
constexpr std::int32_t StaleToldCycle = 7500; // samples

// The atrial evidence of a beat against the sinus beats' recent likenesses (recog.h): its wave
// before the QRS differs when it is far less like the sinus template than the sinus beats are
// (another focus, no P wave, or a P wave early enough to ride on the T wave).
constexpr std::int32_t DifferentLikeness = 30; // hundredths of correlation below the sinus median
// Where the sinus beats' waves are steady (their lower quartile near their median), a wave this far
// below that quartile differs as well: it is less like the template than any usual sinus wave by
// far more than they vary, where beside unsteady sinus waves only the median's distance tells.
constexpr std::int32_t DifferentFromSteady = 25; // hundredths below the sinus lower quartile
constexpr std::size_t AtrialLearnt = 8; // sinus likenesses needed
// The sinus beats' own waves must be told reliably: three quarters of them at least this alike
// (in a noisy lead, or with P waves too small to see, the evidence is left aside).
constexpr std::int32_t ReliableLikeness = 70;
// With an atrial wave that differs, an interval 4 % short of the sinus cycle is early (without
// the test against the interval before), a cycle after it a tenth of the sinus cycle longer than
// its own tells that the sinus node was reset, and one before a ventricular beat needs to be 10 %
// early, not 20 %.
constexpr std::int32_t AtrialEarly = 96; // per cent of the cycle
// A beat in noise, whose wave cannot be read, is early only this far short of the sinus cycle.
constexpr std::int32_t NoisyEarly = 80; // per cent of the cycle
// The sinus beat after an extrasystole that left the node alone (onSinusSchedule): its interval a
// fifth longer than the extrasystole's, and at most a quarter of a cycle late on the schedule.
constexpr std::int64_t ScheduleSlower = 12; // tenths of the extrasystole's interval
constexpr std::int64_t ScheduleLate = 125; // per cent of the cycle
// The premature beats of a bigeminy in noise (bigeminyGoesOn) keep their coupling within this.
constexpr std::int64_t SameCoupling = 15; // per cent of the coupling
// A beat has the sinus wave when this alike (the recognition's own mark of a sinus wave); the
// waves tell the sinus beats when at least this share (per cent) of the recent beats have it.
constexpr std::int32_t SinusWaveLikeness = 70;
constexpr std::size_t SinusWaveTold = 8; // an eighth of the recent beats whose wave is known
constexpr std::size_t WaveMemory = 64; // beats
constexpr std::int32_t SinusReturns = 40; // hundredths above the recent median (FindPrematurity)
constexpr std::int64_t ResetLonger = 125; // per cent of the cycle: the interval after a reset
constexpr std::int64_t ResetShorter = 80;
// A return cycle is at most this share (per cent) of the sinus node's own cycle, however long the
// premature wave holds the node back.
constexpr std::int64_t LongestReturn = 170;
// A run of ectopic beats suppresses the sinus node, which then comes back at no telling rate, so
// the cycle after a run proves nothing. A run of at least three that starts abruptly (its first
// interval a tenth shorter than the sinus interval before it) and goes on at three quarters of the
// sinus cycle or faster is a tachycardia of its own; a sinus rhythm speeds up gradually.
constexpr std::size_t OwnRun = 3; // beats
constexpr std::int32_t OwnRunRate = 75; // mean interval, per cent of the cycle
// Beats with the sinus wave in a row, each following the one before gradually, that end a run
// (FindPrematurity): the sinus node's rhythm, not the run going on.
constexpr std::size_t SinusRhythmInRun = 3;

enum class Atrial
{
    Unknown,
    Differs,
    Sinus, // the sinus wave itself: the beat is the sinus node's, however early it comes
};
// A beat's wave is the sinus one when this alike to the template and within this much of the
// sinus beats' median likeness.
constexpr std::int32_t SinusLikeness = 70;
// Where the stretch that holds the P wave starts before the beat (samples: 272 ms), as the
// recognition reads it.
constexpr std::int32_t AtrialWaveFrom = 68;
constexpr std::int32_t SameLikeness = 6; // hundredths of correlation
constexpr std::int64_t GradualShorter = 75; // per cent of the interval before (sinusOwn)
constexpr std::int64_t SamePace = 10; // per cent of the interval (sinusPace)

struct SinusAtrium
{
    RecentMedian<16> likeness;

    // A beat in noise teaches nothing: noise that blurs a sinus P wave lowers its likeness.
    void Add(const Beat& b)
    {
        if (b.AtrialKnown && !b.InNoise)
            likeness.Add(b.AtrialLikeness);
    }

    void Clear() { likeness.Clear(); }

    // `before` is the beat before `b`: when its T wave reaches into the stretch where the P wave of
    // `b` lies, a wave unlike the sinus one may be that T wave over a sinus P wave (a quick phase
    // of a sinus arrhythmia) and proves nothing.
    Atrial Judge(const Beat& before, const Beat& b) const
    {
        const Atrial a = Judge(b);
        if (a == Atrial::Differs && before.TEnd > 0
            && std::int64_t { before.Position } + before.TEnd > std::int64_t { b.Position } - AtrialWaveFrom)
            return Atrial::Unknown;
        return a;
    }

    Atrial Judge(const Beat& b) const
    {
        if (!b.AtrialKnown || likeness.Count() < AtrialLearnt)
            return Atrial::Unknown;
        const std::int32_t lower = likeness.Percentile(25, AtrialLearnt);
        if (lower < ReliableLikeness)
            return Atrial::Unknown;
        const std::int32_t median = likeness.Median(AtrialLearnt);
        // In noise a wave unlike the sinus one may be a blurred sinus P wave: the beat is judged by
        // its timing alone.
        if (b.AtrialLikeness < median - DifferentLikeness || b.AtrialLikeness < lower - DifferentFromSteady)
            return b.InNoise ? Atrial::Unknown : Atrial::Differs;
        return b.AtrialLikeness >= SinusLikeness && b.AtrialLikeness >= median - SameLikeness ? Atrial::Sinus
                                                                                              : Atrial::Unknown;
    }
};

bool supraventricular(char c)
{
    return c == 'N' || c == 'U';
}

// After a ventricular or paced beat the sinus node may or may not have been reset, and a beat of
// undetermined shape may be no beat at all, so only a beat that follows a supraventricular one
// can be judged early. It comes early against the sinus cycle and, when the interval before it
// is a sinus one, against that interval too: a premature beat breaks the rhythm at once, a sinus
// rhythm speeds up from beat to beat. An atrial wave unlike the sinus one shows the ectopic focus
// itself: then a beat a little early is enough.
// The beat's interval is a tenth shorter than a sinus interval just before it.
bool abrupt(const std::vector<Beat>& beats, std::size_t i)
{
    const Beat& before = beats[i - 1];
    return before.Timed && supraventricular(beats[i - 2].Class)
        && std::int64_t { beats[i].Rr } * 10 < std::int64_t { before.Rr } * 9;
}

// A premature P wave that is not conducted resets the sinus node unseen: the interval around it is
// its coupling and one cycle (1.3-1.6 cycles; a little less where the breath's quick phase shortens
// the cycle), and the node goes on at its cycle after it. Such a pause is no sinus cycle: learnt,
// pauses every other beat or so would lengthen the cycle until the sinus beats between them read
// as early; and the beat after it follows the rhythm from before it, not the pause. An interval a
// fifth longer than the cycle known and than the interval before it (a breath lengthens the cycle
// gradually), the next beat coming back at about that cycle (neither slower nor early, with the
// sinus wave where the waves tell the sinus beats), is such a pause or a beat missed; a sinus node
// that slows stays slow.
constexpr std::int64_t PauseLonger = 120; // per cent of the cycle and of the interval before
bool blockedPause(const std::vector<Beat>& beats, std::size_t i, std::int64_t known, bool nextSinus)
{
    if (known <= 0 || i < 2 || i + 1 >= beats.size())
        return false;
    const std::int64_t rr = beats[i].Rr;
    const Beat& before = beats[i - 1];
    const Beat& next = beats[i + 1];
    if (rr * 100 < known * PauseLonger
        || (before.Timed && supraventricular(beats[i - 2].Class) && rr * 100 < before.Rr * PauseLonger))
        return false;
    return nextSinus && next.Class == 'N' && next.Measured && next.Rr * 100 <= known * (100 + SamePace)
        && next.Rr * 100 >= known * ResetShorter;
}

// The interval a beat's own follows in the sinus rhythm: the one before it, but across such a
// pause (the beat before it ends one against `cycle`) the one before that pause, which the node
// ran on from; 0 when there is none to follow.
std::int64_t followedInterval(const std::vector<Beat>& beats, std::size_t i, std::int64_t cycle)
{
    const Beat& before = beats[i - 1];
    if (!before.Timed)
        return 0;
    if (i >= 3 && before.Class == 'N' && beats[i - 2].Class == 'N' && beats[i - 2].Timed
        && blockedPause(beats, i - 1, cycle, true))
        return beats[i - 2].Rr;
    return before.Rr;
}

// A beat of the sinus wave whose interval follows the one before it gradually (a breathing sinus
// arrhythmia's quick phase) is the sinus node's own, however short against the cycle; one that
// breaks the rhythm at once may still be an atrial beat from near the node.
bool sinusOwn(const std::vector<Beat>& beats, std::size_t i, Atrial atrial, std::int64_t cycle = 0)
{
    const std::int64_t followed = followedInterval(beats, i, cycle);
    return atrial == Atrial::Sinus && followed > 0 && std::int64_t { beats[i].Rr } * 100 >= followed * GradualShorter;
}

// A beat of the sinus wave ends a run of early beats from `first` when it comes a tenth later than
// the beat before it, or follows it gradually and later than the run's first beat: the sinus node
// speeding up again, not the run going on.
bool breaksRun(const std::vector<Beat>& beats, std::size_t first, std::size_t next, Atrial atrial)
{
    if (atrial != Atrial::Sinus)
        return false;
    const std::int64_t rr = beats[next].Rr;
    return rr * 10 >= std::int64_t { beats[next - 1].Rr } * 11
        || (sinusOwn(beats, next, atrial) && rr * 100 >= std::int64_t { beats[first].Rr } * 103);
}

// A beat whose own wave cannot be told (in a quick phase its P wave rides on the T wave before it)
// is the sinus node's when it follows the interval before it gradually, comes slower than a
// tachycardia's pace, and the beat after it carries the sinus wave at about its own interval: an
// atrial premature beat resets the node, whose next beat then comes a whole cycle later.
bool sinusPace(const std::vector<Beat>& beats, std::size_t i, std::int32_t cycle, Atrial atrial)
{
    if (atrial != Atrial::Unknown || i + 1 >= beats.size())
        return false;
    const Beat& b = beats[i];
    const Beat& next = beats[i + 1];
    const std::int64_t rr = b.Rr;
    const std::int64_t followed = followedInterval(beats, i, cycle);
    if (followed <= 0 || !next.Timed || next.Class != 'N' || rr * 100 < followed * GradualShorter
        || rr * 100 <= std::int64_t { cycle } * OwnRunRate)
        return false;
    const auto sinusLike = [](const Beat& x) { return x.AtrialKnown && x.AtrialLikeness >= SinusWaveLikeness; };
    if (sinusLike(next) && std::abs(next.Rr - rr) * 100 <= rr * SamePace)
        return true;
    // A sinus-like wave of its own, and the beat after it breaks from its pace at once: the
    // premature beat is that one.
    return sinusLike(b) && std::int64_t { next.Rr } * 10 < rr * 9;
}

// A beat right after an isolated ventricular extrasystole is early whichever way the sinus node
// went: left alone, its next beat comes two cycles after the sinus beat before the extrasystole;
// reset, a whole cycle after the extrasystole. A beat a tenth short of both, and more than a cycle
// and a fifth after the sinus beat (an interpolated extrasystole leaves the sinus beat after it
// at about one cycle), is early (premature only when an early beat follows it: FindPrematurity).
bool earlyAfterVentricular(const std::vector<Beat>& beats, std::size_t i, std::int32_t cycle)
{
    if (i < 3 || beats[i - 2].Class != 'N' || !beats[i - 1].Timed)
        return false;
    const std::int64_t span = std::int64_t { beats[i].Position } - beats[i - 2].Position;
    return std::int64_t { beats[i].Rr } * 10 < std::int64_t { cycle } * 9 && span * 10 < std::int64_t { cycle } * 18
        && span * 10 > std::int64_t { cycle } * 12;
}

// An atrial extrasystole need not reset the sinus node: the sinus beat after it then comes on
// the node's own schedule, about a cycle after the sinus beat before the extrasystole, and clearly
// later after the extrasystole than the extrasystole came after that beat, where a second
// extrasystole of a couplet keeps about the first one's pace. Where noise hides the P waves only
// that schedule tells the sinus beat from a second extrasystole.
bool onSinusSchedule(const std::vector<Beat>& beats, std::size_t i, std::int32_t cycle)
{
    if (i < 3 || cycle <= 0)
        return false;
    const Beat& b = beats[i];
    const Beat& extra = beats[i - 1];
    const Beat& sinus = beats[i - 2];
    if (!b.InNoise || b.Class != 'N' || !b.Timed || extra.Class != 'N' || !extra.Timed || sinus.Class != 'N')
        return false;
    // The beat before the extrasystole is no early beat itself (an interval unknown after an
    // undetermined one proves nothing either way).
    const std::int64_t c = cycle;
    if (sinus.Timed && std::int64_t { sinus.Rr } * 10 < c * 9)
        return false;
    const std::int64_t span = std::int64_t { b.Position } - sinus.Position;
    return std::int64_t { extra.Rr } * 10 < c * 9
        && std::int64_t { b.Rr } * 10 >= std::int64_t { extra.Rr } * ScheduleSlower && span * 10 >= c * 9
        && span * 100 <= c * ScheduleLate;
}

// An atrial bigeminy keeps one coupling: a beat that comes at about the interval of the beat two
// before it, each after a return cycle clearly longer than that coupling, is the bigeminy going on
// when that beat was premature or came early as it does (noise may have kept it from being told).
// Noise that shifts a sinus beat lengthens the interval after it as much as it shortens its own,
// so it makes no such pattern of long and short intervals in turn.
bool bigeminyGoesOn(
    const std::vector<Beat>& beats, std::size_t i, std::int32_t cycle, const std::vector<std::uint8_t>& judged)
{
    if (i < 4 || judged[i - 1] != 0)
        return false;
    const Beat& b = beats[i];
    const Beat& extra = beats[i - 2];
    const Beat& back = beats[i - 1];
    if (extra.Class != 'N' || !extra.Timed || back.Class != 'N' || !back.Timed)
        return false;
    const std::int64_t rr = b.Rr;
    const std::int64_t coupling = extra.Rr;
    const Beat& before = beats[i - 3];
    const bool extraEarly = judged[i - 2] != 0
        || (coupling * 10 < std::int64_t { cycle } * 9 && before.Timed && supraventricular(before.Class)
            && std::int64_t { before.Rr } * 10 >= coupling * ScheduleSlower);
    return extraEarly && std::abs(rr - coupling) * 100 <= coupling * SameCoupling
        && std::int64_t { back.Rr } * 10 >= rr * ScheduleSlower;
}

bool early(const std::vector<Beat>& beats, std::size_t i, std::int32_t cycle, Atrial atrial, const Limits& limits,
    const std::vector<std::uint8_t>& earlier)
{
    const Beat& b = beats[i];
    if (b.Class != 'N' || !b.Timed || cycle <= 0 || i < 2 || sinusOwn(beats, i, atrial, cycle)
        || sinusPace(beats, i, cycle, atrial))
        return false;
    const Beat& before = beats[i - 1];
    if (limits.MaxPreEctopic > 0 && b.Rr > limits.MaxPreEctopic)
        return false;
    const std::int64_t rr = b.Rr;
    if (before.Class == 'V')
        return earlyAfterVentricular(beats, i, cycle);
    if (before.Class != 'N')
        return false;
    if (atrial == Atrial::Differs)
        return rr * 100 < std::int64_t { cycle } * AtrialEarly;
    // Where noise hides the P wave only a beat far earlier than the sinus cycle tells: noise shifts
    // the beats it rides on, and the waves that would show a sinus node speeding up are lost.
    // A bigeminy going on needs no more than the clean signal's proof.
    if (b.InNoise
        && ((rr * 100 >= std::int64_t { cycle } * NoisyEarly && !bigeminyGoesOn(beats, i, cycle, earlier))
            || onSinusSchedule(beats, i, cycle)))
        return false;
    const bool sinusBefore = before.Timed && supraventricular(beats[i - 2].Class);
    return rr * 10 < std::int64_t { cycle } * 9 && (!sinusBefore || abrupt(beats, i));
}

// A beat after the run from `first` to `last` that comes a quarter sooner than the run's pace,
// while the run, three beats or more, goes slower than a tachycardia of its own (a sinus rhythm a
// little quicker than the cycle, after a tachycardia or on exercise), is a premature beat of its
// own: its early coming proves nothing about the beats before it.
bool prematureAfterRun(const std::vector<Beat>& beats, std::size_t first, std::size_t last, std::int32_t cycle)
{
    const auto length = static_cast<std::int64_t>(last - first + 1);
    if (length < static_cast<std::int64_t>(OwnRun))
        return false;
    const std::int64_t span = std::int64_t { beats[last].Position } - beats[first - 1].Position;
    return span * 100 > std::int64_t { cycle } * OwnRunRate * length
        && std::int64_t { beats[last + 1].Rr } * length * 4 < span * 3;
}

// A run from `first` to `last` that is a tachycardia of its own (OwnRun).
bool ownRun(const std::vector<Beat>& beats, std::size_t first, std::size_t last, std::int32_t cycle)
{
    const std::size_t length = last - first + 1;
    if (length < OwnRun || !abrupt(beats, first))
        return false;
    const std::int64_t span = std::int64_t { beats[last].Position } - beats[first - 1].Position;
    return span * 100 <= std::int64_t { cycle } * OwnRunRate * static_cast<std::int64_t>(length);
}

// A run from `first` to `last` whose intervals keep one pace, after which a clear sinus wave comes
// at that pace too, neither after a pause nor sooner, is the sinus rhythm going on at that rate
// (the sinus rhythm after a bigeminy whose long return cycles set the cycle), no tachycardia of
// its own: after one the sinus node comes back late. A run of early beats and their returns does
// not keep one pace.
bool sinusGoesOn(const std::vector<Beat>& beats, std::size_t first, std::size_t last)
{
    if (last + 1 >= beats.size())
        return false;
    const Beat& after = beats[last + 1];
    if (after.Class != 'N' || !after.Timed || after.InNoise || !after.AtrialKnown
        || after.AtrialLikeness < SinusWaveLikeness)
        return false;
    const std::int64_t pace = after.Rr;
    for (std::size_t k = first; k <= last; ++k)
        if (std::abs(beats[k].Rr - pace) * 100 > pace * SamePace)
            return false;
    return true;
}

} // namespace

bool TellsPrematureBeats(std::int16_t kind)
{
    switch (kind) {
    case formats::RhythmAtrialFibrillation:
    case formats::RhythmAtrialFlutter:
    case formats::RhythmIdioventricular:
    case formats::RhythmIrregular:
    case formats::RhythmPaced:
        return false;
    default:
        return true;
    }
}

bool FindPrematurity(const std::vector<Beat>& beats, const std::vector<std::int16_t>& kinds, const Limits& limits,
    Pacer& pacer, Prematurity& out)
{
    const std::size_t n = beats.size();
    out.Early.assign(n, 0);
    out.Cycle.assign(n, 0);
    RecentMedian<8> sinus;
    RecentMedian<16> width;
    RecentMedian<16> onTimeInNoise; // QRS widths of the beats on time in noise
    SinusAtrium atrium;
    std::int64_t lastSinus = 0; // position of the beat that ended the last sinus interval
    // How many of the last sinus intervals in a row were return cycles (ending on a sinus wave
    // after a beat without it: an atrial extrasystole that reset the node).
    std::size_t returnsInRow = 0;
    // Which of the recent supraventricular beats whose wave is known carry the sinus one.
    std::array<std::uint8_t, WaveMemory> waves {};
    std::size_t wavesNext = 0, wavesKnown = 0, wavesSinus = 0;
    const auto sinusWave = [](const Beat& b) { return b.AtrialKnown && b.AtrialLikeness >= SinusWaveLikeness; };
    const auto addWave = [&](const Beat& b) {
        const std::uint8_t sinusNow = sinusWave(b) ? 1 : 0;
        if (wavesKnown == WaveMemory)
            wavesSinus -= waves[wavesNext];
        waves[wavesNext] = sinusNow;
        wavesSinus += sinusNow;
        wavesNext = (wavesNext + 1) % WaveMemory;
        wavesKnown = std::min(wavesKnown + 1, WaveMemory);
    };
    const auto toldNow = [&] { return wavesKnown >= AtrialLearnt && wavesSinus * SinusWaveTold >= wavesKnown; };
    const auto addSinus = [&](std::size_t i) {
        const Beat& b = beats[i];
        const bool told = toldNow();
        if (i == 0 || b.Class != 'N' || beats[i - 1].Class != 'N' || !b.Measured || out.Early[i] != 0
            || (b.Rr >= limits.MinPause && !(told && sinusWave(b))))
            return;
        // Where the waves tell the sinus beats, the sinus cycle is what ends on one of them, also
        // after an atrial extrasystole (which resets the sinus node): atrial extrasystoles may
        // then outnumber the sinus beats without teaching their coupling as the sinus cycle.
        // After an extrasystole the node may also not have been reset (a pause nearly compensatory):
        // that interval is taken only when it is about the cycle known.
        const std::int64_t known = sinus.Median(4);
        const bool reset = !sinusWave(beats[i - 1])
            && (known == 0 || (b.Rr * 100 <= known * ResetLonger && b.Rr * 100 >= known * ResetShorter));
        const bool taken = told ? sinusWave(b) && (out.Early[i - 1] == 0 || reset) : out.Early[i - 1] == 0;
        if (taken) {
            returnsInRow = sinusWave(beats[i - 1]) ? 0 : returnsInRow + 1;
            if (!blockedPause(beats, i, known, !told || (i + 1 < beats.size() && sinusWave(beats[i + 1]))))
                sinus.Add(b.Rr);
            atrium.Add(b);
            lastSinus = b.Position;
            if (b.QrsWidth > 0)
                width.Add(b.QrsWidth);
        }
    };

    // A ventricular extrasystole leaves the sinus node alone: the sinus beats around an isolated
    // one are two sinus cycles apart (a full compensatory pause). So a bigeminy still tells the
    // sinus cycle. A span shorter than four thirds of the cycle known is one cycle with the
    // extrasystole squeezed in (an interpolated beat), and is not taken.
    const auto addCompensated = [&](std::size_t i) {
        if (i < 2 || beats[i].Class != 'N' || beats[i - 1].Class != 'V' || beats[i - 2].Class != 'N'
            || !beats[i].Measured || !beats[i - 1].Measured)
            return;
        const std::int32_t half = (beats[i].Position - beats[i - 2].Position) / 2;
        const std::int32_t cycle = sinus.Median(4);
        if (half >= limits.MinPause || std::int64_t { half } * 3 < std::int64_t { cycle } * 2)
            return;
        sinus.Add(half);
        returnsInRow = 0;
        atrium.Add(beats[i]);
        lastSinus = beats[i].Position;
    };
    // The sinus cycle known holds nothing but return cycles (a long bigeminy, the cycle learnt
    // anew within it). The wave of an extrasystole reaches the sinus node late and may hold it
    // back, so a return cycle may be far longer than the node's own: where the waves tell the
    // sinus beats, an interval between two beats with the sinus wave, the first no premature one,
    // that is shorter than the return cycles by more than a reset allows (ResetLonger), though not
    // beyond LongestReturn, is the node's own cycle when the next beat carries the sinus wave at
    // about the same interval (an atrial extrasystole whose wave passes for the sinus one is
    // followed by its return cycle). The cycle is learnt anew from it, and the sinus rhythm after
    // the bigeminy is no run of premature beats.
    const auto returnsOnly = [&] { return returnsInRow > 0 && returnsInRow >= sinus.Count(); };

    std::size_t foreignRhythm = 0; // beats in a row that set the rhythm without the sinus wave
    // A beat with a clear sinus wave after a stretch of beats with little of one (a junctional or
    // low atrial rhythm) is the sinus node taking over again, however much sooner than that rhythm
    // it comes. It also ends a run: noise that blurs the waves of the first beats back may make
    // them pass for one, but the run does not go on through the sinus rhythm after them.
    // A wave read through noise proves no return: the noise hides the waves before it as well.
    const auto sinusReturns = [&](const Beat& b) {
        return sinusWave(b) && !b.InNoise
            && ((atrium.likeness.Count() >= AtrialLearnt
                    && b.AtrialLikeness >= atrium.likeness.Median(AtrialLearnt) + SinusReturns)
                || foreignRhythm >= AtrialLearnt);
    };
    std::size_t resume = 0; // the beat where an interrupted run may go on (OwnRun), 0 none
    std::size_t i = 1;
    while (i < n) {
        if (!pacer.Tick(i))
            return false;
        if (!TellsPrematureBeats(kinds[i])) {
            sinus.Clear();
            returnsInRow = 0;
            atrium.Clear();
            ++i;
            continue;
        }
        const bool told = toldNow();
        // Where noise hides the P waves the sinus cycle of the clean signal before stands: the
        // beats there are judged by their timing against it, and it goes stale only in clean signal.
        if (beats[i].InNoise && sinus.Count() > 0)
            lastSinus = std::max<std::int64_t>(lastSinus, beats[i].Position);
        if (beats[i].Position - lastSinus > (told ? StaleToldCycle : StaleCycle)) {
            sinus.Clear();
            returnsInRow = 0;
            atrium.Clear();
        }
        addCompensated(i);
        // A wave that noise blurs tells nothing of how many beats carry the sinus wave.
        if (beats[i].Class == 'N' && beats[i].AtrialKnown && !beats[i].InNoise)
            addWave(beats[i]);
        std::int32_t cycle = sinus.Median(4);
        std::int32_t quickest = 0; // the quickest sinus interval, where they wander widely
        if (std::int64_t { sinus.Spread() } * 10 > std::int64_t { cycle } * MaxSpread) {
            cycle = told ? sinus.Percentile(ToldCyclePercentile, 4) : 0;
            quickest = told ? sinus.Percentile(0, 4) : 0;
        }
        out.Cycle[i] = cycle;
        // The sinus node taking over again: the cycle is learnt anew from it. Where the sinus beats
        // are told by their waves the stretch before is one of beats without the sinus wave that
        // set the rhythm themselves (not premature ones).
        const bool returns = sinusReturns(beats[i]);
        if (beats[i].Class == 'N' && sinusWave(beats[i]))
            foreignRhythm = 0;
        if (beats[i].Class == 'N' && returns) {
            sinus.Clear();
            returnsInRow = 0;
            atrium.Clear();
            addSinus(i);
            ++i;
            continue;
        }
        const Atrial atrial = atrium.Judge(beats[i - 1], beats[i]);
        if (told && returnsOnly() && atrial == Atrial::Sinus && beats[i].Class == 'N' && beats[i - 1].Class == 'N'
            && beats[i].Measured && out.Early[i - 1] == 0 && sinusWave(beats[i - 1])
            && std::int64_t { beats[i].Rr } * ResetLonger < std::int64_t { cycle } * 100
            && std::int64_t { beats[i].Rr } * LongestReturn >= std::int64_t { cycle } * 100 && i + 1 < n
            && beats[i + 1].Class == 'N' && beats[i + 1].Measured && sinusWave(beats[i + 1])
            && std::abs(beats[i + 1].Rr - beats[i].Rr) * 100 <= beats[i].Rr * SamePace) {
            sinus.Clear();
            returnsInRow = 0;
            addSinus(i);
            ++i;
            continue;
        }
        const bool resumes = i == resume && beats[i].Class == 'N' && beats[i].Timed
            && std::int64_t { beats[i].Rr } * 10 < std::int64_t { cycle } * 9;
        if (!resumes && !early(beats, i, cycle, atrial, limits, out.Early)) {
            // A beat in noise early enough to be premature in clean signal is no beat of a rhythm
            // without the sinus wave that the sinus node would take over from.
            const bool spared
                = beats[i].InNoise && cycle > 0 && std::int64_t { beats[i].Rr } * 10 < std::int64_t { cycle } * 9;
            if (beats[i].Class == 'N' && beats[i].AtrialKnown && !sinusWave(beats[i]) && !spared)
                ++foreignRhythm;
            if (beats[i].Class == 'N' && beats[i].InNoise && beats[i].Timed && beats[i].QrsWidth > 0)
                onTimeInNoise.Add(beats[i].QrsWidth);
            addSinus(i);
            ++i;
            continue;
        }
        // A run of early beats, all judged against the cycle before it.
        const std::int32_t normalWidth = width.Median(4);
        const std::int32_t noisyWidth = std::max(normalWidth, onTimeInNoise.Median(4));
        std::size_t last = i;
        // Beats in a row at the run's end that carry the sinus wave, each following the one before
        // it gradually: that many are the sinus node's own rhythm, however quick against the cycle
        // before (the node speeding up after a pause or a slow stretch), and the run ends before
        // them.
        std::size_t sinusInRow = 0;
        while (true) {
            if (last + 1 >= n || beats[last + 1].Class != 'N' || !beats[last + 1].Timed
                || !TellsPrematureBeats(kinds[last + 1])
                || std::int64_t { beats[last + 1].Rr } * 10 >= std::int64_t { cycle } * 9
                || breaksRun(beats, i, last + 1, atrium.Judge(beats[last], beats[last + 1]))
                || prematureAfterRun(beats, i, last, cycle) || sinusReturns(beats[last + 1])
                || onSinusSchedule(beats, last + 1, cycle))
                break;
            const Atrial next = atrium.Judge(beats[last], beats[last + 1]);
            sinusInRow = next == Atrial::Sinus && sinusOwn(beats, last + 1, next) ? sinusInRow + 1 : 0;
            if (sinusInRow == SinusRhythmInRun) {
                last -= SinusRhythmInRun - 1;
                break;
            }
            ++last;
            out.Cycle[last] = cycle;
        }
        // Only now is it known where the run ends: the indices the pacer is told only grow.
        if (!pacer.Tick(last))
            return false;
        std::size_t wide = 0; // beats of the run wider than the sinus beats
        for (std::size_t k = i; k <= last; ++k) {
            // Noise widens the outline of a QRS it rides on: a beat in noise is measured against the
            // beats on time in noise.
            const std::int32_t reference = beats[k].InNoise ? noisyWidth : normalWidth;
            if (reference > 0 && beats[k].QrsWidth > reference + WiderQrs)
                ++wide;
        }
        // An ectopic atrial wave at the first beat needs only half the proof of the timing.
        const bool ectopic = atrial == Atrial::Differs;
        bool premature = false;
        // A single early beat, the pause after it telling it premature, and a sinus wave ending
        // that pause (after a run the node comes back at no telling rate).
        bool paused = false;
        if (last + 1 < n && beats[last + 1].Timed) {
            const Beat& after = beats[last + 1];
            if (supraventricular(after.Class)) {
                premature = std::int64_t { after.Rr - beats[last].Rr } * (ectopic ? 10 : 5) >= cycle;
                paused = premature && last == i && after.Class == 'N' && sinusWave(after) && !after.InNoise;
            } else if (last - i < 2)
                premature
                    = std::int64_t { beats[i].Rr } * (ectopic ? 10 : 5) < std::int64_t { cycle } * (ectopic ? 9 : 4);
        }
        // A quick run that starts in noise may as well be the sinus node taking over from a slower
        // rhythm, its waves hidden: there only the pause after the run tells.
        const bool noisyRun = beats[i].InNoise;
        // An extrasystole whose next beat keeps the sinus schedule is premature without a pause.
        const bool leftAlone = last == i && last + 1 < n && onSinusSchedule(beats, last + 1, cycle);
        premature = premature || resumes || leftAlone
            || (!noisyRun && ownRun(beats, i, last, cycle) && !sinusGoesOn(beats, i, last));
        // Where the sinus intervals wander widely, a run is told only when it comes a tenth sooner
        // than the quickest of them: a slow sinus node keeps well apart from the atrial runs,
        // while in a fibrillation too short for the windows the beats whose waves pass for the
        // sinus one by chance end short intervals and long ones alike, and a few quick beats
        // would read as a run. Such beats are neither premature nor a sinus rate to learn.
        const bool unjudged = premature && quickest > 0 && last - i + 1 >= OwnRun
            && (std::int64_t { beats[last].Position } - beats[i - 1].Position) * 10
                >= std::int64_t { quickest } * 9 * static_cast<std::int64_t>(last - i + 1);
        if (unjudged) {
            i = last + 1;
            continue;
        }
        // After an extrasystole one beat proves little (its conduction may be delayed), two early
        // beats in a row do, and so does a run that goes on after it.
        if (beats[i - 1].Class == 'V' && last == i && !resumes)
            premature = false;
        // A run is aberrant or ventricular when half its beats or more are wide; a wide beat or
        // two in a longer run is aberrant conduction within it (or a QRS end measured late).
        // Only runs without any wide beat tell a change of the sinus rate.
        const bool aberrant = wide * 2 >= last - i + 1;
        // A tachycardia that one ventricular beat interrupts goes on after it: the run resumes
        // against the sinus cycle from before it, and is not learnt as a new sinus rhythm.
        if (premature && !aberrant && last - i + 1 >= OwnRun && last + 2 < n && beats[last + 1].Class != 'N') {
            resume = last + 2;
            lastSinus = std::max<std::int64_t>(lastSinus, beats[last].Position);
        }
        // The sinus node is still there, held off only by the extrasystole, and the cycle still
        // tells the early beats from the pauses after them: it does not go stale in a bigeminy.
        if (premature && !aberrant && paused)
            lastSinus = std::max<std::int64_t>(lastSinus, beats[last + 1].Position);
        for (std::size_t k = i; k <= last; ++k) {
            if (premature && !aberrant)
                out.Early[k] = 1;
            else if (!premature && wide == 0)
                addSinus(k); // a change of the sinus rate, which the cycle follows
        }
        i = last + 1;
    }
    return true;
}

} // namespace rhythm
