#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QBrush>
#include <QFont>
#include <QPaintEngine>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include "gui/emfwriter.h"

namespace gui {

// The paint engine of EmfDevice: turns what a painter draws into metafile records in the device's
// pixels. Geometry goes in as vectors, clipped here against the bounding rectangle of the
// painter's clip (the format's writer has no clip of its own); text goes in as text, turned by its
// font's escapement, dropped when wholly outside the clip and written whole when it crosses the
// clip's edge. What the records cannot express (gradients and patterns other than hatches,
// half-transparent colours, opacity, turned or mirrored images, tiled pixmaps, other composition
// modes) goes in as an image of its area at the device's resolution, composed on white.
class EmfEngine : public QPaintEngine
{
public:
    EmfEngine();
    ~EmfEngine() override;

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;

    void drawLines(const QLineF* lines, int lineCount) override;
    void drawRects(const QRectF* rects, int rectCount) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPath(const QPainterPath& path) override;
    void drawPoints(const QPointF* points, int pointCount) override;
    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override;
    void drawImage(
        const QRectF& target, const QImage& image, const QRectF& source, Qt::ImageConversionFlags flags) override;
    void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& offset) override;
    void drawTextItem(const QPointF& origin, const QTextItem& textItem) override;

    Type type() const override { return static_cast<Type>(User + 0x45); }

private:
    void sync();
    bool outsideClip(const QRectF& deviceBounds) const;
    bool insideClip(const QRectF& deviceBounds) const;
    bool needsImage(bool stroke, bool fill) const;
    EmfPen devicePen() const;
    QRectF strokeBounds(const QRectF& deviceBounds) const;
    void strokePolyline(const QPolygonF& devicePoints);
    void fillPolygons(const std::vector<QPolygonF>& devicePolygons, bool winding, bool outline);
    void drawAsImage(const QRectF& deviceBounds, const std::function<void(QPainter&)>& paint);

    std::optional<EmfWriter> m_writer;
    QSize m_pixels;
    double m_dpi = 0;
    QPen m_pen;
    QBrush m_brush;
    QPointF m_brushOrigin;
    QFont m_font;
    QTransform m_transform;
    std::optional<QRectF> m_clip; // device pixels
    bool m_transformDirty = true;
    bool m_clipDirty = true;
    Qt::BGMode m_backgroundMode = Qt::TransparentMode;
    QBrush m_background;
    double m_opacity = 1.0;
    QPainter::CompositionMode m_composition = QPainter::CompositionMode_SourceOver;
    QPainter::RenderHints m_hints;
};

} // namespace gui
