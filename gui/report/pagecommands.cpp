#include "gui/report/pagecommands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <optional>
#include <string>
#include <unordered_set>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPixmap>
#include <QTextItem>

#include "core/bytes.h"
#include "gui/report/nearpage.h"
#include "gui/report/reportunits.h"

namespace gui {
namespace {

enum class PageOp : uint8_t
{
    Pen = 1,
    Brush,
    BrushOrigin,
    Font,
    Background,
    BackgroundMode,
    Transform,
    ClipEnabled,
    ClipPath,
    ClipRegion,
    Hints,
    Composition,
    Opacity,
    Path = 20,
    Polygon,
    Image,
    TiledImage,
    Text,
};

// Bounds of a sound page. A page is at most a metre or two at 10,000 dpi; anything outside these
// is not a page of ours and could make the painting of it run for ever.
constexpr double MaxCoordinate = 1e6;
constexpr double MaxPenWidth = 1e4;
constexpr double MaxTransformElement = 1e6;
constexpr std::size_t MaxDashes = 64;
// A dash pattern shorter than this, stroked along a long line, is millions of dashes.
constexpr double MinDashTotal = 0.01;
constexpr std::size_t MaxGradientStops = 256;
constexpr std::size_t MaxRegionRects = 4096;
constexpr std::size_t MaxFamilyBytes = 256;
constexpr std::size_t MaxTextBytes = 64u << 10;
constexpr int MaxImageSide = 16384;
constexpr qint64 MaxImagePixels = 32ll << 20;
constexpr int MaxPixelFontSize = 20000;
constexpr double MaxPointFontSize = 2000;
constexpr uint32_t KnownHints = QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform
    | QPainter::VerticalSubpixelPositioning | QPainter::LosslessImageRendering | QPainter::NonCosmeticBrushPatterns;

bool Coordinate(double v)
{
    return std::isfinite(v) && std::abs(v) <= MaxCoordinate;
}

// ---------------------------------------------------------------------------------------------
// Writing. What is written stays within the bounds the reading checks, so that every page of ours
// reads back: a value beyond them (nothing a page shows) is brought to the nearest bound.

double Bounded(double v, double limit)
{
    return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0;
}

void PutColor(core::ByteWriter& w, const QColor& color)
{
    w.u32(color.rgba());
}

void PutCoordinate(core::ByteWriter& w, double v)
{
    w.f64(Bounded(v, MaxCoordinate));
}

void PutPoint(core::ByteWriter& w, const QPointF& p)
{
    PutCoordinate(w, p.x());
    PutCoordinate(w, p.y());
}

void PutRect(core::ByteWriter& w, const QRectF& r)
{
    const QRectF n = r.normalized();
    PutPoint(w, n.topLeft());
    PutCoordinate(w, n.width());
    PutCoordinate(w, n.height());
}

void PutTransform(core::ByteWriter& w, const QTransform& t)
{
    for (double v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() })
        w.f64(Bounded(v, MaxTransformElement));
}

void PutImage(core::ByteWriter& w, const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    w.u32(static_cast<uint32_t>(png.size()));
    w.bytes(std::span(reinterpret_cast<const uint8_t*>(png.constData()), static_cast<std::size_t>(png.size())));
}

void PutBrush(core::ByteWriter& w, const QBrush& brush)
{
    Qt::BrushStyle style = brush.style();
    QColor color = brush.color();
    const QGradient* gradient = brush.gradient();
    // The reports fill with linear gradients only; another gradient keeps its first colour.
    if ((style == Qt::RadialGradientPattern || style == Qt::ConicalGradientPattern) && gradient != nullptr) {
        style = Qt::SolidPattern;
        color = gradient->stops().isEmpty() ? QColor(Qt::black) : gradient->stops().front().second;
    }
    w.u8(static_cast<uint8_t>(style));
    PutColor(w, color);
    if (style == Qt::LinearGradientPattern) {
        const auto& linear = static_cast<const QLinearGradient&>(*gradient);
        PutPoint(w, linear.start());
        PutPoint(w, linear.finalStop());
        w.u8(static_cast<uint8_t>(linear.spread()));
        w.u8(static_cast<uint8_t>(linear.coordinateMode()));
        const QGradientStops stops = linear.stops();
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(stops.size()), MaxGradientStops);
        w.u16(static_cast<uint16_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            w.f64(std::clamp(Bounded(stops[static_cast<qsizetype>(i)].first, 1.0), 0.0, 1.0));
            PutColor(w, stops[static_cast<qsizetype>(i)].second);
        }
    } else if (style == Qt::TexturePattern) {
        PutImage(w, brush.textureImage());
    }
    PutTransform(w, brush.transform());
}

void PutPen(core::ByteWriter& w, const QPen& pen)
{
    w.u8(static_cast<uint8_t>(pen.style()));
    w.f64(std::abs(Bounded(pen.widthF(), MaxPenWidth)));
    PutBrush(w, pen.brush());
    w.u16(static_cast<uint16_t>(pen.capStyle()));
    w.u16(static_cast<uint16_t>(pen.joinStyle()));
    w.u8(pen.isCosmetic() ? 1 : 0);
    w.f64(std::abs(Bounded(pen.miterLimit(), 1000)));
    PutCoordinate(w, pen.dashOffset());
    const QList<qreal> dashes = pen.style() == Qt::CustomDashLine ? pen.dashPattern() : QList<qreal>();
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(dashes.size()), MaxDashes);
    w.u16(static_cast<uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        w.f64(std::abs(Bounded(dashes[static_cast<qsizetype>(i)], MaxCoordinate)));
}

void PutFont(core::ByteWriter& w, const QFont& font)
{
    w.lengthText(font.family().toUtf8().left(static_cast<qsizetype>(MaxFamilyBytes)).toStdString());
    const bool byPoints = font.pointSizeF() > 0;
    w.f64(byPoints ? std::min(font.pointSizeF(), MaxPointFontSize) : -1.0);
    w.i32(byPoints ? -1 : std::clamp(font.pixelSize(), 1, MaxPixelFontSize));
    w.u16(static_cast<uint16_t>(font.weight()));
    w.u8(static_cast<uint8_t>(font.style()));
    w.u16(static_cast<uint16_t>(font.stretch()));
    w.u8(font.kerning() ? 1 : 0);
}

