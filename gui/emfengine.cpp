/*
 * Turns QPainter calls into metafile records. updateState copies the painter's state as it
 * changes; the draw calls first run sync to fetch the transform and the clip, then map their
 * geometry to device pixels. Shapes that a record can express go out as vectors, cut to the clip
 * where they cross it; the rest are painted into an image by drawAsImage and written as a picture.
 * begin must succeed before anything is drawn: without m_writer the draw calls do nothing.
 */
#include "gui/emfengine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>

#include "gui/emfclip.h"
#include "gui/emfdevice.h"

namespace gui {

namespace {

// Coordinates far outside any page are held here, so that no drawing overflows the format's
// 32-bit integers.
constexpr double kCoordinateLimit = 1 << 26;

// The clamp comes before the rounding, so the result fits an int: a coordinate of 1e12 becomes
// 67108864.
QPoint ToDevice(const QPointF& p)
{
    return QPoint(static_cast<int>(std::lround(std::clamp(p.x(), -kCoordinateLimit, kCoordinateLimit))),
        static_cast<int>(std::lround(std::clamp(p.y(), -kCoordinateLimit, kCoordinateLimit))));
}

// The corners are rounded, not the size, so two rectangles that share an edge still share it in
// pixels: 0.4 to 10.6 becomes x = 0 with width 11, and a neighbour from 10.6 starts at 11.
QRect ToDevice(const QRectF& r)
{
    const QPoint topLeft = ToDevice(r.topLeft());
    const QPoint bottomRight = ToDevice(r.bottomRight());
    return QRect(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y());
}

std::vector<QPoint> ToDevice(const QPolygonF& polygon)
{
    std::vector<QPoint> out;
    out.reserve(static_cast<std::size_t>(polygon.size()));
    for (const QPointF& p : polygon)
        out.push_back(ToDevice(p));
    return out;
}

bool Contains(const QRectF& outer, const QRectF& inner)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top()
        && inner.bottom() <= outer.bottom();
}

// Touching rectangles are not disjoint, in line with the clip's inclusive edges: a line right on
// the clip's border is still drawn.
bool Disjoint(const QRectF& a, const QRectF& b)
{
    return a.right() < b.left() || b.right() < a.left() || a.bottom() < b.top() || b.bottom() < a.top();
}

QRectF Intersection(const QRectF& a, const QRectF& b)
{
    const double left = std::max(a.left(), b.left());
    const double top = std::max(a.top(), b.top());
    const double right = std::min(a.right(), b.right());
    const double bottom = std::min(a.bottom(), b.bottom());
    return right < left || bottom < top ? QRectF() : QRectF(left, top, right - left, bottom - top);
}

bool OpaqueColor(const QColor& color)
{
    return color.alpha() == 255;
}

// Only no brush, a solid one and the six hatches have a counterpart in EmfBrush; dense patterns,
// gradients and textures take the way through an image.
bool HatchOrPlain(Qt::BrushStyle style)
{
    switch (style) {
    case Qt::NoBrush:
    case Qt::SolidPattern:
    case Qt::HorPattern:
    case Qt::VerPattern:
    case Qt::CrossPattern:
    case Qt::BDiagPattern:
    case Qt::FDiagPattern:
    case Qt::DiagCrossPattern:
        return true;
    default:
        return false;
    }
}

// NoBrush ends in the default branch. A style without a match would too and lose its fill, so the
// draw calls ask needsImage first.
EmfBrush ToEmfBrush(const QBrush& brush)
{
    EmfBrush out;
    out.Color = brush.color();
    switch (brush.style()) {
    case Qt::SolidPattern:
        out.BrushStyle = EmfBrush::Style::Solid;
        break;
    case Qt::HorPattern:
        out.BrushStyle = EmfBrush::Style::Horizontal;
        break;
    case Qt::VerPattern:
        out.BrushStyle = EmfBrush::Style::Vertical;
        break;
    case Qt::CrossPattern:
        out.BrushStyle = EmfBrush::Style::Cross;
        break;
    case Qt::BDiagPattern:
        out.BrushStyle = EmfBrush::Style::BDiagonal;
        break;
    case Qt::FDiagPattern:
        out.BrushStyle = EmfBrush::Style::FDiagonal;
        break;
    case Qt::DiagCrossPattern:
        out.BrushStyle = EmfBrush::Style::DiagonalCross;
        break;
    default:
        out.BrushStyle = EmfBrush::Style::None;
        break;
    }
    return out;
}

// The square root of the area scale: a rotation leaves it at 1, and a scale of 2 across by 8 down
// gives a mean factor of 4.
double TransformScale(const QTransform& t)
{
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// Scale and translation only, mirrored in neither direction.
bool Upright(const QTransform& t)
{
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0;
}

} // namespace

EmfEngine::EmfEngine()
    : QPaintEngine(AllFeatures)
{
}

EmfEngine::~EmfEngine() = default;

bool EmfEngine::begin(QPaintDevice* device)
{
    // Only EmfDevice hands this engine out.
    auto* emf = static_cast<EmfDevice*>(device);
    m_writer.emplace(emf->FileName());
    // A writer that cannot begin is dropped at once, so that end() answers false and the draw
    // calls find nothing to write to.
    if (!m_writer->Begin(emf->PixelSize(), emf->PageMillimetres())) {
        m_writer.reset();
        return false;
    }
    m_pixels = emf->PixelSize();
    m_dpi = emf->Dpi();
    m_pen = QPen();
    m_brush = QBrush();
    m_transform = QTransform();
    m_clip.reset();
    m_transformDirty = m_clipDirty = true;
    return true;
}

bool EmfEngine::end()
{
    const bool ok = m_writer && m_writer->Finish();
    m_writer.reset();
    return ok;
}

void EmfEngine::updateState(const QPaintEngineState& state)
{
    // Only what changed is copied; the members keep the rest from earlier calls, which lets
    // drawAsImage rebuild the whole state on another painter.
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyBrushOrigin)
        m_brushOrigin = state.brushOrigin();
    if (flags & DirtyFont)
        m_font = state.font();
    if (flags & DirtyBackground)
        m_background = state.backgroundBrush();
    if (flags & DirtyBackgroundMode)
        m_backgroundMode = state.backgroundMode();
    if (flags & DirtyOpacity)
        m_opacity = state.opacity();
    if (flags & DirtyCompositionMode)
        m_composition = state.compositionMode();
    if (flags & DirtyHints)
        m_hints = state.renderHints();
    // A restore replays the clips it brings back, each with the transform it was set under; the
    // painter itself knows both once it is done, so they are read from it when next needed.
    if (flags & DirtyTransform)
        m_transformDirty = true;
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
        m_clipDirty = true;
}

