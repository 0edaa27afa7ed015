/*
 * Computes the player's next quantum, its speed and hints, and a quantum's selection on the ECG,
 * from plain numbers and the beat list. A step has two stages: QuantStepFrom picks an index or a
 * stop, then QuantStepPosition turns that quantum's first beat into the position to centre on.
 */
#include "widgets/pagepieces/quantstepping.h"

#include "core/format.h"
#include "formats/complex.h"
#include "formats/stquant.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/beats/selector.h"
#include "widgets/pagepieces/quantpages.h"

TQuantStep QuantStepFrom(std::int32_t current, std::int32_t count, int direction)
{
    // With no current quantum (-1), backwards stops and forwards goes to 0; an empty list stops
    // both ways, since -1 >= 0 - 1.
    if (direction < 0)
        return current < 1 ? TQuantStep { true, -1 } : TQuantStep { false, current - 1 };
    return current >= count - 1 ? TQuantStep { true, -1 } : TQuantStep { false, current + 1 };
}

std::optional<std::int32_t> QuantStepPosition(const TComplexList& complexes, std::int32_t quantPosition)
{
    const std::optional<TQuantSpan> span = QuantShowSpan(complexes, quantPosition);
    if (!span)
        return std::nullopt;
    return span->Centre;
}

int QuantPlayInterval(int position, int min, int max)
{
    // Mirrors the position within the range: from 100 to 1000, position 300 gives 800 ms.
    return max + min - position;
}

std::string QuantPlayHint(int position, int min, int max)
{
    // The division truncates, so 1 of 3 shows 33%; an empty range gives 0 instead of dividing by
    // zero.
    const int percent = max > min ? (position - min) * 100 / (max - min) : 0;
    return core::Format("%d%%|", percent);
}

std::string QuantLeadHint(int lead, std::optional<int> distance)
{
    if (!distance)
        return core::Format("|Отведение № %d", lead + 1);
    return core::Format("|Отведение № %d     Смещение от базовой линии: %1.2f мВ", lead + 1, *distance * 0.01);
}

void SelectQuantOnEcg(TSelector& selection, const TComplexList& complexes, std::int32_t quantPosition,
    std::uint32_t mask, bool averagedOnly)
{
    // Cleared before the lookup, so an unknown quantum leaves nothing selected.
    selection.Clear();
    const std::int32_t first = complexes.FindComplexIndex(quantPosition);
    if (first < 0)
        return;
    if (!averagedOnly) {
        const std::int32_t last = first + formats::QuantComplexes - 1;
        if (last < complexes.Count())
            selection.SelectInterval(formats::ComplexStart(*complexes[first]), formats::ComplexEnd(*complexes[last]));
        return;
    }
    // Bit i stands for beat first + i: mask 5 adds the first and third beats. Beats past the
    // list's end are skipped one by one.
    for (std::int32_t i = 0; i < formats::QuantComplexes; ++i)
        if ((mask & (1u << i)) != 0 && first + i < complexes.Count())
            selection.AddComplex(complexes[first + i]);
}
