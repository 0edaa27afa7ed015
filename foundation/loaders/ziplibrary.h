#pragma once

#include "foundation/loaders/dllwrapper.h"
#include "outside/packora/packora.h"

// The zip library of study archives ("Packora.dll", libpackora.so in the program's library
// folder) as the study loads it: one object per zip operation, freed when it goes. Test Module()
// before calling an entry; a missing entry leaves every entry null. The parameter block, the list
// text and the progress routine the entries take are in study/research/ziplibrary.h.
class TZipLibrary : public TDllWrapper
{
public:
    // Loads "Packora.dll" and binds the entries
    TZipLibrary()
        : TDllWrapper("Packora.dll")
    {
        BindAll();
    }

    TCreateZip CreateZip = Entry(CreateZip, "_CreateZip");
    TEnumerateZipItems EnumerateZipItems = Entry(EnumerateZipItems, "_EnumerateZipItems");
    TExtractZip ExtractZip = Entry(ExtractZip, "_ExtractZip");
    TExtractZipItems ExtractZipItems = Entry(ExtractZipItems, "_ExtractZipItems");
    TZipItemHead ZipItemHead = Entry(ZipItemHead, "_ZipItemHead");
};
