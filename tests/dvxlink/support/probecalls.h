#pragma once

// What the probe tests of the later-generation recorders share: the measurement callback they hand
// to PressMeasure with what it was given, and the probe calls of their fixtures.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/tdvxfuncprobe.h"
#include "formats/tdvxmsrresult.h"

namespace DVXTEST {

struct TMeasured
{
    int Calls = 0;
    TdvxMsrResult First {};
    TdvxMsrResult Second {};
};

// What the callback got last; a test empties it before it presses.
inline TMeasured measured;

inline void onMeasured(TdvxMsrResult* first, TdvxMsrResult* second)
{
    ++measured.Calls;
    measured.First = *first;
    measured.Second = *second;
}

// The probe calls of a fixture with a later-generation `recorder`, its `driver` and `open()`.
template <class Fixture> struct TProbeCalls : Fixture
{
    // The recorder of hardware `hw` whose set-up records what `mode` (set-up byte 1) says, opened.
    void prepare(std::uint8_t hw, std::uint8_t mode)
    {
        this->recorder.Hw = hw;
        this->recorder.Setup[0] = 0xFF;
        this->recorder.Setup[1] = mode;
        this->open();
    }
    // One GetProbeSerie of at most `max` records: the records it gave.
    std::vector<TdvxFuncProbe> serie(int max, bool& more)
    {
        std::vector<TdvxFuncProbe> blocks(static_cast<std::size_t>(max));
        int count = -1;
        this->driver.GetProbeSerie(blocks.data(), max, &count, &more);
        blocks.resize(static_cast<std::size_t>(std::max(count, 0)));
        return blocks;
    }
};

} // namespace DVXTEST
