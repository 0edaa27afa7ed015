/*
 * Sets, tests and widens inclusive integer ranges, with emptiness expressed by Max below Min
 * instead of a flag.
 */
#include "foundation/intrange.h"

void SetRange(TIntRange& range, int32_t min, int32_t max)
{
    range.Min = min;
    range.Max = max;
}

void ResetRange(TIntRange& range)
{
    range.Min = 2147483647;
    range.Max = -2147483647;
}

bool IsRangeValid(const TIntRange& range)
{
    return range.Max >= range.Min;
}

bool InRangeOrEmpty(const TIntRange& range, int32_t value)
{
    return !IsRangeValid(range) || (range.Min <= value && value <= range.Max);
}

void ExtendRange(TIntRange& range, int32_t value)
{
    // Both tests must run: on a reset range the value 5 moves each end and gives {5, 5}.
    if (value < range.Min)
        range.Min = value;
    if (value > range.Max)
        range.Max = value;
}
