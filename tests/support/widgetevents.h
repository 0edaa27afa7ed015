#pragma once

// Mouse and key events sent straight to a widget, and pictures of widgets for people to look at,
// for the offscreen tests of windows and pages. Header-only; user-interface thread.

#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// Saves the picture as <name>.png in the folder HOLTER_PNG_DIR names; nothing without it.
inline void SavePicture(const QImage& picture, const char* name)
{
    if (const char* dir = std::getenv("HOLTER_PNG_DIR"))
        picture.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// The widget as it paints, saved by SavePicture.
inline void Snapshot(QWidget& widget, const char* name)
{
    const QPixmap picture = widget.grab();
    EXPECT_FALSE(picture.isNull());
    SavePicture(picture.toImage(), name);
}

// A press and a release of one button at a point of the widget.
inline void ClickAt(QWidget* target, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, modifiers);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

// The mouse moved to a point of the widget, no button held.
inline void MoveMouseTo(QWidget* target, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// A key pressed and released in the widget.
inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &up);
}

} // namespace testsupport
