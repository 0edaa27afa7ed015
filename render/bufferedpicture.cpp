/*
 * Caches a picture as an image that a caller's paint function fills on demand. SetSize replaces
 * the image and marks it stale; PaintBuffer clears that mark and keeps the plot area and scale.
 */
#include "render/bufferedpicture.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

namespace render {

TBufferedPicture::TBufferedPicture(const TColorTable& colors)
    : m_colors(colors)
{
    TextHeight = QFontMetrics(TrendFont()).height();
}

void TBufferedPicture::SetSize(int width, int height)
{
    Buffer = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    Dirty = true;
}

TPlotLayout TBufferedPicture::PaintBuffer(const PaintFn& paint)
{
    Dirty = false;
    if (Buffer.isNull())
        return {};
    QPainter painter(&Buffer);
    const TPlotLayout laid = paint(painter, Buffer.rect(), TSurface::OfDpi(96, &m_colors));
    PlotRect = laid.Plot;
    // A paint that plotted no values leaves the previous scale in place.
    if (laid.Plotted)
        KeepScale(laid.Scale);
    return laid;
}

void TBufferedPicture::KeepScale(const TTrendScale& scale)
{
    ZeroY = scale.ZeroY;
    if (scale.Valid) {
        ValueBase = scale.ValueBase;
        YScale = scale.YScale;
    }
}

} // namespace render
