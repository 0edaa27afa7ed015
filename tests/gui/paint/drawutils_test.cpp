#include "gui/paint/drawutils.h"

#include <functional>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QBuffer>
#include <QImage>
#include <QPaintEngine>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTransform>

#include <gtest/gtest.h>

#include "support/textrecorder.h"

namespace {

QImage canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QFont fixedFont()
{
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

// Columns that hold at least one pixel differing from the background.
std::vector<int> paintedColumns(const QImage& image, QColor background = Qt::white)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

} // namespace

TEST(DrawUtils, EllipsizeText)
{
    QImage image = canvas(10, 10);
    QPainter painter(&image);
    painter.setFont(fixedFont());
    const QFontMetrics fm(painter.font(), painter.device());
    const QString text = "Холтеровское мониторирование";
    const int w = fm.horizontalAdvance(text);

    EXPECT_EQ(EllipsizeText(painter, QRect(0, 0, w + 1, 20), text), text); // fits
    EXPECT_EQ(EllipsizeText(painter, QRect(0, 0, 0, 20), QString()), QString());
    EXPECT_EQ(EllipsizeText(painter, QRect(0, 0, 1, 20), text), QString("Х")); // first character alone

    const QString shortened = EllipsizeText(painter, QRect(0, 0, w / 2, 20), text);
    EXPECT_TRUE(shortened.endsWith(kEllipsisChar));
    EXPECT_LT(fm.horizontalAdvance(shortened), w / 2);
    // The longest prefix that fits with its ellipsis: one character more would not.
    const QString longer = text.left(shortened.size()) + kEllipsisChar;
    EXPECT_GE(fm.horizontalAdvance(longer), w / 2);
    // A text exactly as wide as the room must be shortened (it has to be strictly narrower).
    EXPECT_NE(EllipsizeText(painter, QRect(0, 0, w, 20), text), text);
}

TEST(DrawUtils, DrawTextInRectAlignments)
{
    for (const int alignment : { kAlignLeft, kAlignRight, kAlignCenter }) {
        QImage image = canvas(100, 20);
        {
            QPainter painter(&image);
            painter.setFont(fixedFont());
            painter.setPen(Qt::black);
            DrawTextInRect(painter, QRect(10, 0, 80, 20), "III", alignment);
        }
        const std::vector<int> columns = paintedColumns(image);
        ASSERT_FALSE(columns.empty());
        EXPECT_GE(columns.front(), 10); // clipped to the rectangle
        EXPECT_LE(columns.back(), 89);
        if (alignment == kAlignLeft) {
            EXPECT_LT(columns.front(), 20);
        }
        if (alignment == kAlignRight) {
            EXPECT_GT(columns.back(), 80);
        }
        if (alignment == kAlignCenter) {
            EXPECT_NEAR((columns.front() + columns.back()) / 2.0, 50, 6);
        }
    }
}

TEST(DrawUtils, ColouredLineAndFillLeaveThePainterAsItWas)
{
    QImage image = canvas(20, 20);
    QPainter painter(&image);
    painter.setPen(Qt::blue);
    painter.setBrush(Qt::green);
    DrawLineColored(painter, 0, 5, 19, 5, Qt::red);
    FillRectColored(painter, QRect(0, 10, 5, 5), Qt::black);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::green));
    painter.end();
    EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2, 12), QColor(Qt::black));
}

TEST(DrawUtils, CanvasStateSlot)
{
    QImage image = canvas(10, 10);
    QPainter painter(&image);
    painter.setPen(Qt::red);
    painter.setBrush(QBrush(Qt::yellow, Qt::Dense4Pattern));
    SaveCanvasState(painter);
    painter.setPen(Qt::blue);
    painter.setBrush(Qt::NoBrush);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    RestoreCanvasState(painter);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter.brush().style(), Qt::Dense4Pattern);
    EXPECT_FALSE(painter.font().bold());
    // A second restore after one save changes nothing.
    painter.setPen(Qt::green);
    RestoreCanvasState(painter);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
}

TEST(DrawUtils, ImageListGlyphReplacesTheBackground)
{
    QImage glyph(6, 8, QImage::Format_RGB32);
    glyph.fill(Qt::magenta);
    for (int y = 2; y < 6; ++y)
        glyph.setPixelColor(3, y, Qt::black);
    QVector<QImage> images { glyph };
    QImage image = canvas(40, 6);
    int width = -1;
    {
        QPainter painter(&image);
        painter.setBrush(Qt::cyan);
        DrawImageListGlyph(painter, QRect(0, 0, 40, 6), kAlignRight, images, 0, &width);
    }
    EXPECT_EQ(width, 6);
    EXPECT_EQ(image.pixelColor(40 - 6 - 1, 0), QColor(Qt::cyan)); // background became the brush
    EXPECT_EQ(image.pixelColor(40 - 6 - 1 + 3, 3), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(5, 3), QColor(Qt::white)); // nothing outside the glyph
    QPainter painter(&image);
    DrawImageListGlyph(painter, QRect(0, 0, 40, 6), kAlignLeft, images, 5, &width);
    EXPECT_EQ(width, 0);
}

