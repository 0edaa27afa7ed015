#include "foundation/loaders/diarylibrary.h"

#include "core/dynlib.h"
#include "foundation/loaders/dllwrapper.h"

std::string DiaryLibraryPath()
{
    return TDllWrapper::LibraryPath("Dnevix.dll");
}

bool DiaryItemEnabled(const std::string& fileName, TPluginData& data)
{
    core::DynLib library;
    if (fileName.empty() || !library.Open(fileName))
        return false;
    const auto entry = library.Function<TPluginItemEnabled>("_ItemEnabled");
    if (entry == nullptr)
        return false;
    try {
        return entry(&data) != 0;
    } catch (...) {
        return false;
    }
}

bool DiaryEntryPoint(const std::string& fileName, const THostInterface* host, TPluginData& data)
{
    core::DynLib library;
    if (fileName.empty() || !library.Open(fileName))
        return false;
    const auto entry = library.Function<TPluginEntryPoint>("_EntryPoint");
    if (entry == nullptr)
        return false;
    try {
        entry(host, &data);
        return true;
    } catch (...) {
        return false;
    }
}
