// The plans of the rhythms whose timing something else makes too: a P wave not conducted, flutter
// conducted in whole ratios, a sinus node that drops a beat or stops, slow fibrillation. Each
// stretch of a rhythm draws its own figures; the truth marks what is no sinus cycle.

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/planner.h"
#include "tools/ecgsynth/random.h"
#include "tools/ecgsynth/scenario.h"

namespace ecgsynth {

// Non-conducted atrial premature beats: sinus rhythm swinging with the breath (BreathingNode), and
// stretches in which a premature P wave follows every `every`-th sinus beat (0: one in `often` to
// `rarest` of them, at random, never two in a row), `earliest` to `latest` of the cycle after the
// sinus P wave before it, too early to be conducted: no QRS follows it, and the sinus node, reset by it,
// beats one cycle after it, so that the ventricles see a pause of its coupling and one cycle. Each
// premature P wave is a BLOCKEDP episode at its apex. The pause stays under two seconds: at a
// long coupling the rate of the stretch is drawn no slower than that allows.
void Scenario::planBlockedApb(Planner& p, int every, double often, double rarest, double earliest, double latest)
{
    Random& r = p.Rhythm;
    BreathingNode node(p.Schedule);
    StretchWalk walk(stretches(p.Schedule, m_seconds, 300, 300, 900));
    const auto phase = [this](double t) { return RespirationPhase(t); };
    double coupling = 0.45, chance = 0.2;
    int sinceBlocked = 0; // sinus cycles since the last premature P wave

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        if (walk.MoveTo(p.Last)) {
            if (walk.Inside()) {
                coupling = p.Schedule.Uniform(earliest, latest);
                chance = p.Schedule.Uniform(1 / rarest, 1 / often);
                // The pause, coupling and one cycle with the swing on both, under 1.9 s.
                node.draw(60 * (1 + coupling) / (1.9 - 2 * 0.06));
                sinceBlocked = 0;
            } else {
                node.draw();
            }
        }
        const double rr = node.cycle(p.Last, r, phase);
        ++sinceBlocked;
        const bool blocked
            = walk.Inside() && (every > 0 ? sinceBlocked >= every : sinceBlocked >= 2 && r.Chance(chance));
        if (!blocked) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        sinceBlocked = 0;
        // The premature P wave's apex, its coupling after the sinus P wave of the last beat.
        const PlannedBeat& last = p.Back();
        const double apex = p.Last + static_cast<double>(Morphology::WavesOf(last).PApex) / SampleRate + coupling * rr;
        const double next = node.cycle(apex, r, phase);
        if (!p.Add(p.Last + coupling * rr + next, 'N'))
            break;
        PlannedBeat& b = p.Back();
        const std::int64_t at = frameOf(apex);
        b.BlockedP
            = static_cast<std::uint16_t>(std::clamp<std::int64_t>(b.Position - at, 1, Morphology::FarthestBlockedP));
        m_episodes.push_back({ "BLOCKEDP", b.Position - b.BlockedP, b.Position - b.BlockedP, coupling });
    }
}

