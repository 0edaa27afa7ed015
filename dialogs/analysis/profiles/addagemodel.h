#pragma once

#include <string>

// The rules of the age-category dialog "Возрастная категория", without widgets: the upper age
// bound of a new category must lie above the last existing bound and at most 200 years.
class TAddAgeModel
{
public:
    int LowerAge = 0; // in: the last existing age bound, 0 when there is none
    int NewAge = 0; // out: the entered bound in years

    static constexpr int MaxAge = 200;

    // LabelMin: "от <LowerAge> до", or "младше" without a bound.
    std::string LabelMin() const;
    int MinAge() const { return LowerAge + 1; }
    // Ok is enabled while the box is not empty and its value lies above LowerAge.
    bool OkEnabled(bool empty, double value) const { return !empty && value > LowerAge; }
    // ButtonOkClick: the value truncated to whole years.
    void Accept(double value);
};
