#pragma once

// The measurement callback a probe test hands to PressMeasure, and what it was given.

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

} // namespace DVXTEST
