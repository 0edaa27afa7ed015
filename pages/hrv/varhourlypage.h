#pragma once

#include "pages/hrv/hourlytable.h"
#include "pages/hrv/varsettings.h"
#include "pages/hrv/varsubpage.h"

class QPainter;
class QRect;
class QTableWidget;

// The table sub-page "Таблица ВКРМ и СВВР": the variation of short segments per RR range over the
// period and hour by hour, with the weighted variation and its grade.
class TVarHourlyPage : public TVarTableSubPage
{
public:
    explicit TVarHourlyPage(TVarFrame& frame);

    void Recompute(bool clear) override;
    void Initialize() override;
    void SaveState() override;
    void ApplyColors() override;
    void PreparePopup(TVarPopup& popup, QWidget* over, const QPoint& at) override;

    QTableWidget* VarietyGrid = nullptr;

    void VarietyGridDrawCell(QPainter& painter, const QRect& cell, int row, int column);
    // The popup's "Показать начало периода": the start of the chosen row's hour.
    void GotoClick();
    const THourlyTable& HourlyTable() const { return m_hourly; }

private:
    void buildView(QWidget* functions);

    THourlyTable m_hourly;
    TRhythmGridWidths m_gridWidths;
};
