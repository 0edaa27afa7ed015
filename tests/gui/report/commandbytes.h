#pragma once

// Page commands and prepared-report files written field by field, for the tests of the page
// commands and of the prepared-report file and for the benchmark that opens such files.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include "core/bytes.h"
#include "gui/report/preparedreport.h"

namespace gui::testing {

inline void Point(core::ByteWriter& w, double x, double y)
{
    w.f64(x);
    w.f64(y);
}

// A brush's fields after its command code: style, colour and an identity transform.
inline void BrushFields(core::ByteWriter& w, std::uint8_t style = Qt::SolidPattern, std::uint32_t argb = 0xFF000000u)
{
    w.u8(style);
    w.u32(argb);
    for (double v : { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 })
        w.f64(v);
}

// A pen's fields after its command code, with a black solid brush.
inline void PenFields(core::ByteWriter& w, std::uint8_t style, double width, std::initializer_list<double> dashes)
{
    w.u8(style);
    w.f64(width);
    BrushFields(w);
    w.u16(Qt::SquareCap);
    w.u16(Qt::BevelJoin);
    w.u8(0);
    w.f64(2);
    w.f64(0);
    w.u16(static_cast<std::uint16_t>(dashes.size()));
    for (double d : dashes)
        w.f64(d);
}

// A path's fields after its command code: winding fill, a move to the first point, lines on.
inline void PathFields(core::ByteWriter& w, const std::vector<QPointF>& points)
{
    w.u8(Qt::WindingFill);
    w.u32(static_cast<std::uint32_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        w.u8(i == 0 ? QPainterPath::MoveToElement : QPainterPath::LineToElement);
        Point(w, points[i].x(), points[i].y());
    }
}

// `points` points zigzagging from the left edge across `width`, between 0 and `height`.
inline std::vector<QPointF> Zigzag(int points, double width, double height)
{
    std::vector<QPointF> out;
    for (int i = 0; i < points; ++i)
        out.emplace_back(i * width / points, i % 2 ? height : 0.0);
    return out;
}

// Bands as wide as the page at `y`, each a stroke of a pen 10,000 wide: what a filled shape
// costs, without counting as one.
inline void WideStrokes(core::ByteWriter& w, int count, double y)
{
    w.u8(1); // pen
    PenFields(w, Qt::SolidLine, 10000, {});
    for (int i = 0; i < count; ++i) {
        w.u8(21); // polygon
        w.u8(QPaintEngine::PolylineMode);
        w.u32(2);
        Point(w, 0, y);
        Point(w, 2480, y);
    }
}

inline std::vector<std::uint8_t> PngBytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(png.begin(), png.end());
}

// An image command: the PNG drawn from `source` (its top left part) into `target` at the origin.
inline void ImageCommand(
    core::ByteWriter& w, const std::vector<std::uint8_t>& png, QSizeF target = { 10, 10 }, QSizeF source = { 1, 1 })
{
    w.u8(22); // image
    for (double v : { 0.0, 0.0, target.width(), target.height(), 0.0, 0.0, source.width(), source.height() })
        w.f64(v);
    w.u32(static_cast<std::uint32_t>(png.size()));
    w.bytes(png);
}

// A prepared-report file of pages given as their command bytes, at 300 dpi, A4 unless `size`
// (0.1 mm) says otherwise.
inline std::vector<std::uint8_t> PreparedFileOf(
    const std::vector<std::vector<std::uint8_t>>& pages, QSizeF size = QSizeF(2100, 2970))
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    w.text("HOLTER-PRP", 16);
    w.u32(PreparedReportVersion);
    w.u32(static_cast<std::uint32_t>(pages.size()));
    for (const std::vector<std::uint8_t>& page : pages) {
        w.f64(size.width());
        w.f64(size.height());
        w.f64(300);
        w.u32(static_cast<std::uint32_t>(page.size()));
        w.bytes(page);
    }
    return bytes;
}

// The page files that once froze the preview, each a single page (A4 at 300 dpi) sound in every
// field, built in code for the tests and the benchmark (and stored as fuzz regressions).

// A clip path of `curves` cubic curves whose control points lie `reach` pixels off the page (a
// kilometre by default), then one line drawn under it.
inline std::vector<std::uint8_t> FarCurvesClipPage(int curves, double reach = 1e6)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    w.u8(9); // clip path
    w.u8(Qt::IntersectClip);
    w.u8(Qt::WindingFill);
    w.u32(static_cast<std::uint32_t>(1 + 3 * curves));
    w.u8(QPainterPath::MoveToElement);
    Point(w, 0, 0);
    for (int i = 0; i < curves; ++i) {
        const double side = i % 2 ? reach : -reach;
        w.u8(QPainterPath::CurveToElement);
        Point(w, side, -reach);
        w.u8(QPainterPath::CurveToDataElement);
        Point(w, -reach, side);
        w.u8(QPainterPath::CurveToDataElement);
        Point(w, 1240, 1750);
    }
    w.u8(21); // polygon
    w.u8(QPaintEngine::PolylineMode);
    w.u32(2);
    Point(w, 0, 0);
    Point(w, 2480, 3500);
    return bytes;
}

