#pragma once

#include <functional>
#include <vector>

#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace gui {

struct StoredPage;

// A text on a printed page that the reader cannot read whole where it stands.
struct TextMisfit
{
    enum class Kind
    {
        RunsIntoText, // its letters overlap another text's
        CrossedByLine, // a line (a cell's or column's edge, a frame, a chart's stroke) runs through it
        Covered, // a filled area painted after it lies over it (a bar, a later band's background)
        Cut, // part of it stands outside the clip it is drawn under
        OffPage, // part of it stands outside the page
        Elided, // shortened with an ellipsis
    };
    Kind What = Kind::RunsIntoText;
    QString Text;
    QString Other; // the other text, for RunsIntoText
    QRectF Box; // the text's ink, device pixels of the page at the checked resolution
};

// The misfit texts of what `paint` draws on a page of `pixels` device pixels at `dpi`: the painter
// given to `paint` records the texts, lines and filled areas as a printer would receive them
// (every transform, clip and nested picture applied) and the texts are then checked against each
// other, the lines and areas, their clips and the page. Lines and areas are only what their clips
// let onto the paper, and they count where they touch a glyph itself, a descender or a bracket as
// much as a capital (the text's own underline excepted); texts run into each other where their tight
// outlines, drawn in a little, overlap.
std::vector<TextMisfit> FindTextMisfits(QSize pixels, double dpi, const std::function<void(QPainter&)>& paint);

// The misfit texts of a prepared page played at `dpi`.
std::vector<TextMisfit> FindTextMisfits(const StoredPage& page, double dpi);

// "«text» runs into «other» at x, y mm" and the like, for a report line; `dpi` turns the box into
// millimetres on paper.
QString DescribeTextMisfit(const TextMisfit& misfit, double dpi);

} // namespace gui