void PutPath(core::ByteWriter& w, const QPainterPath& path)
{
    w.u8(static_cast<uint8_t>(path.fillRule()));
    w.u32(static_cast<uint32_t>(path.elementCount()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        w.u8(static_cast<uint8_t>(e.type));
        PutPoint(w, QPointF(e.x, e.y));
    }
}

// The paint engine that writes what a painter does as commands. It claims every feature, so the
// painter hands it the primitives and state as they are and emulates nothing.
class CommandEngine : public QPaintEngine
{
public:
    explicit CommandEngine(std::vector<uint8_t>& out)
        : QPaintEngine(AllFeatures)
        , m_w(out)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return static_cast<Type>(User + 0x50); }

    // The order is the one the state took: the transform before a clip set under it.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen) {
            op(PageOp::Pen);
            PutPen(m_w, state.pen());
        }
        if (dirty & DirtyBrush) {
            op(PageOp::Brush);
            PutBrush(m_w, state.brush());
        }
        if (dirty & DirtyBrushOrigin) {
            op(PageOp::BrushOrigin);
            PutPoint(m_w, state.brushOrigin());
        }
        if (dirty & DirtyBackground) {
            op(PageOp::Background);
            PutBrush(m_w, state.backgroundBrush());
        }
        if (dirty & DirtyBackgroundMode) {
            op(PageOp::BackgroundMode);
            m_w.u8(static_cast<uint8_t>(state.backgroundMode()));
        }
        if (dirty & DirtyTransform) {
            op(PageOp::Transform);
            PutTransform(m_w, state.transform());
        }
        if (dirty & DirtyClipEnabled) {
            op(PageOp::ClipEnabled);
            m_w.u8(state.isClipEnabled() ? 1 : 0);
        }
        if (dirty & DirtyClipRegion) {
            op(PageOp::ClipRegion);
            m_w.u8(static_cast<uint8_t>(state.clipOperation()));
            const QRegion region = state.clipRegion();
            const std::size_t count
                = std::min<std::size_t>(static_cast<std::size_t>(region.rectCount()), MaxRegionRects);
            m_w.u32(static_cast<uint32_t>(count));
            std::size_t written = 0;
            for (const QRect& r : region) {
                if (written++ == count)
                    break;
                m_w.i32(r.x());
                m_w.i32(r.y());
                m_w.i32(r.width());
                m_w.i32(r.height());
            }
        }
        if (dirty & DirtyClipPath) {
            op(PageOp::ClipPath);
            m_w.u8(static_cast<uint8_t>(state.clipOperation()));
            PutPath(m_w, state.clipPath());
        }
        if (dirty & DirtyHints) {
            op(PageOp::Hints);
            m_w.u32(static_cast<uint32_t>(state.renderHints().toInt()) & KnownHints);
        }
        if (dirty & DirtyCompositionMode) {
            op(PageOp::Composition);
            m_w.u8(static_cast<uint8_t>(state.compositionMode()));
        }
        if (dirty & DirtyOpacity) {
            op(PageOp::Opacity);
            m_w.f64(state.opacity());
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        op(PageOp::Path);
        PutPath(m_w, path);
    }

    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override
    {
        if (pointCount <= 0)
            return;
        op(PageOp::Polygon);
        m_w.u8(static_cast<uint8_t>(mode));
        m_w.u32(static_cast<uint32_t>(pointCount));
        for (int i = 0; i < pointCount; ++i)
            PutPoint(m_w, points[i]);
    }

    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF& target, const QImage& image, const QRectF& source, Qt::ImageConversionFlags) override
    {
        if (image.isNull())
            return;
        op(PageOp::Image);
        PutRect(m_w, target);
        PutRect(m_w, source);
        PutImage(m_w, image);
    }

    void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& offset) override
    {
        if (pixmap.isNull())
            return;
        op(PageOp::TiledImage);
        PutRect(m_w, target);
        PutPoint(m_w, offset);
        PutImage(m_w, pixmap.toImage());
    }

    // Texts stay texts, so that a printed or exported page keeps them as such. Decorations (lines
    // under or through) reach the engine as lines of their own and are not part of the font.
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        QFont font = item.font();
        font.setUnderline(false);
        font.setOverline(false);
        font.setStrikeOut(false);
        setFont(font);
        op(PageOp::Text);
        PutPoint(m_w, origin);
        m_w.lengthText(item.text().toUtf8().left(static_cast<qsizetype>(MaxTextBytes)).toStdString());
    }

private:
    void op(PageOp code) { m_w.u8(static_cast<uint8_t>(code)); }

    void setFont(const QFont& font)
    {
        if (m_font && *m_font == font)
            return;
        m_font = font;
        op(PageOp::Font);
        PutFont(m_w, font);
    }

    core::ByteWriter m_w;
    std::optional<QFont> m_font;
};

// A device with the metrics of a picture, so that fonts and sizes resolve as they did when the
// page was drawn.
class CommandDevice : public QPaintDevice
{
public:
    explicit CommandDevice(std::vector<uint8_t>& out)
        : m_engine(out)
    {
    }
    ~CommandDevice() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 1 << 20;
        case PdmWidthMM:
        case PdmHeightMM:
            return static_cast<int>((1 << 20) * 25.4 / m_reference.logicalDpiX());
        case PdmNumColors:
            return m_reference.colorCount();
        case PdmDepth:
            return m_reference.depth();
        case PdmDpiX:
            return m_reference.logicalDpiX();
        case PdmDpiY:
            return m_reference.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_reference.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_reference.physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    mutable CommandEngine m_engine;
    QPicture m_reference;
};

// A text with no run of more than 30 combining marks, the most any writing needs (Unicode's
// stream-safe text): a letter under thousands of them is shaped and drawn mark by mark, for
// seconds at a high zoom, and shows nothing more than under thirty.
QString StreamSafe(const QString& text)
{
    constexpr int MaxMarks = 30;
    QString out;
    int marks = 0;
    bool cut = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const QChar::Category category = QChar::category(c);
        const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing;
        marks = mark ? marks + 1 : 0;
        if (marks > MaxMarks)
            cut = true;
        else
            out.append(text.mid(i, length));
        i += length - 1;
    }
    return cut ? out : text;
}

// ---------------------------------------------------------------------------------------------
// Reading. Two passes read through the same code: the check (no painter, no image decoded, the
// load summed, the images' places noted) and the painting (with the images Decode made from those
// places, each once, as they are, so that they paint as a picture painted them).

// The resolution point sizes were taken at when the page was drawn (CommandDevice's).
double ReferenceDpi()
{
    static const double dpi = QPicture().logicalDpiY();
    return dpi;
}

// ---------------------------------------------------------------------------------------------
// Weighing. The work of painting a page is measured on the device the preview shows it on at
// 100 %, drawing by drawing, the way the toolkit's raster engine spends its time there (the
// weights were measured with bench/preparedreport; a unit is about a nanosecond of painting):
// - an antialiased fill records a cell for each pixel its outline passes on the device, rows
//   held in bands of a few hundred cells and at most 40 rows (a single row when it needs more);
//   for every band it looks at every edge again, walks each edge that reaches into the band over
//   all the rows of that edge, and the parts of all edges off the device. So a fill costs its
//   area, its cells, the squares of the crossings of its rows, and the band walks: a zigzag of
//   64 points filled across an A4 page takes a third of a second, one of 1,024 points twenty, a
//   curve reaching a kilometre off the page a quarter of a second;
// - a pen wider than a device pixel is stroked into an outline that is filled so, but for a
//   single solid line, rasterised as one over every pixel of its box; a thinner pen is drawn
//   pixel by pixel along the part of the line on the device, about twice as fast under a
//   rectangular clip;
// - a curve is flattened within its control points: it costs what its control polygon would;
// - a clip is filled into spans once, and every drawing under it is cut against the clip's
//   crossings on each row the drawing covers, but for a rectangle on the device, which the
//   engine cuts drawings against at once;
// - images and tiles cost their area on the device, glyphs their size squared;
// - a font the page has not asked for before is looked for among the system's fonts (and a
//   family no computer has falls back only after the whole search), whatever its size: printing
//   a page of a font change before each letter spends most of its time there, nearly a
//   millisecond a change, two hundred times what the letters cost. A font asked for again is
//   found in the toolkit's cache.
namespace weight {
constexpr double Drawing = 1500; // a text's or image's passage through the painter
constexpr double Shape = 300; // a path's or polygon's
constexpr double ShapeFill = 600; // and the setting up of its fill
constexpr double Curve = 150; // a curve flattened
constexpr double Segment = 10; // a line or curve piece handed to the engine
constexpr double ThinPixel = 20; // a pixel of a line one device pixel wide or thinner
constexpr double ThinPixelInRect = 10; // the same under a rectangular clip, which the engine cuts at once
constexpr double WideLinePixel = 50; // a pixel along a single line of a wide pen
constexpr double WideLineBoxPixel = 3; // and a pixel of its box
constexpr double FillPixel = 2; // a pixel filled with a plain colour
constexpr double PatternPixel = 6; // with a hatching
constexpr double GradientPixel = 4;
constexpr double TexturePixel = 8;
constexpr double FillRow = 5; // a row walked along an edge of a fill
constexpr double BandStep = 35; // a row walked again for one band of a fill
constexpr double BandEdge = 10; // an edge of a fill looked at again for one band
constexpr double RowCrossing = 0.2; // the squared crossings of a row of a fill
constexpr double ClipRow = 10; // a row of a clip's spans, set up
constexpr double ClippedCrossing = 25; // a crossing of the clip on a row of a drawing under it
constexpr double ImagePixel = 8; // a pixel of an image drawn, scaled or not
constexpr double TilePixel = 4; // a pixel of a tiled image
constexpr double Dash = 2000; // a dash of a wide pen, stroked as an outline of its own
constexpr double Glyph = 200;
constexpr double GlyphPixel = 6;
constexpr double NewFont = 800'000; // a font looked for among the system's fonts
constexpr double FontAgain = 1000; // a font found in the cache
// The cells a band of a fill holds at least (the raster pool of the engine), and the rows it
// spans at most.
constexpr double BandCells = 400;
constexpr double BandRows = 40;
} // namespace weight