// Atrial flutter with a variable block: sinus rhythm swinging with the breath (BreathingNode), and
// stretches of flutter at 220-340 waves a minute (its waves drawn small, as the flutter whose
// waves hide in the baseline). Conducted after a fixed delay by the ratios 2:1, 2:1, 4:1 over and
// over (Flutter224), 2:1, 2:1, 2:1, 4:1 (Flutter2224), or 2:1 with a 4:1 at random, a twelfth to a
// quarter of the beats (Flutter2Random4). Or through an AV node that behaves as one does (FlutterAv2,
// FlutterAvPattern, FlutterAvRandom): the rate drifting linearly by up to 60 a minute to the
// stretch's end, the delay of conduction, 0.2-0.3 s, shortened after a long interval and
// lengthened after a short one by 0.03-0.08 of the interval's departure from the recent ones (the
// node recovers the longer it rests), with a few milliseconds of noise, so that the intervals of
// one ratio spread and a 2:1 after a 4:1 comes short; conducted 2:1 throughout, by a sequence of
// ratios that repeats (one of 2-2-4, 2-2-2-4, 2-4, 2-3, 2-2-3, 2-3-4 per stretch), or 2:1 with a 3:1
// or 4:1 at random, a twelfth to a third of the beats. Each stretch a FLUTTER episode (its rate at
// the start), first to last conducted beat.
void Scenario::planFlutterBlock(Planner& p, ScenarioKind kind)
{
    static const std::vector<std::vector<int>> Patterns
        = { { 2, 2, 4 }, { 2, 2, 2, 4 }, { 2, 4 }, { 2, 3 }, { 2, 2, 3 }, { 2, 3, 4 } };
    const bool avNode = kind == ScenarioKind::FlutterAv2 || kind == ScenarioKind::FlutterAvPattern
        || kind == ScenarioKind::FlutterAvRandom;
    Random& r = p.Rhythm;
    BreathingNode node(p.Schedule);
    const std::vector<Window> windows = stretches(p.Schedule, m_seconds, 300, 300, 900);
    const auto phase = [this](double t) { return RespirationPhase(t); };
    std::vector<int> pattern = kind == ScenarioKind::Flutter224 ? std::vector<int> { 2, 2, 4 }
        : kind == ScenarioKind::Flutter2224                     ? std::vector<int> { 2, 2, 2, 4 }
                                                                : std::vector<int> {};
    std::size_t window = 0;
    std::size_t first = 0, step = 0;
    bool in = false;
    double cycle = 0.2, delay = 0.25, rate = 300, chance = 0.15;
    long wave = 0; // the flutter wave the last beat was conducted from
    // The AV node's: the delay it rests to, how it follows the interval before, its noise, the
    // recent intervals' running mean; the drifting waves and where they start.
    double base = 0.25, follow = 0, noise = 0, recent = 0.4, origin = 0;
    std::size_t drawn = 0;

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double rr = node.cycle(p.Last, r, phase);
        if (!in && window < windows.size() && p.Last + rr >= windows[window].Start) {
            const Window& w = windows[window];
            in = true;
            first = p.Count();
            rate = p.Schedule.Uniform(220, 340);
            cycle = 60 / rate;
            WaveEpisode e;
            e.Start = frameOf(w.Start);
            e.End = frameOf(w.End);
            e.CycleFrames = static_cast<float>(cycle * SampleRate);
            if (!avNode) {
                delay = p.Schedule.Uniform(0.2, 0.3);
                chance = p.Schedule.Uniform(1.0 / 12, 0.25);
                step = static_cast<std::size_t>(p.Schedule.Between(0, 3));
                e.ScaleMv = static_cast<float>(p.Schedule.Uniform(0.03, 0.08));
                m_waves.push_back(e);
                wave = std::max(static_cast<long>(std::ceil((p.Last + 0.3 - w.Start - delay) / cycle)), 1L) - 2;
            } else {
                const double endRate = std::clamp(rate + p.Schedule.Uniform(-60, 60), 220.0, 340.0);
                base = p.Schedule.Uniform(0.2, 0.3);
                follow = p.Schedule.Uniform(0.03, 0.08);
                noise = p.Schedule.Uniform(0.002, 0.006);
                chance = p.Schedule.Uniform(1.0 / 12, 1.0 / 3);
                const auto choice = p.Schedule.Between(0, static_cast<int>(Patterns.size()) - 1);
                pattern = kind == ScenarioKind::FlutterAvPattern ? Patterns[static_cast<std::size_t>(choice)]
                                                                 : std::vector<int> {};
                step = static_cast<std::size_t>(p.Schedule.Between(0, 3));
                e.EndCycleFrames = static_cast<float>(60 / endRate * SampleRate);
                e.ScaleMv = static_cast<float>(p.Schedule.Uniform(0.03, 0.08));
                m_waves.push_back(e);
                drawn = m_waves.size() - 1;
                origin = static_cast<double>(e.Start) / SampleRate;
                delay = base;
                recent = 2 * cycle;
                // The first wave conducted comes clear of the last sinus beat.
                wave = 0;
                while (origin + e.FramesAt(static_cast<double>(wave)) / SampleRate + delay < p.Last + 0.3)
                    ++wave;
                wave -= 2;
            }
        }
        if (!in) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        const Window& w = windows[window];
        int ratio = 2;
        if (!pattern.empty())
            ratio = pattern[step++ % pattern.size()];
        else if (!avNode)
            ratio = r.Chance(chance) ? 4 : 2;
        else if (kind == ScenarioKind::FlutterAvRandom && r.Chance(chance))
            ratio = r.Chance(2.0 / 3) ? 4 : 3;
        wave += ratio;
        const double t = avNode ? origin + m_waves[drawn].FramesAt(static_cast<double>(wave)) / SampleRate + delay
                                : w.Start + static_cast<double>(wave) * cycle + delay;
        if (t < w.End) {
            const double previous = p.Last;
            if (p.Add(t, 'N', BeatShape::Usual, false) && avNode && p.Count() > first + 1) {
                // The node rests the longer the interval was: the next wave goes through sooner.
                const double interval = p.Last - previous;
                delay = std::clamp(base - follow * (interval - recent) + noise * r.Normal(), 0.12, 0.38);
                recent += (interval - recent) / 8;
            }
            continue;
        }
        if (p.Count() > first + 1)
            p.Episode("FLUTTER", first, rate);
        // The sinus node takes over after a short pause, its P wave clear of the last atrial waves.
        node.draw();
        p.Add(std::max(w.End + 0.4, p.Last + std::min(rr * 1.3, 1.8)), 'N');
        in = false;
        ++window;
    }
    if (in && p.Count() > first + 1)
        p.Episode("FLUTTER", first, rate);
}

