#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "study/recognize/measures/quantlist.h"

class TComplexList;
class TSelector;

// What the quantum players of the ST and QT pages share without widgets: the step to the previous
// or next quantum, the speed of the player, the hint texts of the picture and the selection of a
// quantum on the ECG.

// One step of the player from quantum `current` of `count` (QuantIndexAt of the position, -1 for
// none): backwards (direction < 0) a current quantum below 1, forwards one at count - 1 or beyond,
// stops the player instead of moving; otherwise Target is the quantum to move to.
struct TQuantStep
{
    bool Stop = false;
    std::int32_t Target = -1;
    bool operator==(const TQuantStep&) const = default;
};
TQuantStep QuantStepFrom(std::int32_t current, std::int32_t count, int direction);

// The position a step moves to for the target quantum starting at `quantPosition`: the middle of
// its eight beats (QuantShowSpan); none when they are not all in the list (the step does nothing).
std::optional<std::int32_t> QuantStepPosition(const TComplexList& complexes, std::int32_t quantPosition);

// Where a step of the player from quantum `current` (QuantIndexAt of the position) of `quanta`
// goes: Stop at either end (QuantStepFrom); else the middle of the target quantum's beats, none
// when they are not all in the list.
struct TQuantMove
{
    bool Stop = false;
    std::optional<std::int32_t> Position;
    bool operator==(const TQuantMove&) const = default;
};
template <typename T>
TQuantMove QuantMoveFrom(
    const TComplexList& complexes, const TQuantList<T>& quanta, std::int32_t current, int direction)
{
    const TQuantStep step = QuantStepFrom(current, quanta.Count(), direction);
    if (step.Stop)
        return { true, std::nullopt };
    return { false, QuantStepPosition(complexes, quanta[step.Target]->Position) };
}

// The quanta the 3D view draws around quantum `current` of `count`: from `depth` before it to
// depth - 1 after it, within the list, the current one left out; `visit` takes each index in order.
template <typename Visit> void ForEachBrowsedQuantum(std::int32_t current, int depth, std::int32_t count, Visit visit)
{
    for (std::int32_t i = std::max<std::int32_t>(current - depth, 0); i < current + depth && i < count; ++i)
        if (i != current)
            visit(i);
}

// The player's speed slider from `min` to `max`: the timer runs every max + min - position ms (the
// right end fastest), and the slider's hint shows the position as a share of the range, "N%|".
int QuantPlayInterval(int position, int min, int max);
std::string QuantPlayHint(int position, int min, int max);

// The hint of a lead under the pointer: "|Отведение № n     Смещение от базовой линии: x,xx мВ"
// with the distance from the lead's baseline in hundredths of a millivolt, or "|Отведение № n"
// without a distance (distance empty); lead 0-based.
std::string QuantLeadHint(int lead, std::optional<int> distance);
// What every picture hint ends with, naming the measuring tool's key.
inline constexpr const char* QuantMeterHint = "     <Ctrl> - измеритель";

// Selects a quantum on the ECG, the selection cleared first: the span of its eight beats
// (`averagedOnly` false; nothing more unless its first beat and the seventh after it are in the
// list) or each of the eight beats whose bit is set in `mask` (`averagedOnly` true). The first
// beat is the one at `quantPosition`.
void SelectQuantOnEcg(TSelector& selection, const TComplexList& complexes, std::int32_t quantPosition,
    std::uint32_t mask, bool averagedOnly);
// The same for a quantum of a page's list found at a position; false (nothing selected) for none.
template <typename Quant>
bool SelectQuantOnEcg(TSelector& selection, const TComplexList& complexes, const Quant* quant, bool averagedOnly)
{
    if (quant == nullptr)
        return false;
    SelectQuantOnEcg(selection, complexes, quant->Position, quant->ComplexMask, averagedOnly);
    return true;
}
