#pragma once

// Builders shared by the tests of the analysis results: a signal store over samples made in
// code, the program's settings with the built-in profile, beats and beat lists.

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/tempfolder.h"
#include "study/recognize/recognize.h"
#include "study/signal/ecgsource.h"
#include "support/beatrecord.h"
#include "support/synthetic_ecg.h"

namespace recognizetest {

// `seconds` of the synthetic recording, every `pvcEvery`-th beat a ventricular one.
inline testsupport::SyntheticEcg EcgWithPvcs(
    int seconds, int pvcEvery, std::uint32_t seed = testsupport::SyntheticOptions {}.Seed)
{
    testsupport::SyntheticOptions o;
    o.Frames = 250 * seconds;
    o.PvcEvery = pvcEvery;
    o.Seed = seed;
    return testsupport::MakeSyntheticEcg(o);
}

// A mapped signal of `frames` frames and `channels` channels (no auxiliary channel) with sample
// (frame, channel) = value(frame, channel), the given interleaved samples or those of a synthetic
// recording.
class TestSignal
{
public:
    TestSignal(std::int64_t frames, int channels, const std::function<int(std::int64_t, int)>& value, int adcBits = 10)
    {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels));
        for (std::int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples[static_cast<std::size_t>(f * channels + c)] = static_cast<std::int16_t>(value(f, c));
        open(samples, channels, false, adcBits);
    }

    explicit TestSignal(const testsupport::SyntheticEcg& ecg)
        : TestSignal(ecg.Samples, ecg.Channels, false, ecg.AdcBits)
    {
    }

    TestSignal(const std::vector<std::int16_t>& samples, int channels, bool aux, int adcBits)
    {
        open(samples, channels, aux, adcBits);
    }

    TEcgSource& Source() { return m_source; }

private:
    void open(const std::vector<std::int16_t>& samples, int channels, bool aux, int adcBits)
    {
        const std::string path = m_folder.Path() + "/signal.raw";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
        }
        EXPECT_TRUE(m_source.OpenRaw(path, channels, aux, 0, adcBits)) << "status " << m_source.Status;
    }

    core::TempFolder m_folder { core::DefaultTempBase() };
    TEcgSource m_source;
};

// The built-in profile and default settings, owned by the test.
struct Environment
{
    Environment() { InitBuiltInProfile(Defaults); }
    TDefaults Defaults;
    TAppSettings Settings;
};

// A beat with its points set (so that bounds fixing leaves them alone unless they collide).
inline TComplex Beat(
    std::int32_t position, char cls = 'N', std::int16_t onset = -10, std::int16_t qrsEnd = 12, std::int16_t tEnd = 60)
{
    TComplex c = testsupport::BeatRecord(position, cls, onset, qrsEnd, tEnd);
    c.Cluster = -1;
    c.Family = -1;
    return c;
}

inline std::vector<std::int32_t> Positions(const TComplexList& list)
{
    std::vector<std::int32_t> p;
    for (const TComplex* c : list.View())
        p.push_back(c->Position);
    return p;
}

// Ascending positions and neighbouring extents apart.
inline void ExpectListInvariants(const TComplexList& list)
{
    EXPECT_TRUE(list.Sorted());
    for (std::int32_t i = 1; i < list.Count(); ++i) {
        EXPECT_LE(list[i - 1]->Position, list[i]->Position) << "order at " << i;
        EXPECT_LT(formats::ComplexEnd(*list[i - 1]), formats::ComplexStart(*list[i])) << "overlap at " << i;
    }
}

// How many beats the families of every class hold together.
inline std::int64_t GroupedBeatCount(const TRecognize& r)
{
    std::int64_t grouped = 0;
    for (const auto& clusters : r.Clusters.Classes)
        for (const auto& cluster : clusters)
            for (const auto& family : cluster->Families)
                grouped += static_cast<std::int64_t>(family->Complexes.size());
    return grouped;
}

// Results over a silent three-lead signal of `frames` samples, with the test environment's profile
// and settings.
struct SilentResults
{
    explicit SilentResults(std::int64_t frames, int adcBits = 10)
        : signal(
            frames, 3, [](std::int64_t, int) { return 0; }, adcBits)
    {
    }

    // Beats every 200 samples from 100, extent -10 .. +60.
    void beats(int count)
    {
        for (int i = 0; i < count; ++i)
            results.AppendComplex(Beat(100 + 200 * i));
    }

    Environment env;
    TestSignal signal;
    TRecognize results { &signal.Source(), env.Defaults, env.Settings, nullptr };
};

} // namespace recognizetest
