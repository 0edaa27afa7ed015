/*
 * Checks the frame a box draws by grabbing it into an image and comparing single pixels with
 * palette colours, first without a caption in both the 3D and the flat style, then with a caption
 * that breaks the top line.
 */
#include "widgets/controls/bevelbox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QVBoxLayout>

#include "componenttestkit.h"

using namespace componenttest;

namespace {

// The fixed size makes 159 the last column and 59 the last row, which the pixel positions in the
// test rely on.
QImage paint(TBevelBox& box)
{
    box.resize(160, 60);
    return box.grab().toImage();
}

} // namespace

TEST(BevelBox, WithoutCaptionTheFrameStartsAtTheTop)
{
    TBevelBox box;
    EXPECT_EQ(box.FrameTop(), 0);
    const QImage image = paint(box);
    const QColor highlight = PaletteRgb(box, QPalette::Light);
    const QColor shadow = PaletteRgb(box, QPalette::Dark);
    // The 3D frame is a pair of lines, the dark one first and the light one a pixel further right
    // or down, on all four sides.
    EXPECT_EQ(image.pixelColor(50, 0), shadow);
    EXPECT_EQ(image.pixelColor(50, 1), highlight);
    EXPECT_EQ(image.pixelColor(0, 30), shadow);
    EXPECT_EQ(image.pixelColor(1, 30), highlight);
    EXPECT_EQ(image.pixelColor(158, 30), shadow); // one short of the right edge
    EXPECT_EQ(image.pixelColor(159, 30), highlight);
    EXPECT_EQ(image.pixelColor(50, 58), shadow);
    EXPECT_EQ(image.pixelColor(50, 59), highlight);

    box.SetCtl3D(false);
    // The first image is a snapshot, so the box is painted again. The flat frame is one pixel
    // wide: row 0 has its colour, row 1 does not.
    const QImage flat = paint(box);
    const QColor frame = PaletteRgb(box, QPalette::WindowText);
    EXPECT_EQ(flat.pixelColor(50, 0), frame);
    EXPECT_EQ(flat.pixelColor(159, 30), frame);
    EXPECT_NE(flat.pixelColor(50, 1), frame);
}

TEST(BevelBox, CaptionInterruptsTheTopLine)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new TBevelBox(QStringLiteral(" Параметры анализа "), &window);
    layout->addWidget(box);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(new QCheckBox(QStringLiteral("Отведение 1"), box));
    window.resize(200, 90);
    window.show();
    // The line runs through the middle of the caption's height: a font 16 pixels high puts it at
    // row 7.
    const int top = QFontMetrics(box->font()).height() / 2 - 1;
    EXPECT_EQ(box->FrameTop(), top);
    const QImage image = box->grab().toImage();
    const QColor shadow = PaletteRgb(*box, QPalette::Dark);
    EXPECT_EQ(image.pixelColor(4, top), shadow); // the frame left of the caption
    // A blank draws no pixels of its own, so the line is missing here only if the caption's whole
    // area is kept free of it.
    EXPECT_NE(image.pixelColor(9, top), shadow); // behind the caption's leading blank
    EXPECT_EQ(image.pixelColor(box->width() - 4, top), shadow);
    SaveScreenshot(window, QStringLiteral("bevelbox"));
}
