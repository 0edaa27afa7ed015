/*
 * Plans an ECG recording in time, before any waveform: the patient's day, the noise, the beats and
 * the episodes that go into the truth. The constructor runs the steps in order, and the later ones
 * read what planDay leaves in the members: bouts of activity and the second-by-second tables of
 * extra heart rate and breathing phase. Small functions of time such as Sleep, Activity and
 * heartRate turn that state into figures for a moment, and dressBeat puts them on a beat. The
 * usual day walks a sorted list of rhythm events in planBeats, while the other scenarios go
 * through planKind. MakeTruth then only reads the finished plan.
 */
#include "tools/ecgsynth/scenario.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/random.h"

namespace ecgsynth {
namespace {

constexpr double ScenarioTwoPi = 6.283185307179586;
constexpr double DaySeconds = 86400;
constexpr double PacingInterval = 1.0; // the pacemaker's lower rate, 60 per minute
constexpr std::int64_t PlannedMinimum = 600; // seconds from which every kind of event is planned

// Independent random streams of the plan.
enum Stream : std::uint64_t
{
    // With the same seed, a number used twice would repeat the same draws. The streams of
    // planner.h start at 21 and so stay clear of these.
    PatientStream = 1,
    EventStream,
    NoiseStream,
    BeatStream,
    BoutStream,
    ConductionStream
};

// A level that rises linearly over `in` seconds after `start` and falls over `out` before `end`.
double trapezoid(double t, double start, double end, double in, double out)
{
    if (t <= start || t >= end)
        return 0;
    // With start 100, end 400 and ramps of 60, t = 130 gives 0.5, t = 250 gives 1 and t = 385
    // gives 0.25. A ramp of 0 divides to infinity here, which min cuts to 1, so the level becomes
    // a plain step.
    return std::min({ 1.0, (t - start) / in, (end - t) / out });
}

// Indexed by the value of ScenarioKind, so the order must be that of the enum. ScenarioName,
// ParseScenarioName and the range check in CheckOptions all rest on it.
constexpr const char* ScenarioNames[] = { "day", "block-bbb", "frequent-apb", "junctional", "flutter", "vflutter",
    "paroxysmal-af", "brady-apb", "junctional-bigeminy", "sinus-arrhythmia", "af-paroxysms", "flutter-ratio", "slow-af",
    "slow-block", "atrial-bigeminy", "blocked-apb-3", "blocked-apb-4", "blocked-apb-5", "blocked-apb-random",
    "flutter-2-2-4", "flutter-2-2-2-4", "flutter-2-random-4", "flutter-av-2", "flutter-av-pattern", "flutter-av-random",
    "sinus-dropped", "sinus-av-dropped", "sinus-arrest", "blocked-apb-often", "blocked-apb-rare", "slow-af-hidden" };

} // namespace

std::int64_t Scenario::frameOf(double seconds)
{
    return static_cast<std::int64_t>(std::llround(seconds * SampleRate));
}

// The cycle c(x) = c0 + s x over the frames x after Start: the waves up to x are the integral of
// 1 / c, log(1 + s x / c0) / s.
double WaveEpisode::CyclesAt(double frames) const
{
    // An end cycle of 0 or less means a constant cycle. Equal cycles or an empty episode are
    // caught here too, as they would lead to a division by zero below.
    if (EndCycleFrames <= 0 || EndCycleFrames == CycleFrames || End <= Start)
        return frames / CycleFrames;
    // Frames of cycle gained per frame. From 50 to 100 frames over an episode of 1000 the slope is
    // 0.05, and the whole episode holds ln(2) / 0.05 = 13.9 waves instead of the 20 at a constant
    // 50.
    const double slope = (static_cast<double>(EndCycleFrames) - CycleFrames) / static_cast<double>(End - Start);
    return std::log1p(slope * frames / CycleFrames) / slope;
}

// The inverse of CyclesAt, solved for x: 13.86 cycles of the example there lead back to frame
// 1000. Both must treat the constant cycle under the same condition, or they no longer undo each
// other.
double WaveEpisode::FramesAt(double cycles) const
{
    if (EndCycleFrames <= 0 || EndCycleFrames == CycleFrames || End <= Start)
        return cycles * CycleFrames;
    const double slope = (static_cast<double>(EndCycleFrames) - CycleFrames) / static_cast<double>(End - Start);
    return std::expm1(slope * cycles) * CycleFrames / slope;
}

// Does not check the range: `kind` must be one that CheckOptions accepts.
const char* ScenarioName(ScenarioKind kind)
{
    return ScenarioNames[static_cast<std::size_t>(kind)];
}

// Takes exact names only; `kind` keeps its value when the name is unknown.
bool ParseScenarioName(std::string_view name, ScenarioKind& kind)
{
    for (std::size_t k = 0; k < std::size(ScenarioNames); ++k)
        if (name == ScenarioNames[k]) {
            kind = static_cast<ScenarioKind>(k);
            return true;
        }
    return false;
}

// Returns the first complaint, or an empty string when the options hold.
std::string CheckOptions(const SynthOptions& o)
{
    if (o.Seconds < 1 || o.Seconds > MaxSeconds)
        return "the length must be 1 second to 48 hours";
    if (o.Leads < 1 || o.Leads > 3)
        return "the number of leads must be 1 to 3";
    if (o.AdcBits < 8 || o.AdcBits > 16)
        return "the ADC resolution must be 8 to 16 bits";
    if (o.StartSecondOfDay < 0 || o.StartSecondOfDay >= 86400)
        return "the start time must lie within a day";
    // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
    // The other floating-point checks here work the same way.
    if (!(o.RunScale >= 1 && o.RunScale <= 200))
        return "couplets and runs may come 1 to 200 times as often as usual";
    if (!(o.NoiseScale >= 0 && o.NoiseScale <= 10) || !(o.WanderScale >= 0 && o.WanderScale <= 10))
        return "noise and wander may be scaled 0 to 10 times";
    // 0 stands for the rates planDay draws for the patient.
    if (o.HeartRate != 0 && !(o.HeartRate >= 40 && o.HeartRate <= 150))
        return "the heart rate must be 40 to 150 per minute";
    // The ramp has no upper limit here because qtDelay cuts it to a third of the length.
    for (const QtStretchScript& e : o.QtStretches)
        if (!(e.ExtraSeconds >= 0 && e.ExtraSeconds <= 0.12) || !(e.LengthSeconds > 0) || !(e.RampSeconds >= 0)
            || !(e.StartSeconds >= 0))
            return "a QT prolongation needs a length and up to 120 ms";
    for (const StEpisodeScript& e : o.StEpisodes)
        if (e.Lead < 0 || e.Lead >= o.Leads || !(std::abs(e.DepthMv) <= 1) || !(e.LengthSeconds > 0)
            || !(e.RampSeconds >= 0) || !(e.StartSeconds >= 0))
            return "an ST episode needs a lead of the recording, a depth up to 1 mV and a length";
    if (static_cast<std::size_t>(o.Scenario) >= std::size(ScenarioNames))
        return "unknown scenario";
    if (o.Paced && o.Scenario != ScenarioKind::UsualDay)
        return "only the usual day may be paced";
    return CheckBigeminyFigures(o.Bigeminy);
}

std::string CheckBigeminyFigures(const BigeminyFigures& f)
{
    // 0 passes as a figure left unset; a NaN fails every comparison and is refused.
    const auto within = [](double v, double least, double most) { return v == 0 || (v >= least && v <= most); };
    if (!within(f.Bpm, 60, 90))
        return "the bigeminy's sinus rate must be 60 to 90 per minute";
    if (!within(f.Coupling, 0.55, 0.75))
        return "the bigeminy's coupling must be 0.55 to 0.75 of the sinus cycle";
    if (!within(f.Return, 1.3, 2.1))
        return "the bigeminy's return cycle must be 1.3 to 2.1 times the coupling";
    if (!within(f.CouplingSdMs, 4, 30))
        return "the bigeminy's coupling may spread 4 to 30 ms";
    if (!within(f.ReturnSdMs, 4, 60))
        return "the bigeminy's return cycle may spread 4 to 60 ms";
    if (!within(f.PScale, 0.3, 1))
        return "the premature P wave may be 0.3 to 1 of its full size";
    return {};
}

// The options are taken as they are, so they must have passed CheckOptions. planDay comes first
// because the noise needs its bouts and sleep times, and the beats its tables of heart rate and
// breathing.
Scenario::Scenario(const SynthOptions& options)
    : m_options(options)
{
    m_frames = options.Seconds * SampleRate;
    m_seconds = static_cast<double>(options.Seconds);
    planDay();
    if (options.Scenario == ScenarioKind::UsualDay)
        planEvents();
    planNoise();
    if (options.Scenario == ScenarioKind::UsualDay)
        planBeats();
    else
        planKind();
    // The episodes were added group by group, noise before rhythm, not in time. The stable sort
    // keeps that order among those that start on the same frame.
    std::stable_sort(m_episodes.begin(), m_episodes.end(),
        [](const TruthEpisode& a, const TruthEpisode& b) { return a.Start < b.Start; });
}

// Depth of sleep from 0 (awake) to 1. Times are counted from bed time, with a day added before
// each fmod, so that a night across midnight stays in one piece. In bed at 23:00 and up at 7:00,
// the night is 28800 s; 23:10 is 600 s into it and gives 0.5, as does 6:55.
double Scenario::Sleep(double seconds) const
{
    const double clock = std::fmod(m_options.StartSecondOfDay + seconds, DaySeconds);
    const double sinceBed = std::fmod(clock - m_bedTime + DaySeconds, DaySeconds);
    const double night = std::fmod(m_wakeTime - m_bedTime + DaySeconds, DaySeconds);
    if (sinceBed >= night)
        return 0;
    // Falling asleep takes about 20 minutes, waking about 10.
    return std::min({ 1.0, sinceBed / 1200, (night - sinceBed) / 600 });
}

// Interpolates the one-per-second table of planDay. Times before the start take its first value,
// times past the end its last, and an empty table gives 0.
double Scenario::hrExtra(double seconds) const
{
    if (m_extraBpm.empty() || seconds <= 0)
        return m_extraBpm.empty() ? 0 : m_extraBpm.front();
    const auto s = static_cast<std::size_t>(seconds);
    if (s + 1 >= m_extraBpm.size())
        return m_extraBpm.back();
    const double f = seconds - static_cast<double>(s);
    return m_extraBpm[s] + f * (m_extraBpm[s + 1] - m_extraBpm[s]);
}

// 30 extra beats a minute count as full effort. The clamp is needed because a single bout may add
// up to 35, and overlapping ones add up.
double Scenario::Activity(double seconds) const
{
    return std::clamp(hrExtra(seconds) / 30.0, 0.0, 1.0);
}

// The phase in radians keeps growing and is not wrapped at a full turn, so interpolating between
// two seconds never crosses a jump. planDay must have filled the table first.
double Scenario::RespirationPhase(double seconds) const
{
    if (seconds <= 0)
        return m_respPhase.front();
    const auto s = static_cast<std::size_t>(seconds);
    if (s + 1 >= m_respPhase.size())
        return m_respPhase.back();
    const double f = seconds - static_cast<double>(s);
    return m_respPhase[s] + f * (m_respPhase[s + 1] - m_respPhase[s]);
}

void Scenario::scriptSt(double seconds, PlannedBeat& beat) const
{
    for (const StEpisodeScript& e : m_options.StEpisodes) {
        const double end = e.StartSeconds + e.LengthSeconds;
        // At most a third of the length for each ramp, so that a level part remains: 90 s with
        // ramps of 60 s becomes 30 s up, 30 s level and 30 s down.
        const double ramp = std::min(e.RampSeconds, e.LengthSeconds / 3);
        const double share = trapezoid(seconds, e.StartSeconds, end, ramp, ramp);
        if (share > 0 && e.Lead >= 0 && e.Lead < 3) {
            beat.StScriptMv[e.Lead] += static_cast<float>(share * e.DepthMv);
            // Where episodes overlap on a lead the depths add up, but the shape is that of the
            // last one in the list.
            beat.StShape[e.Lead] = e.Shape;
        }
    }
}

// Extra delay of the T wave in seconds; stretches that overlap add up.
double Scenario::qtDelay(double seconds) const
{
    double delay = 0;
    for (const QtStretchScript& e : m_options.QtStretches) {
        const double ramp = std::min(e.RampSeconds, e.LengthSeconds / 3);
        delay += e.ExtraSeconds * trapezoid(seconds, e.StartSeconds, e.StartSeconds + e.LengthSeconds, ramp, ramp);
    }
    return delay;
}

// PR shortens by a quarter of a ms per beat a minute faster than 70 and wanders by a few ms.
float Scenario::prInterval(double rrSeconds, Random& jitter) const
{
    // The floor of 0.25 s caps the rate at 240 and avoids dividing by zero. An interval of 0.6 s
    // is a rate of 100, which takes 7.5 ms off the PR at 70.
    const double rate = 60.0 / std::max(rrSeconds, 0.25);
    const double pr = m_prAt70 - 0.00025 * (rate - 70) + 0.002 * jitter.Normal();
    return static_cast<float>(std::clamp(pr, double { PlannedBeat::ShortestPr }, double { PlannedBeat::LongestPr }));
}

// Needs a beat from beatAt, whose P wave flag and RR interval it reads. `narrow` tells whether the
// beat carries the patient's and the script's ST changes; callers pass false for ventricular
// beats.
void Scenario::dressBeat(PlannedBeat& b, double t, bool narrow, Random& jitter, Random& conduction) const
{
    b.Amplitude = static_cast<float>(1 + 0.06 * std::sin(RespirationPhase(t) + 1.0) + 0.01 * jitter.Normal());
    b.StOffsetMv = narrow ? static_cast<float>(stOffset(t)) : 0.0f;
    if (narrow)
        scriptSt(t, b);
    b.Qt = m_options.Qt;
    b.TDelaySeconds = static_cast<float>(qtDelay(t));
    // A beat without a P wave draws nothing from the conduction stream.
    if (b.PWave)
        b.PrSeconds = prInterval(b.RrSeconds, conduction);
}

// A negative start means there is no such episode. The depth is negative, so the result is an ST
// depression.
double Scenario::stOffset(double seconds) const
{
    if (m_stStart < 0)
        return 0;
    return m_stDepth * trapezoid(seconds, m_stStart, m_stEnd, m_stRamp, m_stRamp);
}

// The patient's day: rates awake and asleep, bed time, breathing, bouts of activity, and the
// windows of the ST episode and of the atrial fibrillation.
void Scenario::planDay()
{
    Random r(m_options.Seed, PatientStream);
    m_dayHr = r.Uniform(68, 84);
    m_nightHr = r.Uniform(50, 60);
    m_bedTime = 23 * 3600.0 + r.Uniform(-45, 45) * 60;
    m_wakeTime = 7 * 3600.0 + r.Uniform(-40, 40) * 60;
    m_respDay = r.Uniform(0.23, 0.30);
    m_respNight = r.Uniform(0.18, 0.23);
    m_lfPhase = r.Uniform(0, ScenarioTwoPi);

    // Replaces the rates only after they were drawn, so the later draws of this stream stay the
    // same. Bouts, breathing and slow drift still move the rate around the given figure.
    if (m_options.HeartRate > 0)
        m_dayHr = m_nightHr = m_options.HeartRate;
    const double d = m_seconds;
    if (m_options.Seconds >= PlannedMinimum) {
        m_stStart = d * r.Uniform(0.25, 0.32);
        // A twentieth of the recording, within limits that suit its length: 600 s gives 90 s, 1800
        // s gives 240 s and a whole day gives 900 s.
        m_stEnd = m_stStart + std::clamp(0.05 * d, std::min(240.0, 0.15 * d), 900.0);
        m_stRamp = std::min(60.0, (m_stEnd - m_stStart) / 4);
        m_stDepth = -r.Uniform(0.12, 0.25);
        m_afStart = d * r.Uniform(0.55, 0.65);
        m_afEnd = m_afStart + std::clamp(0.08 * d, 60.0, 2700.0);
        // Dropped only after the draws, as is the fibrillation below, so that either option leaves
        // the breathing drawn later from this stream unchanged.
        if (!m_options.StEpisodes.empty())
            m_stStart = m_stEnd = -1; // the script's episodes instead
        if (!m_options.Fibrillation)
            m_afStart = m_afEnd = -1;
    }

    // Bouts of activity while awake, apart from the fibrillation; the ST episode comes with an
    // effort of its own.
    Random b(m_options.Seed, BoutStream);
    // The gap counts from the end of the last candidate, because t moves to `end` even when the
    // bout is refused. Bouts drawn here therefore never overlap one another.
    for (double t = b.Exponential(80 * 60); t < d; t += b.Exponential(80 * 60)) {
        const double end = t + b.Uniform(4, 25) * 60;
        // Looking at both ends is enough: a bout lasts 25 minutes at most, too short to span a
        // night.
        const bool awake = Sleep(t) == 0 && Sleep(std::min(end, d)) == 0;
        const bool clear = m_afStart < 0 || end < m_afStart - 120 || t > m_afEnd + 120;
        if (awake && clear)
            m_bouts.push_back({ t, end, b.Uniform(10, 35) });
        t = end;
    }
    // Starts a minute early because the rate takes 60 s to rise, so the full 28 beats a minute are
    // reached just as the ST episode begins. It may overlap a drawn bout and is not in time order.
    if (m_stStart >= 0)
        m_bouts.push_back({ m_stStart - 60, m_stEnd, 28 });

    // Two entries more than seconds, so that the interpolation has a right-hand neighbour up to
    // the very end: at 600 s it reads entries 600 and 601 of 602.
    const auto seconds = static_cast<std::size_t>(m_options.Seconds) + 2;
    m_extraBpm.assign(seconds, 0);
    for (const Bout& bout : m_bouts) {
        const auto from = static_cast<std::size_t>(std::max(0.0, bout.Start));
        const auto to = std::min(seconds, static_cast<std::size_t>(bout.End) + 2);
        for (std::size_t s = from; s < to; ++s)
            m_extraBpm[s]
                += static_cast<float>(bout.Bpm * trapezoid(static_cast<double>(s), bout.Start, bout.End, 60, 90));
    }

    // Breathing: slower asleep, faster with effort, and wandering a little on its own.
    m_respPhase.assign(seconds, 0);
    m_respPhase[0] = r.Uniform(0, ScenarioTwoPi);
    double drift = 0;
    // Must follow the filling of m_extraBpm, which Activity reads.
    for (std::size_t s = 1; s < seconds; ++s) {
        const double t = static_cast<double>(s - 1);
        // Pulls back to 0 with a time constant of 60 s, and the noise is sized to give a spread of
        // about 1. The 0.08 below thus makes the breathing rate wander by about 8 percent.
        drift += -drift / 60 + std::sqrt(2.0 / 60) * r.Normal();
        const double sleep = Sleep(t);
        const double hz
            = (m_respDay + (m_respNight - m_respDay) * sleep) * (1 + 0.5 * Activity(t)) * (1 + 0.08 * drift);
        // One second at hz breaths adds that share of a turn, 0.25 Hz a quarter. The lower limit
        // keeps the phase moving forward whatever the drift.
        m_respPhase[s] = m_respPhase[s - 1] + ScenarioTwoPi * std::clamp(hz, 0.1, 0.7);
    }
}

// Rhythm events: a steady rate of each kind over the recording, and one of each at fixed places
// in recordings long enough to hold them all, away from the ST and fibrillation windows.
void Scenario::planEvents()
{
    Random r(m_options.Seed, EventStream);
    const double d = m_seconds;
    struct Rate
    {
        char kind;
        double perHour;
    };
    const double runs = m_options.RunScale;
    // Exponential gaps make the events come at random around the given rate: 18 an hour means 200
    // s between them on average. RunScale touches only couplets and the two sorts of run. The
    // letters are those of the switch in planBeats.
    for (const Rate rate : { Rate { 'V', 18 }, Rate { 'S', 14 }, Rate { 'C', 0.8 * runs }, Rate { 'R', 0.25 * runs },
             Rate { 'T', 0.4 * runs }, Rate { 'A', 0.3 } })
        for (double t = r.Exponential(3600 / rate.perHour); t < d; t += r.Exponential(3600 / rate.perHour))
            m_events.push_back({ t, rate.kind });
    if (m_options.Seconds >= PlannedMinimum) {
        // Here the second figure is not a rate but the place in the recording, as a share of its
        // length.
        const Rate fixed[] = { { 'V', 0.12 }, { 'S', 0.16 }, { 'C', 0.20 }, { 'R', 0.45 }, { 'T', 0.50 }, { 'A', 0.80 },
            { 'C', 0.90 } };
        for (const Rate f : fixed)
            m_events.push_back({ d * f.perHour, f.kind });
    }
    // planBeats walks the events with an index that only moves forward, so they must be in time
    // order.
    std::sort(m_events.begin(), m_events.end(), [](const Event& a, const Event& b) { return a.Time < b.Time; });
}

// Muscle noise and electrode-motion artefacts: more of both with effort, few in sleep.
void Scenario::planNoise()
{
    Random r(m_options.Seed, NoiseStream);
    const double d = m_seconds;
    const int leads = m_options.Leads;
    // Cuts an episode off one second before the recording ends. One that starts in the first 3 s,
    // or keeps no more than half a second, is dropped without drawing a lead or weights.
    auto add = [&](NoiseEpisode::Kind kind, double start, double length, double scale) {
        const double end = std::min(start + length, d - 1.0);
        if (start < 3.0 || end <= start + 0.5)
            return;
        NoiseEpisode e;
        e.Type = kind;
        e.Start = frameOf(start);
        e.End = frameOf(end);
        e.ScaleMv = static_cast<float>(scale);
        const int strongest = r.Between(0, leads - 1);
        // Fills all three weights even with fewer leads, so the number of draws does not depend on
        // the lead count. The strongest lead is always a recorded one.
        for (int l = 0; l < 3; ++l)
            e.Weight[l] = l == strongest ? 1.0f : static_cast<float>(r.Uniform(0.2, 0.8));
        m_noise.push_back(e);
    };
    auto muscle
        = [&](double start, double length) { add(NoiseEpisode::Kind::Muscle, start, length, r.Uniform(0.02, 0.08)); };
    auto motion
        = [&](double start, double length) { add(NoiseEpisode::Kind::Motion, start, length, r.Uniform(0.3, 1.0)); };

    for (double t = r.Exponential(3600 / 0.8); t < d; t += r.Exponential(3600 / 0.8))
        if (Sleep(t) < 0.5)
            muscle(t, r.Uniform(10, 90));
    // In sleep one artefact in five is kept; that chance is drawn only when asleep.
    for (double t = r.Exponential(3600 / 1.5); t < d; t += r.Exponential(3600 / 1.5))
        if (Sleep(t) < 0.5 || r.Chance(0.2))
            motion(t, r.Uniform(2, 12));
    for (const Bout& bout : m_bouts) {
        const double length = bout.End - bout.Start;
        muscle(bout.Start + r.Uniform(0, 0.7) * length, r.Uniform(10, 60));
        for (int k = r.Between(1, 3); k > 0; --k)
            motion(bout.Start + r.Uniform(0, 0.9) * length, r.Uniform(2, 10));
    }
    if (m_options.Seconds >= PlannedMinimum) {
        muscle(d * 0.07, 20);
        motion(d * 0.93, 6);
    }
    std::sort(
        m_noise.begin(), m_noise.end(), [](const NoiseEpisode& a, const NoiseEpisode& b) { return a.Start < b.Start; });
    // Sound or not, the noise also belongs to the truth: its episodes carry their scale in mV as
    // the value.
    for (const NoiseEpisode& e : m_noise) {
        const bool isMuscle = e.Type == NoiseEpisode::Kind::Muscle;
        m_episodes.push_back({ isMuscle ? "MUSCLE" : "MOTION", e.Start, e.End, e.ScaleMv });
    }
}

PlannedBeat Scenario::beatAt(double t, double last, char cls, bool pWave)
{
    PlannedBeat b;
    b.Position = frameOf(t);
    b.Class = cls;
    // Only 'N' beats can have the flag; for other classes `pWave` makes no difference.
    b.PWave = cls == 'N' && pWave;
    // The first beat has no predecessor and gets a plausible 0.85 s.
    b.RrSeconds = static_cast<float>(last >= 0 ? t - last : 0.85);
    return b;
}

double Scenario::heartRate(double t, double slowDrift) const
{
    const double sleep = Sleep(t);
    const double base = m_dayHr + (m_nightHr - m_dayHr) * sleep;
    // A slow wave of about 10.5 s a cycle, 1.5 beats a minute either way.
    const double mayer = 1.5 * std::sin(ScenarioTwoPi * 0.095 * t + m_lfPhase);
    // The rate rises with inspiration, more so at rest and in sleep.
    const double breathing = (2.0 + 2.5 * sleep) * (1 - 0.6 * Activity(t)) * std::sin(RespirationPhase(t));
    // The limits keep the sinus cycle between about 0.32 and 1.58 s, before the beat-to-beat
    // variation of the callers.
    return std::clamp(base + hrExtra(t) + slowDrift + mayer + breathing, 38.0, 185.0);
}

// Every beat, from the first after the calibration to the last whose waves fit in the recording.
void Scenario::planBeats()
{
    Random r(m_options.Seed, BeatStream);
    Random conduction(m_options.Seed, ConductionStream);
    // Must be set before the first beat, since dressBeat derives the PR interval from it.
    m_prAt70 = conduction.Uniform(0.15, 0.20);
    const double lastAllowed = m_seconds - BeatTail;
    double last = -1; // time of the last beat
    double drift = 0; // slow wandering of the rate, beats per minute
    bool done = false;
    std::size_t next = 0;

    // Adds a beat; false when it could not be the one asked for: the pacemaker's interval ran
    // out first (a paced beat comes instead) or the recording ends.
    auto emit = [&](double t, char cls, std::uint8_t focus) {
        bool asked = true;
        if (last >= 0)
            t = std::max(t, last + Refractory);
        // Comes before the check for the end, because the paced beat may still fit where the later
        // one asked for would not.
        if (m_options.Paced && last >= 0 && t - last > PacingInterval) {
            t = last + PacingInterval;
            cls = 'P';
            focus = 0;
            asked = false;
        }
        // Once set, `done` refuses all further beats, so an event under way can finish its calls
        // without adding any.
        if (done || t > lastAllowed) {
            done = true;
            return false;
        }
        PlannedBeat b = beatAt(t, last, cls, !inFibrillation(t));
        b.Focus = focus;
        dressBeat(b, t, cls == 'N' || cls == 'S', r, conduction);
        if (cls == 'P')
            b.Spike = b.Position - 18; // the wide paced complex starts right after its spike
        m_beats.push_back(b);
        last = t;
        return asked;
    };
    auto emitNatural = [&](double t) { return emit(t, 'N', 0); };
    auto focus = [&] { return static_cast<std::uint8_t>(r.Chance(0.15) ? 1 : 0); };
    auto episode = [&](const char* kind, std::size_t first, double value) {
        m_episodes.push_back({ kind, m_beats[first].Position, m_beats.back().Position, value });
    };

    // Gives the loop a `last` to count from. If even this beat does not fit, `done` is set and the
    // loop never runs.
    emit(FirstBeat, 'N', 0);
    while (!done) {
        const double hr = heartRate(last, drift);
        const double rr = 60.0 / hr * (1 + 0.012 * r.Normal());
        // A random walk pulled back to 0 over about 180 s, with a spread near 3 beats a minute.
        // Scaling by rr keeps it the same in time at any rate: a cycle of 0.9 s adds noise of 0.3.
        drift += -drift * rr / 180 + 3.0 * std::sqrt(2 * rr / 180) * r.Normal();
        while (next < m_events.size() && m_events[next].Time < last)
            ++next; // passed during a run or a fibrillation
        // An event is due when it falls before the next sinus beat would come.
        const bool due = next < m_events.size() && m_events[next].Time <= last + rr;

        if (inFibrillation(last)) {
            // Irregularly irregular conduction, somewhat faster than the sinus node would go.
            const double irregular = std::clamp(60.0 / (hr * 1.25) * std::exp(0.28 * r.Normal()), 0.33, 1.8);
            if (last + irregular < m_afEnd) {
                // A due event is used up here whatever its kind, but only a ventricular one shows;
                // the others make no sense without a sinus rhythm and give way to a conducted
                // beat.
                if (due && m_events[next++].Kind == 'V')
                    emit(last + irregular * r.Uniform(0.5, 0.7), 'V', focus());
                else
                    emitNatural(last + irregular);
            } else {
                emitNatural(std::max(m_afEnd, last + rr * 1.3)); // the sinus node takes over after a pause
            }
            continue;
        }
        // No event begins in the last 10 s, which leaves room for the longest run: 15 beats at 140
        // a minute take a little over 6 s.
        if (!due || last + 10 > lastAllowed) {
            emitNatural(last + rr);
            continue;
        }
        const std::size_t first = m_beats.size();
        switch (m_events[next++].Kind) {
        case 'V': { // full compensatory pause: the sinus beat after it keeps the sinus rhythm
            // Kept because emit moves `last`. With rr = 0.8 the ectopic comes 0.44 to 0.56 s after
            // this beat and the next sinus beat 1.6 s after it.
            const double before = last;
            emit(last + rr * r.Uniform(0.55, 0.7), 'V', focus());
            emitNatural(before + 2 * rr);
            break;
        }
        case 'S': // resets the sinus node
            emit(last + rr * r.Uniform(0.62, 0.78), 'S', 0);
            break;
        case 'C': {
            // Drawn once, so that both beats come from the same focus; the runs below do likewise.
            const std::uint8_t f = focus();
            if (emit(last + rr * r.Uniform(0.55, 0.65), 'V', f) && emit(last + r.Uniform(0.36, 0.48), 'V', f))
                episode("VCOUPLET", first, 0);
            emitNatural(last + rr * r.Uniform(1.2, 1.4));
            break;
        }
        case 'R': {
            const int n = r.Chance(0.1) ? r.Between(9, 15) : r.Between(3, 8);
            const double interval = 60 / r.Uniform(140, 190);
            const std::uint8_t f = focus();
            bool whole = emit(last + rr * r.Uniform(0.5, 0.6), 'V', f);
            // emit stands left of && so that each beat is still asked for after one has failed. A
            // run that the pacemaker or the end broke up gets no episode.
            for (int k = 1; k < n; ++k)
                whole = emit(last + interval * r.Uniform(0.95, 1.05), 'V', f) && whole;
            if (whole)
                episode("VRUN", first, 0);
            emitNatural(last + rr * r.Uniform(1.3, 1.6));
            break;
        }
        case 'T': {
            const int n = r.Between(3, 12);
            const double interval = 60 / r.Uniform(125, 170);
            bool whole = emit(last + std::min(rr * 0.75, interval), 'S', 0);
            for (int k = 1; k < n; ++k)
                whole = emit(last + interval * r.Uniform(0.97, 1.03), 'S', 0) && whole;
            if (whole)
                episode("SVRUN", first, 0);
            emitNatural(last + rr * r.Uniform(1.1, 1.3));
            break;
        }
        default: { // sinus pause; a paced patient's pacemaker fills it
            const double pause = r.Uniform(2.1, 3.4);
            // The episode starts at the beat before the pause, which exists because the loop is
            // entered only after a first beat. Its value is the length in seconds, taken from the
            // rounded frames. When the pacemaker steps in, emit returns false and no pause is
            // noted.
            if (emitNatural(last + pause))
                episode("PAUSE", first - 1,
                    static_cast<double>(m_beats.back().Position - m_beats[first - 1].Position) / SampleRate);
            break;
        }
        }
    }

    if (m_afStart >= 0) {
        const std::int64_t from = frameOf(m_afStart), to = frameOf(m_afEnd);
        std::int64_t firstAf = -1, lastAf = -1;
        // The episode in the truth runs from the first to the last beat inside the planned window,
        // not over the window itself, and needs two beats at least.
        for (const PlannedBeat& b : m_beats)
            if (b.Position >= from && b.Position < to) {
                firstAf = firstAf < 0 ? b.Position : firstAf;
                lastAf = b.Position;
            }
        if (firstAf >= 0 && lastAf > firstAf) {
            m_episodes.push_back({ "AF", firstAf, lastAf, 0 });
            m_afStartFrame = from;
            m_afEndFrame = std::min(lastAf + 50, m_frames - 1);
        }
    }
    // Listed only when the whole episode fits in the recording.
    if (m_stStart >= 0 && frameOf(m_stEnd) < m_frames)
        m_episodes.push_back({ "ST", frameOf(m_stStart), frameOf(m_stEnd), m_stDepth });
    if (m_frames > CalibrationEnd)
        m_episodes.push_back({ "CALIBRATION", CalibrationStart, CalibrationEnd, 1.0 });
}

Truth Scenario::MakeTruth() const
{
    Truth t;
    t.Rate = SampleRate;
    t.Frames = m_frames;
    t.Leads = m_options.Leads;
    t.Pacemaker = m_options.PacemakerChannel;
    t.AdcBits = m_options.AdcBits;
    t.Seed = m_options.Seed;
    t.StartSecondOfDay = m_options.StartSecondOfDay;
    t.Episodes = m_episodes;
    t.Beats.reserve(m_beats.size());
    for (const PlannedBeat& b : m_beats)
        t.Beats.push_back({ b.Position, b.Class, b.Spike });
    // Derived from the beats just copied, so it must come after that loop.
    t.Runs = RunsOf(t.Beats);
    const Morphology model(m_options.Leads, m_options.Seed);
    t.Waves.reserve(m_beats.size());
    for (const PlannedBeat& b : m_beats) {
        const Morphology::BeatWaves w = Morphology::WavesOf(b);
        // The empty braces set the ST levels to 0, which is what leads that are not recorded keep.
        TruthWave tw { b.Position, w.POnset, w.PApex, w.QrsOnset, w.J, w.TPeak, w.TEnd, {} };
        for (int lead = 0; lead < m_options.Leads; ++lead)
            tw.StMv[lead] = model.LevelAt(b, w.J + Morphology::ScriptPointAfterJ, lead);
        t.Waves.push_back(tw);
    }
    for (const StEpisodeScript& e : m_options.StEpisodes) {
        const std::int64_t start = frameOf(e.StartSeconds);
        // Cut to the last frame; an episode that begins there or later is left out.
        const std::int64_t end = std::min(frameOf(e.StartSeconds + e.LengthSeconds), m_frames - 1);
        // The letter is picked by the value of the shape, so the string must follow the order of
        // that enum.
        if (start < end)
            t.StEpisodes.push_back({ e.Lead, start, end, e.DepthMv, "HDATC"[static_cast<int>(e.Shape)] });
    }
    std::stable_sort(t.StEpisodes.begin(), t.StEpisodes.end(),
        [](const TruthStEpisode& a, const TruthStEpisode& b) { return a.Start < b.Start; });
    return t;
}

} // namespace ecgsynth
