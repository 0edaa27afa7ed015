#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/complex.h"

// The beat list of a study: owned beats, held as an array of pointers because the outside
// rhythm, ST, QT and variability libraries read that array in place (Items(), Count()).
//
// Contract:
// - The list owns every beat it holds; Take() hands one back to the caller.
// - Sorted() tells whether the list is known to be in ascending position order. Append() clears
//   it when the new beat lies before the last one; EnsureSorted() sorts (stably, by position only,
//   so that beats of equal position keep their order of arrival) and sets it; Clear() sets it.
// - The searches bisect and need a sorted list. The extent of a beat is formats::ComplexStart ..
//   formats::ComplexEnd, both inclusive. A beat's slot runs from one sample after the previous
//   beat's end (from 0 for the first beat) to its own end.
// - An index into the list is the identity of a beat wherever an order must not depend on memory
//   addresses (the beat classes break ties by it).
// - Not copyable; user-interface thread only.
class TComplexList
{
public:
    TComplexList() = default;
    ~TComplexList();
    TComplexList(const TComplexList&) = delete;
    TComplexList& operator=(const TComplexList&) = delete;

    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    bool Empty() const { return m_items.empty(); }
    // The beat at an index in 0 .. Count() - 1.
    TComplex* operator[](std::int32_t index) const { return m_items[static_cast<std::size_t>(index)]; }
    // The beat at an index, null outside the list.
    TComplex* At(std::int32_t index) const;
    TComplex* First() const { return m_items.empty() ? nullptr : m_items.front(); }
    TComplex* Last() const { return m_items.empty() ? nullptr : m_items.back(); }
    // The item array handed to the outside libraries; valid until the list changes.
    TComplex** Items() { return m_items.data(); }
    TComplex* const* Items() const { return m_items.data(); }
    std::span<TComplex* const> View() const { return m_items; }

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted) { m_sorted = sorted; }

    void Reserve(std::int32_t capacity);
    // Appends a beat (null is ignored, giving -1) and returns its index.
    std::int32_t Append(std::unique_ptr<TComplex> beat);
    // Puts a beat after every beat of the same or a lower position; the list must be sorted.
    std::int32_t InsertSorted(std::unique_ptr<TComplex> beat);
    // Removes the beat at an index and hands it over; null outside the list.
    std::unique_ptr<TComplex> Take(std::int32_t index);
    // Removes the beats [first, last) and hands them over in list order.
    std::vector<std::unique_ptr<TComplex>> TakeRange(std::int32_t first, std::int32_t last);
    void Clear();
    void EnsureSorted();
    // Sorts the list stably by position whatever the flag says, and sets it.
    void Sort();

    // The index of a beat held by the list, -1 when it is not there.
    std::int32_t IndexOf(const TComplex* beat) const;
    // The first index whose position is not below `position` (Count() when none); sorted list.
    std::int32_t LowerBound(std::int32_t position) const;
    // The first index whose position is above `position` (Count() when none); sorted list.
    std::int32_t UpperBound(std::int32_t position) const;

    // The beat whose extent contains the sample; -1 when none.
    std::int32_t FindComplexIndex(std::int32_t sample) const;
    TComplex* FindComplex(std::int32_t sample) const;
    // The beat containing the sample, else the nearest one (ties keep the last beat probed by the
    // bisection); -1 only for an empty list.
    std::int32_t FindNearestComplexIndex(std::int32_t sample) const;
    // The beat whose slot contains the sample; -1 when none.
    std::int32_t FindComplexSlot(std::int32_t sample) const;
    // Position of the beat before (after) the beat containing the sample; sample - 1 (sample + 1)
    // when the sample lies in no beat or in the first (last) one.
    std::int32_t PrevComplexPosition(std::int32_t sample) const;
    std::int32_t NextComplexPosition(std::int32_t sample) const;

private:
    std::vector<TComplex*> m_items;
    bool m_sorted = true;
};