void EmfEngine::sync()
{
    QPainter* p = painter();
    if (p == nullptr)
        return;
    if (m_transformDirty)
        m_transform = p->combinedTransform();
    if (m_clipDirty) {
        // The clip is held as one rectangle in device pixels. clipBoundingRect answers in logical
        // coordinates, so it is mapped back; a rotated or irregular clip is thus replaced by the
        // rectangle around it.
        if (p->hasClipping())
            m_clip = p->combinedTransform().mapRect(p->clipBoundingRect());
        else
            m_clip.reset();
    }
    m_transformDirty = m_clipDirty = false;
}

bool EmfEngine::outsideClip(const QRectF& deviceBounds) const
{
    return m_clip && Disjoint(*m_clip, deviceBounds);
}

bool EmfEngine::insideClip(const QRectF& deviceBounds) const
{
    // No clip counts as inside. Callers rely on it: when this is false m_clip holds a value, so
    // they dereference it without another test.
    return !m_clip || Contains(*m_clip, deviceBounds);
}

// Tells whether the current state goes beyond what the records are given. The caller names the
// parts it draws, so a translucent brush does not force a plain line into an image.
bool EmfEngine::needsImage(bool stroke, bool fill) const
{
    if (m_opacity < 1.0 || m_composition != QPainter::CompositionMode_SourceOver)
        return true;
    if (stroke && m_pen.style() != Qt::NoPen) {
        if (m_pen.brush().style() != Qt::SolidPattern || !OpaqueColor(m_pen.color()))
            return true;
        if (m_pen.style() == Qt::CustomDashLine)
            return true;
        // Opaque mode paints the gaps between dashes in the background's colour, and devicePen
        // passes no such colour on.
        if (m_backgroundMode == Qt::OpaqueMode && m_pen.style() != Qt::SolidLine)
            return true;
    }
    if (fill && m_brush.style() != Qt::NoBrush) {
        if (!HatchOrPlain(m_brush.style()) || !OpaqueColor(m_brush.color()))
            return true;
        if (m_backgroundMode == Qt::OpaqueMode && m_brush.style() != Qt::SolidPattern)
            return true;
    }
    return false;
}

