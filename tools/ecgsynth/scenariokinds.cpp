// The plans of the scenarios beyond the usual day: each a whole recording of one rhythm that
// beat classification is known to get wrong, on the patient's usual day. Kept apart from the usual
// day's plan, whose every draw the demo and the tests depend on.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/planner.h"
#include "tools/ecgsynth/random.h"
#include "tools/ecgsynth/scenario.h"

namespace ecgsynth {

void Scenario::planKind()
{
    m_afStart = m_afEnd = -1; // the scenarios bring their own atrial rhythms
    Planner p(*this);
    switch (m_options.Scenario) {
    case ScenarioKind::BlockBbb:
        planBlockBbb(p);
        break;
    case ScenarioKind::FrequentApb:
        planFrequentApb(p);
        break;
    case ScenarioKind::Junctional:
        planJunctional(p);
        break;
    case ScenarioKind::Flutter:
        planFlutter(p);
        break;
    case ScenarioKind::ParoxysmalFibrillation:
        planParoxysmalFibrillation(p);
        break;
    case ScenarioKind::BradyApb:
        planBradyApb(p);
        break;
    case ScenarioKind::JunctionalBigeminy:
        planJunctional(p, true);
        break;
    case ScenarioKind::SinusArrhythmia:
        planSinusArrhythmia(p);
        break;
    case ScenarioKind::FibrillationParoxysms:
    case ScenarioKind::FlutterRatio:
    case ScenarioKind::SlowFibrillation:
        planAtrialEpisodes(p);
        break;
    case ScenarioKind::SlowBlock:
        planSlowBlock(p);
        break;
    case ScenarioKind::AtrialBigeminy:
        planAtrialBigeminy(p);
        break;
    case ScenarioKind::BlockedApb3:
    case ScenarioKind::BlockedApb4:
    case ScenarioKind::BlockedApb5:
        planBlockedApb(p, static_cast<int>(m_options.Scenario) - static_cast<int>(ScenarioKind::BlockedApb3) + 3);
        break;
    case ScenarioKind::BlockedApbRandom:
        planBlockedApb(p, 0);
        break;
    case ScenarioKind::Flutter224:
    case ScenarioKind::Flutter2224:
    case ScenarioKind::Flutter2Random4:
    case ScenarioKind::FlutterAv2:
    case ScenarioKind::FlutterAvPattern:
    case ScenarioKind::FlutterAvRandom:
        planFlutterBlock(p, m_options.Scenario);
        break;
    case ScenarioKind::SinusDropped:
    case ScenarioKind::SinusAvDropped:
        planSinusDrops(p, m_options.Scenario == ScenarioKind::SinusAvDropped);
        break;
    case ScenarioKind::SinusArrest:
        planSinusArrest(p);
        break;
    case ScenarioKind::BlockedApbOften:
        planBlockedApb(p, 0, 2, 12, 0.3, 0.75);
        break;
    case ScenarioKind::BlockedApbRare:
        planBlockedApb(p, 0, 12, 40, 0.3, 0.75);
        break;
    case ScenarioKind::SlowFibrillationHidden:
        planSlowFibrillationHidden(p);
        break;
    default:
        planVentricularFlutter(p);
        break;
    }
    if (m_stStart >= 0 && frameOf(m_stEnd) < m_frames)
        m_episodes.push_back({ "ST", frameOf(m_stStart), frameOf(m_stEnd), m_stDepth });
    if (m_frames > CalibrationEnd)
        m_episodes.push_back({ "CALIBRATION", CalibrationStart, CalibrationEnd, 1.0 });
}

// Right bundle-branch block that depends on the rate: at the sinus rate most beats have it, in
// stretches of tens of beats with narrow complexes between them; 2:1 block comes often, the atria
// going on at the sinus rate with every second P wave not conducted, and at the halved rate the
// conduction is narrow. The narrow beats are then the fewer and the slower ones, each after a P
// wave at the usual PR interval as the wide ones are. A few ventricular ectopic beats outside the
// block.
void Scenario::planBlockBbb(Planner& p)
{
    Random& r = p.Rhythm;
    const double share = p.Schedule.Uniform(0.6, 0.9); // of the beats at the sinus rate in the block shape
    const double blockStretch = p.Schedule.Uniform(20, 80); // beats
    const double narrowStretch = blockStretch * (1 - share) / share;
    const std::vector<Window> blocks = stretches(p.Schedule, m_seconds, 400, 60, 600);
    bool wide = p.Schedule.Chance(share);
    auto shape = [&] {
        wide = wide ? !r.Chance(1 / blockStretch) : r.Chance(1 / narrowStretch);
        return wide ? BeatShape::BundleBranch : BeatShape::Usual;
    };
    double nextEctopic = FirstBeat + r.Exponential(3600 / 20.0);
    std::size_t window = 0;
    std::size_t firstBlocked = 0;
    bool blocked = false;

    p.Add(FirstBeat, 'N', shape());
    while (!p.Done) {
        const double rr = p.SinusCycle();
        while (window < blocks.size() && blocks[window].End <= p.Last)
            ++window;
        const bool block = window < blocks.size() && p.Last + rr >= blocks[window].Start;
        if (blocked && !block)
            p.Episode("AVBLOCK", firstBlocked, 2);
        if (block) {
            // The atria keep a rate that conducts every second P wave within two seconds.
            const double pp = std::min(rr, 0.9);
            firstBlocked = blocked ? firstBlocked : p.Count();
            if (!p.Add(p.Last + 2 * pp, 'N', BeatShape::Usual))
                break;
            PlannedBeat& b = p.Back();
            const int apex = -Morphology::WavesOf(b).PApex + static_cast<int>(std::lround(pp * SampleRate));
            b.BlockedP = static_cast<std::uint16_t>(std::min(apex, Morphology::FarthestBlockedP));
        } else if (p.Last + rr >= nextEctopic) {
            p.AddVentricularEctopic(rr);
            nextEctopic = p.Last + r.Exponential(3600 / 20.0);
        } else {
            p.Add(p.Last + rr, 'N', shape());
        }
        blocked = block;
    }
    if (blocked)
        p.Episode("AVBLOCK", firstBlocked, 2);
}

// Sinus bradycardia crowded out by atrial premature beats: after most sinus beats one or more,
// early, with their own P wave; stretches of bigeminy; now and then a sinus pause, or one after
// a run.
void Scenario::planFrequentApb(Planner& p)
{
    Random& r = p.Rhythm;
    double lowest = 38, highest = 185;
    if (m_options.HeartRate == 0) {
        m_dayHr = p.Schedule.Uniform(50, 55);
        m_nightHr = p.Schedule.Uniform(45, 49);
        lowest = 44;
        highest = 58;
    }
    const std::vector<Window> bigeminy = stretches(p.Schedule, m_seconds, 600, 60, 300);
    double nextPause = p.Schedule.Uniform(ScoredFrom + 60, ScoredFrom + 300);
    std::size_t window = 0;

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double rr = p.SinusCycle(lowest, highest);
        while (window < bigeminy.size() && bigeminy[window].End <= p.Last)
            ++window;
        if (p.Last + rr >= nextPause) {
            p.AddAfterPause(p.Last + r.Uniform(2.1, 3.4), 'N');
            nextPause = p.Last + r.Exponential(3600 / 4.0);
            continue;
        }
        // The last beat is a sinus one: how many premature beats follow it.
        const double u = r.Uniform();
        int premature = u < 0.15 ? 0 : u < 0.55 ? 1 : u < 0.85 ? 2 : r.Between(3, 10);
        if (window < bigeminy.size() && p.Last >= bigeminy[window].Start)
            premature = 1;
        if (premature == 0) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        p.AddAtrialPremature(rr, premature);
        // The premature beats reset the sinus node; a run may leave it silent for a while.
        if (premature >= 3 && r.Chance(0.06))
            p.AddAfterPause(p.Last + r.Uniform(2.1, 3.4), 'N');
        else
            p.Add(p.Last + rr * r.Uniform(1.02, 1.12), 'N');
    }
}