// A polygon of `points` points zigzagging across the whole page, filled.
inline std::vector<std::uint8_t> FilledZigzagPage(int points)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    w.u8(2); // brush
    BrushFields(w, Qt::SolidPattern, 0xFF802020u);
    w.u8(21); // polygon
    w.u8(QPaintEngine::OddEvenMode);
    w.u32(static_cast<std::uint32_t>(points));
    for (const QPointF& p : Zigzag(points, 2480, 3500))
        Point(w, p.x(), p.y());
    return bytes;
}

// A path of `curves` cubic curves reaching `reach` pixels beyond the page (a kilometre by
// default), filled.
inline std::vector<std::uint8_t> FarCurvesFillPage(int curves, double reach = 1e6)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    w.u8(2); // brush
    BrushFields(w, Qt::SolidPattern, 0xFF208020u);
    w.u8(20); // path
    w.u8(Qt::WindingFill);
    w.u32(static_cast<std::uint32_t>(1 + 3 * curves));
    w.u8(QPainterPath::MoveToElement);
    Point(w, 1240, 1750);
    for (int i = 0; i < curves; ++i) {
        const double side = i % 2 ? reach : -reach;
        w.u8(QPainterPath::CurveToElement);
        Point(w, side, reach);
        w.u8(QPainterPath::CurveToDataElement);
        Point(w, -side, -reach);
        w.u8(QPainterPath::CurveToDataElement);
        Point(w, 1240 + i % 7, 1750 + i % 5);
    }
    return bytes;
}

// A 1 x 1 image drawn over the whole page, or tiled over it, as often as `bytes` hold.
inline std::vector<std::uint8_t> StretchedPixelPage(std::size_t bytes, bool tiled)
{
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(0xFF3060C0u);
    const std::vector<std::uint8_t> png = PngBytes(pixel);
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    const std::size_t each = 1 + (tiled ? 6 : 8) * sizeof(double) + 4 + png.size();
    for (std::size_t n = 0; n < bytes / each; ++n) {
        if (!tiled) {
            ImageCommand(w, png, { 2480, 3500 }, { 1, 1 });
            continue;
        }
        w.u8(23); // tiled image
        for (double v : { 0.0, 0.0, 2480.0, 3500.0, 0.0, 0.0 })
            w.f64(v);
        w.u32(static_cast<std::uint32_t>(png.size()));
        w.bytes(png);
    }
    return out;
}

// A font's fields after its command code: `family` of `pixels` pixels.
inline void PixelFontFields(core::ByteWriter& w, int pixels, const std::string& family = "DejaVu Sans")
{
    w.lengthText(family);
    w.f64(-1);
    w.i32(pixels);
    w.u16(400);
    w.u8(0);
    w.u16(100);
    w.u8(1);
}

// One letter of `pixels` pixels drawn as often as `bytes` hold.
inline std::vector<std::uint8_t> LargeLetterPage(std::size_t bytes, int pixels)
{
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    w.u8(4); // font
    PixelFontFields(w, pixels);
    const std::size_t each = 1 + 2 * sizeof(double) + 4 + 1;
    for (std::size_t n = out.size(); n + each <= bytes; n += each) {
        w.u8(24); // text
        Point(w, 0, pixels * 0.9);
        w.lengthText("W");
    }
    return out;
}

// A clip path zigzagging across the page in `clipPoints` points, and `strokes` strokes across the
// page of a pen 10,000 pixels wide under it.
inline std::vector<std::uint8_t> ClippedWideStrokesPage(int clipPoints, int strokes)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    w.u8(9); // clip path
    w.u8(Qt::ReplaceClip);
    PathFields(w, Zigzag(clipPoints, 2480, 3500));
    WideStrokes(w, strokes, 1750);
    return bytes;
}

// Lines slanting across the page, each drawn alone with a pen a little wider than a device
// pixel: the engine walks every pixel of each line's box, a page's worth, as many times as the
// page of `bytes` holds lines.
inline std::vector<std::uint8_t> SlantingWideLinesPage(std::size_t bytes)
{
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    w.u8(1); // pen
    PenFields(w, Qt::SolidLine, 4, {});
    for (int i = 0; out.size() + 64 <= bytes; ++i) {
        w.u8(21); // polygon
        w.u8(QPaintEngine::PolylineMode);
        w.u32(2);
        Point(w, i % 2480, 0);
        Point(w, 2480 - i % 2480, 3500);
    }
    return out;
}

// The inputs that froze the preview for seconds to minutes, one page file each, named as their
// fuzz regressions are.
struct FrozePreview
{
    std::string Name;
    std::vector<std::uint8_t> File;
};

// The page of the inputs kept within a file of 1 MiB.
inline constexpr std::size_t FrozenPageBytes = (1u << 20) - 16 - 8 - 28;

