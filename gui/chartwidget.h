#pragma once

#include <functional>

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include "gui/chart.h"

// A chart on screen: it paints its chart with PaintChart, keeps the picture, and paints it again
// only after a change (Edit, a resize). Chart pixels are the widget's own pixels, so mouse
// positions go to the chart's mapping as they are.
namespace gui {

class TChartWidget : public QWidget
{
    Q_OBJECT

public:
    using PointFn = std::function<void(const QPoint& position)>;

    explicit TChartWidget(QWidget* parent = nullptr);

    const TChart& Chart() const { return m_chart; }
    // The chart to change: the kept picture is dropped and the widget repainted soon.
    TChart& Edit();

    // "short|long": the part before "|" is the tool tip, the part after it the status tip (the
    // main window's status bar). A change while the mouse is over the chart hides the tool tip
    // shown and sends the new status tip at once.
    void SetHint(const QString& hint);
    QString Hint() const { return m_hint; }

    // A dotted focus mark over the kept picture, drawn and removed without painting the chart
    // again (in chart pixels; the rectangle's right and bottom edges are exclusive).
    void SetOverlayMark(const QRect& mark);
    void ClearOverlayMark();
    bool HasOverlayMark() const { return !m_mark.isNull(); }
    QRect OverlayMark() const { return m_mark; }

    // How many times the chart was painted into the kept picture.
    int RenderCount() const { return m_renders; }

    // The mouse, with positions in chart pixels.
    PointFn OnMouseMove;
    PointFn OnClick; // a left button released over the chart
    PointFn OnDoubleClick;
    std::function<void(const QPoint& position, const QPoint& globalPosition)> OnContextMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Render();

    TChart m_chart;
    QImage m_picture;
    bool m_stale = true;
    int m_renders = 0;
    QString m_hint;
    QRect m_mark;
    bool m_pressed = false;
};

} // namespace gui
