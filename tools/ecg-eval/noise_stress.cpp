/*
 * Adds random noise to a recording in memory, on a fixed timetable of noisy and clean stretches.
 * ParseNoiseStress supplies the ratio and seed. For each lead, AddStressNoise first measures the
 * beats while the lead is still clean, turns their median height into a noise level, and then runs
 * random draws through three filter bands and adds the weighted sum. InNoisyStretch holds the
 * timetable and stretchEnvelope shapes its edges. Samples change in place, so a second call would
 * measure beats that already carry noise.
 */
#include "noise_stress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "tools/ecgsynth/random.h"

namespace ecgeval {
namespace {

constexpr double Rate = 250;
constexpr std::int64_t CleanStart = 300 * 250;
constexpr std::int64_t Stretch = 120 * 250;
constexpr std::int64_t Fade = 125; // frames
constexpr int PeakWindow = 15; // frames either side of a reference beat (60 ms)
constexpr double Pi = 3.141592653589793;

// A second-order section (direct form I), designed after the audio cookbook's low- and
// high-pass with Q = 1/sqrt(2): two in a row give a fourth-order Butterworth-like edge.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad Make(double hertz, bool highPass)
    {
        const double w = 2 * Pi * hertz / Rate, alpha = std::sin(w) / (2 * std::sqrt(0.5)), c = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad q;
        q.b0 = (highPass ? (1 + c) / 2 : (1 - c) / 2) / a0;
        q.b1 = (highPass ? -(1 + c) : 1 - c) / a0;
        q.b2 = q.b0;
        q.a1 = -2 * c / a0;
        q.a2 = (1 - alpha) / a0;
        return q;
    }

    // Each call advances the filter by one sample, so frames must be fed in order without gaps.
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// White noise through two sections; Gain scales it to unit spread.
struct Band
{
    std::array<Biquad, 2> Sections;
    double Gain = 1;

    double Next(double white) { return Gain * Sections[1](Sections[0](white)); }
};

Band makeBand(double low, double high)
{
    Band b;
    // A low edge of 0 means none: the first section becomes a second low-pass, which keeps slow
    // drift.
    b.Sections[0] = low > 0 ? Biquad::Make(low, true) : Biquad::Make(high, false);
    b.Sections[1] = Biquad::Make(high, false);
    // The spread of filtered white noise is the root of the impulse response's energy.
    Band probe = b;
    // The impulse runs through the copy, so the returned band starts with empty filter history.
    double energy = 0;
    for (int k = 0; k < 200 * 250; ++k) {
        const double y = probe.Sections[1](probe.Sections[0](k == 0 ? 1.0 : 0.0));
        energy += y * y;
    }
    b.Gain = 1 / std::sqrt(energy);
    return b;
}

// Near-normal from one draw: the sum of its four 16-bit parts, centred and scaled to unit spread.
double gaussian(ecgsynth::Random& r)
{
    const std::uint64_t bits = r.Next();
    const std::uint64_t sum = (bits & 0xFFFF) + ((bits >> 16) & 0xFFFF) + ((bits >> 32) & 0xFFFF) + (bits >> 48);
    // With evenly spread bits, each part over 65536 has mean 1/2 and variance 1/12. Four of them
    // have mean 2 and variance 1/3, hence the factor sqrt(3). Results stay within about 3.46 of
    // zero.
    return (static_cast<double>(sum) / 65536.0 - 2.0) * 1.7320508075688772;
}

double stretchEnvelope(std::int64_t n)
{
    if (!InNoisyStretch(n))
        return 0;
    const std::int64_t in = (n - CleanStart) % (2 * Stretch);
    // Frame 0 of a stretch gives 1/125, frame 124 gives 1 and the last frame 1/125 again, so 0
    // marks clean frames alone.
    return static_cast<double>(std::min<std::int64_t>({ Fade, in + 1, Stretch - in })) / Fade;
}

} // namespace

// `out` is written only once both parts are accepted. "12:7" gives 12 dB and seed 7; "12:" fails.
bool ParseNoiseStress(std::string_view text, NoiseStress& out)
{
    const std::size_t colon = text.find(':');
    const std::string db(text.substr(0, colon));
    char* end = nullptr;
    const double value = db.empty() ? NAN : std::strtod(db.c_str(), &end);
    if (!std::isfinite(value) || end != db.c_str() + db.size() || value < -20 || value > 60)
        return false;
    NoiseStress s;
    s.Db = value;
    if (colon != std::string_view::npos) {
        const std::string_view seed = text.substr(colon + 1);
        const auto [p, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), s.Seed);
        if (seed.empty() || ec != std::errc {} || p != seed.data() + seed.size())
            return false;
    }
    out = s;
    return true;
}

