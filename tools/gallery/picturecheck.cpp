/*
 * Judges rendered pictures by their pixels: whether one holds more than a bare surface, and
 * whether a coloured series was drawn in it. MeasurePicture reduces a region to a colour count and
 * a share off the background, which IsBlank turns into a verdict. ColumnsHolding counts the
 * columns with a stroke of given colours, such as those from RhythmogramColours, and SeriesMissing
 * weighs a count against the expected one. QuantumViewEmpty looks at a view's data instead.
 */
#include "tools/gallery/picturecheck.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "pages/hrv/rhythmview.h"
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
    // RGB32 keeps one 32-bit value per pixel, which the cast of each scan line to QRgb relies on.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    std::unordered_map<QRgb, long long> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb colour = line[x] & 0xFFFFFFu;
            auto found = counts.find(colour);
            // Past the cap a new colour gets no entry while known ones go on counting, so Colours
            // never exceeds 64.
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

// Either test is enough: 10 pixels off the background in a 100 by 100 region give Drawn 0.001,
// blank whatever their colours. An empty area has 0 colours, so it is blank too.
bool IsBlank(const PictureContent& content)
{
    return content.Colours <= kFewestColours || content.Drawn < kLeastDrawn;
}

int ColumnsHolding(const QImage& picture, const QRect& region, const std::vector<QRgb>& colours)
{
    const QRect area = region.intersected(picture.rect());
    if (area.isEmpty() || colours.empty())
        return 0;
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    const auto ofSeries = [&](QRgb pixel) {
        return std::any_of(
            colours.begin(), colours.end(), [&](QRgb c) { return (c & 0xFFFFFFu) == (pixel & 0xFFFFFFu); });
    };
    int held = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool above = false;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const bool here = ofSeries(reinterpret_cast<const QRgb*>(pixels.constScanLine(y))[x]);
            if (here && above) {
                ++held;
                break;
            }
            above = here;
        }
    }
    return held;
}

bool SeriesMissing(int held, int expected)
{
    // Doubling avoids the rounding of expected / 2: of 5 expected, 2 held is missing (4 < 5), 3 is
    // not. Exactly half passes.
    return expected > 0 && 2 * held < expected;
}

std::vector<QRgb> RhythmogramColours()
{
    std::vector<QRgb> colours;
    for (const int entry : { RhythmColorNormal, RhythmColorOther, RhythmColorAberrant })
        colours.push_back(ToQColor(ColorTable().Color(entry)).rgb());
    return colours;
}

bool QuantumViewEmpty(const render::TQuantOptions& view)
{
    return view.Quantum == nullptr || render::ValidQuantCount(*view.Quantum) < 1;
}

} // namespace gallery
