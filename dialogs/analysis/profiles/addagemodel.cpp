/*
 * Words the lower bound's label, "от 18 до" for 18, and stores the entered age.
 */
#include "dialogs/analysis/profiles/addagemodel.h"

#include "dialogs/analysis/profiles/criteriavalues.h"

std::string TAddAgeModel::LabelMin() const
{
    return LowerAge != 0 ? "от " + std::to_string(LowerAge) + " до" : std::string("младше");
}

void TAddAgeModel::Accept(double value)
{
    NewAge = TruncatedInt(value);
}
