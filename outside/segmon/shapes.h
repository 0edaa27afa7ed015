#pragma once

// The shape of a quantum's ST segment in one lead, the character and dynamics codes built on it,
// and the deviation of a quantum against the etalon. Internal to the ST library.

#include <cstdint>

#include "outside/segmon/segmon.h"

namespace segmon {

struct TStShape
{
    double Displacement = 0; // Level1 - Level2, ADC units (positive: elevation)
    double SlopeRate = 0; // rise across the ST window, mV/s (positive: ascending)
    std::int32_t Curvature = 0; // 0.01 mV (positive: bowing upward)
};

// Leads the parameters' signal has (at most 3).
int ParamLeads(const TStParams& params);
// The shape of a lead of a quantum; zero for a lead outside 0..2.
TStShape ShapeOf(const TStQuant& quant, int lead, const TStParams& params);
// quant - etalon.
TStShape Difference(const TStShape& quant, const TStShape& etalon);

// Code of a shape (1-3, 5-12): the character of a quantum's shape, the dynamics of a difference of
// shapes (inside the thresholds a rising slope is "ascending" in both).
std::int32_t ShapeCode(const TStShape& shape, const TStParams& params);

// The deviation of a quantum against the etalon in a lead: 0 none, else an episode type 1-4.
std::int32_t DeviationOf(const TStQuant& etalon, const TStQuant& quant, int lead, const TStParams& params);

} // namespace segmon
