#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPen>
#include <QString>

#include "foundation/colortable.h"

// Fonts and pens of the chart layer, in chart pixels.
//
// A chart lays out in pixels of 1/96 inch ("chart pixels") whatever it is drawn on: the paint
// function scales the painter by resolution / 96, so sizes given here keep their physical size on
// paper. Colours are TColor values; system colours (clWindow, clInfoBk) take their classic
// defaults through ToQColor on every surface.
namespace gui {

inline constexpr double kChartDpi = 96.0;

struct TChartFont
{
    QString Family = QStringLiteral("Arial");
    // The size in points; used when Height is 0.
    int Points = 8;
    // A Windows-style height in chart pixels, used in place of Points when not 0: a negative
    // height is the character height (the em), a positive one the cell height (ascent + descent).
    int Height = 0;
    bool Bold = false;
    bool Italic = false;
    TColor Color = RgbColor(0, 0, 0);

    static TChartFont OfPoints(const QString& family, int points);
    static TChartFont OfHeight(const QString& family, int height);

    // The font with its pixel size in chart pixels (8 points give 11 pixels).
    QFont ToQFont() const;
};

struct TChartPen
{
    TColor Color = RgbColor(0, 0, 0);
    int Width = 1; // chart pixels
    Qt::PenStyle Style = Qt::SolidLine;
    bool Visible = true;

    // Qt::NoPen when hidden; square caps and miter joins, as classic pens draw.
    QPen ToQPen() const;
};

// Metrics of a font as the layout measures it: on a fixed 96-dpi reference, so that a chart lays
// out the same on every surface.
QFontMetricsF ChartMetrics(const QFont& font);

} // namespace gui
