#include "gui/report/reporttext.h"

#include <cmath>
#include <vector>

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

namespace {

// A piece of a paragraph that a line may end after: a word, or the part of a word up to and with
// a hyphen, or up to a soft hyphen.
struct WrapPiece
{
    QString Text;
    bool AfterBlank = false; // a blank stands before it (it starts a word)
    bool Soft = false; // it ends at a soft hyphen, printed as "-" when the line ends there
};

std::vector<WrapPiece> WrapPieces(const QString& paragraph)
{
    constexpr QChar kSoftHyphen(0x00AD);
    std::vector<WrapPiece> pieces;
    const QStringList words = paragraph.split(QLatin1Char(' '));
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString& word = words[w];
        WrapPiece piece;
        piece.AfterBlank = w > 0;
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QChar c = word[i];
            const bool inside = !piece.Text.isEmpty() && i + 1 < word.size() && word[i + 1].isLetter();
            if (c == kSoftHyphen) {
                if (inside) {
                    piece.Soft = true;
                    pieces.push_back(piece);
                    piece = WrapPiece {};
                }
                continue;
            }
            piece.Text += c;
            if (c == QLatin1Char('-') && inside && piece.Text.size() > 1
                && piece.Text.at(piece.Text.size() - 2).isLetter()) {
                pieces.push_back(piece);
                piece = WrapPiece {};
            }
        }
        pieces.push_back(piece);
    }
    return pieces;
}

} // namespace

QStringList TextMeasure::Wrap(const QFont& font, const QString& text, double width) const
{
    const QFontMetricsF metrics = Metrics(font);
    const QString hyphen(QLatin1Char('-'));
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        bool lineSoft = false; // the line so far ends at a soft hyphen
        bool empty = true; // no piece placed on the line yet
        for (const WrapPiece& piece : WrapPieces(paragraph)) {
            const QString joined = empty ? piece.Text
                : piece.AfterBlank       ? line + QLatin1Char(' ') + piece.Text
                                         : line + piece.Text;
            // A line that may end after this piece must hold the hyphen that would then show.
            if (empty || metrics.horizontalAdvance(piece.Soft ? joined + hyphen : joined) <= width) {
                line = joined;
                lineSoft = piece.Soft;
                empty = false;
                continue;
            }
            lines.append(lineSoft ? line + hyphen : line);
            line = piece.Text;
            lineSoft = piece.Soft;
        }
        lines.append(line);
    }
    return lines;
}

} // namespace gui
