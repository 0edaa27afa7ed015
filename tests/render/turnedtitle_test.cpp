#include "render/turnedtitle.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "render/paperdraw.h"

namespace {

struct Ink
{
    QRect box; // of every dark pixel
    int heaviestColumn = -1;
};

Ink inkOf(const QImage& image, int fromX, int toX)
{
    Ink ink;
    int most = 0;
    for (int x = fromX; x < toX; ++x) {
        int column = 0;
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                ink.box |= QRect(x, y, 1, 1);
                ++column;
            }
        if (column > most) {
            most = column;
            ink.heaviestColumn = x;
        }
    }
    return ink;
}

QImage painted(const QSize& size, const QFont& font, const QString& text)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    render::PaintTurnedTitle(painter, size, font, text);
    return image;
}

TEST(TurnedTitle, TwoLinesFlankTheMiddleReadingUpwardsAndCentredOnTheHeight)
{
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(20);
    const QSize size(60, 240);
    const int h = render::PaperTextHeight(font);
    const QImage image = painted(size, font, QStringLiteral("ТТТТ|ТТ"));
    const int firstLeft = h / 10 + size.width() / 2 - h;
    const int secondLeft = size.width() / 2 - h / 10;
    const Ink first = inkOf(image, 0, size.width() / 2);
    const Ink second = inkOf(image, size.width() / 2, size.width());
    ASSERT_FALSE(first.box.isEmpty());
    ASSERT_FALSE(second.box.isEmpty());
    EXPECT_GE(first.box.left(), firstLeft);
    EXPECT_LE(first.box.right(), firstLeft + h);
    EXPECT_GE(second.box.left(), secondLeft);
    EXPECT_LE(second.box.right(), secondLeft + h);
    // The longer line runs further; both stand in the middle of the height.
    EXPECT_GT(first.box.height(), second.box.height());
    EXPECT_NEAR(first.box.center().y(), size.height() / 2, 3);
    EXPECT_NEAR(second.box.center().y(), size.height() / 2, 3);
    // Reading upwards, the letters' tops face left: the crossbars of "Т" are the heaviest columns
    // and lie in the left half of each line.
    EXPECT_LT(first.heaviestColumn, first.box.center().x());
    EXPECT_LT(second.heaviestColumn, second.box.center().x());

    // A title of one line leaves the right half empty.
    const QImage single = painted(size, font, QStringLiteral("ТТТ"));
    EXPECT_TRUE(inkOf(single, size.width() / 2 + 3, size.width()).box.isEmpty());
}

} // namespace
