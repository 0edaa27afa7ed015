#pragma once

// A study for the episodes page built in code: ten minutes of synthetic ECG, one rhythm event per
// wanted episode (so that the list survives RefreshEpisodes) and the episodes at the events'
// midpoints, in position order. The heart-rate extremes (517, 518) need no event: the list moves
// them to the extremes of the beats.

#include <cstdint>
#include <utility>
#include <vector>

#include "study/recognize/heartrate/episodes.h"
#include "study/recognize/recognize.h"
#include "support/studybuilder.h"

namespace episodetest {

inline constexpr std::int32_t kFirst = 5000; // the first episode's position
inline constexpr std::int32_t kStep = 2000; // between two episodes

inline testsupport::SyntheticOptions TenMinutes()
{
    testsupport::SyntheticOptions o;
    o.Frames = 250 * 600;
    return o;
}

class EpisodeStudy
{
public:
    // One episode per type, at kFirst + i x kStep.
    explicit EpisodeStudy(const std::vector<int>& types)
    {
        TRecognize& results = *Built.Study->Results;
        results.Violates.Single.clear();
        for (std::size_t i = 0; i < types.size(); ++i) {
            const auto at = static_cast<std::int32_t>(kFirst + static_cast<std::int32_t>(i) * kStep);
            if (types[i] < formats::ViolateMinHeartRate) {
                // The longest runs and pause stand on events of their plain type.
                const int eventType = types[i] == formats::ViolateLongestVentricularRun ? formats::ViolateVentricularRun
                    : types[i] == formats::ViolateLongestSupraventricularRun ? formats::ViolateSupraventricularRun
                    : types[i] == formats::ViolateLongestPause               ? formats::ViolatePause
                                                                             : types[i];
                results.Violates.Single.push_back(
                    TViolate { at - 100, at + 100, static_cast<std::int16_t>(eventType) });
            }
            results.Episodes.Items.push_back(TEpisode { at, types[i], {}, 0 });
        }
    }

    TResearch& Study() { return *Built.Study; }
    std::vector<TEpisode>& Items() { return Built.Study->Results->Episodes.Items; }

    testsupport::BuiltStudy Built { TenMinutes() };
};

// n episodes of ventricular extrasystoles.
inline std::vector<int> Extrasystoles(int n)
{
    return std::vector<int>(static_cast<std::size_t>(n), formats::ViolateVentricularExtrasystole);
}

} // namespace episodetest
