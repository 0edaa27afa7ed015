/*
 * Compares the two kinds of slider by the rectangle of their channel, then looks for the selection
 * highlight in the painted image. Changing the kind alters the thickness of the channel but keeps
 * its centre line.
 */
#include "widgets/controls/slider.h"

#include <gtest/gtest.h>

#include "componenttestkit.h"

using namespace componenttest;

TEST(Slider, SlenderChannelIsThinAndStandardIsWide)
{
    TSlider slider;
    slider.setRange(50, 200);
    slider.setValue(100);
    slider.resize(200, 30);
    EXPECT_EQ(slider.Kind(), TSlider::skSlender);
    const QRect slender = slider.ChannelRect();
    EXPECT_EQ(slender.height(), TSlider::kSlenderChannel);
    SaveScreenshot(slider, QStringLiteral("slider_slender"));

    slider.SetKind(TSlider::skStandard);
    slider.SetSelection(75, 150);
    const QRect standard = slider.ChannelRect();
    EXPECT_EQ(standard.height(), TSlider::kStandardChannel);
    EXPECT_GT(standard.height(), slender.height());
    EXPECT_EQ(standard.center().y(), slender.center().y());
    slider.setTickPosition(QSlider::TicksBelow);
    slider.setTickInterval(25);
    SaveScreenshot(slider, QStringLiteral("slider_standard"));

    // The selection is highlighted inside the wide channel only.
    const QImage image = slider.grab().toImage();
    const QColor highlight = PaletteRgb(slider, QPalette::Highlight);
    bool found = false;
    // Scans the centre row of the channel and stops at the first highlighted pixel, so the test
    // need not know where the selection begins.
    for (int x = standard.left(); x <= standard.right() && !found; ++x)
        found = image.pixelColor(x, standard.center().y()) == highlight;
    EXPECT_TRUE(found);

    // For a vertical slider the thickness of the channel is its width.
    TSlider vertical(Qt::Vertical);
    vertical.resize(30, 200);
    EXPECT_EQ(vertical.ChannelRect().width(), TSlider::kSlenderChannel);
}
