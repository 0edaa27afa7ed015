#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The hourly rhythm table of the violations page as plain data: row 0 the headings, then one row
// per hour slice of the study. The violations page fills it (TVioModel::BuildKindLists) and shows
// it; the report's rhythm table prints it, reading the cell texts and the heading mark of each
// row, so the texts and the column order are fixed:
//   0 "Время"      "hh:mm:ss - hh:mm:ss", the slice's start and end (hours and minutes at
//                  characters 0-4 and 11-15)
//   1 "ЧСС"        mean heart rate
//   2 "Макс ЧСС"   maximum heart rate, with the sample where it occurs
//   3 "Мин ЧСС"    minimum heart rate, with its sample
//   4 "Макс RR"    longest RR in ms, with the sample of the complex that ends it
//   5 "Мин RR"     shortest RR in ms, likewise
//   6-18           events of the violations page's kinds 0-12: "Ж экстр", "Ж купл", "Ж тах",
//                  "Ж бигем", "Ж тригем", "Ж квадригем", "НЖ экстр" ... "НЖ квадригем", "Паузы"
// Every number 0 reads "—". Columns 2-5 carry a sample position each, -1 for none.
class TVioHourTable
{
public:
    static constexpr int kColumns = 19;
    static constexpr int kFirstPositionColumn = 2;
    static constexpr int kLastPositionColumn = 5;
    static constexpr int kFirstCountColumn = 6;

    struct TRow
    {
        std::array<std::string, kColumns> Cells;
        std::array<std::int32_t, 4> Positions { -1, -1, -1, -1 }; // columns 2-5
    };

    static std::string_view HeadingText(int column); // empty outside the table

    void Clear() { m_rows.clear(); }
    void AddRow(TRow row) { m_rows.push_back(std::move(row)); }

    // The headings and one row per slice.
    int RowCount() const { return static_cast<int>(m_rows.size()) + 1; }
    int ColumnCount() const { return kColumns; }
    bool Heading(int row) const { return row == 0; }
    // The text of a cell; empty outside the table.
    std::string Cell(int column, int row) const;
    // The sample of a cell of columns 2-5 of a data row; -1 for none and anywhere else.
    std::int32_t Position(int column, int row) const;

    // "—" for 0, else the number.
    static std::string NumberText(std::int64_t value);

private:
    std::vector<TRow> m_rows;
};
