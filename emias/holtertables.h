#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/violate.h"

struct TJsonBridge;
struct TJsonTableRow;

// The pieces that the tables of the ECG findings share: the hour grid of the hourly tables, the
// dash of a missing value, and texts taken from the study into a cell.
namespace emias {

inline constexpr std::int32_t kGridHourSamples = 900000; // one hour at 250 samples per second
inline constexpr const char* kDashCell = "—";

// The hours of a recording of `length` samples, a partial last hour included; 0 for no samples.
std::int32_t GridHourCount(std::int64_t length);

// Hour `index` of the grid: from index x 900,000 to 900,000 samples later, both included, so that
// neighbouring hours share their boundary sample; the last hour ends at the recording's last
// sample.
struct TGridHour
{
    std::int32_t First = 0;
    std::int32_t Last = 0;
};
TGridHour GridHour(std::int64_t length, std::int32_t index);

// The four leading cells of an hourly row, '|'-separated: the hour's time range, its minimum,
// mean and maximum heart rate (a dash for no rate).
std::string GridHourCells(const TJsonBridge& bridge, TGridHour hour);

// "%d" of a heart rate, a dash for 0 (no rate).
std::string RateCell(std::int32_t rate);
// "%d" of a count, a dash for 0.
std::string CountCell(std::int64_t count);

// The walk of one position-ordered list over consecutive hours: the records that belong to an
// hour (they end at or after its first sample; the walk stops at the first that starts after its
// last), each with its part inside the hour. A record skipped as ended before one hour ends before
// every later one too, so the next hour starts where this one found its first belonging record.
class TGridHourWalk
{
public:
    explicit TGridHourWalk(const std::vector<TViolate>& list)
        : m_list(list)
    {
    }

    template <typename Visit>
    void Walk(TGridHour hour, Visit&& visit)
    {
        bool found = false;
        for (std::size_t i = m_next; i < m_list.size(); ++i) {
            const TViolate& record = m_list[i];
            if (record.Start > hour.Last)
                break;
            if (record.End < hour.First)
                continue;
            if (!found) {
                m_next = i;
                found = true;
            }
            visit(record, record.Start > hour.First ? record.Start : hour.First,
                record.End < hour.Last ? record.End : hour.Last);
        }
    }

private:
    const std::vector<TViolate>& m_list;
    std::size_t m_next = 0;
};

// A text of the study (a label, a comment, a norm's grade) as a cell text: JSON-escaped, then
// with the two field rules of the row parser, so that it reads as it would have from a row
// specification: a text of blanks only is empty, and one that begins and ends with the same
// quotation character loses the two. It is set on a cell directly, never parsed, so that a '|'
// or '^' in it cannot split the cell or give it codes.
std::string StudyCellText(std::string_view text);

// Parses `spec` into the row and sets the text of the last cell to StudyCellText of `text`: the
// spec ends with a placeholder cell for it.
void ParseRowWithStudyText(TJsonTableRow& row, std::string_view spec, std::string_view text);

} // namespace emias