// A sinus node that drops a beat: the breathing sinus rhythm at 60-120 a minute, and stretches in
// which a beat is dropped every 10-100 cycles, or at random one in 10-100 (each stretch draws
// which and how often), never two in a row. Dropped whole (`conducted` false: a sinoatrial exit
// block), its P wave goes with it, a DROPPED episode where the beat would have come; with its P
// wave on time and not conducted (`conducted`: a second-degree AV block), the P wave is drawn
// before the next beat and is a BLOCKEDP episode at its apex. Either way the ventricles see two
// of the node's cycles; a pause of 2 s or more is a PAUSE episode besides.
void Scenario::planSinusDrops(Planner& p, bool conducted)
{
    Random& r = p.Rhythm;
    BreathingNode node(p.Schedule, 60, 120);
    StretchWalk walk(stretches(p.Schedule, m_seconds, 300, 300, 900));
    const auto phase = [this](double t) { return RespirationPhase(t); };
    int every = 0; // 0: at random
    double chance = 0.05;
    int since = 0; // cycles since the last drop

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        if (walk.MoveTo(p.Last)) {
            node.draw();
            if (walk.Inside()) {
                every = p.Schedule.Chance(0.5) ? p.Schedule.Between(10, 100) : 0;
                chance = 1 / p.Schedule.Uniform(10, 100);
                since = 0;
            }
        }
        const double rr = node.cycle(p.Last, r, phase);
        ++since;
        const bool drop = walk.Inside() && since >= 2 && (every > 0 ? since >= every : r.Chance(chance));
        if (!drop) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        since = 0;
        const double missing = p.Last + rr; // where the dropped beat would have come
        const double next = node.cycle(missing, r, phase);
        const double apex = missing + static_cast<double>(Morphology::WavesOf(p.Back()).PApex) / SampleRate;
        if (!p.AddAcross(missing + next, 'N'))
            break;
        PlannedBeat& b = p.Back();
        if (conducted) {
            const std::int64_t at = frameOf(apex);
            b.BlockedP = static_cast<std::uint16_t>(
                std::clamp<std::int64_t>(b.Position - at, 1, Morphology::FarthestBlockedP));
            m_episodes.push_back({ "BLOCKEDP", b.Position - b.BlockedP, b.Position - b.BlockedP, 1.0 });
        } else {
            m_episodes.push_back({ "DROPPED", frameOf(missing), frameOf(missing), rr });
        }
    }
}

