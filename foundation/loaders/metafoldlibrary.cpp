/*
 * Loads the word-processor library and ties each short pointer name to its longer exported name;
 * one missing entry gives the whole library up.
 */
#include "foundation/loaders/metafoldlibrary.h"

TMetafoldLibrary::TMetafoldLibrary()
    : TDllWrapper("Metafold.dll")
{
    BindAll();
}

TDllWrapper::TEntryTable TMetafoldLibrary::Entries()
{
    return {
        { CreateInstance, "_CreateMFPInstance" },
        { DeleteInstance, "_DeleteMFPInstance" },
        { SetOOCompatibleFlag, "_MFP_setOOCompatibleFlag" },
        { DoWordExport, "_MFP_doWordExport" },
    };
}
