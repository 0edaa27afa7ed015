#pragma once

#include <cstdint>
#include <memory>

#include <QRect>
#include <QString>

#include "pages/hrv/legacyview.h"
#include "pages/hrv/varsubpage.h"
#include "study/signal/timebase.h"

class QPainter;
class QTableWidget;
class TPaintBox;
class TTrendDesc;
class TTrendView;

// The time-domain sub-page "Традиционная ВРС": the parameter table of the period beside the trend
// of its NN intervals (mean and range per column).
class TVarLegacyPage : public TVarSubPage
{
public:
    explicit TVarLegacyPage(TVarFrame& frame);
    ~TVarLegacyPage() override;

    QWidget* Focus() const override;
    // The table and the trend of the period.
    void Recompute(bool clear) override;
    void Initialize() override;
    void SaveState() override;
    void ApplyColors() override;
    void PositionChanged() override;
    void ViewResized() override;

    QWidget* LegacyPanel = nullptr;
    QWidget* LegGridPanel = nullptr;
    QTableWidget* LegacyGrid = nullptr;
    QWidget* LegTrendPanel = nullptr;
    TPaintBox* LegacyPaint = nullptr;

    void LegacyPaintMouseDown(Qt::MouseButton button, int x, int y);
    void LegacyPaintMouseMove(int x, int y);
    void LegacyGridClick(int row);
    QString LegacyGridHint(int row) const;
    // Left and Right on the table: one trend window back or forth; true when consumed.
    bool LegacyGridKeyDown(int key);
    void LegacyGridDrawCell(QPainter& painter, const QRect& cell, int row, int column);
    QString TrendHint() const { return m_trendHint; }
    const TLegacyView& Legacy() const { return m_legacy; }
    TTrendView* TrendView() const { return m_trendView.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void fillLegacyGrid();
    void paintTrend(QPainter& painter);
    int trendPlotWidth() const;
    std::int32_t complexCount() const;
    bool hasComplexes() const { return complexCount() > 0; }

    TLegacyView m_legacy;
    std::unique_ptr<TTrendView> m_trendView;
    std::unique_ptr<TTrendDesc> m_trendDesc;
    TTimeBase m_timeBase; // of the study as the painter last took it
    bool m_trendFocusShown = false;
    QRect m_trendFocus;
    QString m_trendHint;
};