// The painting of one page weighed on its device.
class PaintWeigher
{
public:
    explicit PaintWeigher(const PageDevice& device)
        : m_width(std::max(1.0, device.Pixels.width()))
        , m_height(std::max(1.0, device.Pixels.height()))
        , m_rows(static_cast<std::size_t>(std::ceil(m_height)))
        , m_scale(device.Scale)
        , m_shape(m_rows)
        , m_wide(m_rows)
    {
        setTransform(QTransform());
    }

    const std::array<double, PaintPartCount>& work() const { return m_work; }

    void setTransform(const QTransform& world)
    {
        m_device = world * QTransform::fromScale(m_scale, m_scale);
        // How much the transform stretches a length at most: a pen's width, a glyph's size.
        m_stretch = std::max(std::hypot(m_device.m11(), m_device.m12()), std::hypot(m_device.m21(), m_device.m22()));
        updatePen();
    }

    // A pen of `width` pixels of the page (of the device when cosmetic); `dashPeriod` is the length
    // of its dash pattern in pen widths, 0 for a solid line, and `dashes` the dashes of one period.
    void setPen(bool drawn, double width, bool cosmetic, double dashPeriod, int dashes)
    {
        m_penDrawn = drawn;
        m_penWidthSet = width;
        m_penCosmetic = cosmetic;
        m_dashPattern = dashPeriod;
        m_dashes = dashes;
        updatePen();
    }

    void setBrush(Qt::BrushStyle style)
    {
        m_fillPixel = style == Qt::NoBrush ? 0
            : style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern
                || style == Qt::ConicalGradientPattern
            ? weight::GradientPixel
            : style == Qt::TexturePattern                   ? weight::TexturePixel
            : style >= Qt::Dense1Pattern && style <= Qt::DiagCrossPattern ? weight::PatternPixel
                                                                           : weight::FillPixel;
    }

    // A font of `pixels` pixels of the page, told apart from the others by `key`.
    void setFont(double pixels, std::string key)
    {
        m_fontPixels = pixels;
        add(PaintPart::Texts, m_fonts.insert(std::move(key)).second ? weight::NewFont : weight::FontAgain);
    }

    // An outline, given point by point in the page's coordinates, to be drawn (closed when it is
    // filled) or set as the clip.
    void begin(bool closed, bool clip)
    {
        m_closed = closed || clip;
        m_shaped = clip || (closed && m_fillPixel > 0);
        m_stroked = !clip && m_penDrawn;
        m_shape.clear();
        m_wide.clear();
        m_length = 0;
        m_cells = 0;
        m_segments = 0;
        m_curves = 0;
        m_subpaths = 0;
        m_axisAligned = true;
        m_open = false;
        m_top = m_left = std::numeric_limits<double>::infinity();
        m_bottom = m_right = -std::numeric_limits<double>::infinity();
    }
    void moveTo(const QPointF& p)
    {
        closeSubpath();
        m_start = m_at = m_device.map(p);
        m_open = true;
        ++m_subpaths;
        include(m_at);
    }
    void lineTo(const QPointF& p)
    {
        const QPointF to = m_device.map(p);
        edge(m_at, to);
        m_at = to;
    }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& end)
    {
        // Flattened into pieces whose number grows with the curve's size, as the engine does.
        const QPointF p0 = m_at;
        const QPointF p1 = m_device.map(c1);
        const QPointF p2 = m_device.map(c2);
        const QPointF p3 = m_device.map(end);
        const double size = L1(p1 - p0) + L1(p2 - p1) + L1(p3 - p2);
        const int pieces = static_cast<int>(std::clamp(std::ceil(std::sqrt(size / 4)), 1.0, 64.0));
        m_curves += 1;
        for (int i = 1; i <= pieces; ++i) {
            const double t = static_cast<double>(i) / pieces;
            const double u = 1 - t;
            const QPointF to = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
            edge(m_at, to);
            m_at = to;
        }
    }

    // The outline drawn with the pen and the brush in force.
    void draw()
    {
        closeSubpath();
        if (m_shaped) {
            fill(PaintPart::Fills, m_fillPixel, m_shape, boxArea(0));
            add(PaintPart::Fills, weight::ShapeFill);
        }
        if (m_stroked)
            stroke();
        clipped(m_top, m_bottom, m_stroked ? m_penWidth / 2 : 0);
        add(PaintPart::Lines, weight::Shape + weight::Segment * m_segments + weight::Curve * m_curves);
    }

    // The outline set as the clip, or cut from the clip in force.
    void clip(uint8_t operation)
    {
        closeSubpath();
        setClip(operation, true);
    }

    // A clip region of rectangles of the page's coordinates.
    void clipRegion(uint8_t operation, const std::vector<QRectF>& rects)
    {
        begin(true, true);
        for (const QRectF& r : rects)
            corners(r);
        // Rectangles are united one by one, each against all before it, and become the clip's spans
        // as they are, with no outline filled.
        const double n = static_cast<double>(rects.size());
        add(PaintPart::Clips, weight::Segment * n * n);
        closeSubpath();
        setClip(operation, false);
    }

    void clipEnabled(bool on) { m_clipOn = on && !m_clip.empty(); }

    void image(const QRectF& target, bool tiled)
    {
        begin(false, false);
        corners(target);
        add(PaintPart::Images, weight::Drawing + (tiled ? weight::TilePixel : weight::ImagePixel) * boxArea(0));
        clipped(m_top, m_bottom, 0);
    }

    // A text of `glyphs` glyphs from `origin` on its base line.
    void text(const QPointF& origin, std::size_t glyphs)
    {
        const double size = m_fontPixels * m_stretch;
        const double side = std::min(size, std::max(m_width, m_height));
        add(PaintPart::Texts,
            weight::Drawing + static_cast<double>(glyphs) * (weight::Glyph + weight::GlyphPixel * side * side));
        const QPointF at = m_device.map(origin);
        clipped(at.y() - size, at.y() + size, 0);
    }

