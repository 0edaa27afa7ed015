#pragma once

#include <functional>

#include <QImage>
#include <QString>
#include <QWidget>

#include "widgets/pagepieces/navstrip.h"

class QPainter;
class TColorTable;

// The strip's back picture: the window colour, a line at y = 1 in "Разделительные линии", the bar
// from (m - 1, 5) to (W - m + 1, H - 2) filled with "Фон Навигатора" and framed in
// "Разделительные линии", and one tick per item in "Метки Навигатора" from y = 5 down to H - 3.
void DrawNavStrip(QPainter& painter, const QSize& size, const thumbs::TNavStrip& strip, const TColorTable& colors,
    const QColor& window);
// Over the back picture (on an image, since it inverts): the current item's line from y = 2 down
// and the focus rectangle (x - 3, 2, x + 4, H) of the hovered item; x < 0 draws nothing.
void DrawNavMarks(QPainter& painter, int height, int currentX, int hoverX);

// The position strip widget, 20 pixels high: paints the back picture (redrawn only when items,
// size or colours change) with the current and hovered marks, follows the mouse and reports a
// left click on a hovered tick.
class TNavStripView : public QWidget
{
public:
    TNavStripView(int margin, const TColorTable& colors, QWidget* parent = nullptr);

    thumbs::TNavStrip& Strip() { return m_strip; }
    const thumbs::TNavStrip& Strip() const { return m_strip; }
    void SetColors(const TColorTable& colors);
    // Call after the items, the study length or the colours changed.
    void Redraw();
    void SetCurrent(thumbs::TStripItem item);
    thumbs::TStripItem Current() const { return m_current; }
    thumbs::TStripItem Hover() const { return m_hover; }
    void ClearHover();
    const QImage& BackPicture() const { return m_back; }

    std::function<void(thumbs::TStripItem item)> OnPick;
    // The hint text at a pixel, given the hovered item (none: invalid).
    std::function<QString(int x, thumbs::TStripItem hover)> HintAt;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int xOf(thumbs::TStripItem item) const;

    thumbs::TNavStrip m_strip;
    const TColorTable* m_colors;
    QImage m_back;
    thumbs::TStripItem m_current;
    thumbs::TStripItem m_hover;
};
