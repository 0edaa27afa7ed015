#pragma once

// Mouse and key events sent straight to a widget, and pictures of widgets for people to look at,
// for the offscreen tests of windows and pages. Header-only; user-interface thread.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// The control a window names (its objectName), for tests that drive a window as the user does
// without the window keeping a member for every control. A missing, doubled or other-typed child
// throws, which fails the running test with the name in the message rather than crashing on null.
template <class T>
T* Child(const QObject& root, const char* name)
{
    const QList<T*> found = root.findChildren<T*>(QString::fromUtf8(name));
    if (found.size() != 1)
        throw std::runtime_error(std::string("no single child named ") + name + " of the asked type ("
            + std::to_string(found.size()) + " found)");
    return found.front();
}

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