TEST(DrawUtils, MiniHistogram)
{
    const std::vector<int> counts { 0, 5, 10 };
    QImage image = canvas(60, 30, Qt::black);
    {
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        painter.setFont(fixedFont());
        DrawMiniHistogram(painter, QRect(0, 0, 60, 30), counts, Qt::red);
    }
    // step = (60 - 16) / 3 = 14, held at 5: bars 4 wide, 1 apart, centred: first at (60 - 15) / 2.
    const std::vector<int> columns = paintedColumns(image, Qt::white);
    const std::vector<int> expected { 22, 23, 24, 25, 27, 28, 29, 30, 32, 33, 34, 35 };
    EXPECT_EQ(columns, expected);
    auto barHeight = [&](int x) {
        int h = 0;
        for (int y = 0; y < 30; ++y)
            h += image.pixelColor(x, y) == QColor(Qt::red);
        return h;
    };
    EXPECT_EQ(barHeight(22), 1); // a zero count still shows its base
    EXPECT_LT(barHeight(27), barHeight(32));

    // Too narrow for 2-pixel steps: only the fill.
    QImage narrow = canvas(21, 30, Qt::black);
    {
        QPainter painter(&narrow);
        painter.setBrush(Qt::white);
        DrawMiniHistogram(painter, QRect(0, 0, 21, 30), counts, Qt::red);
    }
    EXPECT_TRUE(paintedColumns(narrow, Qt::white).empty());
}

TEST(DrawUtils, SplitterGripHasNineteenSquares)
{
    QPalette palette;
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Dark, Qt::black);
    QImage image = canvas(6, 100, Qt::gray);
    {
        QPainter painter(&image);
        DrawSplitterGrip(painter, QRect(0, 0, 6, 100), false, palette);
    }
    int squares = 0;
    for (int y = 0; y < 100; ++y) {
        if (image.pixelColor(2, y) == QColor(Qt::black) && (y == 0 || image.pixelColor(2, y - 1) != QColor(Qt::black)))
            ++squares;
    }
    EXPECT_EQ(squares, 19);
}

TEST(DrawUtils, DottedLine)
{
    const QVector<QPoint> steps = LineStepPoints(0, 0, 5, 0);
    ASSERT_EQ(steps.size(), 5); // the end point is not visited
    EXPECT_EQ(steps.back(), QPoint(4, 0));

    QImage image = canvas(30, 5);
    {
        QPainter painter(&image);
        DrawDottedLine(painter, 0, 2, 29, 2, 4, Qt::black, 1);
    }
    const std::vector<int> columns = paintedColumns(image);
    EXPECT_EQ(columns, (std::vector<int> { 0, 4, 8, 12, 16, 20, 24, 28 }));

    QImage round = canvas(40, 11);
    {
        QPainter painter(&round);
        DrawDottedLine(painter, 5, 5, 30, 5, 10, Qt::black, 3);
    }
    // The first dot is round and 3 pixels across.
    int across = 0, high = 0;
    for (int x = 0; x < 10; ++x)
        across += round.pixelColor(x, 5) != QColor(Qt::white);
    for (int y = 0; y < 11; ++y)
        high += round.pixelColor(5, y) != QColor(Qt::white);
    EXPECT_EQ(across, 3);
    EXPECT_EQ(high, 3);
}

namespace {

// A device that counts the drawing commands it is given, as a vector device (a PDF, a metafile)
// would turn each into a record.
class CommandCounter : public QPaintDevice
{
public:
    CommandCounter()
        : m_engine(this)
    {
    }
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }
    int commands = 0;

protected:
    int metric(PaintDeviceMetric m) const override { return gui::testing::RecordingMetric(*this, m, 1000); }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(CommandCounter* owner)
            : QPaintEngine(AllFeatures)
            , m_owner(owner)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++m_owner->commands; }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++m_owner->commands; }
        void drawPath(const QPainterPath&) override { ++m_owner->commands; }
        void drawLines(const QLineF*, int) override { ++m_owner->commands; }
        void drawRects(const QRectF*, int) override { ++m_owner->commands; }
        void drawEllipse(const QRectF&) override { ++m_owner->commands; }
        void drawPoints(const QPointF*, int) override { ++m_owner->commands; }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
        {
            ++m_owner->commands;
        }
        Type type() const override { return User; }

    private:
        CommandCounter* m_owner;
    };
    Engine m_engine;
};

