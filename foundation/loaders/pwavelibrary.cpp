/*
 * Loads the P-wave library by the given name and binds its single entry, recognizeP.
 */
#include "foundation/loaders/pwavelibrary.h"

TPWaveLibrary::TPWaveLibrary(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

TDllWrapper::TEntryTable TPWaveLibrary::Entries()
{
    return { { recognizeP, "recognizeP" } };
}
