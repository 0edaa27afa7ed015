/*
 * Holds the event records for the review window, picks the one to open at and reorders them. The
 * base class's Grid tracks the current record by index, so Sort must renumber it along with the
 * records. Positions are cached apart from the records and rebuilt on demand.
 */
#include "dialogs/analysis/eventviewmodel.h"

#include <algorithm>
#include <numeric>

TEventViewModel::TEventViewModel(TResearch& study)
    : TReviewModel(study)
{
}

void TEventViewModel::SetEvents(std::vector<TEventViewItem> events)
{
    Events = std::move(events);
    m_positionsStale = true;
}

std::span<const std::int32_t> TEventViewModel::Positions() const
{
    // The size test also catches records put straight into Events. A direct change that keeps the
    // count goes unnoticed, so later replacements belong in SetEvents.
    if (m_positionsStale || m_positions.size() != Events.size()) {
        m_positions.resize(Events.size());
        std::transform(
            Events.begin(), Events.end(), m_positions.begin(), [](const TEventViewItem& e) { return e.Position; });
        m_positionsStale = false;
    }
    return m_positions;
}

std::string TEventViewModel::CornerLetter(int index) const
{
    const char letter = Events[static_cast<std::size_t>(index)].Class;
    return letter != 0 ? std::string(1, letter) : std::string();
}

int TEventViewModel::OpenIndex() const
{
    if (TargetPosition < 0)
        return CurrentIndex;
    const std::int64_t t = TargetPosition;
    for (std::size_t i = 0; i < Events.size(); ++i) {
        const TEventViewItem& e = Events[i];
        // Onset 100 with duration 50 holds samples 100 to 149. The sum is taken in 64 bits so that
        // it cannot overflow.
        const bool holds = e.Duration <= 0 ? t == e.Position
                                           : t >= e.Onset && t <= static_cast<std::int64_t>(e.Onset) + e.Duration - 1;
        if (holds)
            return static_cast<int>(i);
    }
    return 0;
}

void TEventViewModel::Sort(TEventSort order)
{
    std::vector<std::size_t> by(Events.size());
    std::iota(by.begin(), by.end(), std::size_t { 0 });
    auto key = [&](const TEventViewItem& e) -> std::int64_t {
        switch (order) {
        case TEventSort::HeartRate:
            // Negated keys give descending order: rates 60 and 90 become -60 and -90, so 90 comes
            // first.
            return -static_cast<std::int64_t>(e.HeartRate);
        case TEventSort::Duration:
            return -static_cast<std::int64_t>(e.Duration);
        case TEventSort::Onset:
            break;
        }
        return e.Onset;
    };
    std::stable_sort(by.begin(), by.end(), [&](std::size_t a, std::size_t b) {
        const TEventViewItem& x = Events[a];
        const TEventViewItem& y = Events[b];
        const std::int64_t kx = key(x);
        const std::int64_t ky = key(y);
        return kx != ky ? kx < ky : x.Onset < y.Onset;
    });
    const int current = Grid.Current();
    std::vector<TEventViewItem> sorted;
    sorted.reserve(Events.size());
    int newCurrent = current;
    for (std::size_t i = 0; i < by.size(); ++i) {
        sorted.push_back(Events[by[i]]);
        // Sorting indices shows where the current record went: with by = {2, 0, 1}, current 2
        // becomes 0.
        if (static_cast<int>(by[i]) == current)
            newCurrent = static_cast<int>(i);
    }
    SetEvents(std::move(sorted));
    Grid.SetCount(Count());
    Grid.ResetTo(newCurrent);
}
