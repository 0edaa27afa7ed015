#pragma once

#include <array>
#include <optional>
#include <vector>

#include "foundation/profile.h"
#include "gui/chart.h"
#include "reports/forms/hrv/legacyreportmodel.h"
#include "reports/engine/rootreport.h"
#include "study/signal/timebase.h"

class IVrsLibrary;

namespace gui {
class ReportComponent;
class TChartCanvas;
class ReportImage;
class ReportShape;
} // namespace gui

// The system's tooltip background on paper (Windows' default, whatever the desktop's theme).
inline constexpr TColor kPaperInfoBack = RgbColor(255, 255, 225);
inline constexpr TColor kVrsBarGrey = 0x808080;

// A caption over a chart of the variability forms: Arial 8 in a box of the paper's tooltip
// background, 3 pixels of room beside the text and 2 above it; blue text in a grey frame in
// colour, else black. The box's top corner on `side` (left or right) stands at `corner`. The
// canvas keeps its pen and brush.
void PaintChartCaption(gui::TChartCanvas& canvas, const QString& text, QPoint corner, Qt::Alignment side, bool colored);

// A height on the form's band, in design pixels: `Fixed` and `Rows` rows of the table, whose
// height is known at each pass.
struct TLegacyPlace
{
    double Fixed = 0;
    int Rows = 0;

    constexpr double At(double row) const { return Fixed + Rows * row; }
    constexpr TLegacyPlace operator+(double more) const { return { Fixed + more, Rows }; }
};

// "Характеристики вариабельности ритма", one page: the NN trend, the time-domain table of the
// whole study, the night and the morning, the short-segment variation bars of the three periods
// and the criteria of reduced variability met. A thin form over TLegacyReportModel.
class TLegacyReport : public TRootReport
{
public:
    // With the linked variability library.
    // The environment's variability library, which must outlive the form.
    explicit TLegacyReport(const TReportEnvironment& environment);

    gui::ReportBand* DataBand = nullptr;
    gui::ReportImage* TrendImage = nullptr;
    gui::ReportImage* ScaleImage = nullptr;
    // The titles of the table's columns: the whole study, the night, the morning.
    std::array<gui::ReportLabel*, LegacyPeriodCount> PeriodTitles {};
    gui::ReportLabel* HrtDayNightLabel = nullptr;
    gui::ReportLabel* SleepTimeLabel = nullptr;
    gui::ReportLabel* CircadeIndexLabel = nullptr;
    gui::ReportLabel* CriteryLabel = nullptr;
    gui::TChart VkrChart;
    gui::TChart PrsChart;
    gui::TChartSeries* VkrSeries = nullptr;
    gui::TChartSeries* LcrSeries = nullptr;
    gui::TChartSeries* HcrSeries = nullptr;
    gui::TChartSeries* PrsSeries = nullptr;
    // The cells of the table: row r, period p.
    std::array<std::array<gui::ReportLabel*, LegacyPeriodCount>, LegacyCellRows> Cells {};

    void PreparePass() override;
    void DataBandBeforePrint();
    // The bottom labels of PrsChart, drawn under the plot at the bounds between the bars.
    QString ChartsGetAxisLabel(double value) const;

    const TLegacyReportModel& Model() const { return m_model; }

private:
    // A component whose top (and height) follow the table's row height.
    struct TPlaced
    {
        gui::ReportComponent* Item = nullptr;
        TLegacyPlace Top;
        std::optional<TLegacyPlace> Height;
    };

    void buildTable(gui::ReportBand& band, double top);
    void place(gui::ReportComponent& item, TLegacyPlace top, std::optional<TLegacyPlace> height = std::nullopt);
    // The table's row height at this pass, design pixels: the line of its texts' font, as the
    // pass's resolution rounds the font, with room inside the rules.
    double rowHeight() const;
    void layOut(double row);
    void fillCharts();
    void paintPrsLabels(gui::TChartCanvas& canvas, const QRect& plot);
    // The boxed period captions over the first bar of each group of VkrChart, drawn after the
    // bars so that they stay readable over them.
    void paintVkrCaptions(gui::TChartCanvas& canvas, const QRect& plot);

    IVrsLibrary& m_vrs;
    TLegacyReportModel m_model;
    std::vector<gui::ReportShape*> m_fills; // every second row's background
    const gui::ReportShape* m_frame = nullptr; // the table's frame, whose bottom rule is inside it
    std::vector<TPlaced> m_placed;
    TTimeBase m_time;
    TProfileV27 m_profile {};
};
