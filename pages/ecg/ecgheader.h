#pragma once

#include <cstdint>

#include <QRect>

class TResearch;

namespace render {
class TEcgView;
} // namespace render

// The complex marks on the header strip above the ECG page's strip: a mark is focused when the
// pointer lies within [x - 8, x + 7] of the complex's R position x on the screen, and a focused
// mark can be dragged to move the complex's position.
//
// Contract:
// - A drag keeps the complex's extent (its offsets unchanged) between its neighbours: its start
//   at least one sample after the previous complex's extent end (0 before the first complex), its
//   end at least one sample before the next complex's extent start (the last sample of the
//   recording after the last complex).
// - Release replaces the complex by a copy at the new position (TRecognize::ReplaceComplex) only
//   when the position changed and Index still names a complex; it answers whether it did, so that
//   the page tells the main window.
// - Not in the disclosure view (the page does not ask then). User-interface thread only.
class TEcgHeaderMarks
{
public:
    TEcgHeaderMarks(TResearch& study, const render::TEcgView& view);

    bool Focused = false;
    QRect FocusRect; // corners as edges (XorFocusRect)
    std::int32_t Sample = 0; // the R sample, moved while dragged
    std::int32_t Grab = 0; // pointer's sample minus R when grabbed
    std::int32_t Index = -1; // the complex in the beat list
    bool Dragging = false;

    // The pointer moved to x on a header of `height` pixels, not dragging: the focus follows it.
    void Hover(int x, int height);
    // Drops the focus.
    void Leave() { Focused = false; }
    // A press on a focused mark starts the drag; false when nothing is focused.
    bool Press();
    // The drag moved to x; true when Sample changed.
    bool DragTo(int x);
    // The lowest and highest R sample the drag allows the complex at Index.
    void Limits(std::int32_t& lowest, std::int32_t& highest) const;
    // Ends the drag; true when the complex was moved.
    bool Release();

private:
    TResearch& m_study;
    const render::TEcgView& m_view;
};
