#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ecgsynth/truth.h"

namespace ecgsynth {

class Random;

inline constexpr int SampleRate = 250;
inline constexpr std::int64_t MaxSeconds = 48 * 3600;

// Shapes of a scripted ST segment, as the ST analysis names them: flat, sloping down or up
// across the ST point, or bowing down (trough) or up (convex) around it.
enum class StSegmentShape : std::uint8_t
{
    Horizontal,
    Descending,
    Ascending,
    Trough,
    Convex
};

// A scripted ST episode: one lead's ST segment raised (elevation) or lowered (depression) by
// DepthMv at the ST point (80 ms after J) against the isoelectric level, ramping in and out.
struct StEpisodeScript
{
    int Lead = 0; // 0-based, below the recording's leads
    double DepthMv = -0.2; // 0.05 .. 0.4 either way; negative: depression
    StSegmentShape Shape = StSegmentShape::Horizontal;
    double StartSeconds = 60; // where the onset ramp begins
    double LengthSeconds = 300; // from the start of the onset ramp to the end of the offset ramp
    double RampSeconds = 30; // each ramp; at most a third of the length
};

// Slope of the sloping shapes (mV/s) and bow of the bowing ones (mV at the ST point against the
// segment 8 samples on either side).
inline constexpr double StScriptSlope = 2.5;
inline constexpr double StScriptBow = 0.2;

// How the QT interval follows the RR interval: the T wave's distance from the R peak scales with
// the cycle length as the named correction formula undoes it (at an RR of 0.85 s every relation
// gives the same distance).
enum class QtRelation : std::uint8_t
{
    Fridericia, // cube root of RR
    Bazett, // square root of RR
    Framingham, // linear in RR, 0.154 s per second of RR
};

// A scripted QT prolongation: the T wave of every beat moved later by ExtraSeconds, ramping in
// and out.
struct QtStretchScript
{
    double StartSeconds = 60; // where the onset ramp begins
    double LengthSeconds = 300; // from the start of the onset ramp to the end of the offset ramp
    double ExtraSeconds = 0.08; // 0 .. 0.12
    double RampSeconds = 30; // each ramp; at most a third of the length
};

// What the recording shows: the usual day, or one rhythm that automatic beat classification is
// known to get wrong, each on the patient's usual day (rates over the clock, breathing, activity,
// noise) and scored by its truth like any other:
//   BlockBbb            sinus rhythm with episodes of 2:1 atrioventricular block (every second P
//                       wave not conducted), a large share of the conducted beats with a wide
//                       bundle-branch-block shape (N like the narrow ones), a few ventricular
//                       ectopics
//   FrequentApb         sinus bradycardia with more atrial premature beats than sinus ones:
//                       bigeminy, couplets, supraventricular runs, sinus pauses
//   Junctional          stretches of junctional rhythm (narrow, no P or a retrograde one, 40-60 per
//                       minute; N) between sinus rhythm with junctional premature beats (S)
//   Flutter             paroxysms of atrial flutter with variable block and a few of atrial
//                       fibrillation
//   VentricularFlutter  a few episodes of ventricular flutter (no beats in it), each followed by
//                       slow ventricular escape beats with pauses before the sinus node resumes
//   ParoxysmalFibrillation  paroxysms of atrial fibrillation of one to eight minutes, some
//                       started by an atrial premature beat, between stretches of sinus rhythm
//                       with atrial premature beats (single, couplets, short runs), some of them a
//                       few beats from a paroxysm's onset or end
//   BradyApb            extreme sinus bradycardia (about 30 per minute, first-degree block, right
//                       bundle-branch block) outnumbered three and a half to one by atrial
//                       premature beats of the same QRS, single and in long runs at about 80
//                       per minute, with their own P wave
//   JunctionalBigeminy  stretches of junctional rhythm between sinus rhythm, stretches of atrial
//                       bigeminy and junctional premature beats
//   SinusArrhythmia     marked breathing sinus arrhythmia (the cycle swinging by a quarter to a third)
//                       with a few atrial premature beats
//   FibrillationParoxysms  paroxysms of atrial fibrillation of two to seven minutes, about a third
//                       of the record, the ventricles at 624 ms on the mean (SD 156, 322-1,286 ms),
//                       and about every half hour 40-60 s of flutter with a varying block; sinus
//                       rhythm with atrial premature beats between
//   FlutterRatio        atrial flutter whose conduction ratio changes every few beats among 2:1,
//                       3:1 and 4:1 (short-long pairs; RR about 560 ms, SD 150), about a quarter of
//                       the record, besides fibrillation (7 %) and junctional rhythm (12 %)
//   SlowFibrillation    atrial fibrillation with a slow ventricular response (RR 787 ms on the mean,
//                       SD 140, 406-1,650 ms), four fifths of the record, with short sinus stretches
//   SlowBlock           sinus rhythm at about 80 per minute in 2:1 atrioventricular block throughout:
//                       the ventricles at about 40 per minute, every conducted beat with a right
//                       bundle-branch block shape (N), a few ventricular ectopics
//   AtrialBigeminy      sinus rhythm at 60-90 per minute with P waves, then eight minutes of atrial
//                       bigeminy (every sinus beat followed by an atrial premature beat with a P wave
//                       of its own shape and axis, which resets the sinus node), then sinus rhythm
//                       again; its figures are BigeminyFigures
//   BlockedApb3, BlockedApb4, BlockedApb5, BlockedApbRandom
//                       sinus rhythm at 50-100 per minute swinging with the breath by 10-60 ms,
//                       and stretches in which an atrial premature P wave too early to be
//                       conducted (0.3-0.6 of the cycle after the sinus P wave) follows every 3rd,
//                       4th or 5th sinus beat, or beats at random, the sinus node reset by it: a
//                       pause of its coupling and one cycle; each P wave a BLOCKEDP episode
//   Flutter224, Flutter2224, Flutter2Random4
//                       the same sinus rhythm, and stretches of atrial flutter at 220-340 waves a
//                       minute conducted 2:1, 2:1, 4:1 over and over, or 2:1, 2:1, 2:1, 4:1, or
//                       2:1 broken by a 4:1 at random
//   FlutterAv2, FlutterAvPattern, FlutterAvRandom
//                       the same sinus rhythm, and stretches of atrial flutter whose rate drifts
//                       (220-340 waves a minute, by up to 60 a minute over the stretch) and whose
//                       AV delay shortens after a long interval and lengthens after a short one
//                       (by 0.03-0.08 of the interval's departure from the recent ones, with
//                       noise), conducted 2:1 throughout, in a repeating sequence of 2:1, 3:1
//                       and 4:1, or 2:1 broken at random by a 3:1 or a 4:1
//   SinusDropped, SinusAvDropped
//                       a sinus rhythm at 60-120 per minute swinging with the breath, and
//                       stretches in which a beat is dropped every 10-100 cycles or at random
//                       (1 in 10-100): whole, P wave and QRS (sinoatrial exit block; each a
//                       DROPPED episode), or its P wave on time and not conducted (second-degree
//                       AV block; each a BLOCKEDP episode): an interval of two cycles
//   SinusArrest         the breathing sinus rhythm, and stretches in which the node now and then
//                       (1 in 15-60 cycles) stops for 1.2-2.0 of its cycles, no P wave in the
//                       pause, and resumes at its own cycle; each an ARREST episode
//   BlockedApbOften, BlockedApbRare
//                       BlockedApbRandom's rhythm with a premature P wave not conducted at random
//                       1 in 2-12 or 1 in 12-40 sinus cycles, 0.3-0.75 of the cycle after the
//                       sinus P wave (on the T wave or after it)
//   SlowFibrillationHidden
//                       the breathing sinus rhythm, and stretches of 30-90 s of slow atrial
//                       fibrillation (55-75 per minute, the intervals' spread about an eighth of
//                       their mean, now and then one a fifth longer than the longest before it)
//                       whose waves are small
//   Each stretch draws its own figures over those ranges.
// The usual day's atrial fibrillation, ectopic beats and runs belong to it alone: the others
// bring their own.
enum class ScenarioKind : std::uint8_t
{
    UsualDay,
    BlockBbb,
    FrequentApb,
    Junctional,
    Flutter,
    VentricularFlutter,
    ParoxysmalFibrillation,
    BradyApb,
    JunctionalBigeminy,
    SinusArrhythmia,
    FibrillationParoxysms,
    FlutterRatio,
    SlowFibrillation,
    SlowBlock,
    AtrialBigeminy,
    BlockedApb3,
    BlockedApb4,
    BlockedApb5,
    BlockedApbRandom,
    Flutter224,
    Flutter2224,
    Flutter2Random4,
    FlutterAv2,
    FlutterAvPattern,
    FlutterAvRandom,
    SinusDropped,
    SinusAvDropped,
    SinusArrest,
    BlockedApbOften,
    BlockedApbRare,
    SlowFibrillationHidden
};

// The names the tools use ("day", "block-bbb", "frequent-apb", "junctional", "flutter",
// "vflutter", "paroxysmal-af", "brady-apb", "junctional-bigeminy", "sinus-arrhythmia",
// "af-paroxysms", "flutter-ratio", "slow-af", "slow-block", "atrial-bigeminy", "blocked-apb-3", "blocked-apb-4",
// "blocked-apb-5", "blocked-apb-random", "flutter-2-2-4", "flutter-2-2-2-4", "flutter-2-random-4", "flutter-av-2",
// "flutter-av-pattern", "flutter-av-random", "sinus-dropped", "sinus-av-dropped", "sinus-arrest",
// "blocked-apb-often", "blocked-apb-rare", "slow-af-hidden"); false for a name that is none of them.
const char* ScenarioName(ScenarioKind kind);
bool ParseScenarioName(std::string_view name, ScenarioKind& kind);

// The atrial bigeminy's figures; a figure left at 0 is drawn from the seed over its range.
struct BigeminyFigures
{
    double Bpm = 0; // the sinus rate, 60 .. 90 per minute, about which it drifts slowly
    double Coupling = 0; // the premature beat's interval, 0.55 .. 0.75 of the sinus cycle
    double Return = 0; // the interval after it, 1.3 .. 2.1 times the coupling
    double CouplingSdMs = 0; // the coupling's beat-to-beat spread (standard deviation), 4 .. 30 ms
    double ReturnSdMs = 0; // the return's, 4 .. 60 ms
    // The premature P wave's size against the full one, 0.3 .. 1 (drawn: one or the other).
    double PScale = 0;
};

// Empty when the figures can be used (0 or within range), else what is wrong with them.
std::string CheckBigeminyFigures(const BigeminyFigures& figures);

// What to make.
struct SynthOptions
{
    std::int64_t Seconds = 24 * 3600; // length, 1 .. MaxSeconds
    int Leads = 3; // 1 .. 3
    bool PacemakerChannel = false; // one more channel after the leads, carrying the pacing spikes
    bool Paced = false; // a ventricular demand pacemaker at 60 per minute
    int AdcBits = 12; // 8 .. 16; 100 x 2^(bits - 10) units per mV
    std::uint64_t Seed = 1;
    int StartSecondOfDay = 9 * 3600; // clock time of the first frame, 0 .. 86399
    // Couplets and runs come this many times as often as on a usual day (1 .. 200): tests raise
    // it to meet many of them in a recording short enough for a test.
    double RunScale = 1;
    // Scripted ST episodes; when there are any they take the place of the patient's own one.
    std::vector<StEpisodeScript> StEpisodes;
    // Noise floor, muscle noise and motion artefacts (0 none, 1 as on a usual day), and baseline
    // wander (breathing and electrode drift; 0 none).
    double NoiseScale = 1;
    double WanderScale = 1;
    // The heart rate at rest, day and night alike (beats per minute, 40 .. 150); 0: the patient's
    // own rates.
    double HeartRate = 0;
    // The atrial fibrillation that recordings long enough get (false: none; its time stays sinus).
    bool Fibrillation = true;
    // How the QT interval follows the RR interval, and scripted QT prolongations.
    QtRelation Qt = QtRelation::Fridericia;
    std::vector<QtStretchScript> QtStretches;
    // The rhythm of the recording; anything but the usual day excludes a pacemaker.
    ScenarioKind Scenario = ScenarioKind::UsualDay;
    // The figures of the atrial bigeminy scenario.
    BigeminyFigures Bigeminy;
};

// Empty when the options can be used, else what is wrong with them.
std::string CheckOptions(const SynthOptions& options);

// Where a beat arose or how it was conducted, beyond its class.
enum class BeatShape : std::uint8_t
{
    Usual, // as its class draws it
    BundleBranch, // a N or atrial S beat conducted with bundle-branch block: wide, its own shape, its P
    Junctional // a N or S beat from the junction: narrow, no atrial P (a retrograde one at most)
};

// A beat as the signal model draws it.
struct PlannedBeat
{
    std::int64_t Position = 0; // R peak (middle of a wide complex), in frames
    char Class = 'N'; // N, S, V, P as in the truth file
    std::uint8_t Focus = 0; // ventricular ectopics: which of two foci
    bool PWave = true; // a sinus P wave before a N beat (none in atrial fibrillation)
    BeatShape Shape = BeatShape::Usual;
    // An atrial premature beat's P wave against its full size (0 .. 1), and how much longer than
    // usual its PR interval is (0 .. MaxEctopicPrDelay seconds: the node conducts a wave that comes
    // soon after its last beat more slowly).
    float EctopicPScale = 1.0f;
    float EctopicPrDelay = 0.0f;
    static constexpr float MaxEctopicPrDelay = 0.06f;
    // A junctional beat's retrograde P wave (inverted where the sinus one is upright): its apex in
    // frames from the position, before or after it; 0 none.
    std::int8_t RetrogradeP = 0;
    // A sinus P wave that was not conducted (atrioventricular block) before this beat: its apex in
    // frames before the position, up to Morphology's reach; 0 none.
    std::uint16_t BlockedP = 0;
    float RrSeconds = 0.8f; // from the beat before
    float Amplitude = 1.0f; // breathing moves the heart: the complex grows and shrinks a little
    float StOffsetMv = 0; // ST offset on the first lead at this beat
    float StScriptMv[3] = {}; // scripted ST offset per lead at this beat (mV at the ST point)
    StSegmentShape StShape[3] = {}; // and its shape
    std::int64_t Spike = -1; // paced beats: the pacing spike
    QtRelation Qt = QtRelation::Fridericia; // how its T wave's distance follows RrSeconds
    float TDelaySeconds = 0; // scripted QT prolongation at this beat
    // Sinus P wave: from its onset to the QRS onset. Each patient has their own, shorter at faster
    // rates, varying a little from beat to beat.
    float PrSeconds = DefaultPrSeconds;
    static constexpr float DefaultPrSeconds = 0.18f;
    static constexpr float ShortestPr = 0.14f;
    static constexpr float LongestPr = 0.21f;
    // With first-degree atrioventricular block.
    static constexpr float LongestBlockedPr = 0.26f;
};

// Atrial or ventricular waves that are no beats, drawn between the beats or in place of them.
struct WaveEpisode
{
    enum class Kind : std::uint8_t
    {
        Fibrillation, // fibrillation waves, as the usual day's atrial fibrillation has them
        Flutter, // sawtooth flutter waves, one every CycleFrames from Start
        VentricularFlutter // a large sine-like wave, one cycle every CycleFrames, no beats in it
    };
    Kind Type = Kind::Flutter;
    std::int64_t Start = 0; // frames, inclusive
    std::int64_t End = 0;
    float CycleFrames = 50;
    // Flutter whose rate drifts: the cycle at End, the cycle going over to it linearly from
    // CycleFrames at Start; 0 keeps CycleFrames throughout.
    float EndCycleFrames = 0;
    float ScaleMv = 0.2f; // on the lead where the waves are largest
    float FibrillationScale = 1.0f; // fibrillation waves against the usual day's

