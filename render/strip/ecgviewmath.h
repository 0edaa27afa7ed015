#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

// The rounding rules of the painters' conversions, shared by their implementation files.
namespace render::detail {

// Truncation toward zero, held in the int range (a far-away sample maps to a far-away pixel, never
// to undefined behaviour); NaN gives 0.
inline int TruncInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// Truncation plus one when the dropped fraction is at least a half: non-negative values round half
// up, negative ones truncate toward zero (their dropped fraction is negative).
inline int RoundHalfUp(double v)
{
    const int t = TruncInt(v);
    return (v - static_cast<double>(t) >= 0.5 && t < INT_MAX) ? t + 1 : t;
}

inline std::int32_t ClampToInt32(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v));
}

} // namespace render::detail
