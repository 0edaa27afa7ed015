#pragma once

#include <functional>

class QWidget;

// Calls `arrange` at every resize of `widget`, before the widget itself sees the resize: what a
// page lays out by hand on a panel (its header counts, the controls of a console) follows the
// panel's size. The hook is a child of the widget and goes with it. User-interface thread only.
void ArrangeOnResize(QWidget* widget, std::function<void()> arrange);
