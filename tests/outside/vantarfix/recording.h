#pragma once

// Small recordings built in code for the shape-matching tests: interleaved 16-bit frames in the
// study's offset-binary form (codes around 2048 for 12 bits, upright values inverted), with beats
// of two shapes drawn at chosen positions. The samples may live in a buffer fenced by pages that
// cannot be read, so that any read outside the signal ends the test program.

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/complex.h"
#include "outside/vantarfix/matcher.h"
#include "outside/vantarfix/vantarfix.h"
#include "support/beatrecord.h"

namespace vantarfixtest {

// 'A': a narrow beat (a sharp R between small Q and S, a T wave); 'B': a wide beat of the other
// polarity; 'a': beat A at two thirds of its size with a baseline step on lead 1.
inline double wave(char kind, int lead, double t)
{
    auto g = [](double x, double c, double s) { return std::exp(-0.5 * (x - c) * (x - c) / (s * s)); };
    const double gain[] = { 1.0, 0.6, -0.5 };
    const double k = gain[lead % 3];
    if (kind == 'A' || kind == 'a')
        return (kind == 'a' ? 0.66 : 1.0) * k
            * (-0.15 * g(t, -6, 2) + 1.0 * g(t, 0, 2.5) - 0.25 * g(t, 6, 2) + 0.3 * g(t, 60, 12));
    return k * (-0.9 * g(t, 0, 7) + 0.5 * g(t, 14, 6) + 0.35 * g(t, 65, 14));
}

struct Recording
{
    std::int64_t Frames = 0;
    int Channels = 3;
    std::vector<double> Millivolts; // frame by frame

    Recording(std::int64_t frames, int channels)
        : Frames(frames)
        , Channels(channels)
        , Millivolts(static_cast<std::size_t>(frames * channels), 0.0)
    {
    }

    // Adds a beat of `kind` with its R at `position`; `baseline` is added to lead 1 over the beat.
    void Draw(char kind, std::int64_t position, double baseline = 0)
    {
        for (std::int64_t n = std::max<std::int64_t>(0, position - 60); n < std::min(Frames, position + 120); ++n)
            for (int c = 0; c < Channels; ++c)
                Millivolts[static_cast<std::size_t>(n * Channels + c)]
                    += wave(kind, c, static_cast<double>(n - position)) + (c == 1 && kind == 'a' ? baseline : 0);
    }

    // Deterministic small noise, `peak` mV at most.
    void Noise(double peak, std::uint32_t seed = 1)
    {
        std::uint32_t x = seed;
        for (double& v : Millivolts) {
            x = x * 1664525u + 1013904223u;
            v += peak * (static_cast<double>(x >> 8) / 8388608.0 - 1.0);
        }
    }

    // 12-bit codes: 400 units per mV around 2048, inverted.
    std::vector<std::int16_t> Codes() const
    {
        std::vector<std::int16_t> codes(Millivolts.size());
        for (std::size_t i = 0; i < codes.size(); ++i)
            codes[i] = static_cast<std::int16_t>(2048 - std::lround(Millivolts[i] * 400));
        return codes;
    }
};

// The samples in memory that is readable only from the first to the last sample: the pages before
// and after cannot be read. The signal ends exactly at the end of its pages.
class FencedSamples
{
public:
    explicit FencedSamples(const std::vector<std::int16_t>& codes)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = codes.size() * sizeof(std::int16_t);
        const std::size_t pages = (bytes + page - 1) / page;
        m_size = (pages + 2) * page;
        m_base = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        auto* first = static_cast<char*>(m_base) + page;
        m_samples = reinterpret_cast<std::int16_t*>(first + pages * page - bytes);
        std::memcpy(m_samples, codes.data(), bytes);
        mprotect(m_base, page, PROT_NONE);
        mprotect(first + pages * page, page, PROT_NONE);
        // The part of the first data page before the samples is readable but must not be read:
        // it holds values far from every sample, which would show in a similarity.
        std::memset(first, 0x7f, static_cast<std::size_t>(reinterpret_cast<char*>(m_samples) - first));
    }
    ~FencedSamples() { munmap(m_base, m_size); }
    FencedSamples(const FencedSamples&) = delete;
    FencedSamples& operator=(const FencedSamples&) = delete;

    const std::int16_t* Data() const { return m_samples; }

private:
    void* m_base = nullptr;
    std::size_t m_size = 0;
    std::int16_t* m_samples = nullptr;
};

inline TComplex Beat(std::int32_t position, char cls = 'N', std::int16_t qrsOnset = -10, std::int16_t qrsEnd = 12,
    std::int16_t tEnd = 90)
{
    return testsupport::BeatRecord(position, cls, qrsOnset, qrsEnd, tEnd);
}

inline std::vector<TComplex*> Pointers(std::vector<TComplex>& beats)
{
    std::vector<TComplex*> out;
    for (TComplex& b : beats)
        out.push_back(&b);
    return out;
}

inline TCorrectionSignal SignalOf(
    const std::int16_t* samples, std::int64_t frames, int channels, std::initializer_list<std::uint8_t> leads)
{
    TCorrectionSignal s;
    s.Samples = samples;
    s.SampleCount = static_cast<std::int32_t>(frames);
    s.Channels = channels;
    for (const std::uint8_t lead : leads)
        s.Leads.Leads[s.Leads.Count++] = lead;
    return s;
}

// A matcher given a signal and a beat list as the program gives them, and its searches.
class Search
{
public:
    Search() = default;
    // Every channel of the codes compared.
    Search(std::vector<std::int16_t> codes, std::int64_t frames, int channels, std::vector<TComplex> beats)
        : m_codes(std::move(codes))
    {
        TCorrectionSignal signal = SignalOf(m_codes.data(), frames, channels, {});
        for (int c = 0; c < channels; ++c)
            signal.Leads.Leads[signal.Leads.Count++] = static_cast<std::uint8_t>(c);
        Load(signal, std::move(beats));
    }

    void Load(const TCorrectionSignal& signal, std::vector<TComplex> beats)
    {
        m_signal = signal;
        m_beats = std::move(beats);
        Matcher.Init(&m_signal);
        const auto list = Pointers(m_beats);
        Matcher.Synchronize(list.data(), static_cast<std::int32_t>(list.size()));
    }

    std::vector<TCorrectionResult> Query(std::int32_t position, double threshold = 0.8, std::int32_t mode = 2)
    {
        TCorrectionQuery q;
        q.Threshold = threshold;
        q.Mode = mode;
        Matcher.Query(position, &q);
        const auto r = Matcher.Results();
        return { r.begin(), r.end() };
    }

    vantarfix::Matcher Matcher;

private:
    std::vector<std::int16_t> m_codes;
    std::vector<TComplex> m_beats;
    TCorrectionSignal m_signal;
};

} // namespace vantarfixtest