inline std::vector<FrozePreview> FrozePreviewFiles()
{
    return {
        { "clip-path-of-far-curves", PreparedFileOf({ FarCurvesClipPage(84) }) },
        { "filled-zigzag-of-1024-points", PreparedFileOf({ FilledZigzagPage(1024) }) },
        { "filled-zigzag-of-4096-points", PreparedFileOf({ FilledZigzagPage(4096) }) },
        { "filled-zigzag-of-16384-points", PreparedFileOf({ FilledZigzagPage(16384) }) },
        { "filled-path-of-far-curves", PreparedFileOf({ FarCurvesFillPage(5461) }) },
        { "pixel-image-over-the-page-repeated", PreparedFileOf({ StretchedPixelPage(FrozenPageBytes, false) }) },
        { "pixel-tile-over-the-page-repeated", PreparedFileOf({ StretchedPixelPage(FrozenPageBytes, true) }) },
        { "letter-of-3000-pixels-repeated", PreparedFileOf({ LargeLetterPage(FrozenPageBytes, 3000) }) },
        { "wide-strokes-under-a-clip", PreparedFileOf({ ClippedWideStrokesPage(255, 1000) }) },
        { "slanting-wide-lines-across-the-page", PreparedFileOf({ SlantingWideLinesPage(FrozenPageBytes) }) },
    };
}

// Pages that the weighing of a page lets through and that still take seconds to minutes to paint,
// which the preview paints under its deadline away from the window.

// The bytes of one font change and its letter in FontChangePerLetterPage.
inline constexpr std::size_t FontChangeBytes = 1 + 4 + 12 + 8 + 4 + 2 + 1 + 2 + 1 + 1 + 2 * sizeof(double) + 4 + 1;

// A font change before each letter, as often as `bytes` hold, each to a family of its own that no
// computer has (of `families` in turn, 0 for a new one each time): each change to a family not
// asked for before costs the painter a search of the system's fonts.
inline std::vector<std::uint8_t> FontChangePerLetterPage(std::size_t bytes, int families = 0)
{
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    const std::size_t each = FontChangeBytes;
    for (int i = 0; out.size() + each <= bytes; ++i) {
        w.u8(4); // font
        std::string family = "Font " + std::to_string(1000000 + (families > 0 ? i % families : i));
        PixelFontFields(w, 20, family);
        w.u8(24); // text
        Point(w, 100 + (i % 100) * 20, 100 + (i / 100 % 150) * 20);
        w.lengthText("W");
    }
    return out;
}

// Font changes within the bound of a page's painting, a long painting all the same (about a second
// on a fast machine, several under the sanitizers).
inline constexpr std::size_t FontChangesWithinBoundBytes = 6000 * FontChangeBytes;

// `curves` cubic curves reaching a kilometre off the page, stroked with a pen one pixel of the
// page wide: at 100 % a thin line, at the zoom of a narrow page a wide one the toolkit strokes
// along all of its length.
inline std::vector<std::uint8_t> FarCurvesThinPenPage(int curves)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    w.u8(1); // pen
    PenFields(w, Qt::SolidLine, 1, {});
    for (int i = 0; i < curves; ++i) {
        const double side = i % 2 ? 1e6 : -1e6;
        w.u8(20); // path
        w.u8(Qt::WindingFill);
        w.u32(4);
        w.u8(QPainterPath::MoveToElement);
        Point(w, 100, 100 + i);
        w.u8(QPainterPath::CurveToElement);
        Point(w, side, 1e6);
        w.u8(QPainterPath::CurveToDataElement);
        Point(w, -side, -1e6);
        w.u8(QPainterPath::CurveToDataElement);
        Point(w, 200, 200 + i);
    }
    return bytes;
}

// A page 3 cm wide and 4 cm high, which the preview fits to its width at its highest zoom.
inline const QSizeF NarrowPage(300, 400);

// Texts of one letter under `marks` combining accents each, as often as `bytes` hold: short in
// bytes, long in shaping.
inline std::vector<std::uint8_t> CombiningMarksPage(std::size_t bytes, int marks)
{
    std::string text = "a";
    for (int i = 0; i < marks; ++i)
        text += "\xCC\x81"; // U+0301
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    w.u8(4); // font
    PixelFontFields(w, 40);
    const std::size_t each = 1 + 2 * sizeof(double) + 4 + text.size();
    for (int i = 0; out.size() + each <= bytes; ++i) {
        w.u8(24); // text
        Point(w, 200 + i % 10 * 150, 1500);
        w.lengthText(text);
    }
    return out;
}

// The inputs that the weighing lets through and that froze the preview all the same, one page
// file each, named as their fuzz regressions are.
inline std::vector<FrozePreview> PaintedUnderDeadlineFiles()
{
    return {
        { "font-change-before-each-letter", PreparedFileOf({ FontChangePerLetterPage(FontChangesWithinBoundBytes) }) },
        { "far-curves-under-a-thin-pen-on-a-narrow-page", PreparedFileOf({ FarCurvesThinPenPage(20) }, NarrowPage) },
        { "letters-under-32000-combining-marks", PreparedFileOf({ CombiningMarksPage(FrozenPageBytes, 32000) }) },
    };
}

} // namespace gui::testing
