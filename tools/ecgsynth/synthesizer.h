#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/noise.h"
#include "tools/ecgsynth/scenario.h"

namespace ecgsynth {

// A synthetic Holter recording, made block by block: the plan of the whole recording is made at
// construction, the samples only when asked for, so memory does not grow with the length.
//
// Samples are signed ADC units (100 x 2^(AdcBits - 10) per mV), upright (the R wave of a normal
// beat points up on the first and third lead), saturated to +-(2^(AdcBits - 1) - 1). Frames hold
// the leads and then, when asked for, the pacemaker channel: 0 at rest, 2^(AdcBits - 2) for
// the two samples of each pacing spike. The same options give the same samples however the
// recording is cut into blocks.
class Synthesizer
{
public:
    explicit Synthesizer(const SynthOptions& options); // options that CheckOptions accepted

    const Scenario& Plan() const { return *m_plan; }
    int Channels() const { return m_channels; }
    std::int64_t Frames() const { return m_plan->Frames(); }
    std::int64_t Position() const { return m_position; }
    double UnitsPerMv() const { return m_unitsPerMv; }

    // Writes the next frames into `out` (as many whole frames as fit, fewer at the end of the
    // recording) and returns how many frames it wrote.
    std::int64_t Render(std::span<std::int16_t> out);

private:
    std::unique_ptr<Scenario> m_plan;
    Morphology m_morphology;
    NoiseSource m_noise;
    int m_leads;
    int m_channels;
    double m_unitsPerMv;
    std::int32_t m_limit;
    std::int64_t m_position = 0;
    std::size_t m_nextBeat = 0;
    std::vector<float> m_block;
};

} // namespace ecgsynth
