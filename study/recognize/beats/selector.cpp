/*
 * Keeps a selection in two forms that must agree: sample ranges, and indexes into the beat list of
 * the results object. Selecting a stretch derives the indexes from the range, while adding a beat
 * derives a range from the beat's extent. After the beat list changes, one form is rebuilt from
 * the other. Between BeginUpdate and EndUpdate the lists stay unsorted and a hash set answers
 * membership, so EndUpdate must follow before anything bisects the intervals again.
 */
#include "study/recognize/beats/selector.h"

#include <algorithm>

#include "study/recognize/recognize.h"

using formats::ComplexEnd;
using formats::ComplexStart;

namespace {

TSelInterval extentOf(const TComplex& c)
{
    return TSelInterval { ComplexStart(c), ComplexEnd(c) };
}

} // namespace

TSelector::TSelector(TRecognize& results)
    : m_results(results)
{
}

TSelector::~TSelector()
{
    // The handler goes first, because Clear would otherwise call it with a selector that is being
    // destroyed.
    OnChange = nullptr;
    Clear();
}

void TSelector::fire()
{
    if (OnChange)
        OnChange(*this);
}

void TSelector::sortLists()
{
    // FindInterval bisects by lower bound and depends on this order.
    std::stable_sort(Intervals.begin(), Intervals.end(),
        [](const TSelInterval& a, const TSelInterval& b) { return a.Lower() < b.Lower(); });
    std::sort(Complexes.begin(), Complexes.end());
}

bool TSelector::selected(std::int32_t index) const
{
    if (!Updating)
        return std::find(Complexes.begin(), Complexes.end(), index) != Complexes.end();
    // BeginUpdate leaves the set invalid, so the first query loads the indexes that were selected
    // before the batch as well.
    if (!m_updateSetValid) {
        m_updateSet.clear();
        m_updateSet.insert(Complexes.begin(), Complexes.end());
        m_updateSetValid = true;
    }
    return m_updateSet.count(index) != 0;
}

void TSelector::noteSelected(std::int32_t index)
{
    Complexes.push_back(index);
    // An invalid set needs no insertion: its next rebuild reads the index from Complexes.
    if (Updating && m_updateSetValid)
        m_updateSet.insert(index);
}

std::int32_t TSelector::FindInterval(std::int32_t sample) const
{
    std::int32_t low = 0;
    std::int32_t high = GetIntervalCount() - 1;
    while (low <= high) {
        const std::int32_t middle = low + (high - low) / 2;
        const TSelInterval& interval = Intervals[static_cast<std::size_t>(middle)];
        if (sample < interval.Lower())
            high = middle - 1;
        else if (sample <= interval.Upper())
            return middle;
        else
            low = middle + 1;
    }
    return -1;
}

std::int32_t TSelector::GetStart() const
{
    return Intervals.size() == 1 ? Intervals.front().Start : -1;
}

std::int32_t TSelector::GetEnd() const
{
    return Intervals.size() == 1 ? Intervals.front().End : -1;
}

const TSelInterval* TSelector::GetInterval(std::int32_t index) const
{
    if (index < 0 || index >= GetIntervalCount())
        return nullptr;
    return &Intervals[static_cast<std::size_t>(index)];
}

void TSelector::BeginUpdate()
{
    Updating = true;
    m_updateSetValid = false;
}

void TSelector::EndUpdate()
{
    Updating = false;
    m_updateSet.clear();
    m_updateSetValid = false;
    sortLists();
    fire();
}

void TSelector::SelectInterval(std::int32_t start, std::int32_t end)
{
    // When something was selected, Clear notifies once with the empty selection, before the final
    // fire() reports the new one.
    Clear();
    ComplexMode = false;
    if (start != end) {
        if (end < start)
            std::swap(start, end);
        start = std::max(start, 0);
        const std::int64_t length = m_results.SignalLength();
        // The bounds are inclusive: in a recording of 7500 samples an end of 8000 becomes 7499.
        if (length > 0 && end >= length)
            end = static_cast<std::int32_t>(length - 1);
        Intervals.push_back(TSelInterval { start, end });

        const TComplexList& list = m_results.Complexes;
        // Narrows the scans below to the stretch that has beats. The interval is already stored,
        // so its own bounds do not change.
        if (!list.Empty()) {
            start = std::max(start, ComplexStart(*list.First()));
            end = std::min(end, ComplexEnd(*list.Last()));
        }
        // A beat whose extent reaches into the range while its position lies outside is not taken.
        auto inside = [&](std::int64_t sample) {
            const std::int32_t index = list.FindComplexIndex(static_cast<std::int32_t>(sample));
            return index >= 0 && list[index]->Position >= start && list[index]->Position <= end ? index : -1;
        };
        std::int32_t first = -1;
        // The 64-bit counter can pass an end of INT32_MAX without overflowing.
        for (std::int64_t i = start; i <= end && first < 0; ++i)
            first = inside(i);
        std::int32_t last = -1;
        for (std::int64_t i = end; i > start && last < 0; --i)
            last = inside(i);
        // The list is sorted by position, so the beats between the two found ones lie in the range
        // too and need no test.
        if (first >= 0)
            for (std::int32_t index = first; index <= last; ++index)
                Complexes.push_back(index);
        m_updateSetValid = false;
    }
    fire();
}

