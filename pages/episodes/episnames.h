#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The names of the episodes page: the thumbnail label of each episode type and the rows of the
// statistics table with the types each row counts. Fixed tables, built at compile time.

struct TEpisodeShortName
{
    std::int16_t Type = 0;
    std::string_view Name;
};

// The thumbnail label of a type (EpisodeShortName): 256-268, 270-272, 512-518; any other type
// has an empty name.
extern const std::array<TEpisodeShortName, 23> EpisodeShortNames;
std::string_view EpisodeShortName(int type);

struct TEpisodeStatName
{
    std::string_view Caption;
    std::array<std::int16_t, 2> Types {}; // the second is 0 when the row counts one type
};

// Rows 1-19 of the statistics table, in row order (index 0 is row 1). Row 19, "Другие", counts
// every type that no other row names (517, 518, 269, 273, ...).
inline constexpr int kEpisodeStatRows = 19;
extern const std::array<TEpisodeStatName, kEpisodeStatRows> EpisodeStatNames;

// The table row (1-19) that counts an episode type.
int EpisodeStatRow(int type);
