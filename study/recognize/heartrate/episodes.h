#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/events/violatelists.h"

// Episodes: the moments of the recording the physician shows (ECG strips of the report and the
// episodes page). Each points at a sample and names the finding there: an event type (256-274,
// 512, 513) or 514-516 (the longest ventricular run, supraventricular run, pause), 517, 518 (the
// minimum and maximum heart rate).
struct TEpisode
{
    std::int32_t Position = 0; // for an event, its midpoint (start + end) / 2
    std::int32_t Type = 0;
    std::string Comment;
    std::uint8_t Include = 0; // 1: in the report
};

// 514, 515, 516 match 258, 263, 266; 517 and 518 no event; others only their own type.
bool EpisodeTypeMatches(int eventType, int episodeType);
// Event types 256-274, 512, 513.
bool IsEpisodeEvent(const TViolate& event);

class TEpisodeList
{
public:
    std::vector<TEpisode> Items;
    std::int32_t Order = 0; // 0 position, 1 type, 2 the episode settings' row; kept by Clear

    void Clear() { Items.clear(); }
    // Stores the order and sorts; other orders are stored without sorting.
    void SortEpisodes(std::int32_t order);
    // Unless the event has one: {midpoint, type, no comment, not included}, sorted in the order.
    void AddEpisode(const TViolate& event);
    void RemoveEpisode(const TViolate& event);
    bool HasEpisode(const TViolate& event) const;
    void DeleteEpisode(std::int32_t index);
    // Removes the episodes whose position lies in [from, to].
    void ClearRange(std::int32_t from, std::int32_t to);

    // Rebuilds the list: per hour from the first beat the first events of each type up to the
    // type's threshold, the longest runs and pause, the minimum and maximum heart rate over
    // [0, signalLength - 1].
    void MakeAutoEpisodes(const TViolateLists& lists, const TComplexList& beats, const THeartRateSettings& hr,
        std::int64_t signalLength, const TViolateTypeTable& table = ViolateTypeTable());
    // After edits of the events: follows the heart-rate extremes, retypes episodes whose event
    // changed type, removes those whose event is gone.
    void RefreshEpisodes(
        TViolateLists& lists, const TComplexList& beats, const THeartRateSettings& hr, std::int64_t signalLength);
};

// The rate shown for an event and for an episode.
std::int32_t ViolateHr(const TViolate& event, const TComplexList& beats, const THeartRateSettings& hr);
std::int32_t EpisodeHr(
    const TEpisode& episode, TViolateLists& lists, const TComplexList& beats, const THeartRateSettings& hr);
