#pragma once

// A small three-lead recording built in code for the P-wave search: beats with a QRS spike, a T
// wave and, where asked, a half-sine P wave of given onset, width and height. Stored as the study
// stores a 10-bit signal of at most four channels: offset binary around 511, a larger value a
// lower voltage, 100 units per mV.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "formats/complex.h"
#include "outside/pwavix/pwavix.h"
#include "support/beatrecord.h"

namespace pwavixtest {

inline constexpr int Leads = 3;
inline constexpr std::int16_t Zero = 511;
inline constexpr std::int32_t QrsOnset = -12; // beat position - QRS onset

struct PWave
{
    std::int32_t Pr = 40; // samples from the P onset to the QRS onset; 0: no P wave
    std::int32_t Width = 24;
    double MilliVolts[Leads] = { 0.15, 0.10, -0.08 }; // upright positive
};

class Trace
{
public:
    // `pad` frames on each side lie outside the signal handed over and hold tall P-like waves, so
    // that a read outside the signal shows as a P wave found there.
    Trace(std::int64_t samples, std::int64_t pad = 400)
        : m_pad(pad)
        , Samples(samples)
        , m_volts(static_cast<std::size_t>((samples + 2 * pad) * Leads), 0.0)
    {
        for (std::int64_t start = 20; start + 30 < pad; start += 100) {
            bump(-pad + start, 25, { 0.8, 0.8, 0.8 });
            bump(samples + start, 25, { 0.8, 0.8, 0.8 });
        }
    }

    // A beat at `position`: its P wave (unless p.Pr is 0), QRS and T wave.
    TComplex Beat(std::int32_t position, const PWave& p = {})
    {
        if (p.Pr > 0)
            bump(position + QrsOnset - p.Pr, p.Width, { p.MilliVolts[0], p.MilliVolts[1], p.MilliVolts[2] });
        for (int k = 0; k < 24; ++k) {
            const double v = k < 12 ? k / 12.0 : (24 - k) / 12.0;
            for (int l = 0; l < Leads; ++l)
                at(position + QrsOnset + k, l) += (l == 2 ? -1.0 : 1.0) * 1.2 * v;
        }
        bump(position + 50, 60, { 0.3, 0.2, 0.1 });
        return testsupport::BeatRecord(position, formats::ComplexClassNormal, QrsOnset, 12, 110);
    }

    // Adds a half-sine of `width` samples from `onset`, in mV per lead, to the signal.
    void Wave(std::int64_t onset, std::int32_t width, std::vector<double> mv) { bump(onset, width, std::move(mv)); }

    // The stored codes, pad included; Data() points at the first frame of the signal.
    void Encode()
    {
        m_codes.resize(m_volts.size());
        for (std::size_t i = 0; i < m_volts.size(); ++i)
            m_codes[i] = static_cast<std::int16_t>(Zero - std::lround(m_volts[i] * 100));
    }
    const std::int16_t* Data() const { return m_codes.data() + m_pad * Leads; }

    ECGBaseInform Base(const std::uint8_t* used) const
    {
        return ECGBaseInform { 250.0, Data(), Zero, Leads, Leads, -1, 0, used, Samples };
    }

private:
    double& at(std::int64_t frame, int lead)
    {
        return m_volts[static_cast<std::size_t>((frame + m_pad) * Leads + lead)];
    }

    void bump(std::int64_t onset, std::int32_t width, std::vector<double> mv)
    {
        for (std::int32_t k = 0; k <= width; ++k) {
            const double s = std::sin(std::numbers::pi * k / width);
            for (int l = 0; l < Leads; ++l)
                at(onset + k, l) += mv[static_cast<std::size_t>(l)] * s;
        }
    }

    std::int64_t m_pad;

public:
    std::int64_t Samples;

private:
    std::vector<double> m_volts;
    std::vector<std::int16_t> m_codes;
};

} // namespace pwavixtest
