/*
 * Builds synthetic beat lists from a plan and cuts windows out of them. BuildSeries steps through
 * time, asking intervalAt for the current interval and Random whether to disturb it, then calls
 * link so that the pointer arrays match the lists. Window copies a range of beats and links its
 * own copy. StandardPlans supplies the plans, with seeds that depend on their place in the list.
 */
#include "tools/hrv-eval/series.h"

#include <cmath>
#include <numbers>

namespace hrveval {
namespace {

// A small deterministic generator, so that every run builds the same series.
class Random
{
public:
    explicit Random(std::uint32_t seed)
        : m_state(seed * 2654435761u + 1u)
    {
    }
    double uniform()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        m_state = m_state * 1664525u + 1013904223u;
        // The upper 24 bits over 2^24 give a value from 0 up to but not including 1, so a share of
        // 0 never matches.
        return static_cast<double>(m_state >> 8) / static_cast<double>(1u << 24);
    }

private:
    std::uint32_t m_state;
};

// The interval in samples at `t` seconds: the mean, two sine waves, and the optional step and
// daily swing.
double intervalAt(const SeriesPlan& p, double t)
{
    const double twoPi = 2 * std::numbers::pi;
    double rr = p.MeanRr + p.SlowAmplitude * std::sin(twoPi * p.SlowFrequency * t)
        + p.FastAmplitude * std::sin(twoPi * p.FastFrequency * t);
    if (p.Step != 0 && t >= p.Seconds / 2)
        rr += p.Step;
    // The cosine peaks at t = 10800 s, so time 0 counts as midnight.
    if (p.DayNight != 0)
        rr += p.DayNight * std::cos(twoPi * (t - 3 * 3600) / 86400);
    return rr;
}

} // namespace

// The pointers aim into Beats and Events, so call this again after either list grows or is
// reordered. A copied Series still points into its source until it is linked.
void Series::link()
{
    BeatPointers.clear();
    for (const TComplex& c : Beats)
        BeatPointers.push_back(&c);
    EventPointers.clear();
    for (const TViolate& v : Events)
        EventPointers.push_back(&v);
}

Series Window(const Series& series, std::int64_t from, std::int64_t to)
{
    Series out;
    out.Name = series.Name;
    // The range is half-open, so adjoining windows share no beat. The first beat keeps the Rr to
    // its predecessor outside the window.
    for (const TComplex& c : series.Beats)
        if (c.Position >= from && c.Position < to)
            out.Beats.push_back(c);
    out.Events = series.Events;
    out.Rhythms = series.Rhythms;
    out.link();
    return out;
}

Series BuildSeries(const SeriesPlan& plan)
{
    Series s;
    s.Name = plan.Name;
    Random random(plan.Seed);
    const double end = plan.Seconds * Rate;
    s.Beats.reserve(static_cast<std::size_t>(end / plan.MeanRr * 1.1) + 16);
    auto add = [&](double t, char cls) {
        TComplex c;
        c.Position = static_cast<std::int32_t>(std::lround(t));
        c.QrsOnset = -10;
        c.QrsEnd = 12;
        c.TEnd = 80;
        c.Class = cls;
        // Rr is 16 bits wide, so longer gaps are capped; the first beat has no predecessor and
        // keeps the default.
        if (!s.Beats.empty())
            c.Rr = static_cast<std::int16_t>(std::min(32767, c.Position - s.Beats.back().Position));
        s.Beats.push_back(c);
    };
    // Kept unrounded; only the stored position is rounded, so rounding errors don't add up over a
    // day.
    double t = Rate; // the first beat one second in
    add(t, 'N');
    while (true) {
        const double rr = intervalAt(plan, t / Rate);
        if (t + rr >= end)
            break;
        const double u = random.uniform();
        if (u < plan.EctopicShare) {
            // A premature ventricular beat with a full compensatory pause.
            add(t + 0.6 * rr, 'V');
            // With rr = 200 the ventricular beat comes 120 samples after the last beat and the
            // next normal one 280 after that, two intervals in all. The loop's check covered one
            // interval, hence the second one.
            t += 2 * rr;
            if (t >= end)
                break;
            add(t, 'N');
            continue;
        }
        // One draw decides both cases: with shares 0.02 and 0.005, values from 0.02 up to 0.025
        // give an artefact. The mark splits the interval without moving the next normal beat.
        if (u < plan.EctopicShare + plan.ArtefactShare)
            add(t + 0.5 * rr, 'A');
        t += rr;
        add(t, 'N');
    }
    s.link();
    return s;
}

std::vector<SeriesPlan> StandardPlans()
{
    // 50 ms is 12.5 samples; a step of 100 ms 25 samples.
    std::vector<SeriesPlan> plans;
    for (const bool ectopic : { false, true }) {
        for (const double seconds : { 300.0, 86400.0 }) {
            const std::string suffix = std::string(seconds < 1000 ? " 5min" : " 24h") + (ectopic ? " ectopic" : "");
            SeriesPlan base;
            base.Seconds = seconds;
            // The four plans of a group share a seed: 1, 5, 9 and 13 for the groups in turn.
            base.Seed = static_cast<std::uint32_t>(plans.size() + 1);
            if (ectopic) {
                base.EctopicShare = 0.02;
                base.ArtefactShare = 0.005;
            }
            SeriesPlan constant = base, slow = base, fast = base, both = base;
            constant.Name = "constant" + suffix;
            slow.Name = "0.1Hz" + suffix;
            slow.SlowAmplitude = 12.5;
            fast.Name = "0.25Hz" + suffix;
            fast.FastAmplitude = 12.5;
            both.Name = "0.1+0.25Hz" + suffix;
            both.SlowAmplitude = 12.5;
            both.FastAmplitude = 12.5;
            plans.insert(plans.end(), { constant, slow, fast, both });
        }
    }
    SeriesPlan step;
    step.Name = "step 5min";
    step.Step = 25;
    step.FastAmplitude = 12.5;
    plans.push_back(step);
    SeriesPlan day;
    day.Name = "day-night 24h";
    day.Seconds = 86400;
    // 210 samples with a swing of 35 run from 175 to 245, or 700 to 980 ms, before the faster
    // modulation.
    day.MeanRr = 210;
    day.DayNight = 35;
    day.SlowAmplitude = 12.5;
    day.FastAmplitude = 6;
    day.EctopicShare = 0.005;
    plans.push_back(day);
    return plans;
}

} // namespace hrveval
