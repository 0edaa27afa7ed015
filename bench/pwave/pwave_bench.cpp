// The P-wave search of a 24-hour three-lead recording at 250 samples per second: one recognizeP
// call over every beat's search window, as the program's full P-wave analysis makes it (windows
// from the end of the beat before to the QRS onset, the first from 125 samples before it). The
// recording comes from the synthetic recording generator; the beats are its planned beats with
// the offsets the beat recognition gives such beats.
//
//   pwave_bench
//
// Counters: beats, P waves found, sinus beats (planned with a P wave) and beats of atrial
// fibrillation (planned N beats without one) with a P wave of probability above 0.5, in percent.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/synthday.h"
#include "outside/pwavix/recognize.h"

namespace {

struct Day
{
    benchday::SynthDay Synth;
    std::vector<bool> Sinus; // planned N beat with a P wave
    std::vector<bool> Fibrillation; // planned N beat without one
    std::vector<PWaveSearchWindow> Windows;
    std::vector<std::size_t> WindowBeat;
};

const Day& day()
{
    static const Day d = [] {
        Day day;
        benchday::MakeSynthDay(day.Synth);
        const std::vector<TComplex>& beats = day.Synth.Beats;
        for (std::size_t i = 0; i < beats.size(); ++i) {
            day.Sinus.push_back(day.Synth.PlannedClass[i] == 'N' && day.Synth.PWave[i]);
            day.Fibrillation.push_back(day.Synth.PlannedClass[i] == 'N' && !day.Synth.PWave[i]);
        }
        for (std::size_t i = 0; i < beats.size(); ++i) {
            const TComplex& c = beats[i];
            if (c.Class != 'N' && c.Class != 'P' && c.Class != 'U')
                continue;
            const std::int32_t to = c.Position + c.QrsOnset;
            std::int32_t from = i == 0 ? to - 125 : beats[i - 1].Position + beats[i - 1].TEnd + 1;
            from = std::max(from, to - 624);
            if (from > to)
                continue;
            day.Windows.push_back({ from, to, &c });
            day.WindowBeat.push_back(i);
        }
        return day;
    }();
    return d;
}

struct Tally
{
    const Day* D = nullptr;
    std::size_t Next = 0; // window cursor
    std::int64_t Found = 0;
    std::int64_t SinusFound = 0;
    std::int64_t FibrillationFound = 0;
};

std::int32_t onEvent(void* context, const PWaveEvent* event)
{
    auto* t = static_cast<Tally*>(context);
    if (event->Kind != PWaveEventFound)
        return 1;
    ++t->Found;
    const auto& w = t->D->Windows;
    while (t->Next < w.size() && w[t->Next].To < event->Info->Position)
        ++t->Next;
    if (t->Next < w.size() && event->Info->Probability > 0.5) {
        const std::size_t beat = t->D->WindowBeat[t->Next];
        t->SinusFound += t->D->Sinus[beat] ? 1 : 0;
        t->FibrillationFound += t->D->Fibrillation[beat] ? 1 : 0;
    }
    return 1;
}

void BM_AnalyzePWaveAll(benchmark::State& state)
{
    const Day& d = day();
    const std::int32_t leads = d.Synth.Recording.Leads;
    const std::uint8_t used[3] = { 1, 1, 1 };
    const ECGBaseInform base { 250.0, d.Synth.Recording.Samples.data(),
        static_cast<std::int16_t>((1 << (d.Synth.Recording.AdcBits - 1)) - 1), d.Synth.Recording.Channels, leads, -1, 0,
        used, d.Synth.Recording.Frames };
    const std::int32_t unitsPerMv = 100 << (d.Synth.Recording.AdcBits - 10);
    const std::vector<std::int16_t> low(3, static_cast<std::int16_t>(unitsPerMv * 3 / 100));
    const std::vector<std::int16_t> high(3, static_cast<std::int16_t>(unitsPerMv * 12 / 100));
    const PWaveParameters first { 10, low.data(), leads };
    const PWaveParameters second { 37, high.data(), leads };
    const PWaveOptions options { -1, 0 };
    Tally tally;
    for (auto _ : state) {
        std::vector<TPWaveDistRecord> a(3), b(3);
        AllDistributionParameters dist { {}, a.data(), b.data(), leads };
        tally = Tally { &d };
        const PWaveEventSink sink { &tally, &onEvent };
        benchmark::DoNotOptimize(pwavix::Recognize(d.Windows.data(), static_cast<std::int32_t>(d.Windows.size()), &base,
            &dist, &first, &second, &sink, &options));
    }
    const auto share = [&](std::int64_t n, const std::vector<bool>& of) {
        const auto total = std::count(of.begin(), of.end(), true);
        return total > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(total) : 0.0;
    };
    state.counters["beats"] = static_cast<double>(d.Synth.Beats.size());
    state.counters["found"] = static_cast<double>(tally.Found);
    state.counters["sinus%"] = share(tally.SinusFound, d.Sinus);
    state.counters["AF%"] = share(tally.FibrillationFound, d.Fibrillation);
}
BENCHMARK(BM_AnalyzePWaveAll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
