#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "widgets/pagepieces/reviewmodel.h"

// One reviewed event, filled by the caller.
struct TEventViewItem
{
    std::int32_t Position = 0; // sample the thumbnail is centred on
    char Class = 0; // class letter shown in the corner; 0: none
    std::int32_t Onset = 0; // first sample of the event
    std::int32_t HeartRate = 0; // beats per minute
    std::int32_t Duration = 0; // samples; 0: the event is its position alone
};

// Sort orders of the event review window's list, in the order of its drop-down list.
enum class TEventSort
{
    Onset = 0, // "По времени возникновения": onset ascending
    HeartRate = 1, // "По ЧСС": heart rate descending
    Duration = 2, // "По длительности события": duration descending
};

// The rules of the read-only event review window: the records the caller filled, the record to
// open at, and the sort orders (ties by onset, the current record staying current).
class TEventViewModel : public TReviewModel
{
public:
    explicit TEventViewModel(TResearch& study);

    // The records; set before Open, or through SetEvents afterwards.
    std::vector<TEventViewItem> Events;
    void SetEvents(std::vector<TEventViewItem> events);

    int Count() const override { return static_cast<int>(Events.size()); }
    std::int32_t PositionAt(int index) const override { return Events[static_cast<std::size_t>(index)].Position; }
    std::span<const std::int32_t> Positions() const override;
    std::string CornerLetter(int index) const override;

    // Reorders the records; the current record stays current, alone marked.
    void Sort(TEventSort order);

protected:
    // TargetPosition -1: CurrentIndex; otherwise the first record whose span (onset to onset +
    // duration - 1; the position alone for a duration of 0) holds it, else the first record.
    int OpenIndex() const override;

private:
    mutable std::vector<std::int32_t> m_positions;
    mutable bool m_positionsStale = true;
};
