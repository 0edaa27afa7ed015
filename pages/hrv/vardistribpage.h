#pragma once

#include <QString>

#include "pages/hrv/vardistrib.h"
#include "pages/hrv/varsubpage.h"

class QSplitter;
namespace gui {
class TChartAxis;
class TChartCanvas;
class TChartWidget;
} // namespace gui

// A distribution sub-page: "Распределение RR" (the RR histogram beside the scatter of each
// interval against the one before it) or "Дифференциальное распределение" (the dRR histogram
// beside the cloud of dRR against RR), as `kind` says. Each keeps its own model.
class TVarDistribPage : public TVarSubPage
{
public:
    TVarDistribPage(TVarFrame& frame, TDistribKind kind);

    void Recompute(bool clear) override;
    void ApplyColors() override;
    void Enter(bool beats) override;
    void Left() override;
    void HistogramChanged() override;
    std::optional<bool> Marks() const override;
    void SetMarks(bool shown) override;
    void PreparePopup(TVarPopup& popup, QWidget* over, const QPoint& at) override;

    QWidget* Panel = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* ChartPanel = nullptr;
    gui::TChartWidget* Histogram = nullptr; // series 0: the bars
    gui::TChartWidget* Cloud = nullptr; // series 0: the points

    // The histogram's marks and left axis (4 % headroom without marks) as ShowDistribValues says.
    void ShowDistribMarks();
    // The boxes over the plots.
    void ChartsBeforeDrawSeries(gui::TChartWidget* chart, gui::TChartCanvas& canvas, const QRect& plot);
    void HistogramAxisLabel(const gui::TChartAxis& axis, QString& text) const;
    void HistogramMouseMove(const QPoint& at);
    // The review of the beats behind the bar under the point.
    void HistogramDblClick(const QPoint& at);
    void CloudMouseMove(const QPoint& at);
    void CloudClick(const QPoint& at);
    void HaosSeriesBeforeDrawValues(gui::TChartCanvas& canvas);
    // The popup's "Показать попадания в диапазон...": the review of the bar it opened over.
    void RangesClick();
    TDistribKind Kind() const { return m_kind; }
    const TVarDistributions& Distributions() const { return m_distrib; }

private:
    void buildView(QWidget* functions);
    void showHistogram(gui::TChartWidget* chart, TDistribKind kind);
    void showCloud(gui::TChartWidget* chart, TDistribKind kind);
    void reviewBar(TDistribKind kind, int bar);
    void cloudMouseMove(gui::TChartWidget* chart, TDistribKind kind, const QPoint& at);
    void cloudClick(gui::TChartWidget* chart, TDistribKind kind, const QPoint& at);
    TCloudHit cloudHitAt(gui::TChartWidget* chart, TDistribKind kind, const QPoint& at) const;
    // The bar of the histogram the popup opened over whose centre lies less than half a bar's
    // width from the opening point; -1 for none.
    int popupBar() const;

    TDistribKind m_kind;
    TVarDistributions m_distrib;
};