EmfPen EmfEngine::devicePen() const
{
    EmfPen pen;
    switch (m_pen.style()) {
    case Qt::NoPen:
        pen.PenStyle = EmfPen::Style::None;
        return pen;
    case Qt::DashLine:
        pen.PenStyle = EmfPen::Style::Dash;
        break;
    case Qt::DotLine:
        pen.PenStyle = EmfPen::Style::Dot;
        break;
    case Qt::DashDotLine:
        pen.PenStyle = EmfPen::Style::DashDot;
        break;
    case Qt::DashDotDotLine:
        pen.PenStyle = EmfPen::Style::DashDotDot;
        break;
    default:
        pen.PenStyle = EmfPen::Style::Solid;
        break;
    }
    pen.Color = m_pen.color();
    // A cosmetic pen keeps its width whatever the transform. Others grow with it: a pen of 1 under
    // a scale of 6.25 (600 / 96) becomes 6 device pixels, and thin pens are held at 1.
    const double width = m_pen.isCosmetic() ? m_pen.widthF() : m_pen.widthF() * TransformScale(m_transform);
    pen.Width = std::max(1, static_cast<int>(std::lround(width)));
    pen.PenCap = m_pen.capStyle() == Qt::FlatCap ? EmfPen::Cap::Flat
        : m_pen.capStyle() == Qt::RoundCap       ? EmfPen::Cap::Round
                                                 : EmfPen::Cap::Square;
    pen.PenJoin = m_pen.joinStyle() == Qt::RoundJoin ? EmfPen::Join::Round
        : m_pen.joinStyle() == Qt::BevelJoin         ? EmfPen::Join::Bevel
                                                     : EmfPen::Join::Miter;
    return pen;
}

void EmfEngine::strokePolyline(const QPolygonF& devicePoints)
{
    if (m_pen.style() == Qt::NoPen || devicePoints.size() < 2)
        return;
    m_writer->SelectPen(devicePen());
    if (insideClip(devicePoints.boundingRect())) {
        m_writer->Polyline(ToDevice(devicePoints));
        return;
    }
    for (const QPolygonF& part : ClipPolyline(devicePoints, *m_clip))
        m_writer->Polyline(ToDevice(part));
}

