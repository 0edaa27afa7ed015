#pragma once

#include <array>

#include "dialogs/analysis/profiles/profilegrid.h"
#include "foundation/profilerecord.h"

// The ECG analysis page of the profile dialog ("Анализ ЭКГ") as plain control state, and its
// conversions between the profile record's units (samples at 250 per second, 4-ms steps,
// hundredths of a millivolt) and the units shown.
//
// GridEcg rows 1-15: clusters, families per cluster, RR in clustering ("Да"/"Нет"), heart-rate
// averaging interval (s), tachycardia and bradycardia rate, their least durations (s, empty for 0),
// rhythm regularity ("Да"/"Нет"), least and greatest pause (ms, empty for 0), greatest
// pre-ectopic interval (ms), refractory period, R-on-T interval and ventricular prematurity (ms,
// "Авто" for 0). GridQt rows 1-4: correlation (%), complexes per quantum, least RR (ms), the
// corrected-QT formula. A cell that is not a number stores the built-in profile's value, but for
// the empty cells that stand for 0 and the "Авто" rows.

// The check items of the ST cross-correlation list and the StLeadMask bit of each; every other bit
// is cleared by a store.
inline constexpr std::array<int, 7> kStCorrBits = { 0, 1, 2, 4, 5, 6, 8 };
inline constexpr std::array<const char*, 7> kStCorrItems = {
    "По отведению № 1  (канал X)",
    "По отведению № 2  (канал Y)",
    "По отведению № 3  (канал Z)",
    "По отведениям № 1,2  (канал X,Y)",
    "По отведениям № 2,3  (канал Y,Z)",
    "По отведениям № 1,3  (канал X,Z)",
    "По отведениям № 1,2,3  (канал X,Y,Z)",
};

struct TEcgCriteriaPage
{
    TEcgCriteriaPage(); // the grids with their row captions

    TProfileGrid GridEcg { TProfileGridId::GridEcg };
    TProfileGrid GridQt { TProfileGridId::GridQt };
    std::array<bool, 7> StCorr {}; // ListStCorr's check marks
    // The numeric edits' values, in the units shown.
    double Elev = 0.10; // mV
    double Depr = 0.10; // mV, shown positive
    double Depth = 16;
    double QtMaxLevel = 100; // ms, the long-QT threshold
    double QtMinLevel = 100; // ms, the short-QT threshold
    double QtDepth = 8;
};

void LoadEcgCriteria(const TProfileV27& profile, TEcgCriteriaPage& page);
void StoreEcgCriteria(const TEcgCriteriaPage& page, TProfileV27& profile);

// EditQtLevelsExit: leaving the long level (`leavingLong`) while both levels are above 0 and it is
// below the short one raises it to the short one; leaving the short level while it is above the
// long one lowers it to the long one. True when a level changed (the caller then stores).
bool QtLevelsExit(TEcgCriteriaPage& page, bool leavingLong);
