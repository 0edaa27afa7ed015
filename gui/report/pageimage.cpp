/*
 * Draws a stored page into a white raster, encodes that raster as PNG in memory, and hands the
 * bytes to an atomic file write, each function building on the one before it.
 */
#include "gui/report/pageimage.h"

#include <cmath>
#include <span>

#include <QBuffer>
#include <QPainter>

#include "core/fileio.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportunits.h"

namespace gui {

QImage RenderPageImage(const StoredPage& page, double dpi)
{
    const QSize pixels(static_cast<int>(std::lround(ToDevice(page.Size.width(), dpi))),
        static_cast<int>(std::lround(ToDevice(page.Size.height(), dpi))));
    QImage image(pixels, QImage::Format_RGB32);
    // PNG stores resolution per metre: 300 dpi over 0.0254 rounds to 11811. It is set before the
    // painter opens, which takes its logical resolution from the image.
    const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawStoredPage(painter, page, dpi);
    painter.end();
    return image;
}

QByteArray PagePng(const StoredPage& page, double dpi)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!RenderPageImage(page, dpi).save(&buffer, "PNG"))
        return {};
    return bytes;
}

bool WritePagePng(const StoredPage& page, double dpi, const std::string& fileName)
{
    const QByteArray png = PagePng(page, dpi);
    // Empty bytes mean the encoding failed, and the short circuit then leaves the target file
    // untouched.
    return !png.isEmpty()
        && core::WriteFileAtomically(fileName,
            std::span(reinterpret_cast<const uint8_t*>(png.constData()), static_cast<std::size_t>(png.size())));
}

} // namespace gui
