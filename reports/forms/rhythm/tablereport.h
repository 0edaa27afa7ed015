#pragma once

#include <array>
#include <string>

#include "reports/mechanics/pagebands.h"
#include "reports/mechanics/headedform.h"

class TVioHourTable;

// The rows of the rhythm disturbance table as the report prints them from the violations page's
// hour table: the period "hh:mm - hh:mm" out of the cell "hh:mm:ss - hh:mm:ss", then the heart
// rates, the ventricular and supraventricular counts but quadrigeminy, and the pauses. Grid
// columns 4 and 5 (the RR extremes), 11 and 17 (quadrigeminy) are not printed.
namespace tablerows {

inline constexpr std::array<int, 14> PrintedColumns { 1, 2, 3, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18 };
inline constexpr int RowsPerPage = 42;

// Characters 0-4 and 11-15 of the cell, joined by " - ".
std::string TimeLabel(const std::string& cell);
// The closing line follows row `row` (1-based) of `rows` at the end of every page and of the table.
bool ClosesAfter(int row, int rows);

} // namespace tablerows

// "Таблица нарушений ритма": the hour-by-hour table of heart rate and rhythm disturbances, the
// cells of the violations page's hour table copied as they are, so that the printed table is the
// one on the screen. Without a table the form prints its title band alone.
class TTableReport : public THeadedForm
{
public:
    explicit TTableReport(const TReportEnvironment& environment);

    const TVioHourTable* Grid = nullptr; // the violations page's table; not owned

    gui::ReportBand* DownBand = nullptr;
    gui::ReportShape* TitleShape = nullptr;
    gui::ReportShape* FillShape = nullptr;
    gui::ReportLabel* TimeLabel = nullptr;
    std::array<gui::ReportLabel*, tablerows::PrintedColumns.size()> ValueLabels {};

    void PreparePass() override;
    void DataBandBeforePrint(bool& print);
    void DataBandAfterPrint();
    void DownBandBeforePrint();

private:
    TTableHeader m_header;
};
