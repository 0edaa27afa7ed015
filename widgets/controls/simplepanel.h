#pragma once

#include <QWidget>

#include "widgets/controls/classicpaint.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"

// The light and dark bevel colours of a simple panel, shaded from the panel's own colour: in the
// 0..240 hue-luminance-saturation model, with L the colour's luminance and
// d = L x luminance3D / 100 (integer division), light has luminance L + d and dark L - d, hue and
// saturation kept, converted back with the RGB channels limited to 255 (a light luminance beyond
// 240 gives white). luminance3D is held in 0..100.
struct PanelShades
{
    TColor light = 0;
    TColor dark = 0;
};
PanelShades SimplePanelShades(TColor color, int luminance3D);

// A panel whose 3-D bevel is shaded from its own colour (the background role's colour) rather
// than the desktop's highlight and shadow colours; the review windows frame their grids with it.
class TSimplePanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Luminance3D READ Luminance3D WRITE SetLuminance3D)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TSimplePanel(QWidget* parent = nullptr);

    // Percent 0..100 (held there) by which the bevel's colours differ from the panel's colour.
    int Luminance3D() const { return m_luminance3D; }
    void SetLuminance3D(int percent);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment); // left, right or centre

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    TBevelCut BevelInner() const { return m_bevelInner; }
    int BevelWidth() const { return m_bevelWidth; }
    int BorderWidth() const { return m_borderWidth; }
    void SetBevels(TBevelCut outer, TBevelCut inner, int bevelWidth, int borderWidth);

    QColor Color() const { return palette().color(backgroundRole()); }
    void SetColor(const QColor& color);

    // The rectangle inside the bevels and the border.
    QRect InnerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_luminance3D = 10;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    TBevelCut m_bevelOuter = TBevelCut::bvRaised;
    TBevelCut m_bevelInner = TBevelCut::bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
};
