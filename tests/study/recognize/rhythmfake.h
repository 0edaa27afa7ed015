#pragma once

// A scripted stand-in for the rhythm library: the entries of outside/rhythm/rhythm.h as members,
// answering a chosen module version and reporting a fixed script of events, so that the study
// model's handling of each library version is tested without the real analysis.

#include <cstdint>
#include <vector>

#include "outside/rhythm/rhythm.h"

namespace recognizetest {

class FakeRhythmLibrary
{
public:
    explicit FakeRhythmLibrary(std::int32_t version)
        : m_version(version)
    {
    }

    // What a run reports, in order.
    std::vector<TRhythmEvent> Script;
    // After this many reports a run stops as if RhythmAbortAnalysis had been called (-1: never).
    std::int32_t AbortAfter = -1;

    // What the runs were given.
    std::int32_t Runs = 0;
    std::int32_t LastCount = 0;
    std::vector<TViolate> LastCorrections;

    std::int32_t RhythmModuleVersion() const { return m_version; }

    void RhythmInitAnalysis(const TRhythmCallback& callback, const TRhythmParams* params)
    {
        m_callback = callback;
        m_params = params ? *params : TRhythmParams {};
    }

    std::int32_t RhythmRunAnalysis(const TComplex* const* complexes, std::int32_t count, const TRhythmParams* params)
    {
        if (!m_callback)
            return -1;
        const TRhythmParams& p = params ? *params : m_params;
        if (count < 0 || (complexes == nullptr && count > 0)) {
            TRhythmEvent error;
            error.Kind = RhythmEventError;
            m_callback(&error);
            return -1;
        }
        ++Runs;
        LastCount = count;
        LastCorrections.clear();
        for (std::int32_t i = 0; i < p.CorrectionCount && p.Corrections; ++i)
            LastCorrections.push_back(*p.Corrections[i]);
        m_aborted = false;
        std::int32_t reported = 0;
        for (const TRhythmEvent& scripted : Script) {
            if (m_aborted || (AbortAfter >= 0 && reported >= AbortAfter))
                return 1;
            TRhythmEvent event = scripted; // valid during the call only, as the library's
            m_callback(&event);
            ++reported;
        }
        return 0;
    }

    void RhythmAbortAnalysis() { m_aborted = true; }

    static TRhythmEvent Violate(std::int32_t start, std::int32_t end, std::int32_t type)
    {
        return { RhythmEventViolate, start, { start, end, static_cast<std::int16_t>(type) } };
    }
    static TRhythmEvent Segment(std::int32_t start, std::int32_t end, std::int32_t kind)
    {
        return { RhythmEventBaseRhythm, start, { start, end, static_cast<std::int16_t>(kind) } };
    }
    static TRhythmEvent Progress(std::int32_t reached) { return { RhythmEventProgress, reached, {} }; }

private:
    std::int32_t m_version;
    TRhythmCallback m_callback;
    TRhythmParams m_params;
    bool m_aborted = false;
};

} // namespace recognizetest