private:
    // The edges of an outline as a fill meets them: the crossings of each row of the device and
    // the rows walked.
    class Edges
    {
    public:
        explicit Edges(std::size_t rows)
            : m_crossings(rows + 1, 0)
        {
        }

        // An edge from `top` to `bottom`, which crosses the rows from `from` to `to` of the device.
        void add(double top, double bottom, std::size_t from, std::size_t to)
        {
            const double walk = bottom - top + 1;
            Count += 1;
            Walked += walk;
            WalkedRows += walk * static_cast<double>(to - from);
            Off += std::max(0.0, walk - 1 - static_cast<double>(to - from));
            if (from < to) {
                m_crossings[from] += 1;
                m_crossings[to] -= 1;
                First = std::min(First, from);
                Last = std::max(Last, to);
            }
        }

        // The crossings of each row from First to Last, in turn; the rows are left clear.
        template<class Row>
        void rows(Row&& row)
        {
            double running = 0;
            for (std::size_t r = First; r < Last; ++r) {
                running += m_crossings[r];
                m_crossings[r] = 0;
                row(r, running);
            }
            if (First < Last)
                m_crossings[Last] = 0;
            First = m_crossings.size();
            Last = 0;
        }

        void clear()
        {
            rows([](std::size_t, double) {});
            Count = Walked = WalkedRows = Off = 0;
        }

        double Count = 0;
        double Walked = 0; // rows along the edges, on and off the device
        double WalkedRows = 0; // the same, each times the device rows the edge crosses
        double Off = 0; // rows along the edges off the device
        std::size_t First = SIZE_MAX;
        std::size_t Last = 0;

    private:
        std::vector<double> m_crossings; // +1 where an edge begins, -1 below where it ends
    };

    static double L1(const QPointF& d) { return std::abs(d.x()) + std::abs(d.y()); }

    void add(PaintPart part, double amount) { m_work[static_cast<std::size_t>(part)] += amount; }

    void updatePen()
    {
        m_penWidth = m_penCosmetic ? std::max(m_penWidthSet, 1.0) : m_penWidthSet * m_stretch;
        m_penWide = m_penWidth > 1.0;
        m_dashPeriod = m_dashPattern * std::max(m_penWidth, 1.0);
    }

    void include(const QPointF& p)
    {
        const double x = std::clamp(p.x(), 0.0, m_width);
        const double y = std::clamp(p.y(), 0.0, m_height);
        m_left = std::min(m_left, x);
        m_right = std::max(m_right, x);
        m_top = std::min(m_top, y);
        m_bottom = std::max(m_bottom, y);
    }

    void edge(const QPointF& a, const QPointF& b)
    {
        m_segments += 1;
        m_length += L1(b - a);
        m_axisAligned = m_axisAligned && (a.x() == b.x() || a.y() == b.y());
        const double ax = std::clamp(a.x(), 0.0, m_width);
        const double bx = std::clamp(b.x(), 0.0, m_width);
        const double ay = std::clamp(a.y(), 0.0, m_height);
        const double by = std::clamp(b.y(), 0.0, m_height);
        m_cells += std::abs(bx - ax) + std::abs(by - ay) + 1;
        include(b);
        const double top = std::min(a.y(), b.y());
        const double bottom = std::max(a.y(), b.y());
        if (m_shaped) {
            const auto [from, to] = rows(top, bottom);
            m_shape.add(top, bottom, from, to);
        }
        if (m_stroked && m_penWide) {
            // A wide pen's outline runs along both sides of the edge.
            const double half = m_penWidth / 2;
            const auto [from, to] = rows(top - half, bottom + half);
            m_wide.add(top - half, bottom + half, from, to);
            m_wide.add(top - half, bottom + half, from, to);
        }
    }

    void closeSubpath()
    {
        if (m_open && m_closed && m_at != m_start)
            edge(m_at, m_start);
        m_at = m_start;
    }

    void corners(const QRectF& r)
    {
        moveTo(r.topLeft());
        lineTo(r.topRight());
        lineTo(r.bottomRight());
        lineTo(r.bottomLeft());
        m_closed = true;
        closeSubpath();
    }

    // The area of the outline's box on the device, grown by `margin` on each side.
    double boxArea(double margin) const
    {
        if (m_right < m_left)
            return 0;
        const double w = std::min(m_right - m_left + 2 * margin, m_width);
        const double h = std::min(m_bottom - m_top + 2 * margin, m_height);
        return w * h;
    }

    // The rows of the device from `top` to `bottom`, clamped to it.
    std::pair<std::size_t, std::size_t> rows(double top, double bottom) const
    {
        const double from = std::clamp(std::floor(top), 0.0, static_cast<double>(m_rows));
        const double to = std::clamp(std::ceil(bottom), 0.0, static_cast<double>(m_rows));
        return { static_cast<std::size_t>(from), static_cast<std::size_t>(std::max(from, to)) };
    }

    // An outline of `edges` filled antialiased, each device pixel costing `pixel`; with a clip
    // set, the crossings of its rows taken into the clip.
    void fill(PaintPart part, double pixel, Edges& edges, double area, std::vector<double>* clip = nullptr,
        bool filled = true)
    {
        const std::size_t first = edges.First;
        double most = 0;
        double squares = 0;
        double rowsReached = 0;
        double sum = 0;
        edges.rows([&](std::size_t r, double crossings) {
            most = std::max(most, crossings);
            squares += crossings * crossings;
            rowsReached += 1;
            if (clip != nullptr) {
                sum += crossings;
                (*clip)[r + 1] += sum;
            }
        });
        if (clip != nullptr && sum > 0) {
            // The rows below the outline keep the sum of its crossings.
            for (std::size_t r = first + static_cast<std::size_t>(rowsReached) + 1; r <= m_rows; ++r)
                (*clip)[r] += sum;
        }
        // A band holds the pool's cells, or twice a row's when they are more. Each band walks the
        // edges that reach into it, and the parts off the device of all.
        const double band
            = std::min(weight::BandRows, std::max(weight::BandCells, 2 * most) / std::max(most, 1.0));
        const double bands = std::ceil(rowsReached / band);
        const double bandSteps = edges.WalkedRows / band + edges.Walked + edges.Off * bands;
        const double count = edges.Count;
        const double walked = edges.Walked;
        edges.clear();
        if (!filled) {
            add(part, rowsReached + weight::Segment * m_cells);
            return;
        }
        add(part,
            pixel * area + weight::FillRow * walked + weight::BandStep * bandSteps
                + weight::BandEdge * bands * count + weight::RowCrossing * squares + rowsReached
                + weight::Segment * m_cells);
    }

    // The outline stroked with the pen in force.
    void stroke()
    {
        const double dashes = m_dashPeriod > 0 ? m_length / m_dashPeriod * m_dashes : 0;
        if (!m_penWide) {
            const double pixel = m_clipOn && m_clipRect ? weight::ThinPixelInRect : weight::ThinPixel;
            add(PaintPart::Lines, pixel * m_cells + weight::Segment * dashes);
            return;
        }
        if (m_segments == 1 && dashes == 0) {
            // A single solid line is rasterised as one, however wide, and the engine walks every
            // pixel of its box: a thin slanting line across the page costs as much as filling
            // the page.
            m_wide.clear();
            add(PaintPart::Fills, weight::WideLineBoxPixel * boxArea(m_penWidth / 2) + weight::WideLinePixel * m_cells);
            return;
        }
        const double area = std::min(boxArea(m_penWidth / 2), 2 * m_length * m_penWidth + 1);
        // Filled as an outline along both sides of the line, with the ends of each dash.
        add(PaintPart::Fills, dashes * (weight::Dash + 4 * (m_penWidth + 1) * weight::Segment));
        fill(PaintPart::Fills, weight::FillPixel, m_wide, area);
    }

    // The outline becomes the clip (filled into spans when `filled`), or is cut from it.
    void setClip(uint8_t operation, bool filled)
    {
        if (operation == Qt::NoClip) {
            m_shape.clear();
            m_clip.clear();
            m_clipOn = false;
            m_clipRect = false;
            return;
        }
        if (operation != Qt::IntersectClip || m_clip.empty())
            m_clip.assign(m_rows + 1, 0);
        // The crossings of each row, summed from the top, so that a drawing finds those of its
        // rows at once.
        // A rectangle on the device, alone or cut from another, stays a rectangle the engine cuts
        // every drawing against at once.
        const bool rectangle
            = m_axisAligned && m_subpaths == 1 && m_segments <= 4 && m_device.type() <= QTransform::TxScale;
        m_clipRect = rectangle && (operation == Qt::ReplaceClip || !m_clipOn || m_clipRect);
        fill(PaintPart::Clips, 0, m_shape, 0, &m_clip, filled);
        add(PaintPart::Clips, weight::Drawing + weight::ClipRow * static_cast<double>(m_rows));
        m_clipOn = true;
    }

    // A drawing over the rows from `top` to `bottom` (grown by `margin`) is cut against the clip.
    void clipped(double top, double bottom, double margin)
    {
        if (!m_clipOn || m_clipRect || !(top <= bottom))
            return;
        const auto [from, to] = rows(top - margin, bottom + margin);
        add(PaintPart::Clips, weight::ClippedCrossing * (m_clip[to] - m_clip[from]) + static_cast<double>(to - from));
    }

    const double m_width;
    const double m_height;
    const std::size_t m_rows;
    const double m_scale;
    QTransform m_device; // from the page's pixels to the device's
    double m_stretch = 1;
    bool m_penDrawn = true;
    double m_penWidthSet = 1;
    bool m_penCosmetic = false;
    double m_dashPattern = 0;
    int m_dashes = 0;
    double m_penWidth = 1; // on the device
    bool m_penWide = false;
    double m_dashPeriod = 0; // on the device
    double m_fillPixel = 0;
    double m_fontPixels = 12;
    std::unordered_set<std::string> m_fonts; // the fonts asked for so far
    std::vector<double> m_clip; // the crossings of the clip in force, summed from the top row
    bool m_clipOn = false;
    bool m_clipRect = false; // the clip in force is a rectangle on the device
    std::array<double, PaintPartCount> m_work {};
    // The outline being weighed.
    bool m_closed = false;
    bool m_shaped = false; // filled, or set as the clip
    bool m_stroked = false;
    Edges m_shape;
    Edges m_wide; // of a wide pen's outline
    double m_length = 0; // along its edges, on and off the device
    double m_cells = 0; // the pixels its edges pass on the device
    double m_segments = 0;
    double m_curves = 0;
    int m_subpaths = 0;
    bool m_axisAligned = true; // every edge runs along a row or a column of the device
    bool m_open = false;
    QPointF m_start;
    QPointF m_at;
    double m_top = 0;
    double m_bottom = 0;
    double m_left = 0;
    double m_right = 0;
};