// Junctional rhythm whenever the sinus node slows below the junction: regular, narrow, without P
// or with a retrograde one just before or after the QRS. Between the stretches sinus rhythm with
// junctional premature beats and, with `bigeminy`, stretches of atrial bigeminy (each sinus beat
// followed by an atrial premature beat, which resets the sinus node) and more junctional
// premature beats.
void Scenario::planJunctional(Planner& p, bool bigeminy)
{
    Random& r = p.Rhythm;
    const std::vector<Window> junctional = stretches(p.Schedule, m_seconds, 900, 60, 600);
    const double prematurePerHour = bigeminy ? 90 : 30;
    std::vector<Window> coupled;
    if (bigeminy) {
        for (const Window& w : stretches(p.Schedule, m_seconds, 600, 40, 240)) {
            const bool apart = std::none_of(junctional.begin(), junctional.end(),
                [&](const Window& j) { return w.Start < j.End + 20 && w.End > j.Start - 20; });
            if (apart)
                coupled.push_back(w);
        }
    }
    std::size_t coupledWindow = 0;
    double nextPremature = FirstBeat + r.Exponential(3600 / prematurePerHour);
    std::size_t window = 0;
    std::size_t first = 0;
    double cycle = 0; // of the junctional rhythm in a stretch; 0 outside
    int retrograde = 0;
    auto retrogradeP = [&] {
        const double u = r.Uniform();
        return u < 0.4 ? 0 : u < 0.7 ? -r.Between(17, 21) : r.Between(25, 35);
    };

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double rr = p.SinusCycle();
        while (window < junctional.size() && junctional[window].End <= p.Last)
            ++window;
        const bool inStretch = window < junctional.size() && p.Last + rr >= junctional[window].Start;
        if (inStretch) {
            if (cycle == 0) {
                // Slower than the sinus node was, 40 to 60 per minute.
                cycle = std::clamp(std::max(60 / r.Uniform(42, 58), 1.08 * rr), 1.0, 1.5);
                retrograde = retrogradeP();
                first = p.Count();
            }
            if (p.Add(p.Last + cycle * (1 + 0.01 * r.Normal()), 'N', BeatShape::Junctional, false))
                p.Back().RetrogradeP = static_cast<std::int8_t>(retrograde);
            continue;
        }
        if (cycle > 0) {
            p.Episode("JUNCTIONAL", first, 60 / cycle);
            p.Add(p.Last + std::min(rr, 0.95 * cycle), 'N');
            cycle = 0;
            continue;
        }
        while (coupledWindow < coupled.size() && coupled[coupledWindow].End <= p.Last)
            ++coupledWindow;
        if (coupledWindow < coupled.size() && p.Last >= coupled[coupledWindow].Start) {
            const double coupling = rr * r.Uniform(0.55, 0.7);
            p.Add(p.Last + coupling, 'S');
            p.Add(p.Last + rr * r.Uniform(1.02, 1.1), 'N');
            continue;
        }
        if (p.Last + rr < nextPremature) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        // A premature beat that reaches the atria resets the sinus node; one that does not
        // leaves a full compensatory pause.
        const double before = p.Last;
        const int back = retrogradeP();
        if (p.Add(p.Last + rr * r.Uniform(0.6, 0.75), 'S', BeatShape::Junctional))
            p.Back().RetrogradeP = static_cast<std::int8_t>(back);
        p.Add(back == 0 ? before + 2 * rr : p.Last + rr * r.Uniform(1.0, 1.1), 'N');
        nextPremature = p.Last + r.Exponential(3600 / prematurePerHour);
    }
    if (cycle > 0)
        p.Episode("JUNCTIONAL", first, 60 / cycle);
}

