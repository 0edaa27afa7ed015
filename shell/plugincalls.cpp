#include "shell/plugincalls.h"

#include <array>
#include <span>

#include "foundation/recordtext.h"
#include "core/dynlib.h"
#include "study/research/pluginblock.h"
#include "study/research/research.h"

namespace {

// Opens the library by its absolute path and runs `call` with its entry `name`; the answer is
// `noLibrary` or `noEntry` where either is missing and `failed` where the plug-in throws.
template <typename F, typename Call>
bool CallEntry(const std::string& fileName, const char* name, bool noLibrary, bool noEntry, bool failed, Call&& call)
{
    core::DynLib library;
    if (!library.Open(fileName))
        return noLibrary;
    const auto entry = library.Function<F>(name);
    if (entry == nullptr)
        return noEntry;
    try {
        return call(entry);
    } catch (...) {
        return failed;
    }
}

} // namespace

bool PluginProbe(const std::string& fileName, std::string& title)
{
    return CallEntry<TPluginRegister>(fileName, "_Register", false, false, false, [&](TPluginRegister entry) {
        // Room to spare behind the 30 bytes, so that a plug-in that writes a longer title
        // overruns nothing of ours; only the 30 count.
        std::array<char, 256> buffer {};
        std::int32_t version = 0;
        entry(buffer.data(), &version);
        if (version < PluginVersionAccepted)
            return false;
        title = RecordFieldText(std::span<const char>(buffer.data(), PluginTitleSize));
        return true;
    });
}

bool PluginRun(const std::string& fileName, TResearch& study, const THostInterface* host,
    const std::function<void()>& refreshResults, std::int32_t& position, bool& changed)
{
    return CallEntry<TPluginEntryPoint>(fileName, "_EntryPoint", false, false, false, [&](TPluginEntryPoint entry) {
        if ((study.Kind & StudyKindEcg) != 0 && refreshResults)
            refreshResults();
        TPluginBlock block;
        block.Fill(study, position);
        entry(host, &block.Data);
        changed = block.Data.Position != position;
        position = block.Data.Position;
        return true;
    });
}

bool PluginItemEnabled(const std::string& fileName, TResearch& study, std::int32_t position)
{
    // A library without the entry leaves the item enabled, as does one that throws.
    return CallEntry<TPluginItemEnabled>(fileName, "_ItemEnabled", false, true, true, [&](TPluginItemEnabled entry) {
        TPluginBlock block;
        block.Fill(study, position);
        return entry(&block.Data) != 0;
    });
}
