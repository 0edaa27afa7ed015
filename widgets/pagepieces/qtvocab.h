#pragma once

#include <array>

#include "widgets/pagepieces/quantpages.h"

// The QT page's twelve per-quantum parameters of the correlation axes, ids 0-11 (an item's index in
// the axis lists is its id; none needs a lead): heart rate, RR, QT, RT, JT, QTm, RTm and the
// corrected QTc, RTc, JTc, QTmc, RTmc.
inline constexpr int QtCorrParamCount = 12;
const std::array<TCorrParam, QtCorrParamCount>& QtCorrParams();

// The titles of the eleven trend series (hint pairs, the short part the graph's caption): heart
// rate, QT, QTc, RT, RTc, JT, JTc, QTm, QTmc, RTm, RTmc.
const std::array<const char*, 11>& QtTrendTitles();
