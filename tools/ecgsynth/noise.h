#pragma once

#include <cstdint>
#include <vector>

#include "tools/ecgsynth/random.h"
#include "tools/ecgsynth/scenario.h"

namespace ecgsynth {

// Everything in the signal that is not a beat: baseline wander (with breathing, slow electrode
// drift, more of it with effort), the fibrillation waves of the atrial fibrillation, the
// scenarios' flutter and fibrillation waves and ventricular flutter, a low noise floor, muscle
// noise and electrode-motion artefacts. A running process: blocks are added in
// order, and the result does not depend on how the recording is cut into blocks.
class NoiseSource
{
public:
    explicit NoiseSource(const Scenario& plan);

    // Adds the frames [first, first + count) to `block` (mV, leads interleaved). `first` must be
    // where the previous call ended.
    void Add(std::int64_t first, std::int64_t count, float* block);

private:
    struct Oscillator
    {
        std::uint32_t Phase = 0;
        std::uint32_t Step = 0;
        float Amplitude = 0;
    };

    float gaussian(Random& r);
    float sine(std::uint32_t phase) const { return m_sine[phase >> 20]; }
    void addEpisode(const NoiseEpisode& e, std::int64_t n, float* frame);
    // `scale`: the waves against the usual day's.
    void addFibrillation(std::int64_t n, std::int64_t start, std::int64_t end, float* frame, float scale = 1.0f);
    void addWave(const WaveEpisode& e, std::int64_t n, float* frame);

    const Scenario& m_plan;
    int m_leads;
    std::vector<float> m_sine; // one period in 4096 steps

    // Wander.
    Oscillator m_drift[3][3];
    float m_breathingMv[3] = {};
    std::uint32_t m_breathingOffset[3] = {};

    // Fibrillation waves.
    Oscillator m_fibrillation;
    float m_fibrillationMv[3] = {};
    float m_fibrillationLevel = 1;
    float m_fibrillationWalk = 0;

    // Noise floor, muscle noise and motion artefact.
    Random m_floor;
    Random m_episodeRandom;
    Random m_fibrillationRandom;
    float m_floorMv = 0.006f;
    float m_lastWhite[3] = {};
    double m_motionLow[3][2] = {};
    double m_motionStep[3] = {};
    double m_motionPole = 0;
    double m_motionNorm = 1;
    std::size_t m_nextEpisode = 0;
    std::size_t m_nextWave = 0;
    float m_noiseScale = 1; // the options' scales
    float m_wanderScale = 1;
};

} // namespace ecgsynth
