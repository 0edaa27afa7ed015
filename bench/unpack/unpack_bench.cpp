// The first-generation unpacker on one hour of a three-lead recording with a pacemaker channel at
// 250 samples per second (900,000 frames), built once as a ".pak" in the private temp folder:
// decoding, the output stage (high-pass window, scaling, inversion, the pacemaker delay line) and
// the writes of the ".ecg". A 24-hour download is 24 times the hour.
//
//   unpack_bench                                    both measures
//   unpack_bench --benchmark_filter=RealTimeFilter  with the notch and low-pass stages on

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "dvxlink/unpack/unpack.h"
#include "core/tempfolder.h"

namespace {

constexpr int kRate = 250;
constexpr int kFrames = kRate * 60 * 60; // one hour, a whole number of 33-frame records
constexpr int kChannels = 4;
constexpr int kAux = 1;
constexpr int kBits = 12;

const std::string& pakPath()
{
    static const std::string path = [] {
        const std::string file = core::ProcessTempFolder().CreateFile("unpack_bench_", ".pak");
        const auto frames = DVXTEST::SyntheticFrames(kFrames / 33 * 33, kChannels, kAux, kBits);
        const auto bytes
            = DVXTEST::BuildPak(DVXTEST::PakPrefix(kRate, kChannels, kAux, kBits), DVXTEST::BuildMemory(frames, kBits));
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

void unpackHour(benchmark::State& state, bool realTime)
{
    DVX::Config().SetClipTailEcg(false);
    const std::string pak = pakPath();
    const std::string ecg = pak.substr(0, pak.size() - 4) + ".ecg";
    for (auto _ : state) {
        DVX::TUnpack unpack;
        unpack.Options.InvertAll = 1;
        unpack.Options.UnsignedOutput = 1;
        unpack.Options.FilterStage1 = realTime ? 1 : 0;
        unpack.Options.FilterStage2 = realTime ? 1 : 0;
        if (!unpack.Unpack(pak, ecg))
            state.SkipWithError("the unpacker failed");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    std::remove(ecg.c_str());
}

void BM_UnpackHour(benchmark::State& state)
{
    unpackHour(state, false);
}

void BM_UnpackHourRealTimeFilter(benchmark::State& state)
{
    unpackHour(state, true);
}

BENCHMARK(BM_UnpackHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackHourRealTimeFilter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
