#pragma once

#include <QGroupBox>

// The framed container in which dialogs group their controls: a group box painted in the
// classic etched look. Without a caption the frame runs along the top edge; with one, the frame's
// top line runs through the middle of the caption, which interrupts it.
class TBevelBox : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)

public:
    explicit TBevelBox(QWidget* parent = nullptr);
    explicit TBevelBox(const QString& caption, QWidget* parent = nullptr);

    // On: an etched frame (highlight, then shadow one pixel up and left); off: one frame in the
    // window-frame colour.
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);

    // Top of the frame: 0 without a caption, else half the height of "H" minus 1.
    int FrameTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_ctl3D = true;
};
