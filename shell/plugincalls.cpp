#include "shell/plugincalls.h"

#include <array>
#include <span>

#include "foundation/recordtext.h"
#include "core/dynlib.h"
#include "study/research/pluginblock.h"
#include "study/research/research.h"

namespace {

// Loads the library by its absolute path and looks the entry up; null when either is missing,
// `loaded` telling which.
template <typename F> F LoadEntry(core::DynLib& library, const std::string& fileName, const char* name, bool& loaded)
{
    loaded = library.Open(fileName);
    return loaded ? library.Function<F>(name) : nullptr;
}

} // namespace

bool PluginProbe(const std::string& fileName, std::string& title)
{
    core::DynLib library;
    bool loaded = false;
    const auto entry = LoadEntry<TPluginRegister>(library, fileName, "_Register", loaded);
    if (entry == nullptr)
        return false;
    try {
        // Room to spare behind the 30 bytes, so that a plug-in that writes a longer title
        // overruns nothing of ours; only the 30 count.
        std::array<char, 256> buffer {};
        std::int32_t version = 0;
        entry(buffer.data(), &version);
        if (version < PluginVersionAccepted)
            return false;
        title = RecordFieldText(std::span<const char>(buffer.data(), PluginTitleSize));
        return true;
    } catch (...) {
        return false;
    }
}

bool PluginRun(const std::string& fileName, TResearch& study, const THostInterface* host,
    const std::function<void()>& refreshResults, std::int32_t& position, bool& changed)
{
    core::DynLib library;
    bool loaded = false;
    const auto entry = LoadEntry<TPluginEntryPoint>(library, fileName, "_EntryPoint", loaded);
    if (entry == nullptr)
        return false;
    try {
        if ((study.Kind & StudyKindEcg) != 0 && refreshResults)
            refreshResults();
        TPluginBlock block;
        block.Fill(study, position);
        entry(host, &block.Data);
        changed = block.Data.Position != position;
        position = block.Data.Position;
        return true;
    } catch (...) {
        return false;
    }
}

bool PluginItemEnabled(const std::string& fileName, TResearch& study, std::int32_t position)
{
    core::DynLib library;
    bool loaded = false;
    const auto entry = LoadEntry<TPluginItemEnabled>(library, fileName, "_ItemEnabled", loaded);
    if (entry == nullptr)
        return loaded;
    try {
        TPluginBlock block;
        block.Fill(study, position);
        return entry(&block.Data) != 0;
    } catch (...) {
        return true;
    }
}
