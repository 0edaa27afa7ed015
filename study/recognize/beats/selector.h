#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "formats/complex.h"

class TRecognize;

// What the user has selected in the open study: one stretch of the recording (interval mode) or a
// set of single beats (complex mode).
//
// Contract:
// - Intervals are inclusive sample ranges at 250 per second; a record's lower bound is the lower
//   of its two values. Complexes holds indexes into the position-sorted beat list of the results
//   given to the constructor. Both lists are public: the pages walk them, and after deleting a
//   beat the ECG page shifts the indexes above it itself.
// - Interval mode: at most one interval, and Complexes holds the beats whose position lies in it.
//   Complex mode: every selected beat has an interval equal to its extent and its index once in
//   Complexes. After every sort the intervals are ordered by lower bound and the indexes ascend.
// - Between BeginUpdate and EndUpdate, AddComplex neither sorts nor notifies, and Contains answers
//   from the index list; EndUpdate sorts both lists and notifies once. Batches of thousands of
//   beats cost linear time.
// - OnChange fires after SelectInterval, AddComplex (not updating), RemoveAt, EndUpdate,
//   IntervalsFromComplexes, and Clear when there was an interval.
// - The recording length is the sample count of the results' signal; without a mapped signal the
//   end of an interval is not held to it.
// - User-interface thread only.
struct TSelInterval
{
    std::int32_t Start = 0;
    std::int32_t End = 0;

    std::int32_t Lower() const { return Start < End ? Start : End; }
    std::int32_t Upper() const { return Start < End ? End : Start; }
    bool operator==(const TSelInterval&) const = default;
};

class TSelector
{
public:
    explicit TSelector(TRecognize& results);
    ~TSelector();
    TSelector(const TSelector&) = delete;
    TSelector& operator=(const TSelector&) = delete;

    std::vector<TSelInterval> Intervals;
    std::vector<std::int32_t> Complexes;
    std::function<void(TSelector& selector)> OnChange;
    bool ComplexMode = false;
    bool Updating = false;

    // The interval containing the sample, -1 when none (bisection over the sorted intervals).
    std::int32_t FindInterval(std::int32_t sample) const;
    // Start and end of the only interval; -1 when there is not exactly one.
    std::int32_t GetStart() const;
    std::int32_t GetEnd() const;
    std::int32_t GetIntervalCount() const { return static_cast<std::int32_t>(Intervals.size()); }
    // The interval at an index, null outside the list; valid until the selection changes.
    const TSelInterval* GetInterval(std::int32_t index) const;

    void BeginUpdate();
    void EndUpdate();

    // Replaces the selection by one interval (ends swapped when reversed, held inside the
    // recording) and the beats whose position lies in it; start equal to end selects nothing.
    void SelectInterval(std::int32_t start, std::int32_t end);
    // Adds a beat in complex mode: its extent as an interval (even when already selected) and its
    // index once, when a beat's extent contains its position.
    void AddComplex(const TComplex* complex);
    // Removes the interval and the beat at a sample.
    void RemoveAt(std::int32_t sample);
    bool Contains(std::int32_t sample) const;
    bool InSingleInterval(std::int32_t sample) const;
    // Empties the selection; nothing (no notification) when there is no interval.
    void Clear();
    // Rebuilds the intervals from the selected beats (after beats changed in place).
    void IntervalsFromComplexes();
    // Maps the selection onto a rebuilt beat list.
    void ComplexesFromIntervals();

private:
    void fire();
    void sortLists();
    bool selected(std::int32_t index) const;
    void noteSelected(std::int32_t index);

    TRecognize& m_results;
    // While updating: the indexes in Complexes for constant-time membership, rebuilt on demand
    // after any change other than AddComplex.
    mutable std::unordered_set<std::int32_t> m_updateSet;
    mutable bool m_updateSetValid = false;
};
