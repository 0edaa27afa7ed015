/*
 * Finds the complex mark under the mouse on the header and lets it be dragged along the recording.
 * Hover focuses a mark, Press starts a drag if one is focused, DragTo moves Sample between the
 * neighbouring complexes, and Release writes the result. Until Release the study keeps the old
 * position.
 */
#include "pages/ecg/ecgheader.h"

#include <algorithm>

#include "render/strip/ecgview.h"
#include "study/research/research.h"

namespace {

constexpr int kMarkLeft = 8; // the mark spans x - 8 .. x + 7
constexpr int kMarkRight = 7;

} // namespace

TEcgHeaderMarks::TEcgHeaderMarks(TResearch& study, const render::TEcgView& view)
    : m_study(study)
    , m_view(view)
{
}

void TEcgHeaderMarks::Hover(int x, int height)
{
    // Cleared first, so each early return means no focus; the other fields then keep values of an
    // earlier mark.
    Focused = false;
    const std::int32_t sample = m_view.XToSample(x);
    const TComplexList& beats = m_study.Results->Complexes;
    const std::int32_t index = beats.FindComplexIndex(sample);
    if (index < 0)
        return;
    const TComplex& complex = *beats[index];
    const int markX = m_view.SampleToX(complex.Position);
    // The complex found for the sample may have its mark elsewhere, so x is tested in pixels: a
    // mark at 100 takes 92 to 107.
    if (x < markX - kMarkLeft || x > markX + kMarkRight)
        return;
    Focused = true;
    FocusRect = QRect(QPoint(markX - kMarkLeft, 1), QPoint(markX + kMarkRight, height - 2));
    // Keeps the mark from jumping to the pointer: gripped at 1004 with Position 1000, Grab is 4,
    // and dragging to 1054 gives 1050.
    Grab = sample - complex.Position;
    Sample = complex.Position;
    Index = index;
}

bool TEcgHeaderMarks::Press()
{
    Dragging = Focused;
    return Dragging;
}

// Index must be valid. For a complex at 1000 spanning 980 to 1030, with the previous end at 900
// and the next start at 1200, Position may run from 921 to 1169.
void TEcgHeaderMarks::Limits(std::int32_t& lowest, std::int32_t& highest) const
{
    const TComplexList& beats = m_study.Results->Complexes;
    const TComplex& complex = *beats[Index];
    const std::int64_t before = std::int64_t(formats::ComplexStart(complex)) - complex.Position;
    const std::int64_t after = std::int64_t(formats::ComplexEnd(complex)) - complex.Position;
    // At the ends of the list the recording itself is the neighbour: -1 lets the start reach
    // sample 0, and the frame count lets the end reach the last frame.
    const std::int64_t previousEnd = Index > 0 ? formats::ComplexEnd(*beats[Index - 1]) : -1;
    const std::int64_t nextStart = Index + 1 < beats.Count() ? formats::ComplexStart(*beats[Index + 1])
                                                             : render::TSignalFrames(m_study.Signal.get()).Count;
    lowest = static_cast<std::int32_t>(std::clamp<std::int64_t>(previousEnd + 1 - before, INT32_MIN, INT32_MAX));
    highest = static_cast<std::int32_t>(std::clamp<std::int64_t>(nextStart - 1 - after, INT32_MIN, INT32_MAX));
}

bool TEcgHeaderMarks::DragTo(int x)
{
    if (!Dragging || Index < 0 || Index >= m_study.Results->Complexes.Count())
        return false;
    std::int32_t lowest = 0, highest = 0;
    Limits(lowest, highest);
    const std::int32_t wanted = m_view.XToSample(x) - Grab;
    // A complex already squeezed between its neighbours stays where it is.
    const std::int32_t moved = lowest <= highest ? std::clamp(wanted, lowest, highest) : Sample;
    // False tells the caller that nothing moved.
    if (moved == Sample)
        return false;
    Sample = moved;
    return true;
}

bool TEcgHeaderMarks::Release()
{
    const bool was = Dragging;
    // Cleared before the checks, so the drag ends even when nothing is written.
    Dragging = false;
    TRecognize& results = *m_study.Results;
    if (!was || Index < 0 || Index >= results.Complexes.Count())
        return false;
    // The position is changed in a copy and handed to ReplaceComplex, so the list's own entry is
    // not edited in place.
    TComplex copy = *results.Complexes[Index];
    if (copy.Position == Sample)
        return false;
    copy.Position = Sample;
    results.ReplaceComplex(Index, copy);
    return true;
}
