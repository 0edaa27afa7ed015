#pragma once

#include <cstdint>
#include <string>

// What the episode tables of the ST and QT pages share without widgets: the duration texts and the
// check image of their "Включить в отчет" column.

// Format("%d:%2.2d:%2.2d") of the whole seconds of a length in samples (250 a second); the hours
// are not wrapped at 24 ("25:00:00"), a negative length reads "0:00:00".
std::string EpisodeDurationText(std::int64_t samples);

// The check image of a report flag (the check images' numbers): 1 ticked, 0 clear, and 3 (nothing)
// for a row without an episode.
inline constexpr int EpisodeCheckNone = 3;
inline int EpisodeCheckImageOf(bool hasEpisode, bool included)
{
    return !hasEpisode ? EpisodeCheckNone : included ? 1 : 0;
}