class CommandReader
{
public:
    // The check: fields and load, the painting weighed on `device`.
    CommandReader(std::span<const uint8_t> bytes, const PageDevice& device)
        : m_bytes(bytes)
        , m_r(bytes)
        , m_weigher(std::in_place, device)
    {
    }

    // The painting, with the images the decoding made, until the deadline.
    CommandReader(std::span<const uint8_t> bytes, QPainter& painter, const std::vector<QImage>& images,
        const PaintDeadline& deadline, const QRectF& page)
        : m_bytes(bytes)
        , m_r(bytes)
        , m_painter(&painter)
        , m_images(&images)
        , m_deadline(&deadline)
    {
        m_base = painter.transform();
        if (page.isValid())
            m_page = painter.deviceTransform().mapRect(page);
        else if (const QPaintDevice* device = painter.device(); device != nullptr && device->width() > 0)
            m_page = QRectF(0, 0, device->width(), device->height());
        const QPaintDevice* device = painter.device();
        if (device != nullptr && device->logicalDpiY() > 0)
            m_pointScale = ReferenceDpi() / device->logicalDpiY();
    }

    // False when the list is unsound, over a bound, or stopped by the deadline.
    bool run()
    {
        std::size_t replayed = 0;
        while (m_r.ok() && m_over == PageLimit::None && m_r.remaining() > 0) {
            if (m_deadline != nullptr && (m_deadline->Passed() || replayed++ == m_deadline->Commands))
                return false;
            command(static_cast<PageOp>(m_r.u8("command")));
            weighed();
        }
        return m_r.ok() && m_over == PageLimit::None;
    }

    const core::ByteFault& fault() const { return m_r.fault(); }
    PageLimit over() const { return m_over; }
    const PageLoad& load() const { return m_load; }
    std::vector<PageCheck::ImagePlace> takeImagePlaces() { return std::move(m_imagePlaces); }

private:
    void bad(std::string_view field) { m_r.fail(core::ByteError::Invalid, field); }

    // Adds to the page's load; past a bound the reading stops there.
    void add(int64_t PageLoad::*part, int64_t amount, int64_t limit, PageLimit over)
    {
        m_load.*part += amount;
        if (m_load.*part > limit && m_over == PageLimit::None)
            m_over = over;
    }

    // Takes the weighed painting into the load; past its bound the reading stops there.
    void weighed()
    {
        if (!m_weigher)
            return;
        int64_t drawing = 0;
        PaintPart part = PaintPart::Lines;
        for (std::size_t i = 0; i < PaintPartCount; ++i) {
            const double work = m_weigher->work()[i];
            const int64_t before = m_load.Painting[i];
            m_load.Painting[i] = work < 4e18 ? static_cast<int64_t>(work) : int64_t(4e18);
            if (m_load.Painting[i] - before > drawing) {
                drawing = m_load.Painting[i] - before;
                part = static_cast<PaintPart>(i);
            }
        }
        if (drawing > m_load.DrawingWork) {
            m_load.DrawingWork = drawing;
            m_load.DrawingPart = part;
        }
        if (m_over != PageLimit::None)
            return;
        if (drawing > PageMaxDrawingWork)
            m_over = PageLimit::DrawingWork;
        else if (m_load.PaintWork() > PageMaxPaintWork)
            m_over = PageLimit::PaintWork;
    }

    double coordinate(std::string_view field)
    {
        const double v = m_r.f64(field);
        if (!Coordinate(v))
            bad(field);
        return v;
    }

    QPointF point()
    {
        const double x = coordinate("x");
        return QPointF(x, coordinate("y"));
    }

    QRectF rect()
    {
        const QPointF at = point();
        const double w = coordinate("width");
        const double h = coordinate("height");
        if (w < 0 || h < 0)
            bad("rectangle");
        return QRectF(at.x(), at.y(), w, h);
    }

    QColor color() { return QColor::fromRgba(m_r.u32("colour")); }

    QTransform transform()
    {
        std::array<double, 6> m {};
        for (double& v : m) {
            v = m_r.f64("transform");
            if (!std::isfinite(v) || std::abs(v) > MaxTransformElement)
                bad("transform");
        }
        return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    }