TEST(DrawUtils, DottedLineIsOneCommandOnAVectorDeviceAndKeepsItsDots)
{
    for (const int penWidth : { 1, 3, 4 }) {
        SCOPED_TRACE(penWidth);
        CommandCounter counter;
        {
            QPainter painter(&counter);
            DrawDottedLine(painter, 5, 5, 200, 5, 10, Qt::black, penWidth);
        }
        EXPECT_EQ(counter.commands, 1);

        // Recorded and played back, the dots are those drawn straight into an image.
        QImage direct = canvas(220, 12);
        {
            QPainter painter(&direct);
            DrawDottedLine(painter, 5, 5, 200, 5, 10, Qt::black, penWidth);
        }
        QPicture picture;
        {
            QPainter painter(&picture);
            DrawDottedLine(painter, 5, 5, 200, 5, 10, Qt::black, penWidth);
        }
        QImage played = canvas(220, 12);
        {
            QPainter painter(&played);
            picture.play(&painter);
        }
        EXPECT_EQ(played, direct);
        // Twenty dots from x = 5, ten pixels apart, each as wide as the pen.
        const std::vector<int> columns = paintedColumns(direct);
        ASSERT_EQ(static_cast<int>(columns.size()), 20 * penWidth);
        EXPECT_EQ(columns.front(), 5 - (penWidth - 1) / 2);
        EXPECT_EQ(columns.back(), 195 - (penWidth - 1) / 2 + penWidth - 1);
    }
}

// The report pictures draw their grids as dotted lines of 0.2 mm dots 0.6 mm apart, in device
// pixels of the printer's resolution: a page of them written as PDF is about as large at 1200 dpi
// as at 300, where dots built of pixel rows, each row filled apart, made it seven times larger.
TEST(DrawUtils, DottedLinesKeepTheirSizeInAPdfAtAnyResolution)
{
    const auto pdfBytes = [](int dpi) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(dpi);
        {
            QPainter painter(&writer);
            const double perMm = dpi / 25.4;
            const int pen = std::max(1, static_cast<int>(perMm * 0.2));
            for (int line = 0; line < 40; ++line) {
                const int x = static_cast<int>((10 + line * 4.5) * perMm);
                DrawDottedLine(painter, x, static_cast<int>(10 * perMm), x, static_cast<int>(280 * perMm), 3 * pen,
                    Qt::black, pen);
            }
        }
        return buffer.size();
    };
    const qint64 at300 = pdfBytes(300);
    EXPECT_LE(pdfBytes(600), at300 * 3 / 2);
    EXPECT_LE(pdfBytes(1200), at300 * 3 / 2);
}

namespace {

// A picture recorded by `draw`, replayed the way the report pages are: into a page picture
// under a transform, and that page into an image.
QImage playedThroughAPage(const std::function<void(QPainter&)>& draw, const QTransform& transform)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        draw(painter);
    }
    QPicture page;
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setTransform(transform);
        painter.drawPicture(0, 0, picture);
    }
    QImage image = canvas(260, 160);
    QPainter painter(&image);
    page.play(&painter);
    return image;
}

} // namespace

