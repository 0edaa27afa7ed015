// The signal store on a 24-hour three-lead recording at 250 samples per second (21.6 million
// frames, 130 MB), written once through the signal-file writer into the private temp folder, and
// the decoding of a foreign day's samples.
//
//   signal_bench                              all four measures
//   signal_bench --benchmark_filter=Window    one of them

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "core/tempfolder.h"
#include "formats/samplecodec.h"
#include "study/signal/ecgcreator.h"
#include "study/signal/ecgsource.h"

namespace {

constexpr std::int64_t kRate = 250;
constexpr std::int64_t kDayFrames = kRate * 60 * 60 * 24;
constexpr int kLeads = 3;
constexpr int kAdcBits = 12;

// Signed, upright ADC units (100 x 2^(bits - 10) per mV): a beat every 0.83 s on a slow wander.
std::vector<std::uint8_t> minuteOfSignal(std::int64_t firstFrame)
{
    const double unitsPerMv = 100.0 * (1 << (kAdcBits - 10));
    const double lead[kLeads] = { 1.0, 0.6, -0.4 };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kRate * 60 * kLeads * 2);
    for (std::int64_t i = firstFrame; i < firstFrame + kRate * 60; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double beat = std::fmod(t, 0.83) - 0.3;
        const double qrs = std::exp(-0.5 * beat * beat / (0.012 * 0.012));
        const double wave = 0.3 * std::exp(-0.5 * (beat - 0.25) * (beat - 0.25) / (0.05 * 0.05));
        const double wander = 0.3 * std::sin(2 * 3.141592653589793 * 0.2 * t);
        for (int j = 0; j < kLeads; ++j) {
            const auto v = static_cast<std::int16_t>(std::lround(((qrs + wave) * lead[j] + wander) * unitsPerMv));
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    return bytes;
}

const std::string& dayFile()
{
    static const std::string file = [] {
        const std::string path = core::ProcessTempFolder().Path() + "/day.ecg";
        TEcgCreatorParams p;
        p.Surname = "Benchmark";
        p.Channels = kLeads;
        p.SampleFormat = EcgFormatInt16;
        p.SourceBits = kAdcBits;
        p.SourceRate = kRate;
        TEcgCreator creator(path, p);
        for (std::int64_t f = 0; f < kDayFrames; f += kRate * 60)
            creator.AppendSamples(minuteOfSignal(f));
        return path;
    }();
    return file;
}

void MapDay(benchmark::State& state)
{
    const auto& file = dayFile();
    for (auto _ : state) {
        TEcgSource s;
        if (!s.Open(file))
            state.SkipWithError("cannot open the recording");
        benchmark::DoNotOptimize(s.Data);
        benchmark::DoNotOptimize(s.SampleCount);
    }
}
BENCHMARK(MapDay)->Unit(benchmark::kMicrosecond);

// Any 10-second window: its leads copied out frame by frame, as the readers do.
void ReadWindow(benchmark::State& state)
{
    TEcgSource s;
    if (!s.Open(dayFile())) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    const std::int64_t window = 10 * kRate;
    std::mt19937_64 random(1);
    std::uniform_int_distribution<std::int64_t> start(0, s.SampleCount - window);
    std::vector<std::int16_t> leads(static_cast<std::size_t>(window * kLeads));
    for (auto _ : state) {
        const std::int64_t first = start(random);
        for (std::int64_t i = 0; i < window; ++i)
            std::memcpy(&leads[static_cast<std::size_t>(i * kLeads)], s.Data + (first + i) * s.Channels,
                static_cast<std::size_t>(s.LeadsSize));
        benchmark::DoNotOptimize(leads.data());
    }
}
BENCHMARK(ReadWindow)->Unit(benchmark::kMicrosecond);

// The whole aligned copy of the day, made afresh each time.
void BuildDayFilteredCopy(benchmark::State& state)
{
    const auto& file = dayFile();
    TEcgSource s;
    if (!s.Open(file)) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.SetFiltered(false);
        ::unlink((file + ".flt").c_str());
        state.ResumeTiming();
        if (!s.SetFiltered(true))
            state.SkipWithError("alignment failed");
    }
}
BENCHMARK(BuildDayFilteredCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// A day of three leads in the packed 12-bit format the foreign recordings mostly come in, decoded
// a minute at a time as the import does.
void DecodeDayFormat212(benchmark::State& state)
{
    const std::int64_t samples = kDayFrames * kLeads;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(samples / 2 * 3));
    std::mt19937 random(7);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    const formats::SampleDecoder decoder(bytes, 212);
    std::vector<std::int32_t> minute(static_cast<std::size_t>(kRate * 60 * kLeads));
    for (auto _ : state) {
        for (std::int64_t first = 0; first < samples; first += static_cast<std::int64_t>(minute.size()))
            decoder.Read(first, minute);
        benchmark::DoNotOptimize(minute.data());
    }
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(DecodeDayFormat212)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