// Fills and outlines polygons given in device pixels; the callers have already sent elsewhere what
// needs an image. Inside the clip one record does both; across it the cut fill is written without
// a pen and the outline follows as clipped lines.
void EmfEngine::fillPolygons(const std::vector<QPolygonF>& devicePolygons, bool winding, bool outline)
{
    outline = outline && m_pen.style() != Qt::NoPen;
    const bool fill = m_brush.style() != Qt::NoBrush;
    QRectF bounds;
    for (const QPolygonF& polygon : devicePolygons)
        bounds = bounds.united(polygon.boundingRect());
    if (devicePolygons.empty() || (!fill && !outline) || outsideClip(bounds))
        return;
    const bool whole = insideClip(bounds);
    std::vector<QPoint> points;
    std::vector<int> counts;
    for (const QPolygonF& polygon : devicePolygons) {
        const QPolygonF shown = whole ? polygon : ClipPolygon(polygon, *m_clip);
        if (shown.size() < 3)
            continue;
        const std::vector<QPoint> device = ToDevice(shown);
        points.insert(points.end(), device.begin(), device.end());
        counts.push_back(static_cast<int>(device.size()));
    }
    if (fill && !counts.empty()) {
        m_writer->SelectBrush(ToEmfBrush(m_brush));
        m_writer->SelectPen(whole && outline ? devicePen() : EmfPen { EmfPen::Style::None });
        m_writer->PolyPolygon(points, counts, winding);
        // The record above has already drawn the outline, if one was asked for.
        if (whole)
            return;
    }
    if (!outline)
        return;
    if (whole) {
        m_writer->SelectBrush(EmfBrush {});
        m_writer->SelectPen(devicePen());
        m_writer->PolyPolygon(points, counts, winding);
        return;
    }
    // The cut edges are the clip's, not the shape's: only the shape's own outline is stroked.
    for (QPolygonF polygon : devicePolygons) {
        // strokePolyline draws open lines, so the first point is repeated to get the closing side.
        if (!polygon.isEmpty() && polygon.front() != polygon.back())
            polygon.append(polygon.front());
        strokePolyline(polygon);
    }
}