    // The waves from Start to `frames` after it (a fraction between two), and where wave `cycles`
    // comes, in frames after Start: one the inverse of the other.
    double CyclesAt(double frames) const;
    double FramesAt(double cycles) const;
};

// A stretch of muscle noise or of electrode-motion artefact.
struct NoiseEpisode
{
    enum class Kind
    {
        Muscle,
        Motion
    };
    Kind Type = Kind::Muscle;
    std::int64_t Start = 0; // frames, inclusive
    std::int64_t End = 0;
    float ScaleMv = 0;
    float Weight[3] = { 1, 1, 1 }; // per lead
};

// The plan of a whole recording: the patient's day (heart rate over the clock, sleep, activity,
// breathing), the rhythm events, the noise episodes and every beat. Made at once from the
// options; it holds a few bytes per beat and per second, never samples.
class Scenario
{
public:
    explicit Scenario(const SynthOptions& options); // options that CheckOptions accepted

    const SynthOptions& Options() const { return m_options; }
    std::int64_t Frames() const { return m_frames; }
    const std::vector<PlannedBeat>& Beats() const { return m_beats; }
    const std::vector<TruthEpisode>& Episodes() const { return m_episodes; }
    const std::vector<NoiseEpisode>& Noise() const { return m_noise; }
    // The scenarios' waves that are no beats, in order of start; none on the usual day.
    const std::vector<WaveEpisode>& Waves() const { return m_waves; }

