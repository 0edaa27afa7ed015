#include "gui/report/pagecommands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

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

class CommandReader
{
public:
    // The check: fields and load.
    explicit CommandReader(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
        , m_r(bytes)
    {
    }

    // The painting, with the images the decoding made.
    CommandReader(std::span<const uint8_t> bytes, QPainter& painter, const std::vector<QImage>& images)
        : m_bytes(bytes)
        , m_r(bytes)
        , m_painter(&painter)
        , m_images(&images)
    {
        m_base = painter.transform();
        const QPaintDevice* device = painter.device();
        if (device != nullptr && device->logicalDpiY() > 0)
            m_pointScale = ReferenceDpi() / device->logicalDpiY();
    }

    bool run()
    {
        while (m_r.ok() && m_over == PageLimit::None && m_r.remaining() > 0)
            command(static_cast<PageOp>(m_r.u8("command")));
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

    QPainterPath path()
    {
        const uint8_t rule = m_r.u8("fill rule");
        if (rule > Qt::WindingFill)
            bad("fill rule");
        const std::size_t n = count(m_r.u32("path elements"), 17, SIZE_MAX, "path elements");
        m_pathElements = static_cast<int64_t>(n);
        QPainterPath result;
        result.setFillRule(static_cast<Qt::FillRule>(rule));
        for (std::size_t i = 0; i < n && m_r.ok(); ++i) {
            const uint8_t type = m_r.u8("element");
            const QPointF p = point();
            switch (type) {
            case QPainterPath::MoveToElement:
                if (m_painter != nullptr)
                    result.moveTo(p);
                break;
            case QPainterPath::LineToElement:
                if (i == 0)
                    bad("element");
                if (m_painter != nullptr)
                    result.lineTo(p);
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
            m_filling = b.style() != Qt::NoBrush;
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
            // As a picture plays it: under the transform the painter had when the page began.
            if (m_painter && m_r.ok())
                m_painter->setTransform(t * m_base);
            break;
        }
        case PageOp::ClipEnabled: {
            const uint8_t on = m_r.u8("clip enabled");
            if (on > 1)
                bad("clip enabled");
            m_clipOn = on != 0;
            if (m_painter && m_r.ok())
                m_painter->setClipping(on != 0);
            break;
        }
        case PageOp::ClipRegion: {
            const uint8_t operation = clipOperation();
            const std::size_t n = count(m_r.u32("region rectangles"), 16, MaxRegionRects, "region rectangles");
            add(&PageLoad::ClipPoints, 4 * static_cast<int64_t>(n), PageMaxClipPoints, PageLimit::ClipPoints);
            setClip(operation, 4 * static_cast<int64_t>(n));
            QRegion region;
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
            }
            if (m_painter && m_r.ok())
                m_painter->setClipRegion(region, static_cast<Qt::ClipOperation>(operation));
            break;
        }
        case PageOp::ClipPath: {
            const uint8_t operation = clipOperation();
            const QPainterPath p = path();
            add(&PageLoad::ClipPoints, m_pathElements, PageMaxClipPoints, PageLimit::ClipPoints);
            setClip(operation, m_pathElements);
            if (m_painter && m_r.ok())
                m_painter->setClipPath(p, static_cast<Qt::ClipOperation>(operation));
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
            const QPainterPath p = path();
            add(&PageLoad::PathPoints, m_pathElements, PageMaxPathPoints, PageLimit::PathPoints);
            clipped(m_pathElements);
            if (m_filling)
                add(&PageLoad::FillPoints, m_pathElements, PageMaxFillPoints, PageLimit::FillPoints);
            if (m_painter && m_r.ok())
                m_painter->drawPath(p);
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
            clipped(static_cast<int64_t>(n));
            if (m_filling && mode != QPaintEngine::PolylineMode)
                add(&PageLoad::FillPoints, static_cast<int64_t>(n), PageMaxFillPoints, PageLimit::FillPoints);
            QPolygonF polygon;
            if (m_painter)
                polygon.reserve(static_cast<qsizetype>(n));
            for (std::size_t i = 0; i < n && m_r.ok(); ++i) {
                const QPointF p = point();
                if (m_painter)
                    polygon.append(p);
            }
            if (m_painter && m_r.ok())
                drawPolygon(polygon, static_cast<QPaintEngine::PolygonDrawMode>(mode));
            break;
        }
        case PageOp::Image: {
            const QRectF target = rect();
            const QRectF source = rect();
            const QImage picture = image();
            clipped(4);
            if (m_painter && m_r.ok())
                m_painter->drawImage(target, picture, source);
            break;
        }
        case PageOp::TiledImage: {
            const QRectF target = rect();
            const QPointF offset = point();
            const QImage tile = image();
            clipped(4);
            if (m_painter && m_r.ok())
                m_painter->drawTiledPixmap(target, QPixmap::fromImage(tile), offset);
            break;
        }
        case PageOp::Text: {
            const QPointF origin = point();
            const std::string text = m_r.lengthText(MaxTextBytes, "text");
            clipped(static_cast<int64_t>(text.size()));
            if (m_painter && m_r.ok())
                m_painter->drawText(origin, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            break;
        }
        default:
            bad("command");
        }
    }

    // The clip a drawing is cut against: a replacing clip is all of it, an intersecting one adds
    // its points to those of the clip it cuts.
    void setClip(uint8_t operation, int64_t points)
    {
        if (operation == Qt::NoClip) {
            m_clipPoints = 0;
            m_clipOn = false;
            return;
        }
        m_clipPoints = operation == Qt::IntersectClip ? m_clipPoints + points : points;
        m_clipOn = true;
    }

    // A drawing of `points` is cut against the clip in force on every scan line it covers.
    void clipped(int64_t points)
    {
        if (m_clipOn && m_clipPoints > 0)
            add(&PageLoad::ClippedPoints, m_clipPoints * (points + 1), PageMaxClippedPoints, PageLimit::ClippedPoints);
    }

    uint8_t clipOperation()
    {
        const uint8_t operation = m_r.u8("clip operation");
        if (operation > Qt::IntersectClip)
            bad("clip operation");
        return operation;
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
    bool m_filling = false; // a brush is set: paths and polygons are filled
    int64_t m_clipPoints = 0; // of the clip as set
    bool m_clipOn = false; // clipping is on: drawings are cut against that clip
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

PageLoad& PageLoad::operator+=(const PageLoad& other)
{
    ImagePixels += other.ImagePixels;
    PathPoints += other.PathPoints;
    FillPoints += other.FillPoints;
    ClipPoints += other.ClipPoints;
    ClippedPoints += other.ClippedPoints;
    return *this;
}

PageCheck CheckPageCommands(std::span<const uint8_t> bytes)
{
    PageCheck check;
    if (bytes.size() > PageCommandsMaxBytes) {
        check.Fault = { core::ByteError::TooLong, 0, "commands" };
        return check;
    }
    CommandReader reader(bytes);
    reader.run();
    check.Load = reader.load();
    check.Images = reader.takeImagePlaces();
    check.Fault = reader.fault();
    if (check.Fault.code == core::ByteError::None)
        check.Over = reader.over();
    return check;
}

std::shared_ptr<const PageCommands> PageCommands::Decode(std::span<const uint8_t> bytes)
{
    return Decode(bytes, CheckPageCommands(bytes));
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

void PageCommands::Paint(QPainter& painter) const
{
    painter.save();
    CommandReader(m_view, painter, m_images).run();
    painter.restore();
}

} // namespace gui
