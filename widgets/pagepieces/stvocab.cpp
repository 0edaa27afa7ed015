/*
 * Maps ST codes to display texts and averages the J-point offset of an etalon. Codes count from 1,
 * so each lookup checks the range, then subtracts 1; a code outside it gets a fixed fallback text.
 * The J offset goes from the etalon's position to a beat index, then over a short window of beats
 * filtered by the etalon's mask. The parameter and title tables are built once and returned by
 * reference.
 */
#include "widgets/pagepieces/stvocab.h"

#include <algorithm>

#include "formats/stquant.h"
#include "study/recognize/beats/complexlist.h"

namespace {

const std::array<const char*, 12> kStCharacters = { "Горизонтальный", "Имеет тенденцию к росту",
    "Имеет тенденцию к снижению", "Не определен", "Горизонтально сниженный", "Сниженный косонисходящий",
    "Сниженный корытообразный", "Сниженный косовосходящий", "Горизонтально приподнятый", "Приподнятый косовосходящий",
    "Приподнятый дугообразно вверх", "Приподнятый косонисходящий" };

const std::array<const char*, 12> kStDynamics = { "Нет значимой динамики", "Нарастание начальной фазы зубца Т",
    "Снижение начальной фазы зубца Т", "Не определена", "Горизонтальное снижение ST", "Косонисходящее снижение ST",
    "Корытообразное снижение ST", "Косовосходящее снижение ST", "Горизонтальное нарастание ST",
    "Косовосходящее нарастание ST", "Нарастание ST дугообразно вверх", "Косонисходящее нарастание ST" };

const std::array<const char*, 4> kEpisodeKinds
    = { "Ишемическая элевация", "Значительная элевация", "Ишемическая депрессия", "Значительная депрессия" };

} // namespace

std::string EpisodeKindText(int kind, bool longText)
{
    if (kind < 1 || kind > 4)
        return "Неизвестно";
    std::string text = kEpisodeKinds[static_cast<std::size_t>(kind - 1)];
    if (longText)
        text += " сегмента ST";
    return text;
}

std::string StCharacterText(int code)
{
    // Code 4 gives the same text as an unknown code, so the result does not tell the two apart.
    return code >= 1 && code <= 12 ? kStCharacters[static_cast<std::size_t>(code - 1)] : "Не определен";
}

std::string StDynamicsText(int code)
{
    return code >= 1 && code <= 12 ? kStDynamics[static_cast<std::size_t>(code - 1)] : "Не определена";
}

std::int32_t EtalonJOffset(const TComplexList& complexes, const TStQuant& etalon)
{
    const std::int32_t b = complexes.FindComplexIndex(etalon.Position);
    // Should b be negative, the window starts at beat 0 but its end still counts from b: -1 gives
    // beats 0 to 6.
    const std::int32_t from = std::max(b, 0);
    // In an empty list the end is below 0, the loop does not run and the result is 8.
    const std::int32_t to = std::min(b + formats::QuantComplexes - 1, complexes.Count() - 1);
    std::int64_t sum = 0;
    std::int32_t counted = 0;
    for (std::int32_t i = from; i <= to; ++i) {
        const std::int32_t bit = i - from;
        // Bit 0 belongs to beat `from`. The limit is tested first, because shifting a 32-bit value
        // by 32 or more is undefined.
        if (bit >= 32 || (etalon.ComplexMask >> bit & 1u) == 0)
            continue;
        sum += complexes[i]->QrsEnd + 8;
        ++counted;
    }
    // The division drops the fraction: offsets 28 and 31 give 59 / 2 = 29.
    return counted > 0 ? static_cast<std::int32_t>(sum / counted) : 8;
}

const std::array<TCorrParam, StCorrParamCount>& StCorrParams()
{
    static const std::array<TCorrParam, StCorrParamCount> params = { {
        { "Частота серд. сокращ.|Частота сердечных сокращений", "ЧСС", 0 },
        { "Интервал RR|Интервал RR", "RR", 0 },
        { "Смещение ST отв. 1|Смещение ST в отведении № 1 (канале X)", "Смещ ST отв 1", 1 },
        { "Смещение ST отв. 2|Смещение ST в отведении № 2 (канале Y)", "Смещ ST отв 2", 2 },
        { "Смещение ST отв. 3|Смещение ST в отведении № 3 (канале Z)", "Смещ ST отв 3", 3 },
        { "Наклон ST отв. 1|Наклон ST в отведении № 1 (канале X)", "Накл ST отв 1", 1 },
        { "Наклон ST отв. 2|Наклон ST в отведении № 2 (канале Y)", "Накл ST отв 2", 2 },
        { "Наклон ST отв. 3|Наклон ST в отведении № 3 (канале Z)", "Накл ST отв 3", 3 },
    } };
    return params;
}

const std::array<const char*, 7>& StTrendTitles()
{
    // There is no RR title, so an ST title's index is one less than its parameter's in
    // StCorrParams: the displacement of lead 1 is 1 here and 2 there.
    static const std::array<const char*, 7> titles = { "Частота сердечных сокращений|",
        "Смещение сегмента ST, отведение № 1|(канал X)", "Смещение сегмента ST, отведение № 2|(канал Y)",
        "Смещение сегмента ST, отведение № 3|(канал Z)", "Наклон сегмента ST, отведение № 1|(канал X)",
        "Наклон сегмента ST, отведение № 2|(канал Y)", "Наклон сегмента ST, отведение № 3|(канал Z)" };
    return titles;
}
