/*
 * Builds the bands, labels and rules of tabular report forms, and sets what changes as pages and
 * rows print. The building functions take design pixels and store native units, and the structs
 * they return hold plain pointers to components sitting on the band. The remaining functions work
 * on such bands and components later: the heading's kind, a row's shade, the height of titles in
 * their frame. A header and its rows need the same left edge and widths for their columns to line
 * up.
 */
#include "reports/mechanics/pagebands.h"

#include <numeric>

#include "gui/report/reportform.h"

using gui::FromDesign;

namespace {

constexpr int kTablePen = 3; // design pixels; the pass gives its own

} // namespace

void HeadEveryPage(gui::ReportBand& heading, int currentPage, int below)
{
    // With `below` at 2, a counter of 1 gives a title band, and 2 or more a column header.
    heading.Kind = currentPage < below ? gui::BandKind::Title : gui::BandKind::ColumnHeader;
}

void FillRestOfPage(const gui::ReportForm& form, gui::ReportBand& band)
{
    band.Height = form.RestOfPage();
}

TColor RowShade(int index)
{
    return index % 2 == 0 ? kRowWhite : kRowGrey;
}

void ShadeRow(gui::ReportShape& background, int index)
{
    // The pen takes the brush's shade so that the rectangle's outline does not show around the
    // row.
    background.BrushColor = background.PenColor = RowShade(index);
}

// With First 10, Every 12 and 40 rows, the line falls after rows 10, 22, 34 and 40. The last row
// is tested first, so a table is closed at its end even when no breaks are set. Every is tested
// before the remainder is taken, which keeps a zero out of the division.
bool TRowBreaks::ClosesAfter(int row, int rows) const
{
    if (row == rows)
        return true;
    if (row < First || First <= 0)
        return false;
    return Every > 0 && (row - First) % Every == 0;
}

gui::ReportLabel& AddBandLabel(gui::ReportBand& band, double left, double top, double width, Qt::Alignment alignment)
{
    gui::ReportLabel& label = band.Add<gui::ReportLabel>();
    label.SetBounds(FromDesign(left), FromDesign(top), FromDesign(width), 0);
    // Callers that compute a width from a column must leave it above 0, or the label sizes itself
    // to its text and ignores the column.
    label.AutoSize = width <= 0;
    label.Alignment = alignment;
    label.Transparent = true;
    return label;
}

TTitleBand AddTitleBand(gui::ReportForm& form, const QString& title, double height, double left)
{
    gui::ReportBand& band = form.AddBand(gui::BandKind::Title, QStringLiteral("TitleBand"));
    band.Height = FromDesign(height);
    gui::ReportLabel& label = AddBandLabel(band, left, 6, 0);
    label.Text = title;
    label.Font.Bold = true;
    label.Font.Underline = true;
    return { &band, &label };
}

gui::ReportShape& AddBandShape(
    gui::ReportBand& band, gui::ShapeKind kind, double left, double top, double width, double height)
{
    gui::ReportShape& shape = band.Add<gui::ReportShape>();
    shape.Kind = kind;
    shape.SetBounds(FromDesign(left), FromDesign(top), FromDesign(width), FromDesign(height));
    shape.PenWidth = kTablePen;
    return shape;
}

gui::ReportBand& AddChildBand(gui::ReportForm& form, gui::ReportBand& parent, const QString& name)
{
    gui::ReportBand& band = form.AddBand(gui::BandKind::Child, name);
    parent.SetChild(&band);
    return band;
}

gui::ReportBand& AddClosingBand(gui::ReportForm& form, gui::ReportBand& parent, double left, double width)
{
    gui::ReportBand& band = AddChildBand(form, parent, QStringLiteral("DownBand"));
    band.Height = FromDesign(11);
    // The line's box starts 5 pixels above the band and ends 6 below its top, so it straddles the
    // edge between the last row and this band.
    AddBandShape(band, gui::ShapeKind::HorizontalLine, left, -5, width, 11);
    return band;
}

// With left 10 and widths 100 and 50, the frame is 150 wide, the rule's box runs from 108 to 112,
// and the titles start at 13 and 113, 94 and 44 wide. Lefts gets 10 and 110, converted to native
// units.
TTableHeader AddTableHeader(gui::ReportBand& band, double left, double top, double height,
    std::span<const double> widths, const QStringList& titles)
{
    TTableHeader header;
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    header.Frame = &AddBandShape(band, gui::ShapeKind::Rectangle, left, top, total, height);
    header.Frame->BrushStyle = Qt::NoBrush;
    double x = left;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0)
            AddBandShape(band, gui::ShapeKind::VerticalLine, x - 2, top, 4, height);
        // A title as wide as its column would touch the column's rules, which stand 2 pixels
        // either side of its edges: it keeps a pixel clear of them, breaking where it must.
        gui::ReportLabel& title = AddBandLabel(band, x + 3, top, widths[i] - 6, Qt::AlignHCenter);
        title.WordWrap = true;
        // A column without a title still gets an empty label, so that Titles and Lefts keep one
        // entry per column.
        title.Text = i < static_cast<std::size_t>(titles.size()) ? titles[static_cast<qsizetype>(i)] : QString();
        title.Height = FromDesign(height);
        header.Titles.push_back(&title);
        header.Lefts.push_back(FromDesign(x));
        x += widths[i];
    }
    return header;
}

void CentreHeaderTitles(const gui::ReportForm& form, const TTableHeader& header)
{
    const double frameTop = header.Frame->Top;
    const double frameHeight = header.Frame->Height;
    for (gui::ReportLabel* title : header.Titles) {
        const QFont font = gui::MakeReportFont(title->Font, form.Dpi());
        const auto lines = form.Measure().Wrap(font, title->Text, gui::ToDevice(title->Width, form.Dpi())).size();
        const double height = gui::FromDevice(form.Measure().LineHeight(font), form.Dpi()) * static_cast<double>(lines);
        title->Top = frameTop + std::max(0.0, (frameHeight - height) / 2);
        title->Height = 0;
    }
}

// The background stays a pixel inside the table's edges, where the two side rules run over it. In
// a column 100 wide, the first cell starts 5 pixels in and is 94 wide, leaving a pixel on the
// right; any other cell starts 1 pixel in and is 98 wide.
TTableRow AddTableRow(gui::ReportBand& band, double left, double height, std::span<const double> widths)
{
    TTableRow row;
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    row.Background = &AddBandShape(band, gui::ShapeKind::Rectangle, left + 1, 0, total - 2, height);
    row.Background->PenWidth = 1;
    AddBandShape(band, gui::ShapeKind::VerticalLine, left - 1, 0, 3, height);
    AddBandShape(band, gui::ShapeKind::VerticalLine, left + total - 2, 0, 3, height);
    double x = left;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const Qt::Alignment alignment = i == 0 ? Qt::AlignLeft : Qt::AlignHCenter;
        // A pixel under the row's top: the rule closing the table under its last row reaches a
        // pixel into it, as far as a descender of the row's line.
        row.Cells.push_back(&AddBandLabel(band, x + (i == 0 ? 5 : 1), 1, widths[i] - (i == 0 ? 6 : 2), alignment));
        x += widths[i];
    }
    return row;
}
