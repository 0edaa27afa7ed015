#pragma once

#include <cstdint>

// An integer range {min, max} as the profiles and percentile tables store it (2 x int32). It is
// empty when max < min; the reset value {2147483647, -2147483647} is empty and grows to exactly
// the first value given to ExtendRange.
struct TIntRange
{
    int32_t Min = 0;
    int32_t Max = 0;

    bool operator==(const TIntRange&) const = default;
};

void SetRange(TIntRange& range, int32_t min, int32_t max);
void ResetRange(TIntRange& range);
bool IsRangeValid(const TIntRange& range); // max >= min
bool InRangeOrEmpty(const TIntRange& range, int32_t value); // an empty range accepts every value
void ExtendRange(TIntRange& range, int32_t value); // lowers min and raises max to take the value
