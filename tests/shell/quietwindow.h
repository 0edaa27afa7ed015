#pragma once

#include "shell/appmainwnd.h"

// The main window's options in a test: no splash, no update check and no timed save, so that
// nothing happens but the test's own steps; the store and the study object as given (the
// program's own store and a stand-in study when null).
inline TAppMainWnd::TOptions QuietWindowOptions(TSettingsStore* store = nullptr, TResearch* research = nullptr)
{
    TAppMainWnd::TOptions options;
    options.Store = store;
    options.ShowSplash = false;
    options.CheckUpdates = false;
    options.AutoSave = 0;
    options.Research = research;
    return options;
}
