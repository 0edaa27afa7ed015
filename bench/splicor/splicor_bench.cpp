// The lead-conversion library on a 24-hour recording of eight leads (I, II, V1..V6) at 500 samples
// per second and 12 bits (43.2 million frames, 691 MB), made once by the synthetic generator into
// the private temp folder and read once before the measure, so that the page cache is warm:
// the default leads aVF, V1, V5 at 250 per second through the anti-alias low-pass, written as a
// new signal file. With the progress the program gives it, the longest time between two reports
// ("longest_gap_ms"): the longest the progress window goes without a chance to answer.
//
//   taskset -c 2 splicor_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/progress.h"
#include "outside/splicor/splicor.h"
#include "core/tempfolder.h"
#include "tools/ecgsynth/studywriter.h"

namespace {

const std::string& dayFile()
{
    static const std::string file = [] {
        const std::string path = core::ProcessTempFolder().Path() + "/eight-leads.ecg";
        ecgsynth::SynthOptions options;
        options.Seconds = 24 * 3600;
        options.AdcBits = 12;
        ecgsynth::StudyTarget target;
        target.EcgPath = path;
        target.TruthPath = path + ".truth.txt";
        target.Start = { 2024, 3, 1, 4, 9, 0, 0, 0 };
        target.EightLeads = true;
        std::string error;
        if (!ecgsynth::WriteSyntheticStudy(options, target, error)) {
            std::fprintf(stderr, "splicor_bench: %s\n", error.c_str());
            return std::string();
        }
        // Warm the page cache.
        std::ifstream in(path, std::ios::binary);
        std::vector<char> buffer(1 << 20);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) { }
        return path;
    }();
    return file;
}

void BM_EightLeadsToThreeAt250(benchmark::State& state)
{
    const std::string& source = dayFile();
    if (source.empty()) {
        state.SkipWithError("no recording");
        return;
    }
    for (auto _ : state) {
        std::int32_t choice = 0;
        std::string target;
        const std::int32_t result = splicor::Remux(source, choice, 0, target);
        state.PauseTiming();
        if (result != SplicorOk)
            state.SkipWithError("conversion failed");
        std::remove(target.c_str());
        state.ResumeTiming();
    }
    state.counters["frames"] = 24.0 * 3600 * 500;
}
BENCHMARK(BM_EightLeadsToThreeAt250)->Unit(benchmark::kSecond)->Iterations(3);

// A progress window that only notes how long it waited between two reports.
class GapWatch : public IProgress
{
public:
    bool Report(std::int32_t, std::int64_t, std::int64_t) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_reports++ > 0)
            LongestMs = std::max(LongestMs, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
        return false;
    }
    bool Visible() override { return true; }
    void Open(const std::string&, std::uint8_t, std::int8_t) override { }
    void BeginStep(const std::string&, std::int32_t, std::int32_t) override { }
    void SetStepProgress(std::int32_t) override { }
    bool Cancelled() override { return false; }
    void Finish() override { }

    double LongestMs = 0;

private:
    std::chrono::steady_clock::time_point m_last;
    int m_reports = 0;
};

void BM_EightLeadsToThreeAt250WithProgress(benchmark::State& state)
{
    const std::string& source = dayFile();
    if (source.empty()) {
        state.SkipWithError("no recording");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        GapWatch watch;
        std::int32_t choice = 0;
        std::string target;
        const std::int32_t result = splicor::Remux(source, choice, 0, target, {}, nullptr, &watch, 108);
        state.PauseTiming();
        if (result != SplicorOk)
            state.SkipWithError("conversion failed");
        longest = std::max(longest, watch.LongestMs);
        std::remove(target.c_str());
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(BM_EightLeadsToThreeAt250WithProgress)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
