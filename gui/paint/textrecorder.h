#pragma once

#include <vector>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class QPicture;

namespace gui {

// A paint device that keeps only the texts drawn on it, each where the painter put it: what a
// page or a widget says, read back without rasterising it.
class TextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QPointF at;
        // The text's line, from its ascent to its descent, where it falls on the device.
        QRectF box;
        // The bounds of the painter's clip where the text was drawn, on the device; empty without one.
        QRectF clip;
    };

    TextRecorder(QSize pixels, double dpi);

    QPaintEngine* paintEngine() const override;
    const std::vector<Text>& texts() const { return m_texts; }

    // The texts of `picture` played on a device of `pixels` at `dpi`.
    static std::vector<Text> Read(const QPicture& picture, QSize pixels, double dpi);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(std::vector<Text>& texts);
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        // Shapes are not kept; the base class's fallbacks would call each other forever.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawPath(const QPainterPath&) override { }
        void drawLines(const QLineF*, int) override { }
        void drawRects(const QRectF*, int) override { }
        void drawEllipse(const QRectF&) override { }
        void drawPoints(const QPointF*, int) override { }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
        void drawTextItem(const QPointF& origin, const QTextItem& item) override;
        Type type() const override { return User; }

    private:
        std::vector<Text>& m_texts;
    };

    std::vector<Text> m_texts;
    Engine m_engine;
    QSize m_pixels;
    double m_dpi;
};

} // namespace gui
