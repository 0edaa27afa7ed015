#include "render/paperdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>

#include "foundation/ui/drawutils.h"
#include "platform/gui/report/reporttext.h"

namespace render {

namespace {

const gui::TextMeasure& paperMeasure()
{
    static const gui::TextMeasure measure(96.0);
    return measure;
}

} // namespace

int PaperTextWidth(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(paperMeasure().Width(font, text)));
}

int PaperTextHeight(const QFont& font)
{
    return static_cast<int>(std::ceil(paperMeasure().Metrics(font).height()));
}

void DrawPaperText(QPainter& p, int x, int y, const QString& text, const QColor& color)
{
    p.setPen(color);
    p.drawText(QPointF(x, y + paperMeasure().Metrics(p.font()).ascent()), text);
}

void DrawPaperLine(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color, int width)
{
    width = std::max(1, width);
    if (y1 == y2 || x1 == x2) {
        if (y1 == y2 && x1 != x2) {
            const int from = std::min(x1, x2 + (x2 < x1 ? 1 : 0));
            p.fillRect(QRect(from, y1 - width / 2, std::abs(x2 - x1), width), color);
        } else if (x1 == x2 && y1 != y2) {
            const int from = std::min(y1, y2 + (y2 < y1 ? 1 : 0));
            p.fillRect(QRect(x1 - width / 2, from, width, std::abs(y2 - y1)), color);
        }
        return;
    }
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(x1, y1, x2, y2);
}

void DrawPaperDots(QPainter& p, int x1, int y1, int x2, int y2, int step, int pen)
{
    if (pen < 2) {
        DrawDottedLine(p, x1, y1, x2, y2, step, Qt::black, pen);
        return;
    }
    QPen dashes(Qt::black, pen, Qt::CustomDashLine, Qt::FlatCap);
    dashes.setDashPattern({ 1.0, std::max(1.0, static_cast<double>(step) / pen - 1.0) });
    p.setPen(dashes);
    p.drawLine(x1, y1, x2, y2);
}

} // namespace render
