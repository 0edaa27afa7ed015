#pragma once

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "widgets/controls/controltimer.h"

// Shared pieces of the component tests.
namespace componenttest {

// A timer that only runs when the test fires it.
class FakeTimer final : public ControlTimer
{
public:
    void Start(int intervalMs) override
    {
        m_interval = intervalMs;
        m_active = true;
        ++starts;
    }
    void Stop() override { m_active = false; }
    bool IsActive() const override { return m_active; }
    int Interval() const override { return m_interval; }

    // One expiry, when running.
    void Fire()
    {
        if (m_active)
            ControlTimer::Fire();
    }

    int starts = 0;

private:
    bool m_active = false;
    int m_interval = 0;
};

// A palette colour as the 8-bit colour that a painted pixel of it has.
inline QColor PaletteRgb(const QWidget& widget, QPalette::ColorRole role)
{
    return QColor::fromRgb(widget.palette().color(role).rgb());
}

// Writes the widget's picture into the working folder (the test's scratch folder) for people
// to look at, and prints where it went.
inline QString SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString path = QDir::current().absoluteFilePath(name + QStringLiteral(".png"));
    if (widget.grab().save(path))
        std::printf("screenshot: %s\n", qPrintable(path));
    return path;
}

inline void SendKey(
    QWidget* target, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

inline void TypeText(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        int key = c.unicode();
        if (c == QLatin1Char(','))
            key = Qt::Key_Comma;
        else if (c == QLatin1Char('.'))
            key = Qt::Key_Period;
        else if (c == QLatin1Char('-'))
            key = Qt::Key_Minus;
        else if (c.isLetter())
            key = c.toUpper().unicode();
        SendKey(target, key, QString(c));
    }
}

// A press and release of the mouse button at a point of the widget (a viewport for item views).
inline void ClickAt(QWidget* target, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF local(at);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, local, target->mapToGlobal(local), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Shows the window and gives the widget the keyboard focus, as a user's click would.
inline bool FocusWidget(QWidget* window, QWidget* widget)
{
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    widget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    return widget->hasFocus();
}

} // namespace componenttest
