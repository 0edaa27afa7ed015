#pragma once

#include <array>
#include <string>
#include <vector>

#include "dialogs/analysis/profiles/profilegrid.h"
#include "foundation/normitems.h"
#include "foundation/profilerecord.h"
#include "core/datetime.h"

class TPercentiles;

// The blood-pressure page of the profile dialog ("Анализ АД") as plain control state: the
// hypertension and hypotension thresholds (GridLevels), the rejection limits (GridBreak), the
// percentile table, the morning period, and the graded conclusions of the chosen BP parameter,
// statistic and period (GridNotes). The category "Гемодинамика" edits the norm items of the
// profile's norm list instead of the record's BP norm blocks.

inline constexpr int kHemodynamicsCategory = 7;
// ListPeriod's items and the position of each within a norm block's day/night/whole-day triple.
inline constexpr std::array<const char*, 3> kPeriodItems = { "Сутки", "День", "Ночь" };
inline constexpr std::array<int, 3> kPeriodPositions = { 2, 0, 1 };

struct TBpParamItem
{
    std::string Text;
    int Code = 0; // the statistic code, or for "Гемодинамика" the parameter's position
};

struct TBpCriteriaPage
{
    TBpCriteriaPage(); // the grids with their row captions, the categories and the statistics of 0

    TProfileGrid GridLevels { TProfileGridId::GridLevels };
    TProfileGrid GridBreak { TProfileGridId::GridBreak };
    int Percentile = 0; // ComboPercentile's item: 0 "Нет", k the k-th table
    std::string PercentileHint;
    TDateTime MorningBegin = 0;
    TDateTime MorningEnd = 0;
    std::vector<std::string> Categories; // ListCategory
    int Category = 0;
    std::vector<TBpParamItem> Params; // ListParams of the category
    int Param = 0;
    int Period = 0; // ListPeriod's item
    bool PeriodEnabled = true;
    TProfileGrid GridNotes { TProfileGridId::GridNotes };
};

// ComboPercentile's items: "Нет", then every table's name.
std::vector<std::string> PercentileItems(const TPercentiles& tables);
// The statistics ListParams offers for a category (0..6 BP parameters, 7 "Гемодинамика").
std::vector<TBpParamItem> BpParamItems(int category);
// Whether ListPeriod applies: not for "Гемодинамика", and only for statistics 0, 1 and 17 to 24.
bool IsPeriodApplicable(int category, int code);
// The body index of a statistic within its parameter's norm block for the period position
// (0 day, 1 night, 2 whole day); -1 for a code without a body.
int BpNormBodyIndex(int code, int periodPosition);
// Where the norm of a choice lives: a body of the record's block for categories 0..6, the norm
// item at the parameter's position for "Гемодинамика"; null when there is none.
NormScale* FindBpNorm(TProfileV27& profile, TProfileEx& norms, int category, int code, int periodPosition);

// The source hint of a percentile table: empty for item 0 or no table; else "Источник: " and the
// table's source, a line break after the first blank at or after each 50th character, and "|".
std::string PercentileHint(const TPercentiles& tables, int item);

// ListBpmsClick: choosing a category rebuilds ListParams and selects its first statistic and the
// first period; then the period list's state follows, and GridNotes shows the chosen norm.
void SelectBpCategory(TProfileV27& profile, TProfileEx& norms, TBpCriteriaPage& page, int category);
void ShowBpNorm(TProfileV27& profile, TProfileEx& norms, TBpCriteriaPage& page);

void LoadBpCriteria(TProfileV27& profile, TProfileEx& norms, const TPercentiles& tables, TBpCriteriaPage& page);
void StoreBpCriteria(const TBpCriteriaPage& page, TProfileV27& profile, TProfileEx& norms);
