/*
 * Keeps a record of each text item painted and discards shapes and images. A QPainter opened on
 * the recorder gets its engine from paintEngine(), and that engine writes through a reference into
 * the recorder's own vector. Read returns a copy of that vector.
 */
#include "gui/paint/textrecorder.h"

#include <QPainter>
#include <QPicture>

#include "gui/paint/pagemetric.h"

namespace gui {

// AllFeatures keeps QPainter from emulating transforms itself, so drawTextItem has to apply them.
TextRecorder::Engine::Engine(std::vector<Text>& texts)
    : QPaintEngine(AllFeatures)
    , m_texts(texts)
{
}

void TextRecorder::Engine::drawTextItem(const QPointF& origin, const QTextItem& item)
{
    // The origin lies on the baseline: y 100 with ascent 12 and descent 3 gives a box from 88 to
    // 103 before mapping.
    const QRectF line(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
    const QPainter* drawing = painter();
    const QRectF clip = drawing != nullptr && drawing->hasClipping()
        ? drawing->transform().mapRect(drawing->clipBoundingRect())
        : QRectF();
    m_texts.push_back({ item.text(), state->transform().map(origin), state->transform().mapRect(line), clip });
}

TextRecorder::TextRecorder(QSize pixels, double dpi)
    : m_engine(m_texts)
    , m_pixels(pixels)
    , m_dpi(dpi)
{
}

QPaintEngine* TextRecorder::paintEngine() const
{
    return const_cast<Engine*>(&m_engine);
}

int TextRecorder::metric(PaintDeviceMetric metric) const
{
    return FixedPageMetric(metric, m_pixels, QSizeF(m_pixels) * 25.4 / m_dpi, m_dpi);
}

std::vector<TextRecorder::Text> TextRecorder::Read(const QPicture& picture, QSize pixels, double dpi)
{
    TextRecorder recorder(pixels, dpi);
    QPainter painter(&recorder);
    painter.drawPicture(0, 0, picture);
    painter.end();
    return recorder.m_texts;
}

} // namespace gui
