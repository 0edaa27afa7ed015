#pragma once

#include <QApplication>

#include "pages/rootframe.h"

namespace testsupport {

// Brings a page up as the main window does when it is turned to: built, laid out at the page area
// of a 1366 x 768 screen, its stored layout restored, active and filled, with the events that
// follow each step delivered.
inline void ShowPage(TRootFrame& frame)
{
    frame.Initialize();
    frame.resize(1366, 700);
    frame.show();
    QApplication::processEvents();
    frame.RestoreLayout();
    frame.SetActive(true);
    frame.Update();
    QApplication::processEvents();
}

} // namespace testsupport