// Paints into a transparent image that covers only the visible part of deviceBounds, and writes it
// at its place on the page. `paint` draws in the caller's logical coordinates, since the transform
// is already set up for it.
void EmfEngine::drawAsImage(const QRectF& deviceBounds, const std::function<void(QPainter&)>& paint)
{
    QRectF area = Intersection(deviceBounds, QRectF(QPointF(0, 0), QSizeF(m_pixels)));
    if (m_clip)
        area = Intersection(area, *m_clip);
    // Rounded outwards so that partly covered pixels are kept: 10.2 to 20.7 becomes pixels 10 to
    // 20, 11 in width.
    const QRect pixels = area.toAlignedRect().intersected(QRect(QPoint(0, 0), m_pixels));
    if (area.isEmpty() || pixels.isEmpty())
        return;
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // The image takes the page's resolution so that fonts sized in points come out as large as on
    // the page.
    const int dotsPerMetre = static_cast<int>(std::lround(m_dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(m_hints);
    // Page pixels become image pixels: with the area's corner at (300, 200), the page point (310,
    // 205) lands on (10, 5).
    p.translate(-pixels.topLeft());
    // The clip is in device pixels, so it has to be set before the drawing's own transform is
    // added.
    if (m_clip)
        p.setClipRect(*m_clip);
    // The `true` combines this with the translation instead of replacing it: points go from
    // logical to device and then to image pixels.
    p.setTransform(m_transform, true);
    p.setPen(m_pen);
    p.setBrush(m_brush);
    p.setBrushOrigin(m_brushOrigin);
    p.setFont(m_font);
    p.setBackground(m_background);
    p.setBackgroundMode(m_backgroundMode);
    p.setOpacity(m_opacity);
    p.setCompositionMode(m_composition);
    paint(p);
    p.end();
    m_writer->Image(pixels, image, image.rect());
}

// Room for the part of a stroke that lies outside the geometry, which the image would otherwise
// cut off: half the pen's width and a spare pixel, so a pen of 6 adds 4 on each side.
QRectF EmfEngine::strokeBounds(const QRectF& deviceBounds) const
{
    const double half = m_pen.style() == Qt::NoPen ? 1.0 : devicePen().Width / 2.0 + 1.0;
    return deviceBounds.adjusted(-half, -half, half, half);
}

void EmfEngine::drawLines(const QLineF* lines, int lineCount)
{
    sync();
    if (!m_writer || m_pen.style() == Qt::NoPen || lineCount <= 0)
        return;
    if (needsImage(true, false)) {
        QRectF bounds;
        for (int i = 0; i < lineCount; ++i)
            bounds = bounds.united(m_transform.map(QPolygonF({ lines[i].p1(), lines[i].p2() })).boundingRect());
        drawAsImage(strokeBounds(bounds), [&](QPainter& p) { p.drawLines(lines, lineCount); });
        return;
    }
    // Segments that join end to start go out as one polyline.
    QPolygonF run;
    for (int i = 0; i < lineCount; ++i) {
        const QPointF a = m_transform.map(lines[i].p1());
        const QPointF b = m_transform.map(lines[i].p2());
        // Lines (0, 0)-(5, 0) and (5, 0)-(5, 5) become one polyline of three points, so the corner
        // gets the pen's join and the dashes run on.
        if (!run.isEmpty() && run.back() == a) {
            run.append(b);
            continue;
        }
        strokePolyline(run);
        run = QPolygonF({ a, b });
    }
    strokePolyline(run);
}

void EmfEngine::drawRects(const QRectF* rects, int rectCount)
{
    sync();
    if (!m_writer)
        return;
    for (int i = 0; i < rectCount; ++i) {
        const QRectF& rect = rects[i];
        const QPolygonF device = m_transform.map(QPolygonF(rect));
        if (needsImage(true, true)) {
            drawAsImage(strokeBounds(device.boundingRect()), [&](QPainter& p) { p.drawRect(rect); });
            continue;
        }
        const QRectF bounds = device.boundingRect();
        // A Rectangle record has upright sides and is written uncut, so a rotated or clipped
        // rectangle goes on as a polygon. Mirroring needs no such detour, because the bounding
        // rectangle is already normalized.
        if (m_transform.type() <= QTransform::TxScale && insideClip(bounds)) {
            m_writer->SelectBrush(ToEmfBrush(m_brush));
            m_writer->SelectPen(devicePen());
            m_writer->Rectangle(ToDevice(bounds));
            continue;
        }
        fillPolygons({ device }, true, true);
    }
}

void EmfEngine::drawEllipse(const QRectF& rect)
{
    sync();
    if (!m_writer)
        return;
    QPainterPath path;
    path.addEllipse(rect);
    const QRectF bounds = m_transform.mapRect(rect);
    if (needsImage(true, true)) {
        drawAsImage(strokeBounds(bounds), [&](QPainter& p) { p.drawEllipse(rect); });
        return;
    }
    if (outsideClip(bounds))
        return;
    if (m_transform.type() <= QTransform::TxScale && insideClip(bounds)) {
        m_writer->SelectBrush(ToEmfBrush(m_brush));
        m_writer->SelectPen(devicePen());
        m_writer->Ellipse(ToDevice(bounds));
        return;
    }
    // Flattened to polygons in device pixels, a form that can be rotated and cut to the clip.
    const QList<QPolygonF> polygons = path.toFillPolygons(m_transform);
    fillPolygons(std::vector<QPolygonF>(polygons.begin(), polygons.end()), true, true);
}

void EmfEngine::drawPath(const QPainterPath& path)
{
    sync();
    if (!m_writer || path.isEmpty())
        return;
    if (needsImage(true, true)) {
        drawAsImage(strokeBounds(m_transform.mapRect(path.boundingRect())), [&](QPainter& p) { p.drawPath(path); });
        return;
    }
    // Fill and stroke go out separately because they need different polygons: toFillPolygons
    // groups overlapping subpaths so that holes stay open, while toSubpathPolygons does not close
    // an open subpath.
    if (m_brush.style() != Qt::NoBrush) {
        const QList<QPolygonF> polygons = path.toFillPolygons(m_transform);
        fillPolygons(
            std::vector<QPolygonF>(polygons.begin(), polygons.end()), path.fillRule() == Qt::WindingFill, false);
    }
    if (m_pen.style() != Qt::NoPen) {
        for (const QPolygonF& subpath : path.toSubpathPolygons(m_transform))
            strokePolyline(subpath);
    }
}

void EmfEngine::drawPoints(const QPointF* points, int pointCount)
{
    sync();
    if (!m_writer || m_pen.style() == Qt::NoPen || pointCount <= 0)
        return;
    if (needsImage(true, false)) {
        QPolygonF device;
        for (int i = 0; i < pointCount; ++i)
            device.append(m_transform.map(points[i]));
        drawAsImage(strokeBounds(device.boundingRect()), [&](QPainter& p) { p.drawPoints(points, pointCount); });
        return;
    }
    // A dot is a small square or octagon of the pen's width in the pen's colour: all the dots of
    // one call go out as one record.
    const EmfPen pen = devicePen();
    const double half = pen.Width / 2.0;
    // Below three pixels an octagon's corners would merge in the rounding, so small round dots are
    // drawn as squares.
    const bool round = pen.PenCap == EmfPen::Cap::Round && pen.Width >= 3;
    std::vector<QPoint> corners;
    std::vector<int> counts;
    for (int i = 0; i < pointCount; ++i) {
        const QPointF at = m_transform.map(points[i]);
        if (m_clip && !m_clip->contains(at))
            continue;
        if (round) {
            // The corners of a regular octagon: a width of 10 gives half = 5 and cut = 2.07, which
            // makes each side 4.14 long.
            const double cut = half * 0.4142;
            for (const QPointF& d :
                { QPointF(-cut, -half), QPointF(cut, -half), QPointF(half, -cut), QPointF(half, cut),
                    QPointF(cut, half), QPointF(-cut, half), QPointF(-half, cut), QPointF(-half, -cut) })
                corners.push_back(ToDevice(at + d));
            counts.push_back(8);
        } else {
            const QRect square = ToDevice(QRectF(at.x() - half, at.y() - half, pen.Width, pen.Width));
            corners.insert(corners.end(),
                { square.topLeft(), QPoint(square.x() + square.width(), square.y()),
                    QPoint(square.x() + square.width(), square.y() + square.height()),
                    QPoint(square.x(), square.y() + square.height()) });
            counts.push_back(4);
        }
    }
    if (counts.empty())
        return;
    // The polygons already have the pen's full width; an outline would make the dots larger.
    m_writer->SelectPen(EmfPen { EmfPen::Style::None });
    m_writer->SelectBrush(EmfBrush { EmfBrush::Style::Solid, m_pen.color() });
    m_writer->PolyPolygon(corners, counts, true);
}

void EmfEngine::drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode)
{
    sync();
    if (!m_writer || pointCount <= 0)
        return;
    const QPolygonF logical(QList<QPointF>(points, points + pointCount));
    const QPolygonF device = m_transform.map(logical);
    if (needsImage(true, mode != PolylineMode)) {
        drawAsImage(strokeBounds(device.boundingRect()), [&](QPainter& p) {
            if (mode == PolylineMode)
                p.drawPolyline(logical);
            else
                p.drawPolygon(logical, mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        });
        return;
    }
    if (mode == PolylineMode) {
        strokePolyline(device);
        return;
    }
    // Convex mode counts as winding: for a convex shape both rules fill the same area.
    fillPolygons({ device }, mode != OddEvenMode, true);
}

void EmfEngine::drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source)
{
    drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
}

void EmfEngine::drawImage(const QRectF& target, const QImage& image, const QRectF& source, Qt::ImageConversionFlags)
{
    sync();
    if (!m_writer || image.isNull())
        return;
    const QRectF device = m_transform.mapRect(target);
    // The image record takes an upright target, so rotated, sheared or mirrored pictures are
    // painted into an image first. Pen and brush play no part here, which is why neither is asked
    // about.
    if (!Upright(m_transform) || needsImage(false, false)) {
        drawAsImage(device, [&](QPainter& p) { p.drawImage(target, image, source); });
        return;
    }
    if (outsideClip(device) || device.isEmpty())
        return;
    QRectF shown = device;
    QRectF from = source;
    if (m_clip && !Contains(*m_clip, device)) {
        shown = Intersection(device, *m_clip);
        if (shown.isEmpty())
            return;
        // Source pixels per device pixel. A source 100 wide drawn 200 wide gives sx = 0.5; a clip
        // that takes off the left 40 device pixels then moves the source start by 20 and leaves 80
        // of its width.
        const double sx = source.width() / device.width();
        const double sy = source.height() / device.height();
        from = QRectF(source.x() + (shown.x() - device.x()) * sx, source.y() + (shown.y() - device.y()) * sy,
            shown.width() * sx, shown.height() * sy);
    }
    m_writer->Image(ToDevice(shown), image, from.toAlignedRect());
}

void EmfEngine::drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& offset)
{
    sync();
    if (!m_writer)
        return;
    // The tiles are laid out inside the image, which is cut to the page and the clip, so one
    // picture stands for the whole pattern.
    drawAsImage(m_transform.mapRect(target), [&](QPainter& p) { p.drawTiledPixmap(target, pixmap, offset); });
}

