/*
 * Loads the outside viewer by the caller's name and binds its one entry through a table row.
 */
#include "foundation/loaders/viewerlibrary.h"

TViewerLibrary::TViewerLibrary(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

TDllWrapper::TEntryTable TViewerLibrary::Entries()
{
    return { { EntryPoint, "_EntryPoint" } };
}
