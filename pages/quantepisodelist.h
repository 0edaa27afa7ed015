#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class TResearch;

// What the episode lists of the ST and QT pages share without widgets: the study and the page's
// own list of episodes in its results, counted and reached by index.
//
// The study belongs to the caller and outlives this; its results, and the list with them, are
// never replaced. User-interface thread only.
template <class TEpisode> class TQuantEpisodeList
{
public:
    int Count() const { return static_cast<int>(m_episodes.size()); }
    // The episode at an index; null past the list.
    TEpisode* At(int index) const
    {
        return index >= 0 && index < Count() ? m_episodes[static_cast<std::size_t>(index)].get() : nullptr;
    }

protected:
    TQuantEpisodeList(TResearch& study, const std::vector<std::unique_ptr<TEpisode>>& episodes)
        : m_study(study)
        , m_episodes(episodes)
    {
    }

    TResearch& m_study;

private:
    const std::vector<std::unique_ptr<TEpisode>>& m_episodes;
};
