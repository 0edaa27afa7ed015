/*
 * Draws a slider's channel by hand and leaves the thumb and ticks to the style. ChannelRect
 * derives the channel from the style's own groove and handle rectangles, so it lines up with the
 * thumb. paintEvent frames and fills it, adds the selection in the standard kind, and has the
 * style draw the thumb last, on top.
 */
#include "widgets/controls/slider.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include "widgets/controls/classicpaint.h"
#include "widgets/controls/changevalue.h"

TSlider::TSlider(QWidget* parent)
    : TSlider(Qt::Horizontal, parent)
{
}

TSlider::TSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
}

void TSlider::SetKind(TSliderKind kind)
{
    if (!ChangeValue(m_kind, kind))
        return;
    updateGeometry();
    update();
}

void TSlider::SetSelection(int start, int end)
{
    m_selStart = start;
    m_selEnd = end;
    update();
}

QRect TSlider::ChannelRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int thickness = m_kind == skSlender ? kSlenderChannel : kStandardChannel;
    if (orientation() == Qt::Horizontal) {
        // The channel spans the travel of the thumb's centre, and a little more.
        const int inset = std::max(0, handle.width() / 2 - 2);
        // A thumb 11 wide gives an inset of 5 - 2 = 3, so a groove 100 wide yields a channel of
        // 94. Thumbs narrower than 6 give no inset.
        const int top = groove.center().y() - thickness / 2;
        return QRect(groove.left() + inset, top, std::max(0, groove.width() - 2 * inset), thickness);
    }
    const int inset = std::max(0, handle.height() / 2 - 2);
    const int left = groove.center().x() - thickness / 2;
    return QRect(left, groove.top() + inset, thickness, std::max(0, groove.height() - 2 * inset));
}

void TSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const SystemColors colors = SystemColors::From(palette());
    QRect channel = ChannelRect();
    Frame3D(painter, channel, colors.shadow, colors.highlight, 1);
    painter.fillRect(channel, m_kind == skStandard ? colors.window : colors.face);
    if (m_kind == skStandard && m_selEnd > m_selStart && maximum() > minimum()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        // Maps a value to an offset along the channel: 25 in a range of 0..100 over 200 pixels
        // gives 50, or 150 when upsideDown is set. Values outside the range are held to its ends.
        const auto at = [&](int value) {
            const int span = orientation() == Qt::Horizontal ? channel.width() : channel.height();
            return QStyle::sliderPositionFromValue(
                minimum(), maximum(), std::clamp(value, minimum(), maximum()), span, option.upsideDown);
        };
        // A vertical slider normally grows upwards, so the end's offset is smaller than the
        // start's; hence the minimum and the absolute difference in that branch.
        QRect selection = channel;
        if (orientation() == Qt::Horizontal)
            selection = QRect(
                channel.left() + at(m_selStart), channel.top(), at(m_selEnd) - at(m_selStart), channel.height());
        else
            selection = QRect(channel.left(), channel.top() + std::min(at(m_selStart), at(m_selEnd)), channel.width(),
                std::abs(at(m_selEnd) - at(m_selStart)));
        painter.fillRect(selection.intersected(channel), palette().color(QPalette::Highlight));
    }

    QStyleOptionSlider option;
    initStyleOption(&option);
    // The groove is left out of subControls, otherwise the style would paint its own over the
    // channel drawn above.
    option.subControls = QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
