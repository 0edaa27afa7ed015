/*
 * Paints a group box by hand: first the frame, then the caption over it. FrameTop lowers the
 * frame's upper edge when there is a title, and painting takes its rectangle from there, so
 * changing that value moves the drawn frame.
 */
#include "widgets/controls/bevelbox.h"

#include <QPainter>

#include "widgets/controls/classicpaint.h"
#include "widgets/controls/changevalue.h"

TBevelBox::TBevelBox(QWidget* parent)
    : TBevelBox(QString(), parent)
{
}

TBevelBox::TBevelBox(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent)
{
}

void TBevelBox::SetCtl3D(bool on)
{
    if (ChangeValue(m_ctl3D, on))
        update();
}

// A line height of 13 gives 13 / 2 - 1 = 5.
int TBevelBox::FrameTop() const
{
    if (title().isEmpty())
        return 0;
    // The classic text height of "H" is the font's full line height.
    return QFontMetrics(font()).height() / 2 - 1;
}

void TBevelBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    const SystemColors colors = SystemColors::From(palette());
    const QFontMetrics metrics(font());
    const int h = metrics.height();
    const QRect frame(0, FrameTop(), width(), height() - FrameTop());
    if (m_ctl3D) {
        // Both frames are one pixel smaller than the full rectangle and offset diagonally. The
        // shadow comes second so that it wins where the two cross.
        FrameRectClassic(painter, frame.adjusted(1, 1, 0, 0), colors.highlight);
        FrameRectClassic(painter, frame.adjusted(0, 0, -1, -1), colors.shadow);
    } else {
        FrameRectClassic(painter, frame, colors.windowFrame);
    }
    const QString caption = title();
    if (caption.isEmpty())
        return;
    const int textWidth = metrics.horizontalAdvance(caption);
    // Right to left, the gap of 8 moves to the other side: width 200 and a 50 pixel caption start
    // at 142 and end at 192.
    const int left = layoutDirection() == Qt::RightToLeft ? frame.right() + 1 - textWidth - 8 : 8;
    const QRect captionRect(left, 0, textWidth, h);
    // Erases the frame's top line behind the caption, so it has to follow the frame and precede
    // the text.
    painter.fillRect(captionRect, palette().color(backgroundRole()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
}
