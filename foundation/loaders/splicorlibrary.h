#pragma once

#include <cstdint>
#include <string>

#include "foundation/loaders/dllwrapper.h"
#include "outside/splicor/splicor.h"

// The lead-conversion library ("Splicor.dll", libsplicor.so in the program's library folder),
// bound one entry at a time: the conversion is loaded for one call and freed after it, while the
// 12-lead view stays loaded once it has shown a window (its caller keeps it). Test Module()
// before calling the entry.

// The conversion entry with its progress, "_EcgRemuxProgress", as the signal store's conversion
// hook calls it (study/analysis/analysisrun.h).
using TEcgRemuxEntry = decltype(&_EcgRemuxProgress);

class TSplicorLibrary : public TDllWrapper
{
public:
    // Loads "Splicor.dll" and binds "_EcgRemuxProgress"
    TSplicorLibrary()
        : TDllWrapper("Splicor.dll")
    {
        BindAll();
    }

    TEcgRemuxEntry EcgRemux = Entry(EcgRemux, "_EcgRemuxProgress");
};

// The 12-lead view "_EcgView" of the library `libraryName` (the lead-conversion library in the
// product, a stand-in under another name in tests).
class TEcgViewLibrary : public TDllWrapper
{
public:
    explicit TEcgViewLibrary(const std::string& libraryName)
        : TDllWrapper(libraryName)
    {
        BindAll();
    }

    TEcgViewEntry EcgView = Entry(EcgView, "_EcgView");
};
