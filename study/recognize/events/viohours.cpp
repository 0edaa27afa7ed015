/*
 * Answers the hourly table's queries by column and row. Row 0 is served from the fixed headings
 * and is never stored, so data row n lives at m_rows[n - 1]; queries outside the table get an
 * empty text or -1.
 */
#include "study/recognize/events/viohours.h"

namespace {

constexpr std::array<std::string_view, TVioHourTable::kColumns> kHourHeadings { "Время", "ЧСС", "Макс ЧСС",
    "Мин ЧСС", "Макс RR", "Мин RR", "Ж экстр", "Ж купл", "Ж тах", "Ж бигем", "Ж тригем", "Ж квадригем", "НЖ экстр",
    "НЖ купл", "НЖ тах", "НЖ бигем", "НЖ тригем", "НЖ квадригем", "Паузы" };

} // namespace

std::string_view TVioHourTable::HeadingText(int column)
{
    if (column < 0 || column >= kColumns)
        return {};
    return kHourHeadings[static_cast<std::size_t>(column)];
}

std::string TVioHourTable::Cell(int column, int row) const
{
    // Tested before the range check; HeadingText does its own column check.
    if (row == 0)
        return std::string(HeadingText(column));
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns)
        return {};
    return m_rows[static_cast<std::size_t>(row - 1)].Cells[static_cast<std::size_t>(column)];
}

std::int32_t TVioHourTable::Position(int column, int row) const
{
    if (row < 1 || row >= RowCount() || column < kFirstPositionColumn || column > kLastPositionColumn)
        return -1;
    // Positions holds four entries, so column 2 maps to slot 0 and column 5 to slot 3.
    return m_rows[static_cast<std::size_t>(row - 1)].Positions[static_cast<std::size_t>(column - kFirstPositionColumn)];
}

std::string TVioHourTable::NumberText(std::int64_t value)
{
    return value == 0 ? std::string("—") : std::to_string(value);
}
