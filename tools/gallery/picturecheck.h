#pragma once

#include <vector>

#include <QImage>
#include <QRect>
#include <QRgb>

namespace render {
struct TQuantOptions;
} // namespace render

namespace gallery {

// What a picture holds inside a region: how many distinct colours, and what share of the pixels
// differs from the region's most common colour (its background).
struct PictureContent
{
    int Colours = 0; // counted up to a cap: enough to tell drawing from an empty surface
    double Drawn = 0; // 0 .. 1
};

// Scans `region` of `picture` (the whole picture when empty). Linear in the region's pixels.
PictureContent MeasurePicture(const QImage& picture, const QRect& region = {});

// A picture shows nothing worth looking at: a handful of colours (a plain surface with a frame
// or a caption) or almost every pixel in the background colour.
bool IsBlank(const PictureContent& content);

// How many pixel columns of `region` of `picture` hold a stroke of `colours`: two pixels of them
// one above the other, as a bar draws; a horizontal line (a grid's) does not count. Linear in the
// region's pixels.
int ColumnsHolding(const QImage& picture, const QRect& region, const std::vector<QRgb>& colours);

// A series drawn one item to a column (a rhythmogram's beats) is missing from its view when fewer
// than half of the `expected` columns that have an item in view hold its colour (`held`): its
// frame, grid, labels and cursor draw whether or not it does. A few columns may go without, as
// an item off the scale or under the cursor does.
bool SeriesMissing(int held, int expected);

// The colours of the rhythmogram's bars in the program's colour table.
std::vector<QRgb> RhythmogramColours();

// A quantum view (an averaged beat on its paper) that holds no quantum, or one without a sample
// ("Нет кванта"): its grid and captions draw, so it does not come out blank, yet it shows nothing.
bool QuantumViewEmpty(const render::TQuantOptions& view);

} // namespace gallery
