#pragma once

#include <string>
#include <vector>

#include "dialogs/analysis/profiles/profilegrid.h"
#include "foundation/profilerecord.h"

// The rhythm-variability page of the profile dialog ("Вариабельность") as plain control state:
// the stretch lengths, the NN-interval ranges with their weights (GridSplits: bounds in ms, the
// record's 4-ms steps x 4; weights with two decimals, the record's hundredths), the two standard
// splits, the personal-weights switch, and the conclusions on the variation per age category
// (ListAges, GridSvvrs: bounds in ms).

struct TVarCriteriaPage
{
    double VrsLen = 85;
    double VrsMin = 2;
    TProfileGrid GridSplits { TProfileGridId::GridSplits };
    bool CheckStd8 = false;
    bool CheckStd3 = false;
    bool CheckPersonal = false;
    std::vector<std::string> Ages; // ListAges' lines
    int AgeIndex = -1; // the selected category, -1 none
    TProfileGrid GridSvvrs { TProfileGridId::GridSvvrs };
};

// The two standard splits (bounds in 4-ms steps, weights in hundredths).
struct TStandardSplit
{
    std::vector<int32_t> Bounds;
    std::vector<int32_t> Weights;
};
const TStandardSplit& StandardSplit8();
const TStandardSplit& StandardSplit3();

// Loads the whole page; the age selection stays when it is still a category.
void LoadVarCriteria(const TProfileV27& profile, TVarCriteriaPage& page);
void StoreVarCriteria(const TVarCriteriaPage& page, TProfileV27& profile);

// Checks the standard split that GridSplits holds, exactly, and unchecks the other.
void UpdateStandardSplitChecks(TVarCriteriaPage& page);
// CheckStdClick: the clicked split is checked (again) and written into GridSplits.
void ApplyStandardSplit(TVarCriteriaPage& page, bool eightRanges);

// ListAgesClick: GridSvvrs shows the selected category's conclusions (nothing without one).
void ShowAgeCategory(const TProfileV27& profile, TVarCriteriaPage& page);

// The age bounds in use: 0 when the first bound is 0, else one fewer than AgeCategoryCount.
int AgeBoundCount(const TProfileV27& profile);
// The last age bound, 0 when there is none (the age dialog's LowerAge).
int LastAgeBound(const TProfileV27& profile);
// A category can be added below 9 bounds, so nothing is written past AgeBounds.
bool CanAddAgeCategory(const TProfileV27& profile);
// Writes the age after the last bound when it is greater than it; false when refused.
bool AddAgeCategory(TProfileV27& profile, int newAge);
// Sets the last bound to 0 and clears the last category's conclusions.
void DeleteLastAgeCategory(TProfileV27& profile);