// Sinus bradycardia at about 30 a minute (cycles of 1.5 to 6 s, 2 s on the mean) with first-degree
// block and right bundle-branch block, crowded out by atrial premature beats conducted with the
// same block: after most sinus beats one, a few or a long run of them at 0.6 to 1 s (0.73 s on the
// mean), each with its own P wave; the sinus node, reset, comes back a whole sinus cycle after
// the last one.
void Scenario::planBradyApb(Planner& p)
{
    Random& r = p.Rhythm;
    const double pr = p.Schedule.Uniform(0.22, 0.25);
    const auto sinusCycle = [&] { return 1.5 + std::min(r.Exponential(0.5), 4.5); };
    const auto addSinus = [&](double t) {
        const bool added = frameOf(t) - frameOf(p.Last) >= 2 * SampleRate
            ? p.AddAfterPause(t, 'N', BeatShape::BundleBranch)
            : p.Add(t, 'N', BeatShape::BundleBranch);
        if (added)
            p.Back().PrSeconds = static_cast<float>(pr + 0.004 * r.Normal());
    };

    p.Add(FirstBeat, 'N', BeatShape::BundleBranch);
    p.Back().PrSeconds = static_cast<float>(pr);
    while (!p.Done) {
        const double u = r.Uniform();
        const int premature = u < 0.3 ? 0 : u < 0.6 ? 1 : u < 0.8 ? r.Between(2, 4) : r.Between(5, 20);
        if (premature == 0) {
            addSinus(p.Last + sinusCycle());
            continue;
        }
        const std::size_t first = p.Count();
        const double interval = r.Uniform(0.62, 0.86);
        bool whole = true;
        for (int k = 0; k < premature; ++k)
            whole
                = p.Add(p.Last + std::clamp(interval * (1 + 0.04 * r.Normal()), 0.6, 1.0), 'S', BeatShape::BundleBranch)
                && whole;
        if (whole && premature >= 3)
            p.Episode("SVRUN", first, 0);
        addSinus(p.Last + sinusCycle());
    }
}