// FillRects covers exactly the pixels of fillRect called for each rectangle, directly and replayed
// through a page at the scales and the fractional offsets the pages use, whether it draws the
// rectangles as a row polygon (bars on a base line, dots down a line) or as they are.
TEST(DrawUtils, FillRectsCoversThePixelsOfOneFillPerRectangle)
{
    const std::vector<std::pair<const char*, QVector<QRect>>> cases = {
        { "bars",
            { { 10, 40, 4, 60 }, { 14, 20, 4, 80 }, { 18, 70, 4, 30 }, { 22, 70, 4, 30 }, { 30, 5, 4, 95 },
                { 38, 99, 4, 1 }, { 42, 50, 4, 50 } } },
        { "dots in a row", { { 5, 30, 2, 2 }, { 11, 30, 2, 2 }, { 17, 30, 2, 2 }, { 19, 30, 2, 2 } } },
        { "dots down a line", { { 50, 3, 2, 2 }, { 50, 9, 2, 2 }, { 50, 11, 3, 4 }, { 50, 40, 1, 7 } } },
        { "unordered", { { 30, 10, 4, 20 }, { 10, 10, 4, 20 } } },
        { "overlapping", { { 10, 10, 6, 20 }, { 14, 5, 6, 25 } } },
        { "scattered", { { 3, 4, 5, 6 }, { 40, 2, 7, 3 }, { 70, 60, 2, 9 } } },
        { "one", { { 7, 8, 9, 10 } } },
    };
    const QTransform transforms[] = { QTransform(), QTransform::fromTranslate(0.37, 0.81),
        QTransform(0.5, 0, 0, 0.5, 59.05, 37.3), QTransform(1.0013, 0, 0, 0.9987, 18.11, 15.2),
        QTransform(2, 0, 0, 2, 0.5, 0.5), QTransform(0.3333, 0, 0, 0.3333, 7.77, 9.1) };
    for (const auto& [name, rects] : cases) {
        SCOPED_TRACE(name);
        const auto oneByOne = [&rects = rects](QPainter& p) {
            for (const QRect& r : rects)
                p.fillRect(r, QColor(200, 0, 0));
        };
        const auto together = [&rects = rects](QPainter& p) { FillRects(p, rects, QColor(200, 0, 0)); };

        QImage direct = canvas(260, 160);
        QImage expected = canvas(260, 160);
        {
            QPainter painter(&direct);
            painter.setPen(QPen(Qt::blue, 3));
            painter.setBrush(Qt::green);
            FillRects(painter, rects, QColor(200, 0, 0));
            EXPECT_EQ(painter.pen(), QPen(Qt::blue, 3));
            EXPECT_EQ(painter.brush(), QBrush(Qt::green));
            QPainter reference(&expected);
            oneByOne(reference);
        }
        EXPECT_EQ(direct, expected);
        for (const QTransform& transform : transforms) {
            SCOPED_TRACE(testing::Message() << transform.m11() << " " << transform.dx() << " " << transform.dy());
            EXPECT_EQ(playedThroughAPage(together, transform), playedThroughAPage(oneByOne, transform));
        }
    }

    // A row of bars is a fraction of the rectangles' size in a picture.
    QVector<QRect> bars;
    for (int i = 0; i < 100; ++i)
        bars.append(QRect(4 * i, 10 + i % 7, 4, 90 - i % 7));
    QPicture asRow, asRects;
    {
        QPainter painter(&asRow);
        FillRects(painter, bars, Qt::black);
    }
    {
        QPainter painter(&asRects);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRects(bars.constData(), static_cast<int>(bars.size()));
    }
    EXPECT_LT(asRow.size() * 3, asRects.size());
}

// Dots of every pen width along both axes, either way: replayed from a picture they are the dots
// drawn straight into an image, each as many pixels across and down as the pen is wide.
TEST(DrawUtils, DottedLinesOfEveryWidthReplayAsDrawn)
{
    struct Line
    {
        int x1, y1, x2, y2;
    };
    const Line lines[] = { { 10, 40, 240, 40 }, { 240, 60, 10, 60 }, { 120, 5, 120, 150 }, { 150, 150, 150, 5 },
        { 10, 100, 200, 140 } };
    for (const int penWidth : { 1, 2, 3, 4 }) {
        for (const Line& line : lines) {
            SCOPED_TRACE(testing::Message() << "pen " << penWidth << " from " << line.x1 << "," << line.y1);
            const auto draw
                = [&](QPainter& p) { DrawDottedLine(p, line.x1, line.y1, line.x2, line.y2, 6, Qt::black, penWidth); };
            QImage direct = canvas(260, 160);
            {
                QPainter painter(&direct);
                draw(painter);
            }
            EXPECT_EQ(playedThroughAPage(draw, QTransform()), direct);
            if (line.y1 == line.y2) {
                int high = 0;
                for (int y = 0; y < direct.height(); ++y)
                    high += direct.pixelColor(line.x1, y) != QColor(Qt::white);
                EXPECT_EQ(high, penWidth);
            }
        }
    }
}

// The marks the pages invert over their pictures: through a painter they leave what the image forms
// leave, over a picture of many colours, also where the marks run past the image's edges, and a
// second pass puts the picture back.
TEST(DrawUtils, InvertedMarksThroughAPainterMatchTheImageForms)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
    const QColor pen(0, 120, 215);
    const QRect frames[] = { { 3, 4, 20, 12 }, { -5, -3, 60, 50 }, { 10, 10, 1, 8 }, { 7, 2, 2, 2 } };
    for (const QRect& frame : frames) {
        QImage byImage = picture.copy();
        XorFocusRect(byImage, frame);
        QImage byPainter = picture.copy();
        {
            QPainter painter(&byPainter);
            XorFocusRect(painter, frame);
        }
        EXPECT_EQ(byPainter, byImage) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        {
            QPainter painter(&byPainter);
            XorFocusRect(painter, frame);
        }
        EXPECT_EQ(byPainter, picture);
    }
    for (const int x : { 0, 17, 39, 40 }) {
        QImage byImage = picture.copy();
        QImage band(byImage.scanLine(5), byImage.width(), 20, byImage.bytesPerLine(), byImage.format());
        NotXorVerticalLine(band, x, pen);
        QImage byPainter = picture.copy();
        {
            QPainter painter(&byPainter);
            NotXorVerticalLine(painter, x, 5, 25, pen);
        }
        EXPECT_EQ(byPainter, byImage) << x;
    }
}

} // namespace
