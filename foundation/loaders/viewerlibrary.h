#pragma once

#include <string>

#include "foundation/loaders/dllwrapper.h"
#include "formats/plugindata.h"

// The outside viewer of the complexes page ("Kompleksor.plg" in the product) with its one entry
// "_EntryPoint", which takes the plug-in block (formats/plugindata.h). Loaded for one call and
// freed after it; test Module() before calling the entry.
class TViewerLibrary final : public TDllWrapper
{
public:
    explicit TViewerLibrary(const std::string& libraryName)
        : TDllWrapper(libraryName)
    {
        BindAll();
    }

    TPluginEntryPoint EntryPoint = Entry(EntryPoint, "_EntryPoint");
};
