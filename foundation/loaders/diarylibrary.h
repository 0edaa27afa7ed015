#pragma once

#include <string>

#include "formats/plugindata.h"

// The patient-diary library ("Dnevix.dll"): an outside library with the plug-in entries of
// formats/plugindata.h, which the main window and the registration summary of a prepared recorder
// run unregistered. Each call loads the library by its absolute path and frees it before it
// returns; a C++ exception out of the library is caught (a crash inside it cannot be).
// User-interface thread only.

// <program library folder>/libdnevix.so; empty when that folder is unknown.
std::string DiaryLibraryPath();

// Whether the library at `fileName` loads, has "_ItemEnabled" and answers non-zero for `data`;
// false when the call throws.
bool DiaryItemEnabled(const std::string& fileName, TPluginData& data);

// Runs "_EntryPoint" of the library at `fileName` with the host table and the block: false when
// the library does not load, lacks the entry or the call throws.
bool DiaryEntryPoint(const std::string& fileName, const THostInterface* host, TPluginData& data);
