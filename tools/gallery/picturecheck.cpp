#include "tools/gallery/picturecheck.h"

#include <algorithm>
#include <unordered_map>

#include "render/complex/avgcomplexpaint.h"

namespace gallery {

namespace {

// More colours than this are drawing for certain; counting stops there.
constexpr int kColourCap = 64;
// A surface, its frame, a focus line and one flat caption stay within this many colours.
constexpr int kFewestColours = 6;
// Below this share of pixels off the background nothing was drawn but a stray line.
constexpr double kLeastDrawn = 0.002;

} // namespace

PictureContent MeasurePicture(const QImage& picture, const QRect& region)
{
    PictureContent content;
    const QRect area = (region.isEmpty() ? picture.rect() : region).intersected(picture.rect());
    if (area.isEmpty())
        return content;
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    std::unordered_map<QRgb, long long> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb colour = line[x] & 0xFFFFFFu;
            auto found = counts.find(colour);
            if (found != counts.end())
                ++found->second;
            else if (static_cast<int>(counts.size()) < kColourCap)
                counts.emplace(colour, 1);
        }
    }
    content.Colours = static_cast<int>(counts.size());
    long long background = 0;
    for (const auto& entry : counts)
        background = std::max(background, entry.second);
    const double total = static_cast<double>(area.width()) * area.height();
    content.Drawn = (total - static_cast<double>(background)) / total;
    return content;
}

bool IsBlank(const PictureContent& content)
{
    return content.Colours <= kFewestColours || content.Drawn < kLeastDrawn;
}

bool QuantumViewEmpty(const render::TQuantOptions& view)
{
    return view.Quantum == nullptr || render::ValidQuantCount(*view.Quantum) < 1;
}

} // namespace gallery
