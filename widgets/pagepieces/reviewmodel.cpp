/*
 * Opens a review grid on one marked item, turns the grid's current cell back into a sample
 * position on Go, and computes the window's first size from the owner window and the screen.
 */
#include "widgets/pagepieces/reviewmodel.h"

#include <cmath>

#include "core/format.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

TReviewModel::TReviewModel(TResearch& study)
    : m_study(study)
{
}

std::string TReviewModel::TimeLabel(int index) const
{
    return core::FormatDateTime("tt", SampleToDateTime(m_study.TimeBase(), PositionAt(index)));
}

void TReviewModel::Open()
{
    // The count goes first, since ResetTo clamps its index into the items the grid already has.
    Grid.SetCount(Count());
    Grid.ResetTo(OpenIndex());
}

void TReviewModel::Go()
{
    const int current = Grid.Current();
    CurrentIndex = current < 0 ? 0 : current; // an empty grid's current cell is item 0's
    TargetPosition = current >= 0 && current < Count() ? PositionAt(current) : -1;
}

TReviewSize ReviewWindowSize(int ownerWidth, int columns, int screenWidth, int screenHeight)
{
    const int c = columns > 0 ? columns : 1;
    TReviewSize size;
    // An owner 1226 wide with 5 columns gives 1000 / 5 x 4 + 25 = 825.
    size.Width = (ownerWidth - 226) / c * (c - 1) + 25;
    size.Height = ReviewWindowHeight(size.Width, screenWidth, screenHeight);
    return size;
}

int ReviewWindowHeight(int width, int screenWidth, int screenHeight)
{
    const double ratio = screenWidth == 0 ? 0.6663 : screenHeight * 0.8884 / screenWidth;
    return static_cast<int>(std::floor(width * ratio + 0.5));
}
