#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The tables of the EMIAS document: rows of cells, each cell a text with its layout. Texts are
// held JSON-escaped already (they are escaped when taken from the study), so nothing here escapes
// again: the JSON is the stored texts put into the fixed templates.

struct TJsonTableCell
{
    bool Highlight = false;
    std::int32_t ColSpan = 1;
    std::int32_t RowSpan = 1;
    std::string Text; // JSON-escaped

    TJsonTableCell& SetText(std::string_view text)
    {
        Text = text;
        return *this;
    }
    // {"highlight":true,"colspan":n,"rowspan":n,"cell":"text"}, the first three only when set.
    std::string ToJson() const;
};

struct TJsonTableRow
{
    std::vector<TJsonTableCell> Cells;
    std::int32_t Count = 0;
    bool Header = false;

    void Clear();
    void SetCellCount(std::int32_t n);
    // One cell per field of `spec` cut at '|' (SplitToStrings: runs of '|' are one separator,
    // blank fields give empty cells, matching quotes are stripped). A field's first '^' starts
    // its codes: H highlights, C<n> and R<n> span n columns or rows (n above 0); the character
    // after a number is consumed as the marker of the next code, and other letters are ignored.
    void Parse(std::string_view spec, bool header);
    // {"header":true,"cells":[...]}, the header part only for a header row.
    std::string ToJson() const;
};

struct TJsonTable
{
    std::vector<TJsonTableRow> Rows;
    std::int32_t Count = 0;

    void Clear();
    // n rows of m default cells each (no cells when m is 0).
    void SetSize(std::int32_t rows, std::int32_t cells);
    // `rows` rows without cells, the first of them the header rows parsed from `heads`.
    void Start(std::int32_t rows, std::initializer_list<std::string_view> heads);
    // The rows' objects joined by commas, without brackets; empty without rows.
    std::string ToJson() const;
};
