#pragma once

#include "foundation/loaders/dllwrapper.h"
#include "outside/metafold/metafold.h"

// The word-processor library of report exports, RTF and ODT ("Metafold.dll", libmetafold.so in
// the program's library folder), loaded for one export. Test Module() before calling an entry; a
// missing entry leaves every entry null.
class TMetafoldLibrary : public TDllWrapper
{
public:
    TMetafoldLibrary(); // loads "Metafold.dll" and binds the entries

    TCreateMFPInstance CreateInstance = nullptr;
    TDeleteMFPInstance DeleteInstance = nullptr;
    TMFPSetOOCompatibleFlag SetOOCompatibleFlag = nullptr;
    TMFPDoWordExport DoWordExport = nullptr;

protected:
    TEntryTable Entries() override;
};
