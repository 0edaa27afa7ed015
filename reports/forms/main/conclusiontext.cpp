/*
 * Cuts the conclusion into printable lines and arranges the signatures, measuring text but drawing
 * nothing. NextTextLine is called repeatedly with the same position variable, which carries the
 * progress from call to call. LayoutSignatures is independent of it and tries one joined line
 * before falling back to a line per signer.
 */
#include "reports/forms/main/conclusiontext.h"

#include <algorithm>

#include "gui/report/reporttext.h"

namespace {

const QString kDelimiters = QStringLiteral(" -.,:;!?\t");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString NextTextLine(
    const QString& text, int& position, const QFont& font, double width, const gui::TextMeasure& measure)
{
    position = std::clamp(position, 0, static_cast<int>(text.size()));
    const QString rest = text.mid(position);
    // Trimming also removes line feeds, so blank lines at the end of the text yield no lines.
    if (rest.trimmed().isEmpty()) {
        position = static_cast<int>(text.size());
        return {};
    }
    const qsizetype feed = rest.indexOf(QLatin1Char('\n'));
    QString line = feed < 0 ? rest : rest.left(feed + 1);
    int skipped = 0;
    if (line.size() > 1 && measure.Width(font, line) >= width) {
        // The longest prefix narrower than the width (at least one character), found by halving
        // instead of dropping one character at a time from a long paragraph.
        qsizetype low = 1;
        // The whole line is known to be too wide, so the search stops one short of it. Rounding
        // middle up matters: with low 1 and high 2, rounding down would test 1 forever.
        qsizetype high = line.size() - 1;
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (measure.Width(font, line.left(middle)) < width)
                low = middle;
            else
                high = middle - 1;
        }
        line.truncate(low);
        qsizetype cut = -1;
        for (qsizetype i = line.size() - 1; i >= 0 && cut < 0; --i)
            if (kDelimiters.contains(line.at(i)))
                cut = i;
        if (cut >= 0) {
            line.truncate(cut + 1);
            // Line feeds are not blanks here, so a paragraph end is left for the next call. With
            // room for eight characters, "one two  three" gives "one two ", skips one blank and
            // goes on at "three".
            for (qsizetype i = position + line.size(); i < text.size() && isBlank(text.at(i)); ++i)
                ++skipped;
        }
    }
    position += static_cast<int>(line.size()) + skipped;
    return line;
}

TSignatureLayout LayoutSignatures(bool doctor, bool diagnost, bool assistant, const QString& doctorName,
    const QString& diagnostName, const QString& assistantName, const QFont& font, double width,
    const gui::TextMeasure& measure)
{
    const QString underline = QStringLiteral("_____________");
    const QString eight = QString(8, QLatin1Char(' '));
    QStringList selected;
    // Both values go into one arg call, so a "%1" inside a name is not taken for a placeholder.
    if (doctor)
        selected.append(QStringLiteral("Лечащий врач %1 %2").arg(underline, doctorName));
    if (diagnost)
        selected.append(QStringLiteral("Врач-диагност %1 %2").arg(underline, diagnostName));
    const QString assistantText = QStringLiteral("Ассистент %1 %2").arg(underline, assistantName);
    if (assistant)
        selected.append(assistantText);
    TSignatureLayout layout;
    if (selected.isEmpty())
        return layout;
    const QString oneLine = selected.join(eight);
    if (measure.Width(font, oneLine) <= width) {
        layout.Lines = QStringList { oneLine };
        layout.Centred = true;
        layout.Width = measure.Width(font, oneLine);
        return layout;
    }
    // The assistant is appended last, so back() is that line. "Ассистент" has 9 letters, which
    // puts the blanks between the title and the underscores.
    if (assistant)
        selected.back() = QString(assistantText).insert(9, eight);
    double widest = 0;
    for (const QString& line : selected)
        widest = std::max(widest, measure.Width(font, line));
    layout.Lines = selected;
    layout.Width = std::min(widest, width);
    // For a width of 1000, a block of 400 starts at 600 and one of 990 at 11.
    layout.Left = width - layout.Width > 10 ? width - layout.Width : 11;
    return layout;
}
