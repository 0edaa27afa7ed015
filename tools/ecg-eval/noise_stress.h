#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "record_import.h"

namespace ecgeval {

// A noise stress test: noise added to a recording in memory, at a given signal-to-noise ratio,
// in the manner of the classic noise stress recordings. The first 5 minutes stay clean; from
// there the noise comes in 2-minute stretches that alternate with clean ones (noise from 5:00 to
// 7:00, 9:00 to 11:00, ...), fading in and out over half a second. The noise is the sum of three
// independent processes per lead, each of its own share of the noise power: electrode-motion-like
// noise (white noise band-passed to 1-15 Hz, half the power), muscle-like noise (band-passed to
// 15-100 Hz, a quarter) and baseline wander (low-passed to 0.5 Hz, a quarter). Per lead the
// signal is (median QRS peak-to-peak)^2 / 8, the peak-to-peak read within 60 ms of each
// reference beat, and the noise is scaled so that 10 log10(signal / noise power) is the ratio
// asked for. The same seed gives the same noise.
struct NoiseStress
{
    double Db = 12;
    std::uint64_t Seed = 1;
};

// "<dB>[:<seed>]", dB a decimal number (may be negative), the seed 1 when left out.
bool ParseNoiseStress(std::string_view text, NoiseStress& out);

// Adds the noise to `signal` (at 250 per second); `beats` are the reference beats' positions at
// 250 per second, in order.
void AddStressNoise(StoredSignal& signal, std::span<const std::int64_t> beats, const NoiseStress& stress);

// Whether frame `n` (at 250 per second) lies in a noisy stretch.
bool InNoisyStretch(std::int64_t n);

} // namespace ecgeval
