/*
 * Turns row specs such as "Name^R2|Value" into cells and writes the cells out as JSON text. A
 * table is sized first with SetSize or Start, which drop its earlier rows; the rows are then
 * filled by Parse or cell by cell. ToJson nests the same way, the table joining its rows and each
 * row its cells.
 */
#include "emias/jsontable.h"

#include <algorithm>
#include <limits>

#include "core/format.h"
#include "foundation/textutils.h"

namespace {

bool jsonTableIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the codes of one field; `codes` starts at its '^'.
void jsonTableReadCodes(std::string_view codes, TJsonTableCell& cell)
{
    std::size_t p = 0;
    while (p < codes.size()) {
        // Each pass first steps over one character: the opening '^', then whatever ended the
        // previous code. So "^HC4" gives H and a span of 4, while in "^C2R3" the R is stepped over
        // and the 3 ignored; "^C2^R3" sets both.
        ++p;
        if (p >= codes.size())
            break;
        const char c = codes[p];
        if (c == 'H') {
            cell.Highlight = true;
        } else if (c == 'C' || c == 'R') {
            ++p;
            std::int64_t value = 0;
            bool any = false;
            while (p < codes.size() && jsonTableIsDigit(codes[p])) {
                // Capping at every digit keeps a long number at 2147483647 and the 64-bit product
                // from overflowing.
                value = std::min<std::int64_t>(value * 10 + (codes[p] - '0'), std::numeric_limits<std::int32_t>::max());
                any = true;
                ++p;
            }
            if (any && value > 0)
                (c == 'C' ? cell.ColSpan : cell.RowSpan) = static_cast<std::int32_t>(value);
        }
    }
}

} // namespace

std::string TJsonTableCell::ToJson() const
{
    std::string out = "{";
    if (Highlight)
        out += "\"highlight\":true,";
    if (ColSpan > 1)
        out += "\"colspan\":" + core::IntToText(ColSpan) + ",";
    if (RowSpan > 1)
        out += "\"rowspan\":" + core::IntToText(RowSpan) + ",";
    // This member is written for every cell, so the commas after the optional members above cannot
    // be left trailing.
    out += "\"cell\":\"";
    out += Text;
    out += "\"}";
    return out;
}

void TJsonTableRow::Clear()
{
    Cells.clear();
    Count = 0;
    Header = false;
}

void TJsonTableRow::SetCellCount(std::int32_t n)
{
    Clear();
    Count = std::max(n, 0);
    Cells.resize(static_cast<std::size_t>(Count));
}

void TJsonTableRow::Parse(std::string_view spec, bool header)
{
    // Without this a reused row would keep old highlights and spans, since the codes only set what
    // they name.
    Clear();
    std::vector<std::string> fields;
    SplitToStrings(spec, "|", fields);
    Cells.resize(fields.size());
    Count = static_cast<std::int32_t>(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        const std::size_t caret = field.find('^');
        if (caret == std::string_view::npos) {
            Cells[i].Text = field;
            continue;
        }
        Cells[i].Text = field.substr(0, caret);
        jsonTableReadCodes(field.substr(caret), Cells[i]);
    }
    // Set after the cells because Clear has reset it.
    Header = header;
}

std::string TJsonTableRow::ToJson() const
{
    std::string out = "{";
    if (Header)
        out += "\"header\":true,";
    out += "\"cells\":[";
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        if (i > 0)
            out += ',';
        out += Cells[i].ToJson();
    }
    out += "]}";
    return out;
}

void TJsonTable::Clear()
{
    Rows.clear();
    Count = 0;
}

void TJsonTable::SetSize(std::int32_t rows, std::int32_t cells)
{
    Clear();
    Count = std::max(rows, 0);
    Rows.resize(static_cast<std::size_t>(Count));
    if (cells != 0)
        for (TJsonTableRow& row : Rows)
            row.SetCellCount(cells);
}

void TJsonTable::Start(std::int32_t rows, std::initializer_list<std::string_view> heads)
{
    SetSize(rows, 0);
    std::size_t i = 0;
    // Heads beyond the row count are dropped; rows after the heads stay without cells until they
    // are filled.
    for (const std::string_view head : heads)
        if (i < Rows.size())
            Rows[i++].Parse(head, true);
}

std::string TJsonTable::ToJson() const
{
    std::string out;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (i > 0)
            out += ',';
        out += Rows[i].ToJson();
    }
    return out;
}
