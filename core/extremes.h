#pragma once

namespace core {

// The largest and the smallest of a run of values with the place each stood at first: a tie keeps
// the earlier place. Until a value is taken both places are -1 and both values `none`.
template <class Value, class Place> struct TExtremes
{
    explicit TExtremes(Value none = Value {})
        : Max(none)
        , Min(none)
    {
    }

    bool Empty() const { return MaxAt < 0; }

    void Take(Place at, Value value)
    {
        if (MaxAt < 0 || value > Max) {
            MaxAt = at;
            Max = value;
        }
        if (MinAt < 0 || value < Min) {
            MinAt = at;
            Min = value;
        }
    }

    Place MaxAt = -1;
    Place MinAt = -1;
    Value Max;
    Value Min;
};

} // namespace core
