#pragma once

#include "pages/hrv/hrvcriteria.h"
#include "pages/hrv/shortsegment.h"
#include "pages/hrv/varsubpage.h"

class QPainter;
class QRect;
class QTableWidget;
namespace gui {
class TChartAxis;
class TChartCanvas;
class TChartWidget;
} // namespace gui

// The short-segment variation sub-page "Вариация коротких участков": the two charts over the
// period, the period, criteria and range grids; the criteria of reduced variability follow every
// period the page chooses.
class TVarShortSegPage : public TVarSubPage
{
public:
    explicit TVarShortSegPage(TVarFrame& frame);

    void Recompute(bool clear) override;
    void PeriodChanged() override;
    void Enter(bool beats) override;
    std::optional<bool> Marks() const override;
    void SetMarks(bool shown) override;
    void PreparePopup(TVarPopup& popup, QWidget* over, const QPoint& at) override;
    void ApplyColors() override;

    QWidget* VarietyPanel = nullptr;
    QWidget* VarSubPanel = nullptr;
    gui::TChartWidget* VkrmChart = nullptr;
    gui::TChartWidget* PercChart = nullptr;
    QWidget* VarGridPanel = nullptr;
    QTableWidget* PeriodGrid = nullptr;
    QTableWidget* CriteryGrid = nullptr;
    QTableWidget* VkrmGrid = nullptr;

    void FillReducedHrvCriteria();
    void CritSeriesAfterDrawValues(gui::TChartCanvas& canvas, const QRect& plot);
    static void PercChartGetAxisLabel(const gui::TChartAxis& axis, double value, QString& text);
    // The bar hints of the two charts.
    void ChartsMouseMove(gui::TChartWidget* chart, const QPoint& at);
    void VarSubPanelResize();
    void VarGridPanelResize();
    const TShortSegmentPage& ShortSegment() const { return m_shortSeg; }
    const TReducedHrvCriteria& Criteria() const { return m_criteria; }

private:
    void buildView(QWidget* functions);
    void showShortSegmentCharts();
    void drawGridCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column);

    TShortSegmentPage m_shortSeg;
    TReducedHrvCriteria m_criteria;
};
