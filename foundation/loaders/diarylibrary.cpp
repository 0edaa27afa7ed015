#include "foundation/loaders/diarylibrary.h"

#include "core/dynlib.h"
#include "foundation/loaders/dllwrapper.h"

std::string DiaryLibraryPath()
{
    return TDllWrapper::LibraryPath("Dnevix.dll");
}

namespace {

// Loads the library at `fileName` for one call of its entry `name`, typed F, through `call`;
// false when the library does not load, lacks the entry or the call throws.
template <typename F, typename Call> bool callEntry(const std::string& fileName, const char* name, Call call)
{
    core::DynLib library;
    if (fileName.empty() || !library.Open(fileName))
        return false;
    const auto entry = library.Function<F>(name);
    if (entry == nullptr)
        return false;
    try {
        return call(entry);
    } catch (...) {
        return false;
    }
}

} // namespace

bool DiaryItemEnabled(const std::string& fileName, TPluginData& data)
{
    return callEntry<TPluginItemEnabled>(
        fileName, "_ItemEnabled", [&](TPluginItemEnabled entry) { return entry(&data) != 0; });
}

bool DiaryEntryPoint(const std::string& fileName, const THostInterface* host, TPluginData& data)
{
    return callEntry<TPluginEntryPoint>(fileName, "_EntryPoint", [&](TPluginEntryPoint entry) {
        entry(host, &data);
        return true;
    });
}
