/*
 * Keeps the beats of a study as owning raw pointers and finds them by position or by extent.
 * Ownership passes in and out through unique_ptr, while in between the destructor and Clear are
 * what delete the beats. Position lookups go through LowerBound and UpperBound, extent lookups
 * through searchExtents, and both halve the range at each step, so a caller that appended out of
 * order must call EnsureSorted before searching.
 */
#include "study/recognize/beats/complexlist.h"

#include <algorithm>
#include <climits>
#include <span>

using formats::ComplexEnd;
using formats::ComplexStart;

namespace {

bool byPosition(const TComplex* a, const TComplex* b)
{
    return a->Position < b->Position;
}

// Binary search of the beats, in position order, for the one whose extent holds `sample`: its
// index, else -1 with `last` the index the search looked at last (-1 for no beats).
std::int32_t searchExtents(std::span<TComplex* const> items, std::int32_t sample, std::int32_t& last)
{
    // Halving works only if the extents ascend along with the positions and do not overlap;
    // otherwise the half that is dropped could hold the sample.
    std::int32_t lo = 0;
    std::int32_t hi = static_cast<std::int32_t>(items.size()) - 1;
    last = -1;
    while (lo <= hi) {
        last = lo + (hi - lo) / 2;
        const TComplex& c = *items[static_cast<std::size_t>(last)];
        if (sample < ComplexStart(c))
            hi = last - 1;
        else if (sample <= ComplexEnd(c))
            return last;
        else
            lo = last + 1;
    }
    return -1;
}

} // namespace

TComplexList::~TComplexList()
{
    Clear();
}

TComplex* TComplexList::At(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

// A negative capacity would turn into a huge size in the cast, so anything not above zero is
// ignored.
void TComplexList::Reserve(std::int32_t capacity)
{
    if (capacity > 0)
        m_items.reserve(static_cast<std::size_t>(capacity));
}

std::int32_t TComplexList::Append(std::unique_ptr<TComplex> beat)
{
    if (!beat)
        return -1;
    // Only the last beat needs comparing: while the flag is set, it has the highest position. An
    // equal position keeps the list sorted.
    if (!m_items.empty() && beat->Position < m_items.back()->Position)
        m_sorted = false;
    // The slot is made before the beat is released. If growing the array throws, the unique_ptr
    // still owns the beat and nothing leaks.
    m_items.push_back(nullptr);
    m_items.back() = beat.release();
    return Count() - 1;
}

std::int32_t TComplexList::InsertSorted(std::unique_ptr<TComplex> beat)
{
    if (!beat)
        return -1;
    // For positions 100, 200, 200, 300 a new beat at 200 goes to index 3, behind its equals. The
    // sorted flag is neither checked nor changed.
    const std::int32_t index = UpperBound(beat->Position);
    m_items.insert(m_items.begin() + index, nullptr);
    m_items[static_cast<std::size_t>(index)] = beat.release();
    return index;
}

std::unique_ptr<TComplex> TComplexList::Take(std::int32_t index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    // Ownership is taken back before the pointer is erased. Later beats move down by one index,
    // and their order, hence the flag, is unaffected.
    std::unique_ptr<TComplex> beat(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    return beat;
}

std::vector<std::unique_ptr<TComplex>> TComplexList::TakeRange(std::int32_t first, std::int32_t last)
{
    // The end is clamped against the already clamped start, so a reversed range is empty. With
    // five beats, (3, 9) takes indexes 3 and 4, and (4, 2) takes none.
    first = std::clamp(first, 0, Count());
    last = std::clamp(last, first, Count());
    std::vector<std::unique_ptr<TComplex>> taken;
    taken.reserve(static_cast<std::size_t>(last - first));
    for (std::int32_t i = first; i < last; ++i)
        taken.emplace_back(m_items[static_cast<std::size_t>(i)]);
    m_items.erase(m_items.begin() + first, m_items.begin() + last);
    return taken;
}

void TComplexList::Clear()
{
    for (TComplex* beat : m_items)
        delete beat;
    m_items.clear();
    m_sorted = true;
}

void TComplexList::EnsureSorted()
{
    if (!m_sorted)
        Sort();
}

void TComplexList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(), byPosition);
    m_sorted = true;
}

