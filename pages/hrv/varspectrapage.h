#pragma once

#include <cstdint>
#include <utility>

#include "pages/hrv/varspectra.h"
#include "pages/hrv/varsubpage.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPainter;
class QRect;
class QSplitter;
class QTableWidget;
class TSlider;
namespace gui {
class TChartCanvas;
class TChartWidget;
} // namespace gui

// The spectral sub-page "Спектральный анализ": the autoregressive and the Fourier spectrum of the
// rhythmogram's selected fragment side by side, flat or as a 3-D stack of slices, each with its
// value box, and the spectral console with the fragment's figures, its stationarity, the scale and
// the 3-D controls.
class TVarSpectraPage : public TVarSubPage
{
public:
    explicit TVarSpectraPage(TVarFrame& frame);

    void Recompute(bool clear) override;
    void Initialize() override;
    void ApplyColors() override;
    void ConsoleResized(TCollapsePanel* console) override;
    // The controls follow whether the study has beats; the method boxes, the scale and the 3-D
    // view start afresh.
    void StudyChanged(bool beats) override;

    QWidget* SpectrPanel = nullptr;
    QSplitter* SpectrSplitter = nullptr;
    QWidget* BergChartPanel = nullptr;
    QWidget* FftChartPanel = nullptr;
    gui::TChartWidget* BergChart = nullptr; // series 0: BergSeries, then the 3-D back slices
    gui::TChartWidget* FftChart = nullptr; // series 0: FftSeries, then the 3-D back slices
    QCheckBox* ParamCheck = nullptr;
    QCheckBox* NonparCheck = nullptr;
    QTableWidget* FragmentGrid = nullptr;
    QTableWidget* StationaryGrid = nullptr;
    QTableWidget* SpectrGrid = nullptr; // hidden: its cells are painted into the charts' value boxes
    QLabel* ScaleLabel = nullptr;
    TSlider* ScaleSlider = nullptr;
    QCheckBox* View3DCheck = nullptr;
    QLabel* View3DLabel = nullptr;
    TSlider* View3DSlider = nullptr;
    QMenu* SpectrPopup = nullptr;
    QAction* SpectrPopupParam = nullptr;
    QAction* SpectrPopupNonpar = nullptr;
    QAction* SpectrPopupReport = nullptr;

    void ParamCheckClick();
    void NonparCheckClick();
    void SpectrPanelResize();
    void SpectrConsoleResize();
    void StationaryGridDrawCell(QPainter& painter, const QRect& cell);
    void SpectrChartBeforeDrawSeries(gui::TChartWidget* chart, gui::TChartCanvas& canvas, const QRect& plot);
    void SpectrGridDrawCell(QPainter& painter, const QRect& cell, int row, int column, const TSpectrGridTexts& texts) const;
    void BergChartMouseMove(gui::TChartWidget* chart, const QPoint& at);
    void ScaleSliderChange();
    void SpectrPopupPopup();
    // `real`: the user's click, which recomputes the spectra; the page's own call only enables.
    void View3DCheckClick(bool real);
    void View3DSliderChange();
    const TVarSpectra& Spectra() const { return m_spectra; }

private:
    void buildView(QWidget* functions);
    void buildSpectrConsole();
    void buildMenu();
    void setUpSpectrumCharts();
    void showSpectrumSeries(gui::TChartWidget* chart, int kind);
    void applyScale();

    TVarSpectra m_spectra;
    // The fragment whose spectra last set the scale (complex indices): a new fragment opens at the
    // scale that shows it, a recomputation of the same one keeps the user's scale.
    std::pair<std::int32_t, std::int32_t> m_scaledFragment { -1, -1 };
};
