/*
 * Translates between three numberings of rhythm events: the event type stored with an event, the
 * kind used as an index on the page, and the trend series, which is the kind plus one. The table
 * of kinds is the single source, and each function turns input out of range into a "none" value,
 * so calls can be chained without checks between them.
 */
#include "pages/violations/viokinds.h"

namespace vio {

// The position in the table is the kind number, so reordering rows renumbers the kinds.
const std::array<TKindInfo, kKindCount> Kinds { {
    { 256, "Желудочковые экстрасистолы", "Жел. экстрасистолы", "VpbSys" },
    { 257, "Желудочковые куплеты", "Жел. куплеты", "VpbPair" },
    { 258, "Пробежки желудочковой тахикардии", "Проб. жел. тахикардии", "VpbRun" },
    { 259, "Желудочковая бигеминия", "Жел. бигеминия", "VpbBig" },
    { 260, "Желудочковая тригеминия", "Жел. тригеминия", "VpbTrig" },
    { 271, "Желудочковая квадригеминия", "Жел. квадригеминия", "VpbQuad" },
    { 261, "Наджелудочковые экстрасистолы", "Наджел. экстрасистолы", "SvpbSys" },
    { 262, "Наджелудочковые куплеты", "Наджел. куплеты", "SvpbPair" },
    { 263, "Пробежки наджелудочковой тахикардии", "Проб. наджел. тахикардии", "SvpbRun" },
    { 264, "Наджелудочковая бигеминия", "Наджел. бигеминия", "SvpbBig" },
    { 265, "Наджелудочковая тригеминия", "Наджел. тригеминия", "SvpbTrig" },
    { 272, "Наджелудочковая квадригеминия", "Наджел. квадригеминия", "SvpbQuad" },
    { 266, "Паузы", "Паузы", "Pause" },
    { 267, "Выскальзывающие комплексы", "Выскальз. комплексы", "Escape" },
    { 268, "Ускоренные эктопические ритмы", "Ускор. эктопич. ритмы", "Ectopic" },
    { 270, "Парасистолия", "Парасистолия", "Parasys" },
    { 512, "Эпизоды тахикардии", "Тахикардия", "Tachy" },
    { 513, "Эпизоды брадикардии", "Брадикардия", "Brady" },
    { 269, "Неопределенные нарушения", "Неопределенные", "Undefine" },
} };

int KindToType(int kind)
{
    return kind >= 0 && kind < kKindCount ? Kinds[static_cast<std::size_t>(kind)].Type : kNoKindType;
}

// A search, as types don't run in step with kinds: 271 is kind 5, while 261 is kind 6.
int TypeToKind(int type)
{
    for (int kind = 0; kind < kKindCount; ++kind)
        if (Kinds[static_cast<std::size_t>(kind)].Type == type)
            return kind;
    return -1;
}

int SeriesToKind(int series)
{
    return series >= 1 && series <= kKindCount ? series - 1 : -1;
}

// Series 0 becomes kind -1, which KindToType turns into kNoKindType.
int SeriesToType(int series)
{
    return KindToType(SeriesToKind(series));
}

} // namespace vio
