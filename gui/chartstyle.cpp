/*
 * Turns the chart's font and pen settings into Qt objects sized in chart pixels. Positive font
 * heights and the layout's text measurements both go through one shared reference image, so the
 * screen's resolution has no part in them.
 */
#include "gui/chartstyle.h"

#include <cmath>

#include <QImage>

#include "gui/paint/colormath.h"

namespace gui {

namespace {

const QPaintDevice* ReferenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // QImage holds its resolution in dots per metre: 96 / 0.0254 rounds to 3780.
        const int dotsPerMeter = static_cast<int>(std::lround(kChartDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

} // namespace

TChartFont TChartFont::OfPoints(const QString& family, int points)
{
    TChartFont font;
    font.Family = family;
    font.Points = points;
    return font;
}

TChartFont TChartFont::OfHeight(const QString& family, int height)
{
    TChartFont font;
    font.Family = family;
    font.Height = height;
    return font;
}

QFont TChartFont::ToQFont() const
{
    QFont font(Family);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setStyleStrategy(QFont::PreferMatch);
    if (Height < 0) {
        font.setPixelSize(-Height);
    } else if (Height > 0) {
        // The cell height: the em scaled by the font's own ascent + descent per em.
        font.setPixelSize(Height);
        const QFontMetricsF metrics(font, ReferenceDevice());
        const double cell = metrics.ascent() + metrics.descent();
        // The font was first set to Height as its em and measured; if a height of 16 gives a cell
        // of 18, the em becomes 16 * 16 / 18 = 14.2, so 14 pixels.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(Height * Height / std::max(cell, 1.0)))));
    } else {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(Points * kChartDpi / 72.0))));
    }
    return font;
}

QPen TChartPen::ToQPen() const
{
    if (!Visible || Style == Qt::NoPen)
        return QPen(Qt::NoPen);
    // A square cap would stretch every dash by the pen's width and close the gaps of dots.
    const Qt::PenCapStyle cap = Style == Qt::SolidLine ? Qt::SquareCap : Qt::FlatCap;
    // A QPen of width 0 is cosmetic and would stay one device pixel wide on a 600-dpi page, so the
    // width is at least 1.
    return QPen(ToQColor(Color), std::max(Width, 1), Style, cap, Qt::MiterJoin);
}

QFontMetricsF ChartMetrics(const QFont& font)
{
    return QFontMetricsF(font, ReferenceDevice());
}

} // namespace gui