std::int32_t TComplexList::IndexOf(const TComplex* beat) const
{
    if (beat == nullptr)
        return -1;
    // Bisects to the first beat of the same position and walks through its equals. This reads the
    // beat's Position, so the pointer must refer to a live beat. A miss falls through to the full
    // scan, which still finds a beat whose position was edited while the flag stayed set.
    if (m_sorted) {
        for (std::int32_t i = LowerBound(beat->Position);
             i < Count() && m_items[static_cast<std::size_t>(i)]->Position == beat->Position; ++i)
            if (m_items[static_cast<std::size_t>(i)] == beat)
                return i;
    }
    const auto it = std::find(m_items.begin(), m_items.end(), beat);
    return it == m_items.end() ? -1 : static_cast<std::int32_t>(it - m_items.begin());
}

std::int32_t TComplexList::LowerBound(std::int32_t position) const
{
    const auto it = std::lower_bound(
        m_items.begin(), m_items.end(), position, [](const TComplex* c, std::int32_t p) { return c->Position < p; });
    return static_cast<std::int32_t>(it - m_items.begin());
}

std::int32_t TComplexList::UpperBound(std::int32_t position) const
{
    const auto it = std::upper_bound(
        m_items.begin(), m_items.end(), position, [](std::int32_t p, const TComplex* c) { return p < c->Position; });
    return static_cast<std::int32_t>(it - m_items.begin());
}

std::int32_t TComplexList::FindComplexIndex(std::int32_t sample) const
{
    std::int32_t last = -1;
    return searchExtents(m_items, sample, last);
}

// At turns the -1 of a failed search into null.
TComplex* TComplexList::FindComplex(std::int32_t sample) const
{
    return At(FindComplexIndex(sample));
}

std::int32_t TComplexList::FindNearestComplexIndex(std::int32_t sample) const
{
    std::int32_t m = -1;
    const std::int32_t found = searchExtents(m_items, sample, m);
    if (found >= 0)
        return found;
    if (m < 0)
        return -1;

    // Distances in 64 bits: extents of any record must not overflow the comparison.
    const std::int64_t s = sample;
    // The nearest extent is the last one probed or a direct neighbour of it. A neighbour that does
    // not exist gets a very large distance. With extents 100..150 and 200..250, sample 160 ends
    // the search at index 1; the distances are 10 to the previous beat and 40 to this one, so
    // index 0 is returned.
    const std::int64_t dPrev = m > 0 ? s - ComplexEnd(*m_items[static_cast<std::size_t>(m - 1)]) : INT32_MAX;
    const std::int64_t dNext
        = m < Count() - 1 ? ComplexStart(*m_items[static_cast<std::size_t>(m + 1)]) - s : INT32_MAX;
    const TComplex& c = *m_items[static_cast<std::size_t>(m)];
    const std::int64_t dM = s < ComplexStart(c) ? ComplexStart(c) - s : s - ComplexEnd(c);
    if (dM > dPrev && dPrev < dNext)
        return m - 1;
    if (dM > dNext && dNext < dPrev)
        return m + 1;
    return m;
}

// Slots leave no gap between beats, so a sample between two extents belongs to the later one. With
// extents 100..150 and 200..250, sample 170 gives 1, sample 50 gives 0, and 260 or a negative
// sample gives -1.
std::int32_t TComplexList::FindComplexSlot(std::int32_t sample) const
{
    std::int32_t lo = 0;
    std::int32_t hi = Count() - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const std::int64_t slotStart
            = mid == 0 ? 0 : std::int64_t { ComplexEnd(*m_items[static_cast<std::size_t>(mid - 1)]) } + 1;
        const std::int32_t slotEnd = ComplexEnd(*m_items[static_cast<std::size_t>(mid)]);
        if (sample < slotStart)
            hi = mid - 1;
        else if (sample <= slotEnd)
            return mid;
        else
            lo = mid + 1;
    }
    return -1;
}

std::int32_t TComplexList::PrevComplexPosition(std::int32_t sample) const
{
    const std::int32_t i = FindComplexIndex(sample);
    // Covers both no beat (-1) and the first beat (0). The lowest integer is returned as it is
    // because subtracting 1 would overflow.
    if (i <= 0)
        return sample == INT32_MIN ? sample : sample - 1;
    return m_items[static_cast<std::size_t>(i - 1)]->Position;
}

std::int32_t TComplexList::NextComplexPosition(std::int32_t sample) const
{
    const std::int32_t i = FindComplexIndex(sample);
    // Mirrors PrevComplexPosition at the other end, with the highest integer guarded in the same
    // way.
    if (i < 0 || i >= Count() - 1)
        return sample == INT32_MAX ? sample : sample + 1;
    return m_items[static_cast<std::size_t>(i + 1)]->Position;
}
