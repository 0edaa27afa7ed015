/*
 * Keeps a copy of the latest section of each kind until a run takes both, then passes them to
 * recog::Run with a process-wide stop flag that another thread may set.
 */
#include "outside/recog/recog.h"

#include <atomic>
#include <optional>

#include "outside/recog/analysis.h"

namespace {

struct PendingSections
{
    std::optional<TRecogSignalSection> signal;
    std::optional<TRecogParamSection> params;
};

PendingSections& pending()
{
    static PendingSections sections;
    return sections;
}

std::atomic<bool>& abortFlag()
{
    static std::atomic<bool> flag { false };
    return flag;
}

} // namespace

std::int32_t RecogAddDataSection(const void* data, std::uint16_t size, std::int32_t kind)
{
    if (data == nullptr)
        return 0;
    if (kind == RecogSectionSignal && size == sizeof(TRecogSignalSection)) {
        // Adding the same kind again before a run replaces the earlier copy.
        pending().signal = *static_cast<const TRecogSignalSection*>(data);
        return 1;
    }
    // The struct takes 52 bytes (16 before the nine flag words, 36 in them); any other size
    // returns 0 and keeps what was pending.
    if (kind == RecogSectionParams && size == sizeof(TRecogParamSection)) {
        pending().params = *static_cast<const TRecogParamSection*>(data);
        return 1;
    }
    return 0;
}

std::int32_t RecogRunAnalysis(const TRecogCallback& callback)
{
    PendingSections sections = pending();
    // Emptied before the check below, so a run refused for a missing section also uses up the
    // other one.
    pending() = PendingSections {};
    // Clears a stop left from an earlier run, which would otherwise end this one.
    abortFlag().store(false);
    try {
        if (!sections.signal || !sections.params)
            return recog::ReportError(callback);
        return recog::Run(*sections.signal, *sections.params, callback, abortFlag());
    } catch (...) {
        // Nothing may leave the library; running out of memory ends the run as an error.
        return recog::ReportError(callback);
    }
}

void RecogAbortAnalysis()
{
    abortFlag().store(true);
}

std::int32_t RecogModuleVersion()
{
    return RecogVersion;
}
