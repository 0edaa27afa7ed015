#pragma once

// A page painted with everything the report painters use, for the tests of the page commands and
// for the prepared-report fuzz target's seeds.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPixmap>
#include <QPolygonF>

namespace gui::testing {

// A small two-colour image, half of it translucent.
inline QImage Checker()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgba(200, 30, 30, 255) : qRgba(20, 20, 220, 128));
    return image;
}

// A page using everything the report painters use: pens with dashes, gradients, textures,
// images, texts in two fonts, clips under a transform, opacity and a raster operation.
inline QPicture RichPage()
{
    QPicture picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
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
    p.setBrush(QBrush(Checker()));
    p.drawRect(QRectF(170, 50, 40, 40));
    p.drawImage(QRectF(220, 50, 32, 24), Checker());
    p.drawTiledPixmap(QRectF(260, 50, 40, 30), QPixmap::fromImage(Checker()));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    p.drawText(QPointF(10, 180), QStringLiteral("ЧСС 72 уд/мин"));
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    p.drawText(QPointF(10, 200), QStringLiteral("Желудочковая экстрасистола"));
    p.save();
    p.translate(150, 200);
    p.rotate(30);
    p.setClipRect(QRectF(-20, -20, 60, 30));
    p.setOpacity(0.6);
    p.fillRect(QRectF(-40, -40, 120, 120), QColor(250, 150, 0));
    p.restore();
    p.setClipRect(QRect(0, 220, 300, 60));
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.drawPolyline(QPolygonF({ QPointF(0, 230), QPointF(100, 270), QPointF(200, 225), QPointF(300, 260) }));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setClipping(false);
    QPainterPath path;
    path.moveTo(20, 300);
    path.cubicTo(60, 260, 100, 340, 140, 300);
    path.closeSubpath();
    p.drawPath(path);
    p.end();
    return picture;
}

} // namespace gui::testing