    // A count of items of at least `itemBytes` each that the remaining bytes can hold.
    std::size_t count(std::size_t value, std::size_t itemBytes, std::size_t limit, std::string_view field)
    {
        if (value > limit || value > m_r.remaining() / itemBytes)
            bad(field);
        return m_r.ok() ? value : 0;
    }

    // The check takes an image's size from its header and notes where it lies; the painting takes
    // it from the images Decode made.
    QImage image()
    {
        const uint32_t length = m_r.u32("image length");
        if (length == 0 || length > m_r.remaining())
            bad("image length");
        if (!m_r.ok())
            return {};
        const std::size_t at = m_r.position();
        m_r.skip(length, "image");
        if (m_painter != nullptr) {
            if (m_nextImage >= m_images->size()) {
                bad("image");
                return {};
            }
            return (*m_images)[m_nextImage++];
        }
        QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(m_bytes.data() + at), length);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > MaxImageSide || size.height() > MaxImageSide
            || qint64(size.width()) * size.height() > MaxImagePixels) {
            bad("image size");
            return {};
        }
        add(&PageLoad::ImagePixels, qint64(size.width()) * size.height(), PageMaxImagePixels, PageLimit::ImagePixels);
        m_imagePlaces.push_back({ at, length, size });
        return {};
    }
    QBrush brush()
    {
        const uint8_t style = m_r.u8("brush style");
        const QColor c = color();
        QBrush result;
        if (style <= Qt::DiagCrossPattern) {
            result = QBrush(c, static_cast<Qt::BrushStyle>(style));
        } else if (style == Qt::LinearGradientPattern) {
            const QPointF start = point();
            const QPointF stop = point();
            QLinearGradient gradient(start, stop);
            const uint8_t spread = m_r.u8("gradient spread");
            const uint8_t mode = m_r.u8("gradient mode");
            if (spread > QGradient::RepeatSpread || mode > QGradient::ObjectMode)
                bad("gradient");
            const std::size_t n = count(m_r.u16("gradient stops"), 12, MaxGradientStops, "gradient stops");
            QGradientStops stops;
            for (std::size_t i = 0; i < n && m_r.ok(); ++i) {
                const double at = m_r.f64("stop");
                if (!(at >= 0 && at <= 1))
                    bad("stop");
                stops.append({ at, color() });
            }
            if (!m_r.ok())
                return {};
            gradient.setSpread(static_cast<QGradient::Spread>(spread));
            gradient.setCoordinateMode(static_cast<QGradient::CoordinateMode>(mode));
            gradient.setStops(stops);
            result = QBrush(gradient);
        } else if (style == Qt::TexturePattern) {
            const QImage texture = image();
            if (m_r.ok())
                result = QBrush(texture);
        } else {
            bad("brush style");
        }
        const QTransform t = transform();
        if (m_r.ok())
            result.setTransform(t);
        return result;
    }

    QPen pen()
    {
        const uint8_t style = m_r.u8("pen style");
        const double width = m_r.f64("pen width");
        const QBrush b = brush();
        const uint16_t cap = m_r.u16("pen cap");
        const uint16_t join = m_r.u16("pen join");
        const uint8_t cosmetic = m_r.u8("pen cosmetic");
        const double miter = m_r.f64("miter limit");
        const double offset = m_r.f64("dash offset");
        const std::size_t n = count(m_r.u16("dashes"), 8, MaxDashes, "dashes");
        QList<qreal> dashes;
        double total = 0;
        for (std::size_t i = 0; i < n && m_r.ok(); ++i) {
            const double d = m_r.f64("dash");
            if (!(d >= 0 && d <= MaxCoordinate))
                bad("dash");
            total += d;
            dashes.append(d);
        }
        if (style > Qt::CustomDashLine || !(width >= 0 && width <= MaxPenWidth)
            || (cap != Qt::FlatCap && cap != Qt::SquareCap && cap != Qt::RoundCap)
            || (join != Qt::MiterJoin && join != Qt::BevelJoin && join != Qt::RoundJoin && join != Qt::SvgMiterJoin)
            || cosmetic > 1 || !(miter >= 0 && miter <= 1000) || !Coordinate(offset)
            || (style == Qt::CustomDashLine) != (n > 0) || (n > 0 && (n % 2 != 0 || total < MinDashTotal)))
            bad("pen");
        if (!m_r.ok())
            return {};
        if (m_weigher) {
            // The built-in patterns in pen widths: dash 4, dot 1, gaps 2.
            static constexpr std::array<std::pair<double, int>, 6> Patterns { { { 0, 0 }, { 0, 0 }, { 6, 1 },
                { 3, 1 }, { 9, 2 }, { 12, 3 } } };
            const auto [period, perPeriod] = style == Qt::CustomDashLine
                ? std::pair<double, int>(total, static_cast<int>(n / 2))
                : Patterns[style];
            m_weigher->setPen(style != Qt::NoPen, width, cosmetic != 0, period, perPeriod);
        }
        QPen result(b, width, static_cast<Qt::PenStyle>(style), static_cast<Qt::PenCapStyle>(cap),
            static_cast<Qt::PenJoinStyle>(join));
        result.setCosmetic(cosmetic != 0);
        result.setMiterLimit(miter);
        if (n > 0)
            result.setDashPattern(dashes);
        result.setDashOffset(offset);
        return result;
    }

    QFont font()
    {
        const std::string family = m_r.lengthText(MaxFamilyBytes, "font family");
        const double pointSize = m_r.f64("point size");
        const int32_t pixelSize = m_r.i32("pixel size");
        const uint16_t weight = m_r.u16("weight");
        const uint8_t style = m_r.u8("font style");
        const uint16_t stretch = m_r.u16("stretch");
        const uint8_t kerning = m_r.u8("kerning");
        const bool byPoints = pointSize > 0 && pointSize <= MaxPointFontSize && pixelSize == -1;
        const bool byPixels = pointSize == -1.0 && pixelSize >= 1 && pixelSize <= MaxPixelFontSize;
        if ((!byPoints && !byPixels) || weight < 1 || weight > 1000 || style > QFont::StyleOblique || stretch > 4000
            || kerning > 1)
            bad("font");
        if (!m_r.ok())
            return {};
        if (m_weigher) {
            std::string key = family;
            for (const double field : { pointSize, static_cast<double>(pixelSize), static_cast<double>(weight),
                     static_cast<double>(style), static_cast<double>(stretch) })
                key += '\0' + std::to_string(field);
            m_weigher->setFont(byPoints ? pointSize * ReferenceDpi() / 72 : pixelSize, std::move(key));
        }
        QFont result(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
        if (byPoints)
            result.setPointSizeF(pointSize * m_pointScale);
        else
            result.setPixelSize(pixelSize);
        result.setWeight(static_cast<QFont::Weight>(weight));
        result.setStyle(static_cast<QFont::Style>(style));
        result.setStretch(stretch);
        result.setKerning(kerning != 0);
        return result;
    }

    // A path drawn, or set as the clip.
    QPainterPath path(bool clip)
    {
        const uint8_t rule = m_r.u8("fill rule");
        if (rule > Qt::WindingFill)
            bad("fill rule");
        const std::size_t n = count(m_r.u32("path elements"), 17, SIZE_MAX, "path elements");
        m_pathElements = static_cast<int64_t>(n);
        if (m_weigher)
            m_weigher->begin(true, clip);
        QPainterPath result;
        result.setFillRule(static_cast<Qt::FillRule>(rule));
        for (std::size_t i = 0; i < n && m_r.ok(); ++i) {
            const uint8_t type = m_r.u8("element");
            const QPointF p = point();
            switch (type) {
            case QPainterPath::MoveToElement:
                if (m_painter != nullptr)
                    result.moveTo(p);
                else if (m_r.ok())
                    m_weigher->moveTo(p);
                break;
            case QPainterPath::LineToElement:
                if (i == 0)
                    bad("element");
                if (m_painter != nullptr)
                    result.lineTo(p);
                else if (m_r.ok())
                    m_weigher->lineTo(p);
                break;
            case QPainterPath::CurveToElement: {
                // A curve takes its two further points from the two data elements after it.
                if (i == 0 || i + 2 >= n)
                    bad("curve");
                QPointF data[2];
                for (QPointF& d : data) {
                    if (m_r.u8("element") != QPainterPath::CurveToDataElement)
                        bad("curve");
                    d = point();
                }
                i += 2;
                if (m_painter != nullptr && m_r.ok())
                    result.cubicTo(p, data[0], data[1]);
                else if (m_r.ok())
                    m_weigher->curveTo(p, data[0], data[1]);
                break;
            }
            default:
                bad("element");
            }
        }
        return result;
    }

    void command(PageOp code)
    {
        switch (code) {
        case PageOp::Pen: {
            const QPen p = pen();
            if (m_painter && m_r.ok())
                m_painter->setPen(p);
            break;
        }
        case PageOp::Brush: {
            const QBrush b = brush();
            if (m_weigher && m_r.ok())
                m_weigher->setBrush(b.style());
            if (m_painter && m_r.ok())
                m_painter->setBrush(b);
            break;
        }
        case PageOp::BrushOrigin: {
            const QPointF p = point();
            if (m_painter && m_r.ok())
                m_painter->setBrushOrigin(p);
            break;
        }
        case PageOp::Font: {
            const QFont f = font();
            if (m_painter && m_r.ok())
                m_painter->setFont(f);
            break;
        }
        case PageOp::Background: {
            const QBrush b = brush();
            if (m_painter && m_r.ok())
                m_painter->setBackground(b);
            break;
        }
        case PageOp::BackgroundMode: {
            const uint8_t mode = m_r.u8("background mode");
            if (mode > Qt::OpaqueMode)
                bad("background mode");
            if (m_painter && m_r.ok())
                m_painter->setBackgroundMode(static_cast<Qt::BGMode>(mode));
            break;
        }
        case PageOp::Transform: {
            const QTransform t = transform();
            if (m_weigher && m_r.ok())
                m_weigher->setTransform(t);
            // As a picture plays it: under the transform the painter had when the page began.
            if (m_painter && m_r.ok())
                m_painter->setTransform(t * m_base);
            break;
        }
        case PageOp::ClipEnabled: {
            const uint8_t on = m_r.u8("clip enabled");
            if (on > 1)
                bad("clip enabled");
            if (m_weigher && m_r.ok())
                m_weigher->clipEnabled(on != 0);
            if (m_painter && m_r.ok())
                m_painter->setClipping(on != 0);
            break;
        }
        case PageOp::ClipRegion: {
            const uint8_t operation = clipOperation();
            const std::size_t n = count(m_r.u32("region rectangles"), 16, MaxRegionRects, "region rectangles");
            QRegion region;
            std::vector<QRectF> rects;
            for (std::size_t i = 0; i < n && m_r.ok(); ++i) {
                std::array<int32_t, 4> v {};
                for (int32_t& x : v) {
                    x = m_r.i32("region");
                    if (std::abs(static_cast<int64_t>(x)) > static_cast<int64_t>(MaxCoordinate))
                        bad("region");
                }
                if (v[2] < 0 || v[3] < 0)
                    bad("region");
                if (m_painter && m_r.ok())
                    region += QRect(v[0], v[1], v[2], v[3]);
                else if (m_r.ok())
                    rects.emplace_back(v[0], v[1], v[2], v[3]);
            }
            if (m_painter && m_r.ok())
                m_painter->setClipRegion(region, static_cast<Qt::ClipOperation>(operation));
            else if (m_r.ok())
                m_weigher->clipRegion(operation, rects);
            break;
        }
        case PageOp::ClipPath: {
            const uint8_t operation = clipOperation();
            const QPainterPath p = path(true);
            if (m_painter && m_r.ok())
                m_painter->setClipPath(p, static_cast<Qt::ClipOperation>(operation));
            else if (m_r.ok())
                m_weigher->clip(operation);
            break;
        }
        case PageOp::Hints: {
            const uint32_t hints = m_r.u32("hints");
            if ((hints & ~KnownHints) != 0)
                bad("hints");
            if (m_painter && m_r.ok()) {
                m_painter->setRenderHints(QPainter::RenderHints::fromInt(static_cast<int>(KnownHints)), false);
                m_painter->setRenderHints(QPainter::RenderHints::fromInt(static_cast<int>(hints)), true);
            }
            break;
        }
        case PageOp::Composition: {
            const uint8_t mode = m_r.u8("composition");
            if (mode > QPainter::RasterOp_NotDestination)
                bad("composition");
            if (m_painter && m_r.ok())
                m_painter->setCompositionMode(static_cast<QPainter::CompositionMode>(mode));
            break;
        }
        case PageOp::Opacity: {
            const double opacity = m_r.f64("opacity");
            if (!(opacity >= 0 && opacity <= 1))
                bad("opacity");
            if (m_painter && m_r.ok())
                m_painter->setOpacity(opacity);
            break;
        }
        case PageOp::Path: {
            const QPainterPath p = path(false);
            add(&PageLoad::PathPoints, m_pathElements, PageMaxPathPoints, PageLimit::PathPoints);
            if (m_painter && m_r.ok())
                drawNearPage(p.controlPointRect(), true, [&] { return p; }, [&] { m_painter->drawPath(p); });
            else if (m_r.ok())
                m_weigher->draw();
            break;
        }
        case PageOp::Polygon: {
            const uint8_t mode = m_r.u8("polygon mode");
            if (mode > QPaintEngine::PolylineMode)
                bad("polygon mode");
            const std::size_t n = count(m_r.u32("points"), 16, SIZE_MAX, "points");
            if (n == 0)
                bad("points");
            add(&PageLoad::PathPoints, static_cast<int64_t>(n), PageMaxPathPoints, PageLimit::PathPoints);
            QPolygonF polygon;
            if (m_painter)
                polygon.reserve(static_cast<qsizetype>(n));
            else if (m_r.ok())
                m_weigher->begin(mode != QPaintEngine::PolylineMode, false);
            for (std::size_t i = 0; i < n && m_r.ok(); ++i) {
                const QPointF p = point();
                if (m_painter)
                    polygon.append(p);
                else if (!m_r.ok())
                    break;
                else if (i == 0)
                    m_weigher->moveTo(p);
                else
                    m_weigher->lineTo(p);
            }
            if (m_painter && m_r.ok()) {
                const auto drawMode = static_cast<QPaintEngine::PolygonDrawMode>(mode);
                const bool filled = drawMode != QPaintEngine::PolylineMode;
                const auto outline = [&] {
                    QPainterPath p;
                    p.setFillRule(drawMode == QPaintEngine::OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
                    p.addPolygon(polygon);
                    if (filled)
                        p.closeSubpath();
                    return p;
                };
                drawNearPage(polygon.boundingRect(), filled, outline, [&] { drawPolygon(polygon, drawMode); });
            }
            else if (m_r.ok())
                m_weigher->draw();
            break;
        }
        case PageOp::Image: {
            const QRectF target = rect();
            const QRectF source = rect();
            const QImage picture = image();
            if (m_painter && m_r.ok())
                m_painter->drawImage(target, picture, source);
            else if (m_r.ok())
                m_weigher->image(target, false);
            break;
        }
        case PageOp::TiledImage: {
            const QRectF target = rect();
            const QPointF offset = point();
            const QImage tile = image();
            if (m_painter && m_r.ok())
                m_painter->drawTiledPixmap(target, QPixmap::fromImage(tile), offset);
            else if (m_r.ok())
                m_weigher->image(target, true);
            break;
        }
        case PageOp::Text: {
            const QPointF origin = point();
            const std::string text = m_r.lengthText(MaxTextBytes, "text");
            if (m_painter && m_r.ok())
                m_painter->drawText(
                    origin, StreamSafe(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
            else if (m_r.ok())
                m_weigher->text(origin,
                    static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                        [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; })));
            break;
        }
        default:
            bad("command");
        }
    }

    uint8_t clipOperation()
    {
        const uint8_t operation = m_r.u8("clip operation");
        if (operation > Qt::IntersectClip)
            bad("clip operation");
        return operation;
    }

    // A drawing inside the rectangle around the page is painted as it is, one reaching beyond it
    // cut to it (nearpage.h).
    template<class Outline, class AsIs>
    void drawNearPage(const QRectF& bounds, bool filled, Outline outline, AsIs asIs)
    {
        if (!m_page.isValid()) {
            asIs();
            return;
        }
        // A drawing that reaches a little past the page, as a chart's line under its clip may, is
        // painted as it is, so that a page of ours shows as it was prepared: only one reaching a
        // page's size beyond it is cut.
        const QRectF keep = NearPage(*m_painter, m_page);
        const double far = std::max(m_page.width(), m_page.height());
        if (InsideNearPage(*m_painter, bounds, keep.adjusted(-far, -far, far, far)))
            asIs();
        else
            DrawPathNearPage(*m_painter, outline(), filled, keep);
    }

    void drawPolygon(const QPolygonF& polygon, QPaintEngine::PolygonDrawMode mode)
    {
        switch (mode) {
        case QPaintEngine::OddEvenMode:
            m_painter->drawPolygon(polygon, Qt::OddEvenFill);
            break;
        case QPaintEngine::WindingMode:
            m_painter->drawPolygon(polygon, Qt::WindingFill);
            break;
        case QPaintEngine::ConvexMode:
            m_painter->drawConvexPolygon(polygon);
            break;
        case QPaintEngine::PolylineMode:
            m_painter->drawPolyline(polygon);
            break;
        }
    }

    std::span<const uint8_t> m_bytes;
    core::ByteReader m_r;
    QPainter* m_painter = nullptr;
    std::vector<PageCheck::ImagePlace> m_imagePlaces; // the check's
    const std::vector<QImage>* m_images = nullptr;
    std::size_t m_nextImage = 0;
    double m_pointScale = 1.0;
    QTransform m_base; // the painter's transform when the painting began
    int64_t m_pathElements = 0; // of the path read last
    std::optional<PaintWeigher> m_weigher; // the check's
    const PaintDeadline* m_deadline = nullptr; // the painting's
    QRectF m_page; // the painting's page on the device
    PageLoad m_load;
    PageLimit m_over = PageLimit::None;
};

} // namespace

