#pragma once

#include <cstdint>

#include "outside/recog/beat.h"
#include "outside/recog/signal.h"

namespace recog {

// Pacing spikes from the pacemaker channel. The channel rests at a steady level; a spike is a
// short excursion (at most 40 ms) far from it. A spike from 60 ms before the QRS onset up to
// the fiducial point paced the ventricles; one 60 to 350 ms before that (or before the onset)
// paced the atria. A beat with either spike is paced. The geometry of the spikes tells atrial
// from ventricular pacing whatever the pacing mode of the study.
class Pacing
{
public:
    explicit Pacing(const SignalView& signal);

    // Sets the beat's spike offsets (0 when none; never 0 for a spike).
    void Mark(Beat& beat) const;
    static bool IsPaced(const Beat& beat) { return beat.VentricularSpike != 0 || beat.AtrialSpike != 0; }

private:
    const SignalView& m_signal;
};

} // namespace recog
