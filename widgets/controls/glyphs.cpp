/*
 * Draws small icons into transparent images and gives opaque pictures a mask by colour. The two
 * fold arrows share one pixel-by-pixel triangle routine, while the balloon icons are painted with
 * antialiased shapes.
 */
#include "widgets/controls/glyphs.h"

#include <QBitmap>
#include <QPainter>
#include <QPolygon>

namespace {

QImage blank(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before drawing.
    image.fill(Qt::transparent);
    return image;
}

// A filled triangle row by row, so that the 8-pixel pictures are crisp at any scale.
QImage triangle(bool pointingUp, const QColor& color)
{
    QImage image = blank(8);
    // Rows 2..5: widths 7, 5, 3, 1 pixels (pointing down) around column 3.
    for (int row = 0; row < 4; ++row) {
        // Row 0 gives half 3 and fills columns 0 to 6; row 3 gives half 0 and fills column 3
        // alone.
        const int half = 3 - row;
        const int y = pointingUp ? 5 - row : 2 + row;
        for (int x = 3 - half; x <= 3 + half; ++x)
            image.setPixelColor(x, y, color);
    }
    return image;
}

} // namespace

QImage CollapseCloseIcon()
{
    return triangle(true, QColor(128, 128, 128));
}

QImage CollapseOpenIcon()
{
    return triangle(false, QColor(0, 0, 0));
}

QImage BalloonIcon(BalloonIconKind kind)
{
    QImage image = blank(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font(QStringLiteral("Liberation Sans"));
    // A pixel size keeps the sign fitted to the 16-pixel image whatever the screen resolution.
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    switch (kind) {
    case BalloonIconKind::Error:
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(220, 30, 30));
        // The half-pixel offset centres the one-pixel outline on pixel centres, so it stays inside
        // the image.
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    case BalloonIconKind::Warning: {
        const QPolygonF shape { QPointF(8, 0.5), QPointF(15.5, 15), QPointF(0.5, 15) };
        p.setPen(QColor(120, 90, 0));
        p.setBrush(QColor(250, 200, 20));
        p.drawPolygon(shape);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 3, 16, 13), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("!"));
        break;
    }
    case BalloonIconKind::Info:
    default:
        p.setPen(QColor(0, 40, 120));
        p.setBrush(QColor(40, 100, 220));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    return image;
}

QPixmap WithAutoTransparency(const QPixmap& picture)
{
    // A null picture has no lower-left pixel to read, so it goes back as it is.
    if (picture.isNull() || picture.hasAlphaChannel())
        return picture;
    QPixmap out = picture;
    const QImage image = picture.toImage();
    const QColor key = image.pixelColor(0, image.height() - 1);
    // MaskInColor masks out matching pixels anywhere in the picture, not only those connected to
    // the corner.
    out.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
    return out;
}
