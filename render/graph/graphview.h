#pragma once

#include <cstdint>

#include <QString>

#include "foundation/colortable.h"
#include "render/bufferedpicture.h"
#include "render/graph/graphpicture.h"
#include "render/trend/trendpaint.h"

// A bar or curve graph of indexed items on the screen (the rhythmogram of the variability page:
// one bar per beat, coloured by class): the graph's options (render::TGraphOptions: the owner's
// items, range and references) painted by render::PaintGraph into the buffered picture, plus the
// probes that map the pointer and the current item to the last picture's columns.
//
// The owner writes the public fields directly and sets Dirty when it changes one. Nothing is
// drawn but the frame while OnValue is unassigned or Count is 0.
class TAtomView : public render::TBufferedPicture, public render::TGraphOptions
{
public:
    explicit TAtomView(const TColorTable& colors = ColorTable());

    int TimeLabelWidth = 0; // of "  00:00:00  ": spacing of the time labels

    // Stores a title that differs from the current one other than in letter case; Dirty = true.
    void SetTitle(const QString& text);
    // Column of CurrentIndex; -1 without OnValue, without items, or outside the plot.
    int PositionToX() const;
    // Scroll so that CurrentIndex is in the middle, held in 0 .. Count + left - right.
    void CenterOnPosition();
    void Paint();

    THit HitTest(int x, int y);

    // The scale of the current range and references over the plot (RangeMin and RangeMax are
    // not changed).
    void ComputeScale();

private:
    render::TTrendScale m_scale;
};