std::vector<uint8_t> PageCommandBytes(const QPicture& picture)
{
    std::vector<uint8_t> out;
    CommandDevice device(out);
    QPainter painter(&device);
    painter.drawPicture(0, 0, picture);
    painter.end();
    return out;
}

PageDevice PageDevice::Preview(QSizeF units, double dpi)
{
    PageDevice device;
    device.Scale = dpi > 0 ? kDesignDpi / dpi : 1.0;
    device.Pixels = QSizeF(ToDevice(units.width(), kDesignDpi), ToDevice(units.height(), kDesignDpi));
    return device;
}

PageDevice DefaultPageDevice()
{
    return PageDevice::Preview(QSizeF(kA4Width, kA4Height), kNoPrinterDpi);
}

int64_t PageLoad::PaintWork() const
{
    int64_t sum = 0;
    for (int64_t part : Painting)
        sum = part > INT64_MAX - sum ? INT64_MAX : sum + part;
    return sum;
}

PaintPart PageLoad::Heaviest() const
{
    return static_cast<PaintPart>(std::max_element(Painting.begin(), Painting.end()) - Painting.begin());
}

PageLoad& PageLoad::operator+=(const PageLoad& other)
{
    if (other.DrawingWork > DrawingWork) {
        DrawingWork = other.DrawingWork;
        DrawingPart = other.DrawingPart;
    }
    ImagePixels += other.ImagePixels;
    PathPoints += other.PathPoints;
    for (std::size_t i = 0; i < PaintPartCount; ++i)
        Painting[i] = Painting[i] > INT64_MAX - other.Painting[i] ? INT64_MAX : Painting[i] + other.Painting[i];
    return *this;
}

