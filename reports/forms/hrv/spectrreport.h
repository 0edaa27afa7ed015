#pragma once

#include <array>
#include <vector>

#include "reports/forms/hrv/spectrreportmodel.h"
#include "reports/mechanics/bandchart.h"
#include "reports/mechanics/headedform.h"

class IVrsLibrary;

namespace gui {
class ReportShape;
} // namespace gui

// "Спектральный анализ коротких участков ЭКГ": the short ECG segments picked on the HRV page, two
// a page, each with its autoregressive and Fourier spectra, their band tables, its time,
// duration, stationarity and note. A thin form over BuildSpectrItem; the items are the study's.
class TSpectrReport : public THeadedForm
{
public:
    // With the linked variability library.
    // The environment's variability library, which must outlive the form.
    explicit TSpectrReport(const TReportEnvironment& environment);

    gui::ReportBand* DownBand = nullptr;
    // The autoregressive and the Fourier spectrum.
    std::array<TBandChart, 2> Charts;
    gui::ReportLabel* TimeLabel = nullptr;
    gui::ReportLabel* DelayLabel = nullptr;
    gui::ReportLabel* StateLabel = nullptr;
    gui::ReportLabel* NoteLabel = nullptr;
    // Per method: rows ULF, LF, HF by peak, power, normalised power; then total and LF/HF.
    std::array<std::array<std::array<gui::ReportLabel*, 3>, 3>, 2> BandCells {};
    std::array<gui::ReportLabel*, 2> TotalCells {};
    std::array<gui::ReportLabel*, 2> RatioCells {};

    void PreparePass() override;
    void DataBandBeforePrint();
    void DownBandBeforePrint(bool& print);
    // The title box at the top right of a chart.
    static void ChartsBeforeDrawSeries(
        const gui::TChart& chart, gui::TChartCanvas& canvas, const QRect& plot, bool colored);

    const TSpectrItemView& Current() const { return m_view; }

private:
    void layOut(double bandHeight);
    void buildTable(double left, double top);

    IVrsLibrary& m_vrs;
    TSpectrItemView m_view;
    std::vector<gui::ReportShape*> m_shades;
};
