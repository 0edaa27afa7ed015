#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/hevra/hevra.h"

class IVrsLibrary;
class QTableWidget;
class TResearch;
class TVarPeriods;
struct TProfileV27;
struct TRhythmGridWidths;

// The hourly ВКРМ and СВВР table of the HRV page without its grid: the variation per RR range of
// the whole period (row 1, one analysis over all its spans, as on the short-segment page) and of
// every hour of every span (each hour analysed alone), with the weighted variation СВВР graded by
// the patient's age. An hour, or a period, whose NN intervals are too few to stand for it
// (VrsTooFewNn) shows "—" in every range and no СВВР, histogram or grade.
//
// The grid has n + 5 columns for n ranges: 0 the period, 1 the parameter, 2 .. n + 1 the ranges,
// n + 2 the ВКРМ mini histogram, n + 3 СВВР, n + 4 the conclusion. Rows 0 and 2 are headers.

inline constexpr int HourlyClearedRows = 27;

// One row of the grid with the objects of its cells: column 0 the sample where the row's period
// starts (-1 for an empty row), column n + 2 whether the mini histogram is drawn, column n + 4 the
// conclusion's colour; in row 0 a range column's object marks the grouped header.
struct THourlyRow
{
    std::vector<std::string> Cells;
    std::vector<std::int64_t> Objects;
};

// The values the mini histogram of a row draws: the integer before "|" of each range cell, 0 when
// the cell holds no number.
std::vector<std::int32_t> MiniHistogramValues(const THourlyRow& row, std::int32_t rangeCount);

// Sets the grid's column widths from the stored ones, gives the grid the view's client width and
// scales the columns to it unless that width is below half the screen's.
void ApplyHourlyColumnWidths(
    QTableWidget* grid, const TRhythmGridWidths& widths, std::int32_t rangeCount, int viewClientWidth, int screenWidth);

class THourlyTable
{
public:
    THourlyTable(TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods);

    // Rebuilds every row. With `clear`, or without beats, the table has 27 rows of which 1 and 3
    // onwards are empty, and nothing is asked of the library.
    void BuildHourlyTable(bool clear);

    std::int32_t RangeCount() const { return m_ranges; }
    int ColumnCount() const { return m_ranges + 5; }
    // Every row of the grid, the headers included (rows 0 and 2).
    const std::vector<THourlyRow>& Rows() const { return m_rows; }
    // "Показать начало периода": the sample the page moves to from a row, -1 when it does not.
    std::int64_t GotoTarget(int row) const;

private:
    THourlyRow emptyRow() const;
    THourlyRow headerRow() const;
    void fillSvvr(THourlyRow& row, const _vrs_responce_struct& response) const;
    THourlyRow periodRow(const _vrs_responce_struct& response) const;

    TResearch& m_study;
    const TProfileV27& m_profile;
    IVrsLibrary& m_library;
    const TVarPeriods& m_periods;
    std::int32_t m_ranges = 0;
    std::vector<THourlyRow> m_rows;
};
