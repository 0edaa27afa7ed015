#pragma once

// Page commands and prepared-report files written field by field, for the tests of the page
// commands and of the prepared-report file and for the benchmark that opens such files.

#include <cstdint>
#include <initializer_list>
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

// A prepared-report file of pages given as their command bytes, A4 at 300 dpi.
inline std::vector<std::uint8_t> PreparedFileOf(const std::vector<std::vector<std::uint8_t>>& pages)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    w.text("HOLTER-PRP", 16);
    w.u32(PreparedReportVersion);
    w.u32(static_cast<std::uint32_t>(pages.size()));
    for (const std::vector<std::uint8_t>& page : pages) {
        w.f64(2100);
        w.f64(2970);
        w.f64(300);
        w.u32(static_cast<std::uint32_t>(page.size()));
        w.bytes(page);
    }
    return bytes;
}

} // namespace gui::testing
