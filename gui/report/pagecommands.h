#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QImage>
#include <QRectF>
#include <QSizeF>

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
// zeros that decodes to hundreds of megabytes, a zigzag of a few hundred points filled across the
// page, a curve reaching a kilometre beyond it, one tiny image stretched over the page thousands
// of times, a font changed before every letter, a letter under thousands of combining marks).
// No model of the toolkit's rasteriser foresees every such family, so what keeps the program
// answering is how a page read from a file is painted: the preview paints it away from the
// window's thread, and its replay stops at a deadline looked at between commands (PaintDeadline),
// showing what was drawn. Before anything is decoded a page's painting is still weighed, drawing
// by drawing, on the device the preview shows it on at 100 % (PageDevice), by what the rasteriser
// spends there (pagecommands.cpp tells how): a single drawing cannot be stopped half way, and the
// weighing refuses the pages whose drawings would each take long. bench/preparedreport measures
// the report set of a synthetic day with a rhythmogram of the whole day at 600 dpi (53 pages,
// 73 MB) and the inputs that once froze the preview. The bounds sit where the program's own
// reports of a three-day recording never reach:
// - PageCommandsMaxBytes, 128 MiB for one page's commands;
// - PageMaxImagePixels is a full A4 page at 300 dpi (8.7 million pixels, 35 MB decoded), room
//   for any picture a report may come to hold;
// - PageMaxPathPoints allows four million points (64 MB of commands), twenty times the most a
//   page of a day's report draws, since a chart draws each of its pixels once however many beats
//   fall on it;
// - PageMaxDrawingWork bounds the weighed painting of one command, the most by which a replay
//   can run past its deadline: its units are about a nanosecond of painting each, so a quarter
//   of a second;
// - PageMaxPaintWork bounds the weighed painting of a page, ten seconds, which printing spends at
//   most on it (a cancel stops it between two commands): the busiest page of the bench's day
//   weighs 69 million, the
//   busiest of a full 24-hour day's report set (its scattergram and chaosgram of every beat,
//   painted in a sixth of a second) 368 million, and a page of distributions of every beat of
//   three days in atrial fibrillation, whose differential diagram draws a line between every two
//   beats, over a thousand million.
//
// Layout, little-endian: a sequence of commands, each a one-byte code and its fields (see the
// source). Pens, brushes, fonts, transforms, clips, hints, composition and opacity are state
// commands; paths, polygons, images, tiled images and texts are drawing commands.
namespace gui {

inline constexpr std::size_t PageCommandsMaxBytes = 128u << 20;

inline constexpr int64_t PageMaxImagePixels = 2481ll * 3508; // A4 at 300 dpi
inline constexpr int64_t PageMaxPathPoints = 4ll << 20;
inline constexpr int64_t PageMaxPaintWork = 10'000'000'000;
inline constexpr int64_t PageMaxDrawingWork = 250'000'000;

// The device a page's painting is weighed on: the page at the preview's resolution at 100 %.
struct PageDevice
{
    double Scale = 1; // device pixels per pixel of the page's commands
    QSizeF Pixels; // the page's size on the device

    // The page of `units` (0.1 mm) prepared at `dpi`, shown on the preview at 100 %.
    static PageDevice Preview(QSizeF units, double dpi);
};

// What painting a page does, weighed by kind.
enum class PaintPart : uint8_t
{
    Lines, // paths and polygons stroked with a pen of a device pixel or thinner
    Fills, // shapes filled with a brush, and strokes of a wider pen (filled as outlines)
    Clips, // clips set, and every drawing cut against the clip in force
    Images, // images and tiles drawn
    Texts, // glyphs drawn
};
inline constexpr std::size_t PaintPartCount = 5;

// What painting a page asks.
struct PageLoad
{
    int64_t ImagePixels = 0; // of every image, tile and texture, as their headers declare
    int64_t PathPoints = 0; // of every path and polygon drawn
    std::array<int64_t, PaintPartCount> Painting {}; // the weighed work of each part
    int64_t DrawingWork = 0; // of the command that weighs most
    PaintPart DrawingPart = PaintPart::Lines; // what weighs most in it

    int64_t PaintWork() const; // of all parts
    PaintPart Heaviest() const; // the part that weighs most
    PageLoad& operator+=(const PageLoad& other);
};

// Which bound a page is over.
enum class PageLimit : uint8_t
{
    None,
    Bytes, // the commands are over PageCommandsMaxBytes
    ImagePixels,
    PathPoints,
    PaintWork,
    DrawingWork, // one command's weighed painting is over PageMaxDrawingWork
};

// An A4 page prepared at 300 dpi, on the preview at 100 %.
PageDevice DefaultPageDevice();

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

// Checks every field of a command list and sums its load against the page bounds, its painting
// weighed on `device`, decoding no image (their sizes come from their headers). The device by
// default is an A4 page prepared at 300 dpi.
PageCheck CheckPageCommands(std::span<const uint8_t> bytes, const PageDevice& device = DefaultPageDevice());

// When a replay of commands stops before its end: at a time, or when the one who asked for the
// painting no longer wants it (another thread may set the flag). Looked at between commands.
struct PaintDeadline
{
    // What the deadline reads the time from; a test gives a clock it moves itself, so that a
    // replay outlasts its deadline at a known point whatever the machine's speed.
    using Clock = std::chrono::steady_clock::time_point (*)();

    std::chrono::steady_clock::time_point Until = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* Abandoned = nullptr;
    // The most commands replayed: a stop at a known point of the list, whatever the machine's speed.
    std::size_t Commands = std::numeric_limits<std::size_t>::max();
    Clock Now = &std::chrono::steady_clock::now;

    // A deadline `span` from now on `now`.
    static PaintDeadline After(std::chrono::steady_clock::duration span, const std::atomic<bool>* abandoned = nullptr,
        Clock now = &std::chrono::steady_clock::now);
    bool Passed() const;
};

// How long the preview lets the replay of one page run before it shows what was drawn.
inline constexpr std::chrono::milliseconds PageReplayDeadline { 2000 };

// A checked command list with its images decoded once, painted by replaying it onto any painter.
class PageCommands
{
public:
    // The commands of `bytes` (copied) with each image decoded, or null when CheckPageCommands
    // refuses them on `device` or an image does not decode to the size its header declares.
    static std::shared_ptr<const PageCommands> Decode(
        std::span<const uint8_t> bytes, const PageDevice& device = DefaultPageDevice());
    // The same with the check of these very bytes already made; with a `keeper` that holds the
    // bytes alive (a file's buffer shared by its pages), they are not copied.
    static std::shared_ptr<const PageCommands> Decode(
        std::span<const uint8_t> bytes, const PageCheck& check, std::shared_ptr<const void> keeper = {});

    // Paints the commands in the painter's coordinates, whatever its device; false when the
    // deadline stopped the replay before its end (what was drawn until then stays drawn). Paths
    // and polygons are kept near `page`, in the painter's coordinates (the device when invalid).
    bool Paint(QPainter& painter, const PaintDeadline& deadline = {}, const QRectF& page = {}) const;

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