// Sinus rhythm at about 80 a minute (72-78 asleep) in 2:1 atrioventricular block throughout: every
// second P wave is not conducted, halfway between the conducted ones, so the ventricles beat at
// about 40 a minute, each conducted beat with a right bundle-branch block after its P wave at the
// patient's PR. Now and then a ventricular ectopic beat early in the conducted cycle: the P wave due
// just after it finds the ventricles refractory, and the next one conducts.
void Scenario::planSlowBlock(Planner& p)
{
    Random& r = p.Rhythm;
    double lowest = 38, highest = 185;
    if (m_options.HeartRate == 0) {
        m_dayHr = p.Schedule.Uniform(80, 86);
        m_nightHr = p.Schedule.Uniform(72, 78);
        lowest = 70;
        highest = 96;
    }
    double nextEctopic = FirstBeat + r.Exponential(3600 / 10.0);
    // A conducted beat a whole atrial cycle after the P wave that was not conducted.
    const auto conducted = [&](double t, double pp) {
        if (!p.Add(t, 'N', BeatShape::BundleBranch))
            return;
        PlannedBeat& b = p.Back();
        const int apex = -Morphology::WavesOf(b).PApex + static_cast<int>(std::lround(pp * SampleRate));
        b.BlockedP = static_cast<std::uint16_t>(std::min(apex, Morphology::FarthestBlockedP));
    };

    p.Add(FirstBeat, 'N', BeatShape::BundleBranch);
    while (!p.Done) {
        const double pp = p.SinusCycle(lowest, highest);
        if (p.Last + 2 * pp < nextEctopic) {
            conducted(p.Last + 2 * pp, pp);
            continue;
        }
        const double before = p.Last;
        const auto focus = static_cast<std::uint8_t>(r.Chance(0.15) ? 1 : 0);
        if (p.Add(before + 2 * pp * r.Uniform(0.55, 0.7), 'V'))
            p.Back().Focus = focus;
        conducted(before + 3 * pp, pp);
        nextEctopic = p.Last + r.Exponential(3600 / 10.0);
    }
    p.Episode("AVBLOCK", 0, 2);
}

// Sinus rhythm with P waves, then eight minutes of atrial bigeminy, then sinus rhythm again. In
// the bigeminy every sinus beat is followed by an atrial premature beat, its coupling a share of
// the sinus cycle, and the sinus beat after it by the return cycle, a multiple of the coupling
// (the premature wave resets the sinus node); each with its own beat-to-beat spread. The shorter
// the coupling, the longer the premature beat's PR (up to 60 ms more at 0.55 of the cycle), so
// that at short couplings the premature P wave lands on the end of the T wave before it. The figures left at 0
// are drawn from the seed, so that a grid of recordings can hold some and vary the others.
void Scenario::planAtrialBigeminy(Planner& p)
{
    Random& s = p.Schedule;
    Random& r = p.Rhythm;
    BigeminyFigures f = m_options.Bigeminy;
    // Drawn in a fixed order whatever is given, so that one figure held leaves the others as they were.
    const double bpm = s.Uniform(60, 90), coupling = s.Uniform(0.55, 0.75), back = s.Uniform(1.3, 2.1);
    const double couplingSd = s.Uniform(4, 30), returnSd = s.Uniform(4, 30);
    const double pScale = s.Chance(0.5) ? 1.0 : 0.3;
    f.Bpm = f.Bpm > 0 ? f.Bpm : bpm;
    f.Coupling = f.Coupling > 0 ? f.Coupling : coupling;
    f.Return = f.Return > 0 ? f.Return : back;
    f.CouplingSdMs = f.CouplingSdMs > 0 ? f.CouplingSdMs : couplingSd;
    f.ReturnSdMs = f.ReturnSdMs > 0 ? f.ReturnSdMs : returnSd;
    f.PScale = f.PScale > 0 ? f.PScale : pScale;
    m_dayHr = m_nightHr = f.Bpm;
    const double start = s.Uniform(ScoredFrom + 60, ScoredFrom + 240);
    // Three minutes of sinus rhythm after it at least, where the recording is long enough.
    const double end = std::min(start + 480, std::max(start + 60, m_seconds - 180));

    // The rate drifts slowly about its figure (by 2 per minute over a couple of minutes), the sinus
    // cycle varying a little from beat to beat besides; the bigeminy's intervals follow the
    // drifting rate alone, so that their spreads are the figures'.
    double drift = 0, steady = 60 / f.Bpm;
    const auto sinusCycle = [&] {
        steady = 60 / std::clamp(f.Bpm + drift, f.Bpm - 8, f.Bpm + 8);
        drift += -drift * steady / 120 + 2.0 * std::sqrt(2 * steady / 120) * r.Normal();
        return steady * (1 + 0.012 * r.Normal());
    };

    p.Add(FirstBeat, 'N');
    std::size_t first = 0;
    bool in = false;
    while (!p.Done) {
        const double rr = sinusCycle();
        const bool bigeminy = p.Last + rr >= start && p.Last < end;
        if (!bigeminy) {
            if (in)
                p.Episode("BIGEMINY", first, f.Coupling);
            in = false;
            p.Add(p.Last + rr, 'N');
            continue;
        }
        if (!in)
            first = p.Count() - 1;
        in = true;
        const double coupling = f.Coupling * steady;
        if (p.Add(p.Last + coupling + f.CouplingSdMs / 1000 * r.Normal(), 'S')) {
            p.Back().EctopicPScale = static_cast<float>(f.PScale);
            p.Back().EctopicPrDelay
                = static_cast<float>(PlannedBeat::MaxEctopicPrDelay * std::clamp((0.65 - f.Coupling) / 0.1, 0.0, 1.0));
        }
        p.Add(p.Last + f.Return * coupling + f.ReturnSdMs / 1000 * r.Normal(), 'N');
    }
    if (in)
        p.Episode("BIGEMINY", first, f.Coupling);
}

