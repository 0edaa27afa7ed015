/*
 * Loads the zip library and binds the entries for making, listing and extracting archives; one
 * missing entry gives the whole library up.
 */
#include "foundation/loaders/ziplibrary.h"

TZipLibrary::TZipLibrary()
    : TDllWrapper("Packora.dll")
{
    BindAll();
}

TDllWrapper::TEntryTable TZipLibrary::Entries()
{
    return {
        { CreateZip, "_CreateZip" },
        { EnumerateZipItems, "_EnumerateZipItems" },
        { ExtractZip, "_ExtractZip" },
        { ExtractZipItems, "_ExtractZipItems" },
        { ZipItemHead, "_ZipItemHead" },
    };
}
