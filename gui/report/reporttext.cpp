#include "gui/report/reporttext.h"

#include <cmath>

namespace gui {

QFont MakeReportFont(const ReportFont& spec, double dpi)
{
    QFont font(spec.Family);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.Points * dpi / 72.0))));
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

TextMeasure::TextMeasure(double dpi)
    : m_dpi(dpi)
    , m_device(1, 1, QImage::Format_RGB32)
{
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

QFontMetricsF TextMeasure::Metrics(const QFont& font) const
{
    return QFontMetricsF(font, &m_device);
}

double TextMeasure::Width(const QFont& font, const QString& text) const
{
    return Metrics(font).horizontalAdvance(text);
}

double TextMeasure::LineHeight(const QFont& font) const
{
    return Metrics(font).lineSpacing();
}

QStringList TextMeasure::Wrap(const QFont& font, const QString& text, double width) const
{
    const QFontMetricsF metrics = Metrics(font);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (const QString& word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(candidate) <= width || candidate.isEmpty()) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            // A word wider than the line is cut where it must be.
            QString rest = word;
            while (rest.size() > 1 && metrics.horizontalAdvance(rest) > width) {
                int fit = 1;
                while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= width)
                    ++fit;
                lines.append(rest.left(fit));
                rest = rest.mid(fit);
            }
            line = rest;
        }
        lines.append(line);
    }
    return lines;
}

} // namespace gui
