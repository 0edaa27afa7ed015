#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QImage>

#include "core/bytes.h"

class QPainter;
class QPicture;

// A prepared page's drawing as a list of painting commands of our own, the form a page takes in a
// prepared-report file.
//
// A page file is outside input, and the picture format of the toolkit is not safe to replay from
// such input (its only check is a checksum anyone can recompute). So the file holds what a painter
// did, command by command, each with its fields bounded: coordinates finite and within a few
// metres at any printer's resolution, counts within the bytes that remain, images as PNG of a
// bounded size, texts of a bounded length. A command list is read whole and checked before
// anything of it is painted; a list with any unsound command is refused.
//
// Sound fields are not enough: a few kilobytes can still ask for minutes of painting (a PNG of
// zeros that decodes to hundreds of megabytes, a clip path of thousands of points crossing the
// whole page, which the rasteriser meets on every scan line of every later drawing). So a page's
// load is summed before anything is decoded and bounded by what the program's own report pages
// ever ask, with a wide margin. bench/preparedreport measures the report set of a synthetic day
// with a rhythmogram of the whole day at 600 dpi (53 pages, 73 MB): no page draws an image, the
// most path points on a page are 199,106 and the most clip points 64. So:
// - PageMaxImagePixels is a full A4 page at 300 dpi (8.7 million pixels, 35 MB decoded), room
//   for any picture a report may come to hold;
// - PageMaxPathPoints allows two million points, ten times the most a page draws (32 MB of
//   commands);
// - PageMaxFillPoints allows 16,384 points of paths and polygons drawn with a brush: a filled
//   shape's edges are met on every scan line they cross;
// - PageMaxClipPoints allows 256 points of clip paths and region corners together, four times
//   the most a page sets: every later drawing is cut against the clip on every scan line;
// - PageMaxClippedPoints bounds that cutting: each drawing costs the points of the clip in force
//   times its own points and one (four for an image's rectangle, one per byte of a text), so a
//   clip of 256 points over thousands of page-wide drawings is refused. The program's own pages
//   would cost at most 64 x 199,106 (12.7 million) were every point drawn under their largest
//   clip; the bound is 2.6 times that.
//
// Layout, little-endian: a sequence of commands, each a one-byte code and its fields (see the
// source). Pens, brushes, fonts, transforms, clips, hints, composition and opacity are state
// commands; paths, polygons, images, tiled images and texts are drawing commands.
namespace gui {

inline constexpr std::size_t PageCommandsMaxBytes = 64u << 20;

inline constexpr int64_t PageMaxImagePixels = 2481ll * 3508; // A4 at 300 dpi
inline constexpr int64_t PageMaxPathPoints = 2ll << 20;
inline constexpr int64_t PageMaxFillPoints = 16384;
inline constexpr int64_t PageMaxClipPoints = 256;
inline constexpr int64_t PageMaxClippedPoints = 32ll << 20;

// What painting a page asks.
struct PageLoad
{
    int64_t ImagePixels = 0; // of every image, tile and texture, as their headers declare
    int64_t PathPoints = 0; // of every path and polygon drawn
    int64_t FillPoints = 0; // of those drawn with a brush (filled)
    int64_t ClipPoints = 0; // of every clip path set, and four for each clip rectangle
    int64_t ClippedPoints = 0; // of each drawing, times the clip points in force when it is drawn

    PageLoad& operator+=(const PageLoad& other);
};

// Which bound a page is over.
enum class PageLimit : uint8_t
{
    None,
    ImagePixels,
    PathPoints,
    FillPoints,
    ClipPoints,
    ClippedPoints,
};

// What the first look at a command list found: its load, and the first unsound field or the
// bound it is over.
struct PageCheck
{
    PageLoad Load;
    core::ByteFault Fault; // a field that is not sound (code None when every field is)
    PageLimit Over = PageLimit::None; // set only when every field is sound

    // Where each image's PNG lies in the bytes, in the order of the commands, and its declared
    // size: what Decode decodes without reading the commands again.
    struct ImagePlace
    {
        std::size_t Offset = 0;
        std::size_t Length = 0;
        QSize Size;
    };
    std::vector<ImagePlace> Images;

    bool Sound() const { return Fault.code == core::ByteError::None && Over == PageLimit::None; }
};

// Checks every field of a command list and sums its load against the page bounds, decoding no
// image (their sizes come from their headers).
PageCheck CheckPageCommands(std::span<const uint8_t> bytes);

// A checked command list with its images decoded once, painted by replaying it onto any painter.
class PageCommands
{
public:
    // The commands of `bytes` (copied) with each image decoded, or null when CheckPageCommands
    // refuses them or an image does not decode to the size its header declares.
    static std::shared_ptr<const PageCommands> Decode(std::span<const uint8_t> bytes);
    // The same with the check of these very bytes already made; with a `keeper` that holds the
    // bytes alive (a file's buffer shared by its pages), they are not copied.
    static std::shared_ptr<const PageCommands> Decode(
        std::span<const uint8_t> bytes, const PageCheck& check, std::shared_ptr<const void> keeper = {});

    // Paints the commands in the painter's coordinates, whatever its device.
    void Paint(QPainter& painter) const;

    std::span<const uint8_t> Bytes() const { return m_view; }
    const PageLoad& Load() const { return m_load; }

private:
    PageCommands() = default;

    std::vector<uint8_t> m_bytes; // a copy, unless the keeper holds them
    std::shared_ptr<const void> m_keeper;
    std::span<const uint8_t> m_view;
    std::vector<QImage> m_images; // in the order of the commands, ready to paint
    PageLoad m_load;
};

// The commands of a page drawn into a picture (a picture of our own, so trusted input).
std::vector<uint8_t> PageCommandBytes(const QPicture& picture);

} // namespace gui
