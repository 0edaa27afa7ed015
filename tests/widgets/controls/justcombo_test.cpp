/*
 * Checks how a combo box with selectable borders paints itself, by grabbing its picture and
 * comparing pixels. The borderless and bevelled styles are checked ring by ring from the outer
 * edge, the single border against a plain QComboBox. The comparison holds because fill gives both
 * boxes the same items, selection and size.
 */
#include "widgets/controls/justcombo.h"

#include <gtest/gtest.h>

#include "componenttestkit.h"

using namespace componenttest;

namespace {

void fill(QComboBox& combo)
{
    combo.addItems({ QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III") });
    combo.setCurrentIndex(1);
    combo.resize(120, 24);
}

// Compares the 8-bit values; the equality of QColor itself also looks at the colour model and the
// finer 16-bit components.
bool same(const QColor& a, const QColor& b)
{
    return a.rgb() == b.rgb();
}

// Tests a one-pixel rectangle lying inset pixels inside the edge. For a 120 by 24 image and an
// inset of 1 these are columns 1 and 118 and rows 1 and 22.
bool ringIs(const QImage& image, int inset, const QColor& color)
{
    const int w = image.width(), h = image.height();
    for (int x = inset; x < w - inset; ++x)
        if (!same(image.pixelColor(x, inset), color) || !same(image.pixelColor(x, h - 1 - inset), color))
            return false;
    for (int y = inset; y < h - inset; ++y)
        if (!same(image.pixelColor(inset, y), color) || !same(image.pixelColor(w - 1 - inset, y), color))
            return false;
    return true;
}

} // namespace

TEST(JustCombo, WithoutBorderTheOuterRingIsTheControlsColour)
{
    TJustCombo combo;
    fill(combo);
    EXPECT_EQ(combo.BorderStyle(), TJustCombo::bsNone);
    const QImage image = combo.grab().toImage();
    EXPECT_TRUE(ringIs(image, 0, combo.Color()));
    EXPECT_TRUE(ringIs(image, 1, combo.Color()));
    SaveScreenshot(combo, QStringLiteral("justcombo_none"));
}

TEST(JustCombo, SingleBorderLooksLikeAStandardComboBox)
{
    TJustCombo combo;
    fill(combo);
    combo.SetBorderStyle(TJustCombo::bsSingle);
    QComboBox standard;
    fill(standard);
    EXPECT_EQ(combo.grab().toImage(), standard.grab().toImage());
}

TEST(JustCombo, BevelKindDrawsItsOwnEdgeAndFlatButton)
{
    TJustCombo combo;
    fill(combo);
    combo.SetBevelKind(TBevelKind::bkFlat);
    combo.SetBevelCuts(TBevelCut::bvNone, TBevelCut::bvLowered);
    const QImage image = combo.grab().toImage();
    const QColor shadow = combo.palette().color(QPalette::Dark);
    EXPECT_TRUE(ringIs(image, 0, shadow)); // a flat one-pixel edge
    // The flat drop-down button at the right end, framed in the shadow colour.
    const int button = combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo) + 1;
    // Counted back from the last column, this is the button's left frame line, sampled at
    // mid-height. The next point lies two pixels further right, inside the frame, where the plain
    // button colour shows.
    EXPECT_TRUE(same(image.pixelColor(combo.width() - 1 - button, 12), shadow));
    EXPECT_TRUE(same(image.pixelColor(combo.width() - button + 1, 3), combo.palette().color(QPalette::Button)));
    SaveScreenshot(combo, QStringLiteral("justcombo_flat"));

    combo.SetBevelKind(TBevelKind::bkTile);
    combo.SetBevelCuts(TBevelCut::bvRaised, TBevelCut::bvLowered);
    SaveScreenshot(combo, QStringLiteral("justcombo_tile"));
}
