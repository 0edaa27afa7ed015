#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outside/vantarfix/vantarfix.h"

namespace vantarfix {

// The state and the search behind the entries of vantarfix.h (the exported functions drive one
// instance); the semantics are those stated there. The tests, the evaluation tool and the
// benchmark use it directly.
class Matcher
{
public:
    void Init(const TCorrectionSignal* signal);
    void Synchronize(TComplex* const* complexes, std::int32_t count);
    void Query(std::int32_t position, const TCorrectionQuery* query);
    void Clear();

    bool Empty() const noexcept { return m_beats.empty(); }
    std::span<const TCorrectionResult> Results() const noexcept { return m_results; }

    // What the library keeps of a beat.
    struct Beat
    {
        std::int32_t Position = 0;
        std::int32_t Start = 0; // extent, both ends inclusive
        std::int32_t End = 0;
        std::int16_t QrsOnset = 0; // offsets from Position, 0 unknown
        std::int16_t QrsEnd = 0;
        std::int16_t TEnd = 0;
        char Class = 0;
    };

private:
    // What the library keeps of the signal; Leads empty: no signal.
    struct Signal
    {
        const std::int16_t* Samples = nullptr;
        std::int64_t Frames = 0;
        std::int32_t Channels = 0;
        std::vector<int> Leads;
    };

    void search(std::int32_t position, const TCorrectionQuery& query);

    Signal m_signal;
    std::vector<Beat> m_beats; // in position order
    std::vector<TCorrectionResult> m_results;
};

} // namespace vantarfix
