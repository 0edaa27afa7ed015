#pragma once

#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

namespace testsupport {

// Strokes and fills as the report painters use them: a dashed line, a rectangle filled with a
// gradient and an ellipse with a hatched brush, in the top left of a page. Leaves the black pen
// and the hatched brush set.
inline void PaintStrokesAndFills(QPainter& p)
{
    QPen dashed(QColor(10, 120, 10), 2.5);
    dashed.setDashPattern({ 3, 2, 1, 2 });
    p.setPen(dashed);
    p.drawLine(QPointF(5, 5), QPointF(300, 40));
    QLinearGradient gradient(QPointF(0, 50), QPointF(0, 150));
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::darkBlue);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(gradient);
    p.drawRect(QRectF(10, 50, 80, 100));
    p.setBrush(QBrush(Qt::red, Qt::BDiagPattern));
    p.drawEllipse(QRectF(100, 50, 60, 40));
}

} // namespace testsupport