void TSelector::AddComplex(const TComplex* complex)
{
    if (complex == nullptr)
        return;
    // A stretch selected in interval mode is dropped here, since its beats have no intervals of
    // their own.
    if (!ComplexMode)
        Clear();
    Intervals.push_back(extentOf(*complex));
    const std::int32_t index = m_results.FindComplexIndex(complex->Position);
    if (index >= 0 && !selected(index)) {
        noteSelected(index);
        ComplexMode = true;
    }
    if (!Updating) {
        sortLists();
        fire();
    }
}

void TSelector::RemoveAt(std::int32_t sample)
{
    const std::int32_t interval = FindInterval(sample);
    if (interval >= 0)
        Intervals.erase(Intervals.begin() + interval);
    const std::int32_t index = m_results.FindComplexIndex(sample);
    if (index >= 0) {
        const auto it = std::find(Complexes.begin(), Complexes.end(), index);
        if (it != Complexes.end())
            Complexes.erase(it);
    }
    // With no index left the next AddComplex starts from an empty selection.
    ComplexMode = !Complexes.empty();
    m_updateSetValid = false;
    fire();
}

bool TSelector::Contains(std::int32_t sample) const
{
    // Intervals added during a batch are not sorted yet, so bisection could miss them.
    if (Updating) {
        const std::int32_t index = m_results.FindComplexIndex(sample);
        return index >= 0 && selected(index);
    }
    return FindInterval(sample) >= 0;
}

bool TSelector::InSingleInterval(std::int32_t sample) const
{
    return Intervals.size() == 1 && Intervals.front().Start <= sample && sample <= Intervals.front().End;
}

void TSelector::Clear()
{
    if (Intervals.empty())
        return;
    Intervals.clear();
    Complexes.clear();
    ComplexMode = false;
    m_updateSetValid = false;
    fire();
}

void TSelector::IntervalsFromComplexes()
{
    if (!ComplexMode || Complexes.empty())
        return;
    Intervals.clear();
    const TComplexList& list = m_results.Complexes;
    for (std::size_t i = 0; i < Complexes.size();) {
        if (const TComplex* beat = list.At(Complexes[i])) {
            Intervals.push_back(extentOf(*beat));
            ++i;
        } else {
            // An index past the end of the changed list is dropped. i stays, as the next index has
            // moved into its place.
            Complexes.erase(Complexes.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    m_updateSetValid = false;
    fire();
}

void TSelector::ComplexesFromIntervals()
{
    if (Intervals.empty())
        return;
    if (!ComplexMode) {
        // Both bounds are passed by value, so the Clear inside SelectInterval cannot disturb them.
        SelectInterval(GetStart(), GetEnd());
        return;
    }
    Complexes.clear();
    const TComplexList& list = m_results.Complexes;
    // Going backwards, an erased interval shifts only those already handled.
    for (std::size_t i = Intervals.size(); i-- > 0;) {
        TSelInterval& interval = Intervals[i];
        // The middle of the old extent identifies the beat in the new list: 1000 to 1061 looks up
        // sample 1030. The sum is 64-bit so that late samples cannot overflow it.
        const auto middle = static_cast<std::int32_t>((std::int64_t { interval.Start } + interval.End) / 2);
        const std::int32_t index = list.FindComplexIndex(middle);
        if (index < 0) {
            Intervals.erase(Intervals.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Complexes.push_back(index);
        // The interval takes the bounds of the beat found now, which may differ from the old ones.
        // This path ends without fire().
        interval = extentOf(*list[index]);
    }
    std::sort(Complexes.begin(), Complexes.end());
    m_updateSetValid = false;
}
