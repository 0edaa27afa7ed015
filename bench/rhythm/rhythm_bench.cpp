// The automatic analysis of a 24-hour three-lead recording at 250 samples per second, through
// the libraries' entries as the program calls them: beat recognition, then rhythm analysis.
// The recording comes from the synthetic recording generator (a day of sinus rhythm with its
// sleep and activity, ectopic beats, runs, pauses, an atrial fibrillation and noise).
//
//   rhythm_bench                        both benchmarks
//   rhythm_bench --benchmark_filter=Rhythm   the rhythm analysis alone, over the planned beats
//
// Counters: beats and events found, and for the planned beats the supraventricular ectopic
// beats of the plan against those in supraventricular events, and the atrial fibrillation of the
// plan against the seconds of fibrillation segments.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/plannedday.h"
#include "outside/recog/recog.h"
#include "outside/rhythm/rhythm.h"
#include "tests/support/recogsections.h"
#include "tests/support/rhythmrun.h"
#include "tools/ecgsynth/synthesizer.h"

namespace {

ecgsynth::SynthOptions dayOptions()
{
    ecgsynth::SynthOptions o = benchday::DayOptions();
    o.Seed = 1;
    return o;
}

// The recording in the study's stored form: offset binary around 2^(bits - 1), negated.
struct Recording
{
    std::vector<std::int16_t> Samples;
    std::int64_t Frames = 0;
    int Channels = 0;
    int AdcBits = 0;
};

const Recording& day()
{
    static const Recording recording = [] {
        const ecgsynth::SynthOptions o = dayOptions();
        ecgsynth::Synthesizer synth(o);
        Recording r;
        r.Frames = synth.Frames();
        r.Channels = synth.Channels();
        r.AdcBits = o.AdcBits;
        r.Samples.resize(static_cast<std::size_t>(r.Frames * r.Channels));
        std::size_t at = 0;
        std::vector<std::int16_t> block(static_cast<std::size_t>(250 * 60 * r.Channels));
        while (synth.Position() < synth.Frames()) {
            const std::int64_t frames = synth.Render(block);
            const std::size_t values = static_cast<std::size_t>(frames * r.Channels);
            for (std::size_t k = 0; k < values; ++k)
                r.Samples[at + k] = static_cast<std::int16_t>((1 << (o.AdcBits - 1)) - block[k]);
            at += values;
        }
        return r;
    }();
    return recording;
}

std::vector<TComplex> recognise(const Recording& r)
{
    const TRecogSignalSection s = testsupport::RecogSignalSection(r.Samples.data(), r.Frames, r.Channels, r.AdcBits);
    const TRecogParamSection p = testsupport::RecogGoodLeads(r.Frames, r.Channels, 2500);
    std::vector<TComplex> beats;
    beats.reserve(static_cast<std::size_t>(r.Frames / 250 * 2));
    RecogAddDataSection(&s, sizeof s, RecogSectionSignal);
    RecogAddDataSection(&p, sizeof p, RecogSectionParams);
    RecogRunAnalysis([&](TRecogEvent* event, TRecogComplexList*) {
        if (event->Kind == RecogEventNewComplex) {
            beats.push_back(event->Complex);
        } else if (event->Kind == RecogEventComplexRevised) {
            // Revisions come for beats already sent, in position order: a search finds them.
            auto it = std::lower_bound(beats.begin(), beats.end(), event->Complex.Position,
                [](const TComplex& b, std::int32_t pos) { return b.Position < pos; });
            if (it != beats.end() && it->Position == event->Complex.Position)
                *it = event->Complex;
        }
        return true;
    });
    return beats;
}

struct RhythmCounts
{
    std::int64_t events = 0;
    std::int64_t segments = 0;
    std::vector<TViolate> supraventricular;
    std::int64_t fibrillationSamples = 0;
};

RhythmCounts rhythm(const std::vector<TComplex>& beats)
{
    RhythmCounts counts;
    testsupport::RunRhythm(beats, testsupport::BuiltInRhythmParams(), [&](TRhythmEvent* e) {
        if (e->Kind == RhythmEventViolate) {
            ++counts.events;
            const std::int16_t t = e->Record.Type;
            if ((t >= formats::ViolateSupraventricularExtrasystole && t <= formats::ViolateSupraventricularRun)
                || t == formats::ViolateMixedCouplet || t == formats::ViolateMixedRun)
                counts.supraventricular.push_back(e->Record);
        } else if (e->Kind == RhythmEventBaseRhythm) {
            ++counts.segments;
            if (e->Record.Type == formats::RhythmAtrialFibrillation)
                counts.fibrillationSamples += e->Record.End - e->Record.Start + 1;
        }
    });
    return counts;
}

// The plan's beats as the beat list a perfect recognition would give.
const std::vector<TComplex>& plannedBeats()
{
    static const std::vector<TComplex> beats = [] {
        const ecgsynth::Scenario plan(dayOptions());
        std::vector<TComplex> list;
        list.reserve(plan.Beats().size());
        for (const ecgsynth::PlannedBeat& p : plan.Beats()) {
            TComplex c;
            c.Position = static_cast<std::int32_t>(p.Position);
            c.QrsOnset = p.Class == 'V' ? -20 : -10;
            c.QrsEnd = p.Class == 'V' ? 25 : 12;
            c.TEnd = 80;
            c.Class = p.Class == 'S' ? 'N' : p.Class;
            list.push_back(c);
        }
        return list;
    }();
    return beats;
}

void Rhythm(benchmark::State& state)
{
    const std::vector<TComplex>& beats = plannedBeats();
    RhythmCounts counts;
    for (auto _ : state)
        counts = rhythm(beats);

    const ecgsynth::Scenario plan(dayOptions());
    std::int64_t planned = 0, found = 0;
    std::size_t e = 0;
    for (const ecgsynth::PlannedBeat& p : plan.Beats()) {
        if (p.Class != 'S')
            continue;
        ++planned;
        while (e < counts.supraventricular.size() && counts.supraventricular[e].End < p.Position)
            ++e;
        found += e < counts.supraventricular.size() && counts.supraventricular[e].Start <= p.Position ? 1 : 0;
    }
    std::int64_t fibrillation = 0;
    for (const ecgsynth::TruthEpisode& ep : plan.Episodes())
        if (ep.Kind == "AF")
            fibrillation += ep.End - ep.Start + 1;
    state.counters["beats"] = static_cast<double>(beats.size());
    state.counters["events"] = static_cast<double>(counts.events);
    state.counters["segments"] = static_cast<double>(counts.segments);
    state.counters["sv_planned"] = static_cast<double>(planned);
    state.counters["sv_found"] = static_cast<double>(found);
    state.counters["sv_events"] = static_cast<double>(counts.supraventricular.size());
    state.counters["af_planned_s"] = static_cast<double>(fibrillation) / 250.0;
    state.counters["af_found_s"] = static_cast<double>(counts.fibrillationSamples) / 250.0;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(beats.size()));
}
BENCHMARK(Rhythm)->Unit(benchmark::kMillisecond);

void Day(benchmark::State& state)
{
    const Recording& r = day();
    std::int64_t beats = 0;
    RhythmCounts counts;
    for (auto _ : state) {
        const std::vector<TComplex> found = recognise(r);
        counts = rhythm(found);
        beats = static_cast<std::int64_t>(found.size());
    }
    state.counters["beats"] = static_cast<double>(beats);
    state.counters["events"] = static_cast<double>(counts.events);
    state.counters["segments"] = static_cast<double>(counts.segments);
    state.counters["af_found_s"] = static_cast<double>(counts.fibrillationSamples) / 250.0;
    state.SetItemsProcessed(state.iterations() * r.Frames);
}
BENCHMARK(Day)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
