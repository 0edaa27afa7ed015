#pragma once

#include "formats/plugindata.h"

class TAppMainWnd;

// The table of the main window's host operations (formats/plugindata.h) over one window: each
// function converts its C arguments (CP1251 path, beat record) and calls the window's operation of
// the same name. No exception leaves a function: one that reaches it gives 0 (or nothing). The
// table holds the window's address and is valid while the window lives.
THostInterface MakeHostInterface(TAppMainWnd& window);