// Marked breathing sinus arrhythmia: the sinus cycle swings by a quarter to a third of itself with
// every breath, its fast phase as short as an early beat would be; now and then an atrial premature
// beat, early against the cycle of its phase, resetting the sinus node.
void Scenario::planSinusArrhythmia(Planner& p)
{
    Random& r = p.Rhythm;
    const double swing = p.Schedule.Uniform(0.13, 0.18); // either way, of the mean cycle
    double nextPremature = FirstBeat + r.Exponential(3600 / 20.0);
    if (m_options.HeartRate == 0) {
        m_dayHr = p.Schedule.Uniform(62, 72);
        m_nightHr = p.Schedule.Uniform(52, 58);
    }

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double mean = p.SinusCycle();
        // Inspiration (phase 0) speeds the node; the phase is read where the cycle runs.
        const double rr = mean * (1 - swing * std::cos(RespirationPhase(p.Last + mean / 2)));
        if (p.Last + rr < nextPremature) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        p.Add(p.Last + rr * r.Uniform(0.55, 0.7), 'S');
        p.Add(p.Last + rr * r.Uniform(1.02, 1.1), 'N');
        nextPremature = p.Last + r.Exponential(3600 / 20.0);
    }
}

// Paroxysms of atrial flutter, its waves at about 300 per minute, every second to fourth one
// conducted and the ratio changing every few beats; every third paroxysm atrial fibrillation
// instead.
void Scenario::planFlutter(Planner& p)
{
    Random& r = p.Rhythm;
    const std::vector<Window> paroxysms = stretches(p.Schedule, m_seconds, 900, 120, 900);
    std::size_t window = 0;
    bool in = false;
    bool fibrillation = false;
    std::size_t first = 0;
    double cycle = 0.2, delay = 0.25, rate = 300;
    long wave = 0; // the flutter wave the last beat was conducted from
    int ratio = 2;

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double rr = p.SinusCycle();
        while (window < paroxysms.size() && paroxysms[window].End <= p.Last && !in)
            ++window;
        if (!in && window < paroxysms.size() && p.Last + rr >= paroxysms[window].Start) {
            const Window& w = paroxysms[window];
            in = true;
            fibrillation = m_options.Fibrillation && window % 3 == 1;
            first = p.Count();
            WaveEpisode e;
            e.Start = frameOf(w.Start);
            e.End = frameOf(w.End);
            if (fibrillation) {
                e.Type = WaveEpisode::Kind::Fibrillation;
            } else {
                rate = r.Uniform(280, 320);
                cycle = 60 / rate;
                delay = r.Uniform(0.2, 0.3);
                e.CycleFrames = static_cast<float>(cycle * SampleRate);
                e.ScaleMv = static_cast<float>(r.Uniform(0.15, 0.25));
                ratio = r.Chance(0.5) ? 2 : 4;
                wave = std::max(static_cast<long>(std::ceil((p.Last + 0.3 - w.Start - delay) / cycle)), 1L) - ratio;
            }
            m_waves.push_back(e);
        }
        if (!in) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        const Window& w = paroxysms[window];
        double t = 0;
        if (fibrillation) {
            t = p.FibrillationBeat(rr, w.Start);
        } else {
            // Variable block: the ratio holds for a few beats, 2:1 and 4:1 more often than 3:1.
            if (r.Chance(0.25)) {
                const double u = r.Uniform();
                ratio = u < 0.4 ? 2 : u < 0.6 ? 3 : 4;
            }
            wave += ratio;
            t = w.Start + static_cast<double>(wave) * cycle + delay;
        }
        if (t < w.End) {
            p.Add(t, 'N', BeatShape::Usual, false);
            continue;
        }
        if (p.Count() > first + 1)
            p.Episode(fibrillation ? "AF" : "FLUTTER", first, fibrillation ? 0 : rate);
        // The sinus node takes over after a short pause, its P wave clear of the last atrial waves.
        p.Add(std::max(w.End + 0.4, p.Last + std::min(rr * 1.3, 1.8)), 'N');
        in = false;
        ++window;
    }
    if (in && p.Count() > first + 1)
        p.Episode(fibrillation ? "AF" : "FLUTTER", first, fibrillation ? 0 : rate);
}

