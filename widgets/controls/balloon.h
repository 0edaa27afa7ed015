#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "widgets/controls/balloonlayout.h"
#include "widgets/controls/controltimer.h"

class QLabel;

// A small borderless pop-up in the shape of a speech balloon: a rounded rectangle with a
// triangular pointer, an icon, a bold title and a text. It stays on top of all windows without
// taking the focus, and hides after a number of seconds or when it is clicked anywhere.
// Layout: LayoutBalloon.
class TBalloon : public QWidget
{
    Q_OBJECT

public:
    // `timer` hides the balloon (tests pass a fake clock); by default a real timer.
    explicit TBalloon(std::unique_ptr<ControlTimer> timer = {});
    ~TBalloon() override;

    // Lays out, shapes and shows the balloon with its pointer's tip at the screen point (x, y).
    // It hides itself after `duration` seconds (never by itself when duration is not above 0).
    void ShowBalloon(int x, int y, const QString& title, const QString& text, TBalloonType type, int duration,
        TBalloonPosition position);
    // The same, pointing at a point of a control's outer rectangle. Nothing without a control.
    void ShowControlBalloon(QWidget* control, TBalloonHoriz horizontal, TBalloonVert vertical, const QString& title,
        const QString& text, TBalloonType type, int duration);
    void HideBalloon();
    bool IsShown() const { return m_shown; }

    const BalloonGeometry& Geometry() const { return m_geometry; }
    const ControlTimer& Timer() const { return *m_timer; }
    QLabel* TitleLabel() const { return m_title; }
    QLabel* TextLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<ControlTimer> m_timer;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    BalloonGeometry m_geometry;
    QImage m_outline; // the one-pixel frame of the window's region
    bool m_shown = false;
};

// What a form carries to show a balloon: its texts, type, duration and where it points (at a
// control or at a screen point). It owns its balloon. While the balloon is shown a second
// request is ignored.
class TBalloonControl : public QObject
{
    Q_OBJECT

public:
    explicit TBalloonControl(QObject* parent = nullptr, std::unique_ptr<ControlTimer> timer = {});
    ~TBalloonControl() override;

    QStringList Text; // joined with line breaks and trimmed when shown
    QString Title;
    int Duration = 0; // seconds
    TBalloonHoriz Horizontal = TBalloonHoriz::blnLeft;
    TBalloonVert Vertical = TBalloonVert::blnTop;
    TBalloonPosition Position = TBalloonPosition::blnArrowTopLeft;
    QPointer<QWidget> Control;
    int PixelCoordinateX = 0;
    int PixelCoordinateY = 0;
    TBalloonType BalloonType = TBalloonType::blnInfo;

    void SetText(const QStringList& lines) { Text = lines; }
    void ShowControlBalloon();
    void ShowPixelBalloon();
    bool GetVisible() const;

    TBalloon& Balloon() { return *m_balloon; }

private:
    QString joinedText() const;

    std::unique_ptr<TBalloon> m_balloon;
};
