// The memory-card unpacker on a card image of a three-lead recording at 250 samples per second
// (83 frames per coded sector; 24 hours are about 260,000 sectors), built in the private temp
// folder before the measured runs and read from a warm page cache: one sequential pass over the
// sectors, so the time grows linearly with the hours.
//
//   cardunpack_bench                                 1, 6 and 24 hours
//   cardunpack_bench --benchmark_filter=/24          the day alone

#include <cstdint>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/links/card/cardsupport.h"
#include "dvxlink/unpack/cardbuilder.h"
#include "dvxlink/unpack/cardunpack.h"
#include "core/tempfolder.h"

namespace {

constexpr int kRate = 250;
constexpr std::uint16_t kSegment = 7;

// A card image of `hours` of recording; its path.
std::string buildImage(int hours)
{
    const std::int64_t frames = static_cast<std::int64_t>(hours) * 3600 * kRate;
    DVXTEST::TCardSetup setup;
    setup.Ecg = 3;
    setup.Rate = kRate;
    DVXTEST::TCardImage probe(DVX::CardFirstDataSector + 1);
    DVXTEST::ConfigureCard(probe, setup);
    DVXTEST::TCardWriter sizer(probe, kSegment);
    const int per = sizer.FramesPerBlock();
    const std::int64_t blocks = (frames + per - 1) / per;

    DVXTEST::TCardImage image(static_cast<std::uint64_t>(DVX::CardFirstDataSector + blocks + 16));
    DVXTEST::ConfigureCard(image, setup);
    DVXTEST::TCardWriter writer(image, kSegment);
    for (std::int64_t b = 0; b < blocks; ++b)
        writer.Signal(DVXTEST::CardSignal(writer.Layout(), per, 1, b * per));
    writer.Finish();
    const std::string path = core::ProcessTempFolder().CreateFile("cardunpack_bench_", ".img");
    image.Write(path);
    return path;
}

void BM_UnpackCard(benchmark::State& state)
{
    DVX::Config().SetClipTailEcg(false);
    const std::string image = buildImage(static_cast<int>(state.range(0)));
    const std::string ecg = image.substr(0, image.size() - 4) + ".ecg";
    DVX::TCardSupport card;
    if (!card.OpenImage(image, 0)) {
        state.SkipWithError("the image does not open");
        std::remove(image.c_str());
        return;
    }
    std::int64_t frames = 0;
    for (auto _ : state) {
        DVX::TCardUnpack unpack;
        unpack.Options.InvertAll = 1;
        unpack.Options.UnsignedOutput = 1;
        unpack.Options.HighpassCutoff = 0.0512;
        unpack.Options.Gain = 1.62625;
        if (!unpack.UnpackCard(&card, ecg))
            state.SkipWithError("the unpacker failed");
        frames = unpack.FramesWritten();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["sectors"] = static_cast<double>(DVX::RecorderSegmentBlocks(card.Desktop()));
    card.Close();
    std::remove(ecg.c_str());
    std::remove(image.c_str());
}

BENCHMARK(BM_UnpackCard)->Arg(1)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