// A few episodes of ventricular flutter, each after a sinus beat, ended by slow ventricular
// escape beats a pause apart until the sinus node resumes; a few ventricular ectopic beats.
void Scenario::planVentricularFlutter(Planner& p)
{
    Random& r = p.Rhythm;
    const int count = std::clamp(static_cast<int>(std::lround(m_seconds / 3600 * 1.5)), 1, 6);
    std::vector<double> onsets;
    for (int k = 0; k < count; ++k) {
        const double span = (m_seconds - ScoredFrom) / count;
        onsets.push_back(ScoredFrom + span * (k + p.Schedule.Uniform(0.2, 0.6)));
    }
    double nextEctopic = FirstBeat + r.Exponential(3600 / 10.0);
    std::size_t next = 0;

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double rr = p.SinusCycle();
        if (next < onsets.size() && p.Last + rr >= onsets[next]) {
            ++next;
            const double start = p.Last + r.Uniform(0.3, 0.45);
            const double end = start + r.Uniform(10, 60);
            if (end + 20 > m_seconds)
                continue;
            const double rate = r.Uniform(250, 300);
            WaveEpisode e;
            e.Type = WaveEpisode::Kind::VentricularFlutter;
            e.Start = frameOf(start);
            e.End = frameOf(end);
            e.CycleFrames = static_cast<float>(60 / rate * SampleRate);
            e.ScaleMv = static_cast<float>(r.Uniform(0.8, 1.3));
            m_waves.push_back(e);
            m_episodes.push_back({ "VFL", e.Start, e.End, rate });
            // Escape beats from one focus, 25 to 28 per minute, each after a pause.
            const auto focus = static_cast<std::uint8_t>(r.Chance(0.5) ? 1 : 0);
            if (p.Add(end + r.Uniform(1.6, 2.2), 'V'))
                p.Back().Focus = focus;
            for (int k = r.Between(3, 6) - 1; k > 0; --k)
                if (p.AddAfterPause(p.Last + r.Uniform(2.1, 2.4), 'V'))
                    p.Back().Focus = focus;
            p.AddAfterPause(p.Last + r.Uniform(2.1, 2.6), 'N');
            nextEctopic = std::max(nextEctopic, p.Last + 30);
            continue;
        }
        if (p.Last + rr >= nextEctopic) {
            p.AddVentricularEctopic(rr);
            nextEctopic = p.Last + r.Exponential(3600 / 10.0);
            continue;
        }
        p.Add(p.Last + rr, 'N');
    }
}

