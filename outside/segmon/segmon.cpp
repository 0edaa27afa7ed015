#include "outside/segmon/segmon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "outside/beatavg/beatavg.h"
#include "outside/segmon/measure.h"
#include "outside/segmon/scan.h"
#include "outside/segmon/shapes.h"

namespace {

using namespace segmon;

// What the library keeps between calls: the last parameters and the event function.
struct State
{
    TStParams Params;
    TStEventFunc OnEvent = nullptr;
    void* Object = nullptr;
};

State& state()
{
    static State s;
    return s;
}

void stInitAnalysis(const TStParams* params, TStEventFunc onEvent, void* object)
{
    if (params != nullptr)
        state().Params = *params;
    state().OnEvent = onEvent;
    state().Object = object;
}

void stDefineQuant(TComplex* const* complexes, TStQuant* quant)
{
    if (quant != nullptr)
        MeasureQuant(QuantBeats(complexes), state().Params, *quant);
}

std::int32_t stFindAutoEtalon(TStQuant* const* quanta, std::int32_t count)
{
    if (quanta == nullptr || count <= 0)
        return -1;
    try {
        return FindAutoEtalon(Quanta(quanta, static_cast<std::size_t>(count)), state().Params);
    } catch (...) {
        return -1;
    }
}

void stScanIshemia(const TStQuant* etalon, TStQuant* const* quanta, std::int32_t count)
{
    if (quanta == nullptr || count <= 0)
        return;
    const TStQuant zero {};
    const State s = state(); // the event function may start another analysis
    try {
        for (const TStEvent& e :
            ScanEpisodes(etalon != nullptr ? *etalon : zero, Quanta(quanta, static_cast<std::size_t>(count)), s.Params))
            if (s.OnEvent != nullptr)
                s.OnEvent(s.Object, &e);
    } catch (...) {
    }
}

// The average of the beats in a quantum's mask over the signal; the beats that took part.
std::uint8_t averageOfQuant(Beats beats, const TStQuant& quant, const TSignalView& signal, beatavg::TAveragedBeat& out)
{
    const beatavg::TBeatChoice choice
        = beatavg::CompleteChoice(signal, beats, static_cast<std::uint8_t>(quant.ComplexMask & 0xFFu));
    beatavg::AverageBeats(signal, beats, choice, out);
    return choice.Mask;
}

void stCalcBorders(TComplex* const* complexes, const TStQuant* quant, TStBorders* borders, const TSignalView* signal)
{
    if (borders == nullptr)
        return;
    *borders = StDefaultBorders;
    if (quant == nullptr || signal == nullptr)
        return;
    const Beats beats = QuantBeats(complexes);
    beatavg::TAveragedBeat average;
    const std::uint8_t mask = averageOfQuant(beats, *quant, *signal, average);
    *borders = FindBorders(average, beats, mask);
}

void stMakePicture(TComplex* const* complexes, const TStQuant* quant, TQuantPicture* picture, const TSignalView* signal)
{
    if (picture == nullptr)
        return;
    *picture = TQuantPicture {};
    picture->Origin = StReferenceSample;
    if (quant == nullptr || signal == nullptr)
        return;
    beatavg::TAveragedBeat average;
    averageOfQuant(QuantBeats(complexes), *quant, *signal, average);
    picture->Count = std::min(average.Count, TQuantPicture::Slots);
    for (int l = 0; l < average.Leads; ++l)
        for (std::int32_t i = 0; i < picture->Count; ++i)
            picture->Samples[l][i]
                = static_cast<std::int16_t>(std::clamp<long>(std::lround(average.Values[l][i] - quant->Level1[l]),
                    std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

bool leadMeasured(const TStQuant* quant, std::int32_t lead)
{
    return quant != nullptr && quant->ComplexCount != 0 && lead >= 0 && lead < ParamLeads(state().Params);
}

std::int32_t stCalcCharacters(const TStQuant* quant, std::int32_t lead)
{
    if (!leadMeasured(quant, lead))
        return 4;
    return ShapeCode(ShapeOf(*quant, lead, state().Params), state().Params);
}

std::int32_t stCalcDynamics(const TStQuant* etalon, const TStQuant* quant, std::int32_t lead)
{
    if (!leadMeasured(quant, lead))
        return 4;
    const TStQuant zero {};
    const TStParams& params = state().Params;
    const TStShape difference
        = Difference(ShapeOf(*quant, lead, params), ShapeOf(etalon != nullptr ? *etalon : zero, lead, params));
    return ShapeCode(difference, params);
}

void stBrowseDepth(const TStQuant* etalon, TStQuant* const* quanta, TStDeflex* counts, std::int32_t lead)
{
    if (counts == nullptr)
        return;
    *counts = TStDeflex {};
    const TStParams& params = state().Params;
    if (quanta == nullptr || params.BrowseDepth <= 0)
        return;
    const TStQuant zero {};
    *counts = BrowseDepth(etalon != nullptr ? *etalon : zero,
        Quanta(quanta, static_cast<std::size_t>(std::min(params.BrowseDepth, 64))), lead, params);
}

} // namespace

std::int32_t StQuantCurvature(const TStQuant& quant, int lead)
{
    if ((quant.ComplexMask & StTagMask) != StMeasuredTag || lead < 0 || lead > 2)
        return 0;
    const std::uint32_t field
        = quant.ComplexMask >> (StCurvatureShift + StCurvatureBits * lead) & ((1u << StCurvatureBits) - 1);
    const std::int32_t sign = 1 << (StCurvatureBits - 1);
    return static_cast<std::int32_t>(field ^ static_cast<std::uint32_t>(sign)) - sign;
}

const TSegmonApi& SegmonApi()
{
    static const TSegmonApi api { &stInitAnalysis, &stDefineQuant, &stDefineQuant, &stFindAutoEtalon, &stScanIshemia,
        &stCalcBorders, &stMakePicture, &stCalcCharacters, &stCalcDynamics, &stBrowseDepth };
    return api;
}
