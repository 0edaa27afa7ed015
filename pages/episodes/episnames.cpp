/*
 * Labels episode types and groups them into the rows of the statistics table, with a linear search
 * over each table. An unknown type is no error for either search: it gets an empty label or the
 * last row.
 */
#include "pages/episodes/episnames.h"

#include <algorithm>

const std::array<TEpisodeShortName, 23> EpisodeShortNames { {
    { 256, "Жел экстр" },
    { 257, "Жел куплет" },
    { 258, "Проб жел тах" },
    { 259, "Жел бигем" },
    { 260, "Жел тригем" },
    { 271, "Жел квадригем" },
    { 261, "Наджел экстр" },
    { 262, "Наджел куплет" },
    { 263, "Проб наджел тах" },
    { 264, "Наджел бигем" },
    { 265, "Наджел тригем" },
    { 272, "Наджел квадригем" },
    { 266, "Пауза" },
    { 267, "Выскальз компл" },
    { 268, "Эктопич ритм" },
    { 270, "Парасистолия" },
    { 512, "Тахикардия" },
    { 513, "Брадикардия" },
    { 514, "Макс проб жел тах" },
    { 515, "Макс проб надж тах" },
    { 516, "Макс пауза" },
    { 517, "Мин ЧСС" },
    { 518, "Макс ЧСС" },
} };

const std::array<TEpisodeStatName, kEpisodeStatRows> EpisodeStatNames { {
    { "Жел. экстрасист.", { 256, 0 } },
    { "Жел. куплеты", { 257, 0 } },
    { "Проб. жел. тах.", { 258, 514 } },
    { "Жел. бигеминия", { 259, 0 } },
    { "Жел. тригеминия", { 260, 0 } },
    { "Жел. квадригеминия", { 271, 0 } },
    { "Наджел. экстрасист.", { 261, 0 } },
    { "Наджел. куплеты", { 262, 0 } },
    { "Проб. наджел. тах.", { 263, 515 } },
    { "Наджел. бигеминия", { 264, 0 } },
    { "Наджел. тригеминия", { 265, 0 } },
    { "Наджел. квадригеминия", { 272, 0 } },
    { "Паузы", { 266, 516 } },
    { "Выскальз. компл.", { 267, 0 } },
    { "Эктопичес. ритмы", { 268, 0 } },
    { "Парасистолия", { 270, 0 } },
    { "Тахикардия", { 512, 0 } },
    { "Брадикардия", { 513, 0 } },
    { "Другие", { 0, 0 } },
} };

std::string_view EpisodeShortName(int type)
{
    // Compares entry by entry because the table is not in numeric order (271 stands between 260
    // and 261), so a binary search would miss entries.
    const auto it = std::find_if(EpisodeShortNames.begin(), EpisodeShortNames.end(),
        [type](const TEpisodeShortName& n) { return n.Type == type; });
    return it == EpisodeShortNames.end() ? std::string_view() : it->Name;
}

int EpisodeStatRow(int type)
{
    // Type 0 is kept out because 0 fills the unused second slot of one-type rows and would match
    // row 1. The loop stops short of the last row: 515 is found at index 8 and gives row 9, while
    // 517 matches nothing and gives 19.
    if (type != 0)
        for (int row = 0; row + 1 < kEpisodeStatRows; ++row)
            if (EpisodeStatNames[row].Types[0] == type || EpisodeStatNames[row].Types[1] == type)
                return row + 1;
    return kEpisodeStatRows;
}
