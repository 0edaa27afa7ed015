/*
 * Two binders of one entry each: the lead conversion from a fixed library, and the 12-lead view
 * from a library the caller names.
 */
#include "foundation/loaders/splicorlibrary.h"

TSplicorLibrary::TSplicorLibrary()
    : TDllWrapper("Splicor.dll")
{
    BindAll();
}

TDllWrapper::TEntryTable TSplicorLibrary::Entries()
{
    return { { EcgRemux, "_EcgRemux" } };
}

TEcgViewLibrary::TEcgViewLibrary(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

TDllWrapper::TEntryTable TEcgViewLibrary::Entries()
{
    return { { EcgView, "_EcgView" } };
}