PageCheck CheckPageCommands(std::span<const uint8_t> bytes, const PageDevice& device)
{
    PageCheck check;
    if (bytes.size() > PageCommandsMaxBytes) {
        check.Over = PageLimit::Bytes;
        return check;
    }
    CommandReader reader(bytes, device);
    reader.run();
    check.Load = reader.load();
    check.Images = reader.takeImagePlaces();
    check.Fault = reader.fault();
    if (check.Fault.code == core::ByteError::None)
        check.Over = reader.over();
    return check;
}

std::shared_ptr<const PageCommands> PageCommands::Decode(std::span<const uint8_t> bytes, const PageDevice& device)
{
    return Decode(bytes, CheckPageCommands(bytes, device));
}

std::shared_ptr<const PageCommands> PageCommands::Decode(
    std::span<const uint8_t> bytes, const PageCheck& check, std::shared_ptr<const void> keeper)
{
    if (!check.Sound())
        return nullptr;
    std::shared_ptr<PageCommands> commands(new PageCommands);
    commands->m_images.reserve(check.Images.size());
    for (const PageCheck::ImagePlace& place : check.Images) {
        if (place.Offset > bytes.size() || place.Length > bytes.size() - place.Offset)
            return nullptr;
        QByteArray data = QByteArray::fromRawData(
            reinterpret_cast<const char*>(bytes.data() + place.Offset), static_cast<qsizetype>(place.Length));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImage decoded = QImageReader(&buffer, "png").read();
        if (decoded.isNull() || decoded.size() != place.Size)
            return nullptr;
        commands->m_images.push_back(std::move(decoded));
    }
    if (keeper != nullptr) {
        commands->m_keeper = std::move(keeper);
        commands->m_view = bytes;
    } else {
        commands->m_bytes.assign(bytes.begin(), bytes.end());
        commands->m_view = commands->m_bytes;
    }
    commands->m_load = check.Load;
    return commands;
}

PaintDeadline PaintDeadline::After(
    std::chrono::steady_clock::duration span, const std::atomic<bool>* abandoned, Clock now)
{
    PaintDeadline deadline { now() + span, abandoned };
    deadline.Now = now;
    return deadline;
}

bool PaintDeadline::Passed() const
{
    if (Abandoned != nullptr && Abandoned->load(std::memory_order_relaxed))
        return true;
    return Until != std::chrono::steady_clock::time_point::max() && Now() >= Until;
}

bool PageCommands::Paint(QPainter& painter, const PaintDeadline& deadline, const QRectF& page) const
{
    painter.save();
    const bool whole = CommandReader(m_view, painter, m_images, deadline, page).run();
    painter.restore();
    return whole;
}

} // namespace gui
