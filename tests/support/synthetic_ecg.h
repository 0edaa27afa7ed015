#pragma once

// A synthetic ECG in the study's stored form (250 samples per second, 100 x 2^(bits - 10) ADC
// units per mV, offset binary and negated for up to four channels; a pacemaker channel as the
// import stores it), with the true beats.
// Deterministic: the same options give the same samples. Header-only, for tests and benchmarks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testsupport {

struct SyntheticOptions
{
    std::int64_t Frames = 250 * 60;
    int Leads = 3;
    bool PacemakerChannel = false; // one more channel, last, with the pacing spikes
    int AdcBits = 12;
    double HeartRate = 70; // beats per minute
    double RrJitter = 0.03; // relative spread of the RR intervals
    int PvcEvery = 0; // every n-th beat is a premature ventricular complex (0: none)
    bool Paced = false; // every beat ventricularly paced (wide, spike before it)
    bool AtrialPacing = false; // with Paced: an atrial spike 160 ms before the ventricular one
    double NoiseMv = 0.01; // uniform noise, peak
    double WanderMv = 0.1; // baseline wander at 0.3 Hz, peak
    double Scale = 1.0; // multiplies every wave
    std::uint32_t Seed = 1;
};

struct SyntheticBeat
{
    std::int64_t Position = 0; // the R peak
    char Class = 'N';
    std::int64_t VentricularSpike = -1; // sample of the spike, -1 none
    std::int64_t AtrialSpike = -1;
};

struct SyntheticEcg
{
    std::vector<std::int16_t> Samples;
    int Channels = 0;
    int AdcBits = 0;
    std::int64_t Frames = 0;
    std::vector<SyntheticBeat> Beats;
};

// A voltage in ADC units (100 x 2^(bits - 10) per mV, upright) as the study stores it: clipped to
// the converter's range, then offset binary and negated for files of up to four channels (so that
// a larger stored value is a lower voltage), signed and upright for more.
inline std::int16_t StoredSample(std::int32_t units, int adcBits, int channels = 3)
{
    const std::int32_t rest = 1 << (adcBits - 1);
    const std::int32_t clipped = std::clamp<std::int32_t>(units, -rest, rest - 1);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(channels <= 4 ? rest - clipped : clipped));
}

// The same from millivolts.
inline std::int16_t StoredSampleMv(double mv, int adcBits, int channels = 3)
{
    return StoredSample(
        static_cast<std::int32_t>(std::lround(mv * 100.0 * std::ldexp(1.0, adcBits - 10))), adcBits, channels);
}

namespace detail {

inline double gauss(double t, double centre, double sigma)
{
    return std::exp(-0.5 * (t - centre) * (t - centre) / (sigma * sigma));
}

// One beat of one lead in mV at t seconds from the R peak. Lead gains vary the picture.
inline double wave(double t, int lead, char kind)
{
    static const double gain[3] = { 1.0, 0.6, -0.4 };
    const double g = gain[lead % 3];
    if (kind == 'N')
        return g
            * (0.12 * gauss(t, -0.16, 0.022) - 0.12 * gauss(t, -0.025, 0.008) + 1.1 * gauss(t, 0.0, 0.010)
                - 0.25 * gauss(t, 0.028, 0.009) + 0.30 * gauss(t, 0.26, 0.045));
    // Ventricular (or paced): wide, larger, with the T wave opposite.
    return (lead % 2 == 0 ? 1.0 : -1.0) * (1.5 * gauss(t, 0.0, 0.030) - 0.5 * gauss(t, 0.07, 0.03))
        - g * 0.45 * gauss(t, 0.30, 0.06);
}

} // namespace detail