    // The f-wave window of the atrial fibrillation, in frames; Start -1 when there is none.
    std::int64_t FibrillationStart() const { return m_afStartFrame; }
    std::int64_t FibrillationEnd() const { return m_afEndFrame; }

    // Breathing phase in radians at a time (seconds from the first frame); 0 at the peak of
    // inspiration's effect.
    double RespirationPhase(double seconds) const;
    // Physical activity, 0 at rest .. 1 at full effort.
    double Activity(double seconds) const;
    // 0 awake .. 1 asleep.
    double Sleep(double seconds) const;

    // The calibration pulse: 1 mV on every lead over these frames.
    static constexpr std::int64_t CalibrationStart = 125;
    static constexpr std::int64_t CalibrationEnd = 174;
    // Frames before this one carry nothing but the calibration pulse.
    static constexpr std::int64_t QuietFrames = 500;

    Truth MakeTruth() const;

private:
    class Planner; // the scenarios beyond the usual day (scenariokinds.cpp)

    static constexpr double FirstBeat = 2.6; // seconds: after the calibration and the quiet start
    static constexpr double BeatTail = 0.56; // seconds a beat reaches past its R peak
    static constexpr double Refractory = 0.26; // no two beats closer than this
    static std::int64_t frameOf(double seconds);
    // A beat of the class `cls` at `t` seconds, the beat before at `last` (negative: none); its P
    // wave only where it is a sinus beat and `pWave` allows one.
    static PlannedBeat beatAt(double t, double last, char cls, bool pWave);

