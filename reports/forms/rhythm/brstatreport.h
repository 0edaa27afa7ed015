#pragma once

#include <array>

#include "reports/forms/rhythm/brstatmodel.h"
#include "reports/mechanics/pagebands.h"
#include "reports/mechanics/headedform.h"

namespace gui {
class ReportImage;
} // namespace gui

// The hour table's header: its titled columns and the images of its turned column titles.
struct TBRStatHourHeader
{
    TTableHeader Table;
    std::array<gui::ReportImage*, brstat::HourColumns> Turned {};
};

// "Статистика базового ритма": a table of the kinds of base rhythm found (total duration, share,
// mean heart rate, the longest episode), then "Таблица почасового распределения базового ритма",
// one row per hour with its heart rates and the share of each base-rhythm group. A thin form over
// TBRStatModel; the turned column titles are render::PaintTurnedTitle's.
class TBRStatReport : public THeadedForm
{
public:
    explicit TBRStatReport(const TReportEnvironment& environment);

    gui::ReportBand* CloseBand = nullptr;
    gui::ReportBand* TableBand = nullptr;
    gui::ReportBand* HoursBand = nullptr;
    gui::ReportBand* DownBand = nullptr;

    bool RhythmDone = false; // the first table's last row has printed
    int FirstPageHours = 0;

    // The form's row records and the lines of both tables.
    void ClearItems() override;

    // Draws a two-line title ("|" between the lines) turned upwards into the image at this pass.
    void DrawColumnTitle(gui::ReportImage& image, const QString& text);

    void PreparePass() override;
    void QuickRepStartPage() override;
    void TitleBandBeforePrint(bool& print);
    void DataBandBeforePrint();
    void DataBandAfterPrint();
    void CloseBandBeforePrint();
    void TableBandBeforePrint(bool& print);
    void HoursBandBeforePrint();
    void DownBandBeforePrint();

    const TBRStatModel& Model() const { return m_model; }

private:
    void printHourHeader(const TBRStatHourHeader& header);

    TTableHeader m_firstHeader;
    TBRStatHourHeader m_closeHeader; // on the page of the first table
    TBRStatHourHeader m_tableHeader; // on every page after it
    TTableRow m_dataRow;
    TTableRow m_hoursRow;
    TBRStatModel m_model;
};
