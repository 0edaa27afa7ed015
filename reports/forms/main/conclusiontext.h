#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace gui {
class TextMeasure;
}

// The conclusion and signature lines of the main results page, measured with the report engine's
// text measure of the pass (resolution R), so the counting pass and the printing pass cut the same
// lines.

// The next printable line of `text` from `position`, which moves past what was taken. An empty or
// blank rest gives an empty line and moves to the end. A line ends after its first line feed (the
// line feed stays in it). A line at least `width` pixels wide is shortened; when it was and it
// holds one of " -.,:;!?" or a tab, it is cut after the last of them and the blanks after the cut
// are skipped. A line keeps at least one character.
QString NextTextLine(
    const QString& text, int& position, const QFont& font, double width, const gui::TextMeasure& measure);

// The signature block of the page.
struct TSignatureLayout
{
    QStringList Lines; // empty: no signature
    bool Centred = false; // one line centred on the band; else left-justified lines
    double Width = 0; // pixels: of the block when not centred
    double Left = 0; // pixels: the block's left within the memo's width when not centred
};

// "Лечащий врач", "Врач-диагност" and "Ассистент", each with 13 underscores and the name, for
// the selected ones: joined by eight blanks as one centred line when that fits `width`, else one
// left-justified line each (the assistant's with eight blanks before its 10th character) in a
// block as wide as its widest line (at most `width`) whose left is width - block width when that
// is above 10, else 11.
TSignatureLayout LayoutSignatures(bool doctor, bool diagnost, bool assistant, const QString& doctorName,
    const QString& diagnostName, const QString& assistantName, const QFont& font, double width,
    const gui::TextMeasure& measure);