void EmfEngine::drawTextItem(const QPointF& origin, const QTextItem& textItem)
{
    sync();
    const QString text = textItem.text();
    if (!m_writer || m_pen.style() == Qt::NoPen || text.isEmpty())
        return;
    const QFont font = textItem.font();
    const QRectF logical(
        origin.x(), origin.y() - textItem.ascent(), textItem.width(), textItem.ascent() + textItem.descent());
    const QRectF bounds = m_transform.mapRect(logical);
    // Labels are fitted before they are drawn: one that crosses the clip's edge goes in whole.
    if (outsideClip(bounds))
        return;
    if (needsImage(true, false)) {
        drawAsImage(bounds, [&](QPainter& p) {
            p.setFont(font);
            p.drawText(origin, text);
        });
        return;
    }
    // A font sized in points reports a pixelSize of -1; 8 points at 600 dpi are 66.7 pixels.
    const double em = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_dpi / 72.0;
    QFont measured = font;
    measured.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    const QFontMetricsF metrics(measured);

    const QPointF at = m_transform.map(origin);
    // Subtracting the mapped origin takes out the translation and leaves the direction and length
    // of one logical unit along and across the line.
    const QPointF along = m_transform.map(origin + QPointF(1, 0)) - at;
    const QPointF across = m_transform.map(origin + QPointF(0, 1)) - at;
    const double scaleAlong = std::hypot(along.x(), along.y());
    const double scaleAcross = std::hypot(across.x(), across.y());
    // Counter-clockwise on paper, where y grows downwards.
    int escapement = static_cast<int>(std::lround(std::atan2(-along.y(), along.x()) * 1800.0 / M_PI));
    // Brings the angle, in tenths of a degree, into 0 to 3599: text running down the page has -900
    // and becomes 2700.
    escapement = ((escapement % 3600) + 3600) % 3600;

    EmfFont face;
    face.Family = font.family();
    // The height follows the scale across the line and the advances below follow the scale along
    // it, so text stretched one way keeps both measures.
    face.Height = std::max(1, static_cast<int>(std::lround(em * scaleAcross)));
    face.Weight = std::clamp(static_cast<int>(font.weight()), 100, 900);
    face.Italic = font.italic();
    face.Underline = font.underline();
    face.StrikeOut = font.strikeOut();
    face.Escapement = escapement;

    // Each character's advance as the painter laid the text out, so that a viewer with other
    // fonts keeps the text's width.
    std::vector<int> advances(static_cast<std::size_t>(text.size()), 0);
    long placed = 0;
    for (int i = 0; i < text.size(); ++i) {
        // The first half of a surrogate pair has no width of its own: its entry stays 0 and the
        // pair's full advance goes to the second half.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            continue;
        // Ends are rounded as measured from the start of the text, not width by width, so rounding
        // errors do not add up: three widths of 10.4 end at 10, 21 and 31 and give advances of 10,
        // 11 and 10.
        const long end = std::lround(metrics.horizontalAdvance(text.left(i + 1)) * scaleAlong);
        advances[static_cast<std::size_t>(i)] = static_cast<int>(end - placed);
        placed = end;
    }
    m_writer->SelectFont(face);
    m_writer->SetTextColor(m_pen.color());
    m_writer->Text(ToDevice(at), text, advances);
}

} // namespace gui
