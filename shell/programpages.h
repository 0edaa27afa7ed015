#pragma once

#include <functional>

#include "shell/appmainwnd.h"

class QWidget;
class TRootFrame;

// The analysis pages of the program over the window's page context, made when the main window
// first shows each; the pages it has none of yet stay empty (null).
TAppMainWnd::TPageFactory ProgramPageFactory();
