#pragma once

// Measuring one quantum: which beats are averaged, the borders on the averaged complex, and the
// levels and curvature within them. Internal to the ST library.

#include <cstdint>
#include <span>

#include "outside/beatavg/beatavg.h"
#include "outside/segmon/segmon.h"

namespace segmon {

using Beats = std::span<TComplex* const>;

// The eight beats of a quantum; none for a null pointer.
Beats QuantBeats(TComplex* const* complexes);

// The beats averaged under the correlation checks of the parameters.
beatavg::TBeatChoice ChooseQuantBeats(const TSignalView& signal, Beats beats, const TStParams& params);

// The borders found on an averaged complex (StDefaultBorders when it is empty); always valid,
// BaseLeft >= -40 and StRight inside the complex whenever it is long enough to hold them.
TStBorders FindBorders(const beatavg::TAveragedBeat& average, Beats beats, std::uint8_t mask);

// Fills Level1..Level3 and the library's bits of ComplexMask (curvature and tag) from an averaged
// complex measured within the borders; levels of leads the complex lacks are 0.
void MeasureLevels(
    const beatavg::TAveragedBeat& average, const TStBorders& borders, std::int32_t adcBits, TStQuant& quant);

// The whole measurement of StDefineQuant and StUpdateQuant.
void MeasureQuant(Beats beats, const TStParams& params, TStQuant& quant);

} // namespace segmon
