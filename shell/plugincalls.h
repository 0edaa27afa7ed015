#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/plugindata.h"
// The patient-diary library follows the same interface unregistered (DiaryLibraryPath).
#include "foundation/loaders/diarylibrary.h"

class TResearch;

// The three calls of the plug-in interface (formats/plugindata.h). Each loads the library by the
// absolute path it is given, through core::DynLib, and frees it before it returns: no library
// stays loaded between calls. A bare or relative name loads nothing, so neither the loader's search
// path nor the working folder can put another file in the place of the one the user registered.
// A C++ exception out of a library is caught; a crash inside one is not (and cannot be) caught.
// User-interface thread only.

// Asks the plug-in for its title: true, with the title (UTF-8, from the CP1251 bytes before the
// first NUL of the 30 the plug-in may write), when it loads, has "_Register" and reports version 2
// or higher. False, with `title` untouched, otherwise and when the call throws.
bool PluginProbe(const std::string& fileName, std::string& title);

// Runs the plug-in over the study: false when the library does not load or lacks "_EntryPoint".
// Otherwise, for a study with ECG, `refreshResults` runs first (it brings pending ST and QT results
// up to date, so that a plug-in always sees current ones); then the block is filled with
// `position` and "_EntryPoint" is called with `host`. `changed` tells whether the plug-in wrote
// another position, which `position` then holds. True when the call was made and returned; false
// when it threw (`position` and `changed` untouched).
bool PluginRun(const std::string& fileName, TResearch& study, const THostInterface* host,
    const std::function<void()>& refreshResults, std::int32_t& position, bool& changed);

// Whether the plug-in's item may be used now: false when the library does not load; true when it
// has no "_ItemEnabled" or the call throws; else the entry's answer over the block filled with
// `position` (results not brought up to date).
bool PluginItemEnabled(const std::string& fileName, TResearch& study, std::int32_t position);

