#pragma once

#include <cstdint>

// The recorder library's real-time filters, run per sample in 32-bit floats.
//
// RealTimeFilter: two fourth-order sections; section 1 rejects the 50-Hz mains, section 2 is a
// band-stop of its own. Each has a coefficient set for 125, 250, 500 and 1000 Hz; any other rate
// uses the 250-Hz set. `Mode` bit 0 uses section 1, bit 4 section 2 (section 2 runs first).
//
// ReoFilter: two equal second-order low-pass stages for the respiration (rheogram) channel; the
// probe's coefficients put the -3 dB point at 0.012 x the sample rate.
namespace DVX {

class RealTimeFilter
{
public:
    struct Section
    {
        float x[5];
        float y[5];
        float b[5];
        float a[5]; // a[0] is stored as -1
    };

    RealTimeFilter() { SetRate(250); }

    void Reset(); // both histories of both sections to zero
    void SetRate(int rate); // the coefficient set, histories cleared
    // One sample: the result times Gain, truncated toward zero and held to 16 bits.
    int Apply(int input);

    // The delay in whole samples the enabled sections give a slowly changing signal (their group
    // delay at 0 Hz, rounded): the unpacker delays the channels it does not filter by as much,
    // so that they stay aligned with the filtered ones.
    int Delay() const;

    Section Sections[2] {};
    std::uint8_t Mode = 0;
    float Value = 0;
    float Gain = 1.0f;
};

class ReoFilter
{
public:
    struct Stage
    {
        float x[3];
        float y[3];
        float b[3];
        float a[3];
    };

    ReoFilter(); // the probe's coefficients, zero histories
    void SetCoefficients(const float (&b)[3], const float (&a)[3]); // both stages, histories cleared
    int Apply(int input);

    float Value = 0;
    float Gain = 1.0f;
    Stage Stages[2] {};
};

} // namespace DVX
