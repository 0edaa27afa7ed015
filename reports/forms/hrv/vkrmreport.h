#pragma once

#include <array>

#include "reports/forms/hrv/vkrmreportmodel.h"
#include "reports/mechanics/headedform.h"

namespace gui {
class ReportShape;
} // namespace gui

// "Сводная таблица ВКРМ и СВВР": ВКРМ per RR range and СВВР of the whole study, the night hours
// and the morning hours, then of every hour of the recording, under a table head on every page.
// A thin form over TVkrmReportModel. The rows are as high as 42 hour rows fill a page, so that a
// period row takes two of them and the hour rows close their page after the 35th on the first
// page and every 42nd after it.
class TVkrmReport : public THeadedForm
{
public:
    // With the linked variability library.
    // The environment's variability library, which must outlive the form.
    explicit TVkrmReport(const TReportEnvironment& environment);

    static constexpr int PageRows = 42; // hour rows a page below the heading

    gui::ReportBand* DivBand = nullptr;
    gui::ReportBand* HourBand = nullptr;
    gui::ReportBand* DownBand = nullptr;
    std::array<gui::ReportLabel*, VkrmColumnCount> RangeLabels {};

    void PreparePass() override;
    void TitleBandBeforePrint();
    void DataBandBeforePrint();
    void HourBandBeforePrint();
    void DownBandBeforePrint();

    const TVkrmReportModel& Model() const { return m_model; }

private:
    struct TVkrmRowParts
    {
        gui::ReportShape* Background = nullptr;
        gui::ReportShape* Frame = nullptr;
        gui::ReportLabel* Name = nullptr;
        gui::ReportLabel* Time = nullptr;
        std::array<gui::ReportLabel*, VkrmColumnCount> Vkrm {};
        std::array<gui::ReportLabel*, VkrmColumnCount> Count {};
        gui::ReportLabel* Svvr = nullptr;
        std::vector<gui::ReportShape*> Lines; // that take the row's height
        gui::ReportShape* Middle = nullptr; // between the two sub-rows of a period row
    };
    TVkrmRowParts addRow(gui::ReportBand& band, bool period);
    void layRow(TVkrmRowParts& row, double height, bool period);
    // Fills `parts` with row `line` of `rows` over a background of `fill`; false when there is no
    // such row.
    static bool fillRow(TVkrmRowParts& parts, const std::vector<TVkrmRow>& rows, int line, TColor fill);

    TVkrmReportModel m_model;
    TVkrmRowParts m_data;
    TVkrmRowParts m_hour;
    gui::ReportLabel* m_divLabel = nullptr;
    gui::ReportShape* m_divFrame = nullptr;
};