bool InNoisyStretch(std::int64_t n)
{
    // Frames 75000 to 104999 are noisy, 105000 to 134999 clean, and 135000 starts the next noisy
    // stretch.
    return n >= CleanStart && (n - CleanStart) % (2 * Stretch) < Stretch;
}

void AddStressNoise(StoredSignal& signal, std::span<const std::int64_t> beats, const NoiseStress& stress)
{
    const int leads = signal.Channels;
    const std::int64_t frames = signal.Frames;
    if (leads <= 0 || frames <= CleanStart)
        return;
    const std::int32_t top = (1 << signal.AdcBits) - 1;
    auto value = [&](std::int64_t n, int lead) {
        // Samples hold unsigned codes in a signed type: without this cast, code 40000 would read
        // as -25536.
        return static_cast<std::int32_t>(
            static_cast<std::uint16_t>(signal.Samples[static_cast<std::size_t>(n * leads + lead)]));
    };
    for (int lead = 0; lead < leads; ++lead) {
        std::vector<double> peaks;
        peaks.reserve(beats.size());
        for (const std::int64_t t : beats) {
            if (t - PeakWindow < 0 || t + PeakWindow >= frames)
                continue;
            std::int32_t lo = value(t, lead), hi = lo;
            for (std::int64_t n = t - PeakWindow; n <= t + PeakWindow; ++n) {
                lo = std::min(lo, value(n, lead));
                hi = std::max(hi, value(n, lead));
            }
            peaks.push_back(hi - lo);
        }
        if (peaks.empty())
            continue;
        // For an even count this picks the upper of the two middle heights.
        std::nth_element(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(peaks.size() / 2), peaks.end());
        const double peak = peaks[peaks.size() / 2];
        // A height of 200 units at 12 dB gives a signal power of 200 * 200 / 8 = 5000, a noise
        // power of 5000 / 15.85 = 315 and an rms of about 17.8 units.
        const double rms = std::sqrt(peak * peak / 8 / std::pow(10.0, stress.Db / 10));

        ecgsynth::Random random(stress.Seed, 300 + static_cast<std::uint64_t>(lead));
        Band motion = makeBand(1, 15), muscle = makeBand(15, 100), wander = makeBand(0, 0.5);
        // Shares are amplitudes, so their squares, 0.5 + 0.25 + 0.25, add up to unit power and rms
        // alone sets the level.
        const double motionShare = std::sqrt(0.5), otherShare = std::sqrt(0.25);
        // The processes run from a minute before the first stretch so that they have settled.
        for (std::int64_t n = CleanStart - 60 * 250; n < frames; ++n) {
            const double noise = motionShare * motion.Next(gaussian(random))
                + otherShare * (muscle.Next(gaussian(random)) + wander.Next(gaussian(random)));
            const double envelope = stretchEnvelope(n);
            // Tested after the draws, so that the filters keep running through clean stretches and
            // are settled when the next noisy one begins.
            if (envelope <= 0)
                continue;
            const std::int32_t v = value(n, lead) + static_cast<std::int32_t>(std::lround(envelope * rms * noise));
            signal.Samples[static_cast<std::size_t>(n * leads + lead)]
                = static_cast<std::int16_t>(static_cast<std::uint16_t>(std::clamp(v, 0, top)));
        }
    }
}

} // namespace ecgeval
