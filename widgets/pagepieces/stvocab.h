#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/pagepieces/quantpages.h"

class TComplexList;
struct TStQuant;

// The texts of the ST page that its tabs, popups and grids share, and the J point of the etalon.

// An ST episode's kind 1-4 (the episode type of the ST library): "Ишемическая элевация",
// "Значительная элевация", "Ишемическая депрессия", "Значительная депрессия"; with `longText` the
// same with " сегмента ST"; "Неизвестно" for any other kind.
std::string EpisodeKindText(int kind, bool longText);

// The ST character of codes 1-12 ("Горизонтальный", ...); "Не определен" for any other code.
std::string StCharacterText(int code);
// The ST dynamics of codes 1-12 ("Нет значимой динамики", ...); "Не определена" for any other.
std::string StDynamicsText(int code);

// The mean J-point offset of the etalon in samples: B = the beat at the etalon's position; over the
// beats B to min(B + 7, last), counted from max(B, 0), those whose bit (index - max(B, 0)) is set
// in the etalon's averaged mask give their QRS-end offset + 8; the integer mean, 8 when none does.
std::int32_t EtalonJOffset(const TComplexList& complexes, const TStQuant& etalon);

// The ST page's eight parameters, ids 0-7: heart rate, RR, ST displacement of leads 1-3, ST slope
// of leads 1-3.
inline constexpr int StCorrParamCount = 8;
const std::array<TCorrParam, StCorrParamCount>& StCorrParams();

// The titles of the seven trend series (hint pairs: the graph's caption | the lead's channel):
// heart rate, ST displacement of leads 1-3, ST slope of leads 1-3.
const std::array<const char*, 7>& StTrendTitles();
