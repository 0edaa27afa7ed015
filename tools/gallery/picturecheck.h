#pragma once

#include <QImage>
#include <QRect>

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

// A quantum view (an averaged beat on its paper) that holds no quantum, or one without a sample
// ("Нет кванта"): its grid and captions draw, so it does not come out blank, yet it shows nothing.
bool QuantumViewEmpty(const render::TQuantOptions& view);

} // namespace gallery
