#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPicture>
#include <QPainter>
#include <QStringList>

namespace gui::testing {

// The metrics of a recording device of `size` x `size` pixels at 300 dpi: the test devices that
// only watch what a painter sends share them.
inline int RecordingMetric(const QPaintDevice& device, QPaintDevice::PaintDeviceMetric m, int size)
{
    switch (m) {
    case QPaintDevice::PdmWidth:
    case QPaintDevice::PdmHeight:
        return size;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
        return 300;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmNumColors:
        return 0x7fffffff;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return static_cast<int>(device.devicePixelRatioFScale());
    default:
        return 0;
    }
}

// A paint device that keeps the texts drawn on it, with their positions: what a page says,
// read back without a PDF tool.
class TextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QPointF at;
    };

    TextRecorder()
        : m_engine(this)
    {
    }

    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }
    const std::vector<Text>& texts() const { return m_texts; }
    static std::vector<Text> Read(const QPicture& picture)
    {
        TextRecorder recorder;
        QPainter painter(&recorder);
        painter.drawPicture(0, 0, picture);
        painter.end();
        return recorder.m_texts;
    }

    static QStringList Strings(const QPicture& picture)
    {
        QStringList out;
        for (const Text& t : Read(picture))
            out.append(t.text);
        return out;
    }

protected:
    int metric(PaintDeviceMetric m) const override { return RecordingMetric(*this, m, 10000); }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder* owner)
            : QPaintEngine(AllFeatures)
            , m_owner(owner)
        {
        }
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
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_owner->m_texts.push_back({ item.text(), state->transform().map(p) });
        }
        Type type() const override { return User; }

    private:
        TextRecorder* m_owner;
    };

    Engine m_engine;
    std::vector<Text> m_texts;
};

} // namespace gui::testing
