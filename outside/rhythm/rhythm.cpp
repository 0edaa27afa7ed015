/*
 * Connects the exported analysis calls to the rhythm code and turns its outcome into callback
 * events. RhythmInitAnalysis stores a callback and default parameters in one process-wide state,
 * and a run needs that callback set beforehand. The run builds beats, analyses them through a
 * pacer that sends progress, then reports the results. An abort flag in the same state is polled
 * between callbacks, so a run ends early at its next check.
 */
#include "outside/rhythm/rhythm.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "outside/rhythm/analysis.h"
#include "outside/rhythm/beats.h"
#include "outside/rhythm/pacer.h"
#include "outside/rhythm/segments.h"

namespace {

struct State
{
    TRhythmCallback callback;
    TRhythmParams params;
    std::atomic<bool> running { false };
    std::atomic<bool> abort { false };
};

State& state()
{
    static State s;
    return s;
}

constexpr std::int32_t BuiltInMinPause = 350;
constexpr std::int32_t BuiltInMaxPause = 2500;

// Zero or negative pauses select the built-in limits: MinPause 0 gives 350, while MaxPause 1800 is
// kept as MaxRr.
rhythm::Limits limitsOf(const TRhythmParams& p)
{
    rhythm::Limits l;
    l.MinPause = p.MinPause > 0 ? p.MinPause : BuiltInMinPause;
    l.MaxRr = p.MaxPause > 0 ? p.MaxPause : BuiltInMaxPause;
    l.MaxPreEctopic = std::max(p.MaxPreEctopic, 0);
    return l;
}

void send(const TRhythmCallback& callback, std::uint8_t kind, std::int32_t reached, const TViolate& record = {})
{
    // The event lives on this stack frame, so the pointer is valid only until the callback
    // returns.
    TRhythmEvent event;
    event.Kind = kind;
    event.Reached = reached;
    event.Record = record;
    callback(&event);
}

// Called from a catch handler too, so an exception escaping here would leave RhythmRunAnalysis.
void sendError(const TRhythmCallback& callback)
{
    if (!callback)
        return;
    try {
        send(callback, RhythmEventError, 0);
    } catch (...) {
        // The caller's own failure; nothing more can be told.
    }
}

// Reports the events and the segments merged in start order, as the last pass of the pacer, so
// that the sample reached goes on growing.
bool report(const TRhythmCallback& callback, const rhythm::Result& result, rhythm::Pacer& pacer, std::size_t beats)
{
    State& s = state();
    pacer.Pass(rhythm::AnalysisPasses);
    const std::size_t total = result.Events.size() + result.Segments.size();
    std::size_t e = 0;
    std::size_t g = 0;
    while (e < result.Events.size() || g < result.Segments.size()) {
        if (s.abort.load())
            return false;
        // On equal starts the event goes before the segment. Both lists must already be in start
        // order for the merge to hold.
        const bool event = g >= result.Segments.size()
            || (e < result.Events.size() && result.Events[e].Start <= result.Segments[g].Start);
        const TViolate& record = event ? result.Events[e++] : result.Segments[g++];
        // The record just taken is counted already: with 4 records and 1000 beats the first gives
        // 250 and the last 1000.
        const std::int32_t reached = pacer.Reached((e + g) * beats / total);
        send(callback, event ? RhythmEventViolate : RhythmEventBaseRhythm, reached, record);
    }
    return true;
}

class RunGuard
{
public:
    RunGuard()
    {
        // Cleared before running is set: in the other order, an abort arriving between the two
        // stores would be lost.
        state().abort.store(false);
        state().running.store(true);
    }
    ~RunGuard() { state().running.store(false); }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
};

} // namespace

void RhythmInitAnalysis(const TRhythmCallback& callback, const TRhythmParams* params)
{
    State& s = state();
    try {
        s.callback = callback;
    } catch (...) {
        s.callback = nullptr;
    }
    s.params = params != nullptr ? *params : TRhythmParams {};
}

// Returns 0 when finished, 1 when stopped, and -1 on a missing callback, bad input or an
// exception.
std::int32_t RhythmRunAnalysis(const TComplex* const* complexes, std::int32_t count, const TRhythmParams* params)
{
    State& s = state();
    TRhythmCallback callback;
    try {
        callback = s.callback; // the caller may prepare the next run from inside the callback
    } catch (...) {
        return -1;
    }
    if (!callback)
        return -1;
    if (count < 0 || (count > 0 && complexes == nullptr)) {
        sendError(callback);
        return -1;
    }
    // Parameters given here replace the stored ones as a whole, not field by field.
    const TRhythmParams p = params != nullptr ? *params : s.params;
    RunGuard guard;
    try {
        const rhythm::Limits limits = limitsOf(p);
        const std::vector<rhythm::Beat> beats = rhythm::BuildBeats(complexes, count, limits);
        if (beats.size() < 2)
            return 0;
        const std::vector<TViolate> corrections = rhythm::ReadCorrections(p.Corrections, p.CorrectionCount);
        const std::int32_t first = beats.front().Position;
        const std::int32_t last = beats.back().Position;
        rhythm::Pacer pacer(
            [&](std::int32_t reached) {
                if (s.abort.load())
                    return false;
                send(callback, RhythmEventProgress, reached);
                // Checked again because the callback itself may have asked for the abort.
                return !s.abort.load();
            },
            first, last, rhythm::AnalysisPasses + 1, beats.size());
        rhythm::Result result;
        if (!rhythm::Analyse(beats, limits, corrections, pacer, result))
            return 1;
        return report(callback, result, pacer, beats.size()) ? 0 : 1;
    } catch (...) {
        sendError(callback);
        return -1;
    }
}

void RhythmAbortAnalysis()
{
    State& s = state();
    // A request outside a run is ignored.
    if (s.running.load())
        s.abort.store(true);
}

std::int32_t RhythmModuleVersion()
{
    return RhythmVersion;
}
