#pragma once

#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "foundation/colortable.h"
#include "gui/report/reportcomponents.h"

namespace gui {
class ReportBand;
class ReportForm;
} // namespace gui

// The page mechanics that the tabular and picture forms of the report set share: a heading band
// at the top of every page of the form, a band that takes the rest of a page so that the next
// row starts a new one, table rows closed by a line at the end of each page and of the table, and
// rows alternating white and grey.

// The heading band of a multi-page form: a title band while the report's page counter is below
// `below`, else a column header, so that it heads every page of the form whether or not the form
// opens the report. A form calls it with 1 before its preparation and with 2 at every page start
// (the counter then already counts the page that starts).
void HeadEveryPage(gui::ReportBand& heading, int currentPage, int below);

// Gives `band` the height left on the page below the form's current position, so that whatever
// prints after it starts a new page.
void FillRestOfPage(const gui::ReportForm& form, gui::ReportBand& band);

// Table rows alternate white and light grey (red, green and blue 230) by the row's index from 0,
// white first.
inline constexpr TColor kRowWhite = 0xFFFFFF;
inline constexpr TColor kRowGrey = 0xE6E6E6;
TColor RowShade(int index);
// Fills a row's background shape (brush and pen) with the shade of row `index`.
void ShadeRow(gui::ReportShape& background, int index);

// Where a table's closing line falls: after row `First` (1-based), then after every `Every` rows
// further on, and after the last row.
struct TRowBreaks
{
    int First = 0;
    int Every = 0;

    // Whether row `row` (1-based) of `rows` is followed by the closing line.
    bool ClosesAfter(int row, int rows) const;
};

// Building blocks of the forms' tables, placed in design pixels (1/96 inch) on a band. Shapes
// take the pass's pen width from the form (TRootReport::ApplyPenWidth).

// A label `width` wide (0: as wide as its text), transparent over the row's background.
gui::ReportLabel& AddBandLabel(
    gui::ReportBand& band, double left, double top, double width, Qt::Alignment alignment = Qt::AlignLeft);
gui::ReportShape& AddBandShape(
    gui::ReportBand& band, gui::ShapeKind kind, double left, double top, double width, double height);

// A band that prints right under `parent`, as its child.
gui::ReportBand& AddChildBand(gui::ReportForm& form, gui::ReportBand& parent, const QString& name);
// The child band under `parent` that closes a table: 11 design pixels tall, with the table's
// closing line from `left`, `width` wide.
gui::ReportBand& AddClosingBand(gui::ReportForm& form, gui::ReportBand& parent, double left, double width);

// The title band a form opens with, `height` design pixels tall, and on it the form's title, bold
// and underlined, at (left, 6).
struct TTitleBand
{
    gui::ReportBand* Band;
    gui::ReportLabel* Title;
};
TTitleBand AddTitleBand(gui::ReportForm& form, const QString& title, double height = 33, double left = 11);

// A table header: a frame from `left` over the columns of `widths`, a line between every two
// columns, each column's title centred in it (on two lines where it does not fit one).
struct TTableHeader
{
    gui::ReportShape* Frame = nullptr;
    std::vector<gui::ReportLabel*> Titles;
    std::vector<double> Lefts; // of the columns, native units
};
TTableHeader AddTableHeader(gui::ReportBand& band, double left, double top, double height,
    std::span<const double> widths, const QStringList& titles);
// Sets each title's top so that its lines, as they wrap at this pass, stand in the middle of the
// header; the forms call it before their heading prints.
void CentreHeaderTitles(const gui::ReportForm& form, const TTableHeader& header);

// A table row under such a header: its background (no line of its own), the table's left and
// right lines, and one label per column (the first left-aligned, the others centred).
struct TTableRow
{
    gui::ReportShape* Background = nullptr;
    std::vector<gui::ReportLabel*> Cells;
};
TTableRow AddTableRow(gui::ReportBand& band, double left, double height, std::span<const double> widths);