// Paroxysms of atrial fibrillation between stretches of sinus rhythm with atrial premature beats
// (about two a minute: most single, some couplets, a few runs of three to five). A paroxysm
// starts with an atrial premature beat now and then, its first fibrillating beat early; the
// sinus node takes over after a short pause. One more premature beat comes soon after the sinus
// rhythm is back, and another a little before the next paroxysm, so that the premature beats next
// to the fibrillation are told from it.
void Scenario::planParoxysmalFibrillation(Planner& p)
{
    Random& r = p.Rhythm;
    const std::vector<Window> paroxysms = stretches(p.Schedule, m_seconds, 600, 60, 480);
    const auto premature = [&] {
        const double u = r.Uniform();
        return u < 0.75 ? 1 : u < 0.92 ? 2 : r.Between(3, 5);
    };
    double nextPremature = FirstBeat + r.Exponential(30);
    std::size_t window = 0;
    bool in = false, before = false;
    std::size_t first = 0;

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double rr = p.SinusCycle(45, 150);
        if (!in && window < paroxysms.size() && p.Last + rr >= paroxysms[window].Start) {
            const Window& w = paroxysms[window];
            in = true;
            before = false;
            WaveEpisode e;
            e.Type = WaveEpisode::Kind::Fibrillation;
            e.Start = frameOf(w.Start);
            e.End = frameOf(w.End);
            m_waves.push_back(e);
            first = p.Count();
            // Triggered by an atrial premature beat: the first fibrillating beat comes as early.
            if (r.Chance(0.5))
                p.Add(std::max(p.Last + rr * r.Uniform(0.55, 0.72), w.Start + 0.2), 'N', BeatShape::Usual, false);
        }
        if (in) {
            const Window& w = paroxysms[window];
            const double t = p.FibrillationBeat(rr, w.Start);
            if (t < w.End) {
                p.Add(t, 'N', BeatShape::Usual, false);
                continue;
            }
            if (p.Count() > first + 1)
                p.Episode("AF", first, 0);
            p.Add(std::max(w.End + 0.4, p.Last + std::min(rr * 1.3, 1.8)), 'N');
            in = false;
            ++window;
            nextPremature = std::min(nextPremature, p.Last + rr * r.Between(8, 15));
            continue;
        }
        // One a few beats before the next paroxysm.
        if (!before && window < paroxysms.size() && p.Last + 20 * rr >= paroxysms[window].Start) {
            before = true;
            nextPremature = std::min(nextPremature, paroxysms[window].Start - rr * r.Between(10, 15));
        }
        if (p.Last + rr >= nextPremature) {
            p.AddAtrialPremature(rr, premature());
            p.Add(p.Last + rr * r.Uniform(1.02, 1.12), 'N');
            nextPremature = p.Last + r.Exponential(30);
            continue;
        }
        p.Add(p.Last + rr, 'N');
    }
    if (in && p.Count() > first + 1)
        p.Episode("AF", first, 0);
}