    struct Event
    {
        double Time;
        char Kind; // 'V' single, 'S' single, 'C' couplet, 'R' ventricular run, 'T' supraventricular run, 'A' pause
    };
    struct Bout
    {
        double Start, End, Bpm;
    };

    void planDay();
    void planEvents();
    void planNoise();
    void planBeats();
    void planKind();
    void planBlockBbb(Planner& p);
    void planFrequentApb(Planner& p);
    void planJunctional(Planner& p, bool bigeminy = false);
    void planBradyApb(Planner& p);
    void planSinusArrhythmia(Planner& p);
    void planSlowBlock(Planner& p);
    void planAtrialBigeminy(Planner& p);
    // `every` sinus beat, or at random (0) one in `rarest` .. `often` of them, a premature P
    // wave `earliest` .. `latest` of the cycle after the sinus one.
    void planBlockedApb(
        Planner& p, int every, double often = 3, double rarest = 10, double earliest = 0.3, double latest = 0.6);
    void planFlutterBlock(Planner& p, ScenarioKind kind);
    void planSinusDrops(Planner& p, bool conducted);
    void planSinusArrest(Planner& p);
    void planSlowFibrillationHidden(Planner& p);
    void planFlutter(Planner& p);
    void planVentricularFlutter(Planner& p);
    void planParoxysmalFibrillation(Planner& p);
    void planAtrialEpisodes(Planner& p);
    double heartRate(double seconds, double slowDrift) const;
    double hrExtra(double seconds) const;
    double stOffset(double seconds) const;
    void scriptSt(double seconds, PlannedBeat& beat) const;
    double qtDelay(double seconds) const;
    float prInterval(double rrSeconds, Random& jitter) const;
    // What a beat at `t` carries besides its timing: breathing's effect on its size, the ST offset
    // of a `narrow` (conducted) complex, the QT relation and stretch, its PR when it has a P wave.
    // `jitter` and `conduction` are drawn from in that order.
    void dressBeat(PlannedBeat& beat, double t, bool narrow, Random& jitter, Random& conduction) const;
    bool inFibrillation(double seconds) const { return seconds >= m_afStart && seconds < m_afEnd; }

    SynthOptions m_options;
    std::int64_t m_frames = 0;
    double m_seconds = 0;

    // The patient.
    double m_dayHr = 75, m_nightHr = 58;
    double m_bedTime = 23 * 3600.0, m_wakeTime = 7 * 3600.0; // clock seconds
    double m_respDay = 0.26, m_respNight = 0.21;
    double m_lfPhase = 0;
    double m_prAt70 = PlannedBeat::DefaultPrSeconds; // PR at 70 per minute

    // Episodes in seconds (-1 when absent).
    double m_stStart = -1, m_stEnd = -1, m_stDepth = 0, m_stRamp = 60;
    double m_afStart = -1, m_afEnd = -1;
    std::int64_t m_afStartFrame = -1, m_afEndFrame = -1;
    std::vector<Bout> m_bouts;
    std::vector<double> m_respPhase; // per whole second
    std::vector<float> m_extraBpm; // per whole second: activity and the ST episode's effort
    std::vector<Event> m_events;

    std::vector<PlannedBeat> m_beats;
    std::vector<TruthEpisode> m_episodes;
    std::vector<NoiseEpisode> m_noise;
    std::vector<WaveEpisode> m_waves;
};

} // namespace ecgsynth
