#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TResearch;

// One row of the first table of the base-rhythm statistics: a kind of base rhythm with its total
// duration, its share of the recording, its mean heart rate and its longest segment; kind -1 is
// the rest of the recording that no segment covers.
struct TRhythmStatRow
{
    std::int32_t Kind = 0;
    std::int32_t Total = 0; // samples
    double Share = 0; // percent of the study length
    std::int32_t MeanHrate = 0; // beats per minute
    std::int32_t LongestStart = 0; // sample
    std::int32_t LongestLength = 0; // samples
    std::int32_t Count = 0; // segments
};

// The texts of a first-table row.
struct TRhythmStatTexts
{
    std::string Kind, Duration, Percent, Hrate, Start, Length;
};

// The texts of an hour row: its period, heart rates and the share of each of the eleven columns.
struct TRhythmHourTexts
{
    std::string Time, AveHrt, MaxHrt, MinHrt;
    std::array<std::string, 11> Shares;
};

namespace brstat {

inline constexpr int SlotCount = 15; // kinds 0..13 and the rest
inline constexpr int HourColumns = 11;
inline constexpr std::int32_t HourSamples = 900000;
inline constexpr int FirstPageRows = 34; // of both tables together
inline constexpr int HourRowsPerPage = 38; // on the pages after the first

// The hour table's column titles, two lines split by "|".
extern const std::array<const char*, HourColumns> ColumnTitles;

// The first table's slot of a base-rhythm kind: 0..13, any other value 13.
int KindSlot(int kind);
// The first table's name of a kind: RhythmName of 0..13, else of 14 ("Неопределенный ритм").
std::string KindName(int kind);
// The hour table's column of a kind: kinds 0-3 the sinus column 0, 4..12 columns 1..9, 13 and any
// other value the last.
int HourColumn(int kind);
// "%2d:%2.2d:%2.2d" of hours, minutes and seconds of a sample count.
std::string DurationText(std::int32_t samples);
// A share of at least 1 rounded half up and followed by "%", a smaller one "<1%".
std::string PercentText(double share);

} // namespace brstat

// The base-rhythm statistics of a study, built at print time: the first table's rows (only for a
// study with complexes; the rest row when its share is above 0.01 %), one hour row per begun hour
// of the signal, and where the hour table is closed by a line. The model owns the row records
// until ClearItems.
class TBRStatModel
{
public:
    void Build(const TResearch& study);
    void ClearItems();

    const std::vector<TRhythmStatRow>& Rows() const { return m_rows; }
    TRhythmStatTexts RowTexts(const TResearch& study, int index) const;

    int HourCount() const { return m_hours; }
    // The hour rows on the page of the first table: 34 less the first table's rows.
    int FirstPageHours() const { return brstat::FirstPageRows - static_cast<int>(m_rows.size()); }
    TRhythmHourTexts HourTexts(const TResearch& study, int hour) const;
    // Whether hour row `row` (1-based) closes its page or the table with a line: after row
    // FirstPageHours, after every 38 rows more, and after the last.
    bool ClosesAfterHour(int row) const;

private:
    std::vector<TRhythmStatRow> m_rows;
    int m_hours = 0;
};
