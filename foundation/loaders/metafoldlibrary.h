#pragma once

#include "foundation/loaders/dllwrapper.h"
#include "outside/metafold/metafold.h"

// The word-processor library of report exports, RTF and ODT ("Metafold.dll", libmetafold.so in
// the program's library folder), loaded for one export. Test Module() before calling an entry; a
// missing entry leaves every entry null.
class TMetafoldLibrary : public TDllWrapper
{
public:
    // Loads "Metafold.dll" and binds the entries
    TMetafoldLibrary()
        : TDllWrapper("Metafold.dll")
    {
        BindAll();
    }

    TCreateMFPInstance CreateInstance = Entry(CreateInstance, "_CreateMFPInstance");
    TDeleteMFPInstance DeleteInstance = Entry(DeleteInstance, "_DeleteMFPInstance");
    TMFPSetOOCompatibleFlag SetOOCompatibleFlag = Entry(SetOOCompatibleFlag, "_MFP_setOOCompatibleFlag");
    TMFPDoWordExport DoWordExport = Entry(DoWordExport, "_MFP_doWordExport");
};