// Fibrillation and flutter that the analysis must find whole, from the first irregular beat to the
// last, at the figures the scenarios name (scenario.h): a schedule of episodes, each of one atrial
// rhythm, with sinus rhythm between them carrying atrial premature beats (and a few ventricular
// ones), so that the premature beats beside an episode are told from it.
//  - fibrillation: intervals drawn at random, log-normal about the scenario's median and clipped
//    to its range, whatever the sinus node would do;
//  - flutter: waves at 270-315 a minute, every second, third or fourth one conducted, the ratio
//    changing every third beat or so, so that a short interval after a long one looks premature; the node
//    conducts a wave that comes soon after its last beat a little later (up to 30 ms), so the
//    intervals lie near the multiples of the atrial cycle rather than on them;
//  - junctional rhythm: regular, narrow, 40-60 a minute, no P wave or a retrograde one.
void Scenario::planAtrialEpisodes(Planner& p)
{
    enum class Atrial : std::uint8_t
    {
        Fibrillation,
        Flutter,
        Junctional
    };
    struct Stretch
    {
        double Start, End;
        Atrial Kind;
    };
    Random& r = p.Rhythm;
    Random& s = p.Schedule;
    const ScenarioKind kind = m_options.Scenario;
    // The fibrillation's intervals: median, spread (of the logarithm) and range, in seconds.
    double median = 0.605, sigma = 0.25, shortest = 0.32, longest = 1.29;
    double prematurePerHour = 60;
    if (kind == ScenarioKind::SlowFibrillation) {
        median = 0.775;
        sigma = 0.175;
        shortest = 0.406;
        longest = 1.65;
        prematurePerHour = 30;
    } else if (kind == ScenarioKind::FlutterRatio) {
        median = 0.56;
        sigma = 0.24;
        shortest = 0.33;
        longest = 1.21;
        prematurePerHour = 30;
    }
    std::vector<Stretch> plan;
    {
        const Atrial cycle[] = { Atrial::Flutter, Atrial::Junctional, Atrial::Flutter, Atrial::Fibrillation };
        std::size_t turn = 0;
        for (double t = s.Uniform(ScoredFrom + 30, ScoredFrom + 120);;) {
            Atrial a = Atrial::Fibrillation;
            double length = 0;
            double gap = 0;
            if (kind == ScenarioKind::FibrillationParoxysms) {
                a = turn % 3 == 2 ? Atrial::Flutter : Atrial::Fibrillation;
                length = a == Atrial::Flutter ? s.Uniform(40, 60) : s.Uniform(120, 420);
                gap = s.Uniform(180, 540);
            } else if (kind == ScenarioKind::FlutterRatio) {
                a = cycle[turn % std::size(cycle)];
                length = a == Atrial::Flutter ? s.Uniform(150, 270)
                    : a == Atrial::Junctional ? s.Uniform(150, 250)
                                              : s.Uniform(80, 130);
                gap = s.Uniform(90, 240);
            } else {
                length = s.Uniform(600, 1500);
                gap = s.Uniform(150, 400);
            }
            if (t + length > m_seconds - 30)
                break;
            plan.push_back({ t, t + length, a });
            t += length + gap;
            ++turn;
        }
    }

    double nextPremature = FirstBeat + r.Exponential(3600 / prematurePerHour);
    double nextVentricular = FirstBeat + r.Exponential(3600 / 20.0);
    std::size_t next = 0;
    const auto fibrillationInterval
        = [&] { return std::clamp(median * std::exp(sigma * r.Normal()), shortest, longest); };

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double rr = p.SinusCycle(50, 110);
        if (next < plan.size() && p.Last + rr >= plan[next].Start) {
            const Stretch w = plan[next++];
            const std::size_t first = p.Count();
            if (w.Kind == Atrial::Junctional) {
                const double cycle = std::clamp(std::max(60 / r.Uniform(42, 58), 1.08 * rr), 1.0, 1.5);
                const auto retrograde = static_cast<std::int8_t>(r.Chance(0.5) ? 0 : -r.Between(17, 21));
                while (!p.Done && p.Last + cycle < w.End)
                    if (p.Add(p.Last + cycle * (1 + 0.01 * r.Normal()), 'N', BeatShape::Junctional, false))
                        p.Back().RetrogradeP = retrograde;
                p.Episode("JUNCTIONAL", first, 60 / cycle);
                p.Add(p.Last + std::min(p.SinusCycle(50, 110), 0.95 * cycle), 'N');
                continue;
            }
            WaveEpisode e;
            e.Start = frameOf(w.Start);
            e.End = frameOf(w.End);
            double cycle = 0.2, delay = 0.25, rate = 300;
            long wave = 0;
            int ratio = 2;
            if (w.Kind == Atrial::Flutter) {
                rate = r.Uniform(270, 315);
                cycle = 60 / rate;
                delay = r.Uniform(0.2, 0.28);
                e.Type = WaveEpisode::Kind::Flutter;
                e.CycleFrames = static_cast<float>(cycle * SampleRate);
                e.ScaleMv = static_cast<float>(r.Uniform(0.15, 0.25));
                wave = std::max(static_cast<long>(std::ceil((p.Last + 0.3 - w.Start - delay) / cycle)), 1L) - ratio;
            } else {
                e.Type = WaveEpisode::Kind::Fibrillation;
            }
            m_waves.push_back(e);
            for (;;) {
                double t = 0;
                if (w.Kind == Atrial::Flutter) {
                    // 2:1 half the time, 3:1 and 4:1 the rest, seldom the same ratio long.
                    if (r.Chance(0.6)) {
                        const double u = r.Uniform();
                        ratio = u < 0.5 ? 2 : u < 0.8 ? 3 : 4;
                    }
                    wave += ratio;
                    // The node conducts the more slowly the sooner a wave follows its last beat.
                    const double recovery = 0.1 * std::exp(-ratio * cycle / 0.3);
                    t = w.Start + static_cast<double>(wave) * cycle + delay + recovery;
                } else {
                    t = std::max(p.Last + fibrillationInterval(), w.Start + 0.2);
                }
                if (t >= w.End || p.Done)
                    break;
                if (w.Kind == Atrial::Fibrillation && t >= nextVentricular) {
                    if (p.Add(p.Last + (t - p.Last) * r.Uniform(0.55, 0.7), 'V'))
                        p.Back().Focus = 0;
                    nextVentricular = p.Last + r.Exponential(3600 / 20.0);
                    continue;
                }
                p.Add(t, 'N', BeatShape::Usual, false);
            }
            if (p.Count() > first + 1)
                p.Episode(w.Kind == Atrial::Flutter ? "FLUTTER" : "AF", first, w.Kind == Atrial::Flutter ? rate : 0);
            // The sinus node takes over after a short pause, its P wave clear of the last atrial waves.
            p.AddAcross(std::max(w.End + 0.4, p.Last + std::min(rr * 1.3, 1.8)), 'N');
            nextPremature = std::min(nextPremature, p.Last + rr * r.Between(6, 12));
            continue;
        }
        if (p.Last + rr >= nextVentricular) {
            p.AddVentricularEctopic(rr);
            nextVentricular = p.Last + r.Exponential(3600 / 20.0);
            continue;
        }
        if (p.Last + rr >= nextPremature) {
            const double u = r.Uniform();
            p.AddAtrialPremature(rr, u < 0.8 ? 1 : u < 0.93 ? 2 : r.Between(3, 5));
            p.Add(p.Last + rr * r.Uniform(1.02, 1.12), 'N');
            nextPremature = p.Last + r.Exponential(3600 / prematurePerHour);
            continue;
        }
        p.Add(p.Last + rr, 'N');
    }
}

} // namespace ecgsynth