inline SyntheticEcg MakeSyntheticEcg(const SyntheticOptions& o)
{
    SyntheticEcg e;
    e.AdcBits = o.AdcBits;
    e.Channels = o.Leads + (o.PacemakerChannel ? 1 : 0);
    e.Frames = o.Frames;
    const int rate = 250;
    const double unitsPerMv = 100.0 * std::ldexp(1.0, o.AdcBits - 10);
    const std::int32_t rest = 1 << (o.AdcBits - 1);
    const bool offsetBinary = e.Channels <= 4;

    std::uint32_t state = o.Seed * 2654435761u + 12345u;
    auto random = [&state]() { // uniform in [-1, 1)
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    };

    // First the voltage in ADC units (wander and noise), kept in the sample buffer itself so
    // that a day-long signal needs no second copy; the beats are added onto it.
    e.Samples.assign(static_cast<std::size_t>(o.Frames) * static_cast<std::size_t>(e.Channels), 0);
    for (std::int64_t n = 0; n < o.Frames; ++n) {
        const double wander
            = o.Scale * o.WanderMv * std::sin(2.0 * 3.14159265358979 * 0.3 * static_cast<double>(n) / rate);
        for (int l = 0; l < o.Leads; ++l)
            e.Samples[static_cast<std::size_t>(n * e.Channels + l)]
                = static_cast<std::int16_t>(std::lround((wander + o.NoiseMv * random()) * unitsPerMv));
    }

    // Beat templates per lead and kind in ADC units, from 400 ms before to 600 ms after the R peak.
    const int before = 100, after = 150;
    std::vector<std::int32_t> normal(static_cast<std::size_t>(o.Leads * (before + after)));
    std::vector<std::int32_t> ventricular(normal.size());
    for (int l = 0; l < o.Leads; ++l)
        for (int k = 0; k < before + after; ++k) {
            const double t = static_cast<double>(k - before) / rate;
            normal[static_cast<std::size_t>(l * (before + after) + k)]
                = static_cast<std::int32_t>(std::lround(o.Scale * detail::wave(t, l, 'N') * unitsPerMv));
            ventricular[static_cast<std::size_t>(l * (before + after) + k)]
                = static_cast<std::int32_t>(std::lround(o.Scale * detail::wave(t, l, 'V') * unitsPerMv));
        }

    const double rr = 60.0 / o.HeartRate * rate;
    double at = rr * 0.5;
    int index = 0;
    while (true) {
        const bool pvc = o.PvcEvery > 0 && index % o.PvcEvery == o.PvcEvery - 1;
        double step = rr * (1.0 + o.RrJitter * random());
        if (pvc)
            step *= 0.65;
        const double nextAt = at + step;
        const auto pos = static_cast<std::int64_t>(at);
        if (pos + after >= o.Frames)
            break;
        if (pos - before >= 0) {
            SyntheticBeat b;
            b.Position = pos;
            b.Class = o.Paced ? 'P' : (pvc ? 'V' : 'N');
            const std::vector<std::int32_t>& shape = (o.Paced || pvc) ? ventricular : normal;
            if (o.Paced) {
                b.VentricularSpike = pos - 20; // 80 ms before the peak, as the wide QRS begins
                if (o.AtrialPacing)
                    b.AtrialSpike = b.VentricularSpike - 40;
            }
            for (int l = 0; l < o.Leads; ++l)
                for (int k = 0; k < before + after; ++k) {
                    auto& v = e.Samples[static_cast<std::size_t>((pos - before + k) * e.Channels + l)];
                    v = static_cast<std::int16_t>(std::clamp<std::int32_t>(
                        v + shape[static_cast<std::size_t>(l * (before + after) + k)], -32768, 32767));
                }
            e.Beats.push_back(b);
        }
        // After a premature complex comes the compensating pause.
        at = pvc ? nextAt + rr * 0.35 : nextAt;
        ++index;
    }

    // The stored form: clipped to the converter's range, offset binary and negated. The pacemaker
    // channel is stored as the program's import writes it: at rest the top code 2^bits - 1, where
    // the strip draws the channel's zero line (twice the leads' zero), and the middle code
    // 2^(bits - 1) in a spike, which the strip draws upwards.
    const std::int32_t pacerRest = offsetBinary ? (1 << o.AdcBits) - 1 : 0;
    for (std::int64_t n = 0; n < o.Frames; ++n) {
        for (int l = 0; l < o.Leads; ++l) {
            auto& v = e.Samples[static_cast<std::size_t>(n * e.Channels + l)];
            v = StoredSample(v, o.AdcBits, e.Channels);
        }
        if (o.PacemakerChannel)
            e.Samples[static_cast<std::size_t>(n * e.Channels + o.Leads)]
                = static_cast<std::int16_t>(static_cast<std::uint16_t>(pacerRest));
    }
    if (o.PacemakerChannel) {
        const std::int32_t spike = offsetBinary ? rest : (1 << (o.AdcBits - 2));
        for (const SyntheticBeat& b : e.Beats)
            for (std::int64_t s : { b.VentricularSpike, b.AtrialSpike })
                if (s >= 0)
                    e.Samples[static_cast<std::size_t>(s * e.Channels + o.Leads)]
                        = static_cast<std::int16_t>(static_cast<std::uint16_t>(spike));
    }
    return e;
}

} // namespace testsupport
