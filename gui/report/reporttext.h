#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <QStringList>

#include "foundation/colortable.h"

namespace gui {

// A font as report forms give it: a family of the forms ("Times New Roman", "Arial", "Arial
// Narrow"; fontconfig puts their metric-compatible Liberation families in their place) and a
// size in points.
struct ReportFont
{
    QString Family = QStringLiteral("Times New Roman");
    double Points = 12;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TColor Color = 0; // black
};

// The font at a pass's resolution: its pixel size is points x dpi / 72, never a point size that
// Qt would turn into pixels by the desktop's DPI, and its outlines are unhinted so that text
// widths scale with the resolution.
QFont MakeReportFont(const ReportFont& font, double dpi);

// Text measured as a device of `dpi` dots per inch lays it out. Every pass measures here, never
// on the picture it draws into (a QPicture's metrics follow the screen), so that what a counting
// pass measures is what every device draws.
class TextMeasure
{
public:
    explicit TextMeasure(double dpi);

    double Dpi() const { return m_dpi; }
    QFontMetricsF Metrics(const QFont& font) const;
    double Width(const QFont& font, const QString& text) const;
    double LineHeight(const QFont& font) const;
    // The text cut into lines no wider than `width` device pixels, at blanks, after a hyphen
    // between letters and at soft hyphens (U+00AD, printed as "-" where a line ends on one). A
    // word is never cut anywhere else: one wider than the line stands whole on its own line,
    // wider than the room, for the page's text check to find. A line break in the text starts a
    // new line; an empty text gives one empty line.
    QStringList Wrap(const QFont& font, const QString& text, double width) const;

private:
    double m_dpi;
    QImage m_device;
};

} // namespace gui
