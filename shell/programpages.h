#pragma once

#include <functional>

#include "shell/appmainwnd.h"

class QWidget;
class TResearch;
class TRootFrame;

// The analysis pages of the program over `research`, made when the main window first shows
// each; the pages it has none of yet stay empty (null).
std::function<TRootFrame*(TAppMainWnd::TPage page, QWidget* parent)> ProgramPageFactory(TResearch& research);
