#pragma once

#include <cstdint>

#include <QString>

#include "foundation/colortable.h"
#include "render/bufferedpicture.h"
#include "render/trend/trendpaint.h"
#include "render/trend/trendpicture.h"

// A trend of one TTrendDesc over the time of a study on the screen: the trend's options
// (render::TTrendOptions) painted by render::PaintTrend into the buffered picture, plus the probes
// that map the pointer and the current position to the last picture's columns. One view may
// draw several series in turn (set Series, the size, Scroll and the captions, Paint, copy Buffer).
//
// The owner writes the public fields directly and sets Dirty; it paints when Dirty is set.
// Without a series or values the picture is the empty frame and the probes answer -1. Colours are
// read from the colour table at every paint.
class TTrendView : public render::TBufferedPicture, public render::TTrendOptions
{
public:
    explicit TTrendView(const TColorTable& colors = ColorTable());

    int TimeWidth = 0; // of "00:00"
    int ColumnPeriod = 0; // samples per column, as last computed
    int RangeMax = 0;
    int RangeMin = 0;

    void SetLeftCaption(const QString& text);
    void SetRightCaption(const QString& text);
    // Samples per value of the series over the study (render::TrendPeriod).
    int GetPeriod() const;
    // Column of Position; -1 without series or values, or outside the plot.
    int PositionToX() const;
    // Scroll so that Position is in the middle, held in 0 .. left + Count - right.
    void CenterOnPosition();
    void Paint();

    // The value under a point: hit within 3 columns of a non-zero value (see TrendHit).
    THit HitTest(int x, int y);

private:
    bool HasValues() const { return render::HasTrendValues(Series); }
    // Keeps the scale and, when valid, its range.
    void KeepRange(const render::TTrendScale& scale);
};
