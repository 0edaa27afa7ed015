/*
 * Paints a combo box in layers: the standard box first, then its border covered in the control's
 * colour, then an optional bevel and a flat button. The setters only store a value and request a
 * repaint; paintEvent reads them all and stops early when a layer is not wanted.
 */
#include "widgets/controls/justcombo.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TJustCombo::TJustCombo(QWidget* parent)
    : QComboBox(parent)
{
    setMaxVisibleItems(8);
}

void TJustCombo::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    update();
}

void TJustCombo::SetBevelKind(TBevelKind kind)
{
    m_bevelKind = kind;
    update();
}

void TJustCombo::SetBevelCuts(TBevelCut inner, TBevelCut outer)
{
    m_bevelInner = inner;
    m_bevelOuter = outer;
    update();
}

void TJustCombo::SetBevelEdges(unsigned edges)
{
    // Bits outside beAll are dropped.
    m_bevelEdges = edges & beAll;
    update();
}

void TJustCombo::SetBevelWidth(int width)
{
    m_bevelWidth = std::max(0, width);
    update();
}

void TJustCombo::SetCtl3D(bool on)
{
    m_ctl3D = on;
    update();
}

void TJustCombo::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    if (m_borderStyle == bsSingle)
        return;
    QPainter painter(this);
    const QColor color = Color();
    const QRect client = rect();
    // Covers two nested one-pixel rings, the outermost pixels and those just inside them.
    const auto hideBorder = [&] {
        FrameRectClassic(painter, client, color);
        FrameRectClassic(painter, client.adjusted(1, 1, -1, -1), color);
    };
    hideBorder();
    if (m_bevelKind == TBevelKind::bkNone)
        return;
    const int edgeSize = (m_bevelInner != TBevelCut::bvNone ? m_bevelWidth : 0)
        + (m_bevelOuter != TBevelCut::bvNone ? m_bevelWidth : 0);
    if (edgeSize == 0)
        hideBorder();
    const SystemColors colors = SystemColors::From(palette());
    QRect inside = client;
    // The outer cut is passed before the inner one, the reverse of the order in SetBevelCuts.
    DrawClassicEdge(painter, inside, m_bevelOuter, m_bevelInner, m_bevelEdges, m_bevelKind, !m_ctl3D, colors);

    // The flat drop-down button, the same whether or not the list is open.
    const int buttonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 1;
    // QRect::right() is the last column inside, hence the + 1: with columns 0 to 99 and a 17-pixel
    // button, x is 83 and the button covers 83 to 99.
    const QRect button(inside.right() + 1 - buttonWidth, inside.top(), buttonWidth, inside.height());
    painter.fillRect(button, colors.face);
    FrameRectClassic(painter, button, colors.shadow);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = button.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}
