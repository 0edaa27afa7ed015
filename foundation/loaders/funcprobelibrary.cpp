/*
 * Loads the functional-test library by the caller's name and binds its one entry through a table
 * row.
 */
#include "foundation/loaders/funcprobelibrary.h"

TFuncProbeLibrary::TFuncProbeLibrary(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

TDllWrapper::TEntryTable TFuncProbeLibrary::Entries()
{
    return { { FuncProbe, "_FuncProbe" } };
}
