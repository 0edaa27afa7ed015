#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QRect>

#include "foundation/colortable.h"
#include "render/surface.h"
#include "render/trend/trendpaint.h"

class QPainter;

namespace render {

// The screen side of the trend and graph views: the picture cached at the screen's pixels, the
// plot area and value scale of its last paint (for the owner's probes) and the hit record. The
// painting itself is a free function (PaintTrend, PaintGraph) that the view calls with the
// buffer, a 96-dpi surface and its colour table.
class TBufferedPicture
{
public:
    struct THit
    {
        bool Hit = false;
        TPlotRect Hint;
        int Value = 0; // the value hit, or the value at the pointer's height
        std::int32_t Sample = -1;
    };

    QImage Buffer; // the picture; the owner sizes it (SetSize)
    TPlotRect PlotRect; // plot area of the last paint or hit test
    int ZeroY = 0;
    int TextHeight = 0; // of "0"
    int ValueBase = 0;
    int YScale = 1;
    bool Dirty = true;

    // Sizes Buffer (RGB, 32 bits); Dirty = true.
    void SetSize(int width, int height);
    int GetHeaderHeight() const { return TextHeight + 5; }

protected:
    using PaintFn = std::function<TPlotLayout(QPainter&, const QRect&, const TSurface&)>;

    explicit TBufferedPicture(const TColorTable& colors);

    // Paints the buffer (when it has a size) and keeps the plot area and, where values were
    // plotted, the scale (KeepScale); Dirty = false.
    TPlotLayout PaintBuffer(const PaintFn& paint);
    // Keeps the zero line, and the value base and scale of a valid scale.
    void KeepScale(const TTrendScale& scale);

    const TColorTable& m_colors;
};

} // namespace render
