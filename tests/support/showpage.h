#pragma once

#include <QApplication>

#include "pages/rootframe.h"

namespace testsupport {

// Brings a built page up as the main window does when it is turned to: laid out at `size`, its
// stored layout restored, active and filled, with the events that follow each step delivered.
// For a test that sets something on the page between building and showing it.
inline void ShowInitializedPage(TRootFrame& frame, QSize size)
{
    frame.resize(size);
    frame.show();
    QApplication::processEvents();
    frame.RestoreLayout();
    frame.SetActive(true);
    frame.Update();
    QApplication::processEvents();
}

// The same from the start: built, then brought up at the page area of a 1366 x 768 screen.
inline void ShowPage(TRootFrame& frame)
{
    frame.Initialize();
    ShowInitializedPage(frame, QSize(1366, 700));
}

} // namespace testsupport
