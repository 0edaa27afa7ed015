#pragma once

#include <memory>

#include "core/datetime.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

// A study for the main results page built in code.
namespace mainstudy {

// A study of `count` beats 200 samples apart (75 beats a minute), three chest leads.
struct Study
{
    TResearch research;

    explicit Study(int count, std::uint32_t kind = 0x1)
    {
        research.Kind = kind;
        research.StartTime = core::EncodeDateTime(2026, 3, 1, 10, 0, 0, 0);
        research.Signal->Channels = 3;
        research.Signal->SampleCount = 1000 + 200LL * count;
        for (int i = 0; i < count; ++i) {
            auto beat = std::make_unique<TComplex>();
            beat->Position = 1000 + 200 * i;
            beat->Class = 'N';
            beat->QrsOnset = -10;
            beat->QrsEnd = 12;
            beat->Rr = static_cast<std::int16_t>(i == 0 ? 0 : 200);
            research.Results->Complexes.Append(std::move(beat));
        }
    }
    TComplex& beat(int i) { return *research.Results->Complexes[i]; }
};

} // namespace mainstudy
