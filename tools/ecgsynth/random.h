#pragma once

#include <cmath>
#include <cstdint>

namespace ecgsynth {

// A small deterministic generator (xoshiro256**, seeded through splitmix64): the same seed and
// stream give the same integers everywhere. Each process of the model draws from its own stream,
// so one of them drawing more or less never shifts the others.
class Random
{
public:
    Random(std::uint64_t seed, std::uint64_t stream)
    {
        std::uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ull);
        for (std::uint64_t& s : m_state)
            s = splitmix(x);
    }

    std::uint64_t Next()
    {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    bool Chance(double p) { return Uniform() < p; }
    // Whole number in [low, high].
    int Between(int low, int high) { return low + static_cast<int>(Uniform() * (high - low + 1)); }
    double Exponential(double mean) { return -mean * std::log(1.0 - Uniform()); }
    // Standard normal (Box-Muller); for the sparse draws of the plan, not per sample.
    double Normal()
    {
        const double u = 1.0 - Uniform();
        const double v = Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t splitmix(std::uint64_t& x)
    {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t m_state[4];
};

} // namespace ecgsynth
