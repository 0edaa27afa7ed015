#pragma once

#include <string>

#include "foundation/loaders/dllwrapper.h"
#include "formats/plugindata.h"

// The functional-test library ("Tessar.dll" in the product; none ships) with its one entry
// "_FuncProbe". Test Module() before calling the entry.
class TFuncProbeLibrary final : public TDllWrapper
{
public:
    // Runs the whole test with the library's own windows; it takes the host table where it took
    // the main window's handle, and its result is not used.
    using TFuncProbeEntry = void (*)(const THostInterface* host);

    explicit TFuncProbeLibrary(const std::string& libraryName)
        : TDllWrapper(libraryName)
    {
        BindAll();
    }

    TFuncProbeEntry FuncProbe = Entry(FuncProbe, "_FuncProbe");
};
