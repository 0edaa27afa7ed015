#pragma once

#include <cmath>

#include "formats/quantpicture.h"

// A synthetic averaged beat for the complex painters: P, Q, R, S and T waves of three leads,
// the reference point (R) at sample 40 as the ST and QT libraries put it, 150 samples (600 ms).
// ADC units of 100 per mV, stored negated as the signal is, so the beat draws upright.
namespace avgtest {

inline TQuantPicture Beat(double scale, int count = 150)
{
    struct Wave
    {
        double at, width, mv;
    };
    const Wave waves[] = { { 15, 4, 0.15 }, { 35, 1.5, -0.12 }, { 40, 2.0, 1.2 }, { 45, 1.8, -0.3 }, { 95, 9, 0.3 } };
    const double leadGain[3] = { 1.0, 0.6, -0.4 };
    TQuantPicture p {};
    p.Origin = TQuantPicture::ReferenceSample;
    p.Count = count;
    for (int lead = 0; lead < 3; ++lead) {
        for (int i = 0; i < TQuantPicture::Slots; ++i) {
            double mv = 0;
            for (const Wave& w : waves)
                mv += w.mv * std::exp(-0.5 * (i - w.at) * (i - w.at) / (w.width * w.width));
            if (i > 47 && i < 80)
                mv += 0.05 * scale * (lead == 2 ? -1 : 1); // a small ST shift
            p.Samples[lead][i] = static_cast<int16_t>(std::lround(-100.0 * mv * scale * leadGain[lead]));
        }
    }
    return p;
}

} // namespace avgtest
