#pragma once

#include <cstdint>
#include <functional>

#include "outside/recog/recog.h"

class TRecognize;

// The study model's part of the handler of the beat-recognition events: it turns each event into
// the operation of TRecognize that it stands for. The analysis run (study/analysis/analysisrun.h)
// owns the rest of the handler (progress pacing, the cancel request, showing the texts below) and
// calls Handle from it.
//
//   kind 0 (new beat)       AppendComplex and count it in Added, unless a restriction is set and
//                           refuses its position; OnFirstComplex when the list received its first
//                           beat
//   kind 1 (beat revised)   EnsureSorted, UpdateComplexLike
//   kind 2 (beat removed)   EnsureSorted, DeleteComplexLike
//   kind 5 (error)          OnError; the beats received so far stay
//   kind 7 (list request)   when the library passes a place for the answer: EnsureSorted, then
//                           the list's item array and count
// Other kinds change nothing. After the run the caller completes the list with EnsureSorted,
// RecalcRR and ResolveOverlaps.
inline constexpr char RecogMarkupText[] = "Разметка ЭКГ"; // progress text from the first beat on
inline constexpr char RecogErrorText[] = "Ошибка разметки ЭКГ. Попробуйте изменить параметры анализа";

class TRecogFeed
{
public:
    explicit TRecogFeed(TRecognize& results);

    // When set, new beats are taken only at the positions it accepts.
    std::function<bool(std::int32_t position)> Restriction;
    std::function<void()> OnFirstComplex;
    std::function<void()> OnError;

    // Applies one event; null arguments are ignored.
    void Handle(const TRecogEvent* event, TRecogComplexList* list);

    std::int32_t Added = 0; // new beats taken so far

private:
    TRecognize& m_results;
};
