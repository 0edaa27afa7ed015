#pragma once

#include <QComboBox>

#include "widgets/controls/classicpaint.h"

// A combo box that can hide its 3-D border. With BorderStyle bsNone (the initial one) the
// standard border is painted over in the control's colour; with a BevelKind other than bkNone a
// bevel edge of its own is drawn inside instead, with a flat drop-down button. bsSingle looks
// like a standard combo box.
class TJustCombo : public QComboBox
{
    Q_OBJECT

public:
    enum TBorderStyle
    {
        bsNone,
        bsSingle
    };

    explicit TJustCombo(QWidget* parent = nullptr);

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);

    TBevelKind BevelKind() const { return m_bevelKind; }
    void SetBevelKind(TBevelKind kind);
    TBevelCut BevelInner() const { return m_bevelInner; }
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelCuts(TBevelCut inner, TBevelCut outer);
    unsigned BevelEdges() const { return m_bevelEdges; }
    void SetBevelEdges(unsigned edges);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);

    // The control's colour, in which the hidden border is painted.
    QColor Color() const { return palette().color(QPalette::Base); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBorderStyle m_borderStyle = bsNone;
    TBevelKind m_bevelKind = TBevelKind::bkNone;
    TBevelCut m_bevelInner = TBevelCut::bvRaised;
    TBevelCut m_bevelOuter = TBevelCut::bvLowered;
    unsigned m_bevelEdges = beAll;
    int m_bevelWidth = 1;
    bool m_ctl3D = true;
};