// Sinus arrest: the breathing sinus rhythm, and stretches in which the node now and then (one in
// 15-60 cycles, each stretch its own) stops for 1.2-2.0 of its cycles, no P wave in the pause, and
// resumes at its own cycle: each an ARREST episode from the beat before to the beat after, a PAUSE
// episode besides when it lasts 2 s or more.
void Scenario::planSinusArrest(Planner& p)
{
    Random& r = p.Rhythm;
    BreathingNode node(p.Schedule);
    StretchWalk walk(stretches(p.Schedule, m_seconds, 300, 300, 900));
    const auto phase = [this](double t) { return RespirationPhase(t); };
    double chance = 0.03;
    int since = 0;

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        if (walk.MoveTo(p.Last)) {
            node.draw();
            chance = 1 / p.Schedule.Uniform(15, 60);
            since = 0;
        }
        const double rr = node.cycle(p.Last, r, phase);
        ++since;
        if (!walk.Inside() || since < 2 || !r.Chance(chance)) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        since = 0;
        const double share = r.Uniform(1.2, 2.0);
        const std::size_t before = p.Count() - 1;
        if (!p.AddAcross(p.Last + share * rr, 'N'))
            break;
        p.Episode("ARREST", before, share);
    }
}

// Slow atrial fibrillation that names itself by its timing alone, hardly: the breathing sinus
// rhythm, and stretches of 30-90 s of fibrillation at 55-75 a minute, its intervals spread by
// about an eighth of their mean (0.10-0.14, drawn per stretch) and held within two fifths of it,
// now and then (one in 8-20) one a fifth to three tenths longer than the longest of the eight
// usual ones before, and its waves a sixth to a third of the usual day's. Each stretch an AF episode, first
// to last beat; the sinus node takes over after a short pause.
void Scenario::planSlowFibrillationHidden(Planner& p)
{
    Random& r = p.Rhythm;
    BreathingNode node(p.Schedule);
    const std::vector<Window> windows = stretches(p.Schedule, m_seconds, 120, 30, 90);
    const auto phase = [this](double t) { return RespirationPhase(t); };
    std::size_t window = 0;

    p.Add(FirstBeat, 'N');
    while (!p.Done) {
        const double rr = node.cycle(p.Last, r, phase);
        if (window >= windows.size() || p.Last + rr < windows[window].Start) {
            p.Add(p.Last + rr, 'N');
            continue;
        }
        const Window& w = windows[window++];
        const double mean = 60 / p.Schedule.Uniform(55, 75);
        const double spread = p.Schedule.Uniform(0.10, 0.14);
        const double longer = 1 / p.Schedule.Uniform(8, 20);
        WaveEpisode e;
        e.Type = WaveEpisode::Kind::Fibrillation;
        e.Start = frameOf(w.Start);
        e.End = frameOf(w.End);
        e.FibrillationScale = static_cast<float>(p.Schedule.Uniform(1.0 / 6, 1.0 / 3));
        m_waves.push_back(e);
        const std::size_t first = p.Count();
        std::vector<double> usual; // the intervals but the long ones, which stand above these alone
        for (;;) {
            double interval = std::clamp(mean * (1 + spread * r.Normal()), 0.6 * mean, 1.4 * mean);
            const bool stands = usual.size() >= 8 && r.Chance(longer);
            if (stands)
                interval = *std::max_element(usual.end() - 8, usual.end()) * r.Uniform(1.2, 1.3);
            const double t = std::max(p.Last + interval, w.Start + 0.2);
            if (t >= w.End || !p.AddAcross(t, 'N', BeatShape::Usual, false))
                break;
            if (!stands)
                usual.push_back(interval);
        }
        if (p.Count() > first + 1)
            p.Episode("AF", first, 0);
        node.draw();
        p.AddAcross(std::max(w.End + 0.4, p.Last + std::min(rr * 1.3, 1.8)), 'N');
    }
}

} // namespace ecgsynth
