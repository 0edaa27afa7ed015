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
    TZipLibrary(); // loads "Packora.dll" and binds the entries

    TCreateZip CreateZip = nullptr;
    TEnumerateZipItems EnumerateZipItems = nullptr;
    TExtractZip ExtractZip = nullptr;
    TExtractZipItems ExtractZipItems = nullptr;
    TZipItemHead ZipItemHead = nullptr;

protected:
    TEntryTable Entries() override;
};
