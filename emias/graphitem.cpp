#include "emias/jsoncreator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <lodepng.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "foundation/textutils.h"
#include "gui/paint/drawutils.h"

namespace {

constexpr int kGraphTitleBand = 30; // pixels above the picture that carry its title
constexpr int kGraphTitlePoints = 10;

// The picture with its title drawn into a white band above it. The font size is set in pixels
// (points at 96 picture pixels an inch), so the picture's own DPI does not change it; a font that
// is not installed is substituted and the band keeps its height.
QImage graphWithTitle(const QImage& picture, const QString& title, const QString& fontFamily)
{
    QImage titled(picture.width(), picture.height() + kGraphTitleBand, QImage::Format_RGB32);
    titled.fill(Qt::white);
    QPainter painter(&titled);
    QFont font(fontFamily);
    font.setBold(true);
    font.setPixelSize(static_cast<int>(std::lround(kGraphTitlePoints * 96.0 / 72.0)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    DrawTextInRect(painter, QRect(0, 0, picture.width(), kGraphTitleBand), title, kAlignCenter);
    painter.drawImage(0, kGraphTitleBand, picture);
    painter.end();
    return titled;
}

struct GraphPngFree
{
    void operator()(unsigned char* p) const { std::free(p); }
};

} // namespace

std::string TJsonCreator::GraphItem(std::string_view typeKey, std::string_view title, QImage* picture) const
{
    if (picture == nullptr || picture->isNull())
        return {};
    std::string ownTitle(title);
    if (SupressTitle && !ownTitle.empty()) {
        *picture = graphWithTitle(*picture, QString::fromStdString(ownTitle), QString::fromStdString(GraphFont));
        ownTitle.clear();
    }

    const QImage rgb = picture->convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // QImage pads its rows to four bytes; the encoder wants them packed.
    std::vector<unsigned char> pixels;
    try {
        pixels.resize(rowBytes * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.constScanLine(y), rowBytes, pixels.data() + rowBytes * static_cast<std::size_t>(y));

    unsigned char* png = nullptr;
    std::size_t pngSize = 0;
    const unsigned error
        = lodepng_encode24(&png, &pngSize, pixels.data(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    const std::unique_ptr<unsigned char, GraphPngFree> pngOwner(png);
    if (error != 0 || png == nullptr)
        return {};

    return JsonItem(typeKey, ownTitle, "data", Base64Encode(png, static_cast<int>(pngSize)));
}
