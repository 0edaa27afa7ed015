#include "outside/segmon/shapes.h"

#include <algorithm>
#include <cmath>

namespace segmon {

namespace {

// Curvature limit in the curvature's unit of 0.01 mV.
constexpr std::int32_t CurvatureUnits = static_cast<std::int32_t>(StCurvature * 100 + 0.5);

enum class Slope
{
    Horizontal,
    Ascending,
    Descending
};

Slope slopeOf(const TStShape& shape)
{
    if (shape.SlopeRate > StSlopeRate)
        return Slope::Ascending;
    if (shape.SlopeRate < -StSlopeRate)
        return Slope::Descending;
    return Slope::Horizontal;
}

double unitsPerMv(const TStParams& params)
{
    return 100.0 * std::ldexp(1.0, params.Signal.AdcBits - 10);
}

// Width of the ST window in samples.
std::int32_t windowWidth(const TStParams& params)
{
    return params.AllowMarking && params.Borders.Valid() ? params.Borders.StRight - params.Borders.StLeft
                                                         : 2 * StHalfWindow;
}

} // namespace

int ParamLeads(const TStParams& params)
{
    return std::clamp(params.Signal.Leads, 0, 3);
}

TStShape ShapeOf(const TStQuant& quant, int lead, const TStParams& params)
{
    TStShape shape;
    if (lead < 0 || lead > 2)
        return shape;
    shape.Displacement = static_cast<double>(quant.Level1[lead]) - quant.Level2[lead];
    const double rise = (static_cast<double>(quant.Level2[lead]) - quant.Level3[lead]) / unitsPerMv(params);
    shape.SlopeRate = rise / (windowWidth(params) / 250.0);
    shape.Curvature = StQuantCurvature(quant, lead);
    return shape;
}

TStShape Difference(const TStShape& quant, const TStShape& etalon)
{
    return { quant.Displacement - etalon.Displacement, quant.SlopeRate - etalon.SlopeRate,
        quant.Curvature - etalon.Curvature };
}

std::int32_t ShapeCode(const TStShape& shape, const TStParams& params)
{
    const Slope slope = slopeOf(shape);
    if (shape.Displacement >= params.ElevationThreshold) {
        if (shape.Curvature >= CurvatureUnits)
            return 11;
        return slope == Slope::Ascending ? 10 : slope == Slope::Descending ? 12 : 9;
    }
    if (shape.Displacement <= params.DepressionThreshold) {
        if (shape.Curvature <= -CurvatureUnits)
            return 7;
        return slope == Slope::Descending ? 6 : slope == Slope::Ascending ? 8 : 5;
    }
    return slope == Slope::Ascending ? 2 : slope == Slope::Descending ? 3 : 1;
}

std::int32_t DeviationOf(const TStQuant& etalon, const TStQuant& quant, int lead, const TStParams& params)
{
    if (quant.ComplexCount == 0 || lead < 0 || lead >= ParamLeads(params))
        return 0;
    const TStShape current = ShapeOf(quant, lead, params);
    const double difference = current.Displacement - ShapeOf(etalon, lead, params).Displacement;
    const Slope slope = slopeOf(current);
    const double margin = StDeviationMarginMv * unitsPerMv(params);
    if (difference >= params.ElevationThreshold - margin)
        return slope == Slope::Ascending ? StEpisodeSignificantElevation : StEpisodeIschaemicElevation;
    if (difference <= params.DepressionThreshold + margin)
        return slope == Slope::Ascending ? StEpisodeSignificantDepression : StEpisodeIschaemicDepression;
    return 0;
}

} // namespace segmon
