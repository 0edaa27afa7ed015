/*
 * Paints a captioned panel whose bevel shades come from its own face colour. paintEvent reads that
 * colour from the palette, derives the light and dark shades, draws bevels and border, fills the
 * interior and centres a one-line caption vertically.
 */
#include "widgets/controls/simplepanel.h"

#include <algorithm>

#include <QPainter>

#include "widgets/controls/changevalue.h"

PanelShades SimplePanelShades(TColor color, int luminance3D)
{
    const HlsColor hls = ColorRGBToHLS(color);
    // Luminance 120 at 10 percent gives d = 12, so light is 132 and dark 108. The percent is at
    // most 100, so d cannot exceed the luminance and dark stays at 0 or above.
    const int d = hls.luminance * std::clamp(luminance3D, 0, 100) / 100;
    HlsColor light = hls;
    light.luminance = hls.luminance + d;
    HlsColor dark = hls;
    dark.luminance = hls.luminance - d;
    // ColorHLSToRGB holds the luminance at 240 before converting; the classic conversion limited
    // only the RGB channels. Both give white for every luminance from 240 up (each channel's
    // interpolation then lies between two values of at least 240), so the shared helper serves.
    return { ColorHLSToRGB(light), ColorHLSToRGB(dark) };
}

TSimplePanel::TSimplePanel(QWidget* parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Button);
}

void TSimplePanel::SetLuminance3D(int percent)
{
    m_luminance3D = std::clamp(percent, 0, 100);
}

void TSimplePanel::SetCaption(const QString& caption)
{
    if (ChangeValue(m_caption, caption))
        update();
}

void TSimplePanel::SetAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped because paintEvent centres the text band itself and adds
    // AlignTop.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void TSimplePanel::SetBevels(TBevelCut outer, TBevelCut inner, int bevelWidth, int borderWidth)
{
    m_bevelOuter = outer;
    m_bevelInner = inner;
    m_bevelWidth = std::max(0, bevelWidth);
    m_borderWidth = std::max(0, borderWidth);
    update();
}

void TSimplePanel::SetColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(backgroundRole(), color);
    setPalette(pal);
    update();
}

QRect TSimplePanel::InnerRect() const
{
    // Two bevels of width 2 and a border of 3 give an inset of 3 + 2 + 2 = 7 on each side.
    int inset = m_borderWidth;
    if (m_bevelOuter != TBevelCut::bvNone)
        inset += m_bevelWidth;
    if (m_bevelInner != TBevelCut::bvNone)
        inset += m_bevelWidth;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TSimplePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor face = Color();
    const PanelShades shades = SimplePanelShades(FromQColor(face), m_luminance3D);
    QRect rect = this->rect();
    // The fill below covers whatever rect holds after this call, so the bevels stay visible only
    // if rect comes back narrowed to the interior.
    PaintPanelBevels(painter, rect, m_bevelOuter, m_bevelInner, m_bevelWidth, m_borderWidth, face,
        ToQColor(shades.light), ToQColor(shades.dark));
    painter.fillRect(rect, face);
    if (m_caption.isEmpty())
        return;
    const QFontMetrics metrics(font());
    const int bandHeight = metrics.height(); // the height of "W"
    const QRect band(rect.left(), rect.top() + (rect.height() - bandHeight) / 2, rect.width(), bandHeight);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(
        band, static_cast<int>(m_alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextExpandTabs, m_caption);
}
