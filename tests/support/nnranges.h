#pragma once

// The analysis profile's NN ranges as the variability tests set them.

#include "foundation/profilerecord.h"

namespace testsupport {

// The NN intervals split into three ranges at 162 and 250 samples (648 and 1000 ms), the other
// bounds cleared.
inline void UseThreeNnRanges(TProfileV27& profile)
{
    profile.NnRangeCount = 3;
    profile.NnBounds = {};
    profile.NnBounds[0] = 162;
    profile.NnBounds[1] = 250;
}

// The three ranges weighted 300, 150 and 100, the other weights cleared.
inline void UseThreeWeightedNnRanges(TProfileV27& profile)
{
    UseThreeNnRanges(profile);
    profile.NnWeights = {};
    profile.NnWeights[0] = 300;
    profile.NnWeights[1] = 150;
    profile.NnWeights[2] = 100;
}

} // namespace testsupport
