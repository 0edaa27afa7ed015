/*
 * Records edits of beats and events as copies and plays them back in reverse. Beat entries arrive
 * from the recognition object and event entries through JournalViolate, all into one time-stamped
 * list that UndoLastEdit consumes from its end. Event edits can also be copied to the stored
 * journal, which the undo never reads. The edit counter is shared with the owner by reference, so
 * removing undo entries one by one or by range has to lower it too.
 */
#include "study/recognize/editjournal/editjournal.h"

#include <algorithm>
#include <cstdlib>

#include "study/recognize/recognize.h"
#include "core/tickcount.h"

namespace {

bool isEventKind(std::uint8_t kind)
{
    return kind == EditViolateAdded || kind == EditViolateReplaced || kind == EditViolateDeleted;
}

// The beat standing at exactly `position` (the first of several), -1 when none: a search by
// extent would land on a neighbour that reaches over the position.
std::int32_t beatAt(const TComplexList& beats, std::int32_t position)
{
    const std::int32_t index = beats.LowerBound(position);
    const TComplex* beat = beats.At(index);
    return beat != nullptr && beat->Position == position ? index : -1;
}

} // namespace

TEditJournal::TEditJournal(std::int32_t& editCounter, TClock clock)
    : m_counter(editCounter)
    , m_clock(std::move(clock))
{
}

std::uint32_t TEditJournal::now() const
{
    return m_clock ? m_clock() : core::TickCount();
}

void TEditJournal::JournalComplex(std::uint8_t kind, const TComplex& beat)
{
    JournalComplexAt(kind, beat, beat.Position, {});
}

void TEditJournal::JournalComplexAt(std::uint8_t kind, const TComplex& beat, std::int32_t at, const TGroupPlace& place)
{
    TEditEntry entry;
    entry.Kind = kind;
    // The caller's beat is valid during the call only, so the entry keeps its own copy.
    entry.Beat = std::make_unique<TComplex>(beat);
    entry.At = at;
    entry.Place = place;
    entry.Tick = now();
    m_undo.push_back(std::move(entry));
}

void TEditJournal::JournalViolate(std::uint8_t kind, const TViolate& record)
{
    TEditEntry entry;
    entry.Kind = kind;
    entry.Violate = record;
    entry.Tick = now();
    m_undo.push_back(std::move(entry));
    ++m_counter;
}

std::vector<TViolateEdit> TEditJournal::UndoEventEdits() const
{
    std::vector<TViolateEdit> edits;
    for (const TEditEntry& e : m_undo)
        if (isEventKind(e.Kind))
            edits.push_back({ e.Kind, e.Violate });
    return edits;
}

void TEditJournal::ClearEditJournal()
{
    m_undo.clear();
}

std::int32_t TEditJournal::MergeUndoIntoStored()
{
    const auto previous = static_cast<std::int32_t>(Stored.size());
    for (const TEditEntry& e : m_undo)
        if (isEventKind(e.Kind))
            Stored.push_back({ e.Kind, e.Violate });
    return previous;
}

void TEditJournal::TruncateStoredJournal(std::int32_t count)
{
    // Passing the count MergeUndoIntoStored returned drops what that merge appended. A negative
    // count, or one not below the size, changes nothing.
    if (count >= 0 && static_cast<std::size_t>(count) < Stored.size())
        Stored.resize(static_cast<std::size_t>(count));
}

void TEditJournal::ClearRange(std::int32_t from, std::int32_t to, const std::vector<TViolate>& keptCorrections)
{
    // The correction an added or changed-correction entry acts on is the one covering the copy's
    // start (or end), as the undo finds it; while that one stays, so does its entry.
    const auto actsOnKept = [&keptCorrections](const TEditEntry& e) {
        // The other kinds, a removed correction among them, are judged by the touched range alone.
        if (e.Kind != EditCorrectionAdded && e.Kind != EditCorrectionChanged)
            return false;
        for (const std::int32_t sample : { e.Violate.Start, e.Violate.End }) {
            const std::int32_t at = TViolateLists::FindCoveringIndexInList(keptCorrections, sample);
            if (at >= 0 && keptCorrections[static_cast<std::size_t>(at)].Type == e.Violate.Type)
                return true;
        }
        return false;
    };
    const auto before = m_undo.size();
    std::erase_if(m_undo, [from, to, &actsOnKept](const TEditEntry& e) {
        // Decided by the position in the saved copy, not by At: for a moved beat that is the place
        // before the edit.
        if (e.Beat)
            return e.Beat->Position >= from && e.Beat->Position <= to;
        return ViolateTouches(e.Violate, from, to) && !actsOnKept(e);
    });
    // Falls by the number of undo entries removed: 5 with 3 removed leaves 2. Stored entries
    // removed below do not count.
    m_counter = std::max<std::int32_t>(0, m_counter - static_cast<std::int32_t>(before - m_undo.size()));
    std::erase_if(Stored, [from, to](const TViolateEdit& e) { return ViolateTouches(e.Record, from, to); });
}

void TEditJournal::Clear()
{
    m_undo.clear();
    Stored.clear();
}

std::int32_t TEditJournal::UndoLastEdit(TRecognize& recognize, TViolateLists& lists, std::size_t floor)
{
    if (m_undo.size() <= floor)
        return -1;
    // The group: going back, each edit made within one second of the one after it.
    std::size_t first = m_undo.size() - 1;
    // Only neighbouring ticks are compared, so a group can last longer than a second: edits at
    // 1000, 1800 and 2700 ms form one group. The unsigned difference stays right when the clock
    // wraps.
    while (first > floor && m_undo[first].Tick - m_undo[first - 1].Tick <= 1000u)
        --first;

    TComplexList& beats = recognize.Complexes;
    bool beatsReadded = false;
    bool beatUndone = false;
    int positions = 0;
    std::int64_t p1 = 0;
    std::int64_t p2 = 0;
    // Newest first, so that each entry meets the list as its edit left it.
    for (std::size_t i = m_undo.size(); i-- > first;) {
        TEditEntry& e = m_undo[i];
        std::int32_t position = -1;
        bool hasPosition = true;
        if (e.Kind <= EditComplexDeleted && e.Beat) {
            beatUndone = true;
            position = e.Beat->Position;
            // Beats put back by Append stand at the end of the list, where the search by position
            // in beatAt would fail. Sorting waits until such a search is needed, so a run of
            // undone deletions costs one sort.
            if (e.Kind != EditComplexDeleted && beatsReadded) {
                beats.Sort();
                beatsReadded = false;
            }
            if (e.Kind == EditComplexInserted) {
                const std::int32_t at = beatAt(beats, e.At);
                if (at >= 0) {
                    // The following beat's interval grows by that of the beat taken out: 120 and
                    // 80 become 200. The sum is held to 32767, the largest value Rr can store.
                    if (TComplex* next = beats.At(at + 1))
                        next->Rr = static_cast<std::int16_t>(
                            std::min<std::int32_t>(std::int32_t { next->Rr } + beats[at]->Rr, 32767));
                    // Has to precede Take, while beats[at] still names this beat.
                    recognize.Clusters.RemoveComplex(beats[at]);
                    beats.Take(at);
                }
            } else if (e.Kind == EditComplexReplaced) {
                const std::int32_t at = beatAt(beats, e.At);
                if (at >= 0) {
                    TComplex* beat = beats[at];
                    if (e.Place.State == TGroupPlace::TState::Kept) {
                        // Only its bounds changed: it keeps its group.
                        const std::int16_t cluster = beat->Cluster;
                        // The assignment below overwrites the whole record, so the current group
                        // numbers are set aside and written back after it.
                        const std::int16_t family = beat->Family;
                        *beat = *e.Beat;
                        beat->Cluster = cluster;
                        beat->Family = family;
                    } else {
                        // The beat leaves its class before the overwrite replaces the Cluster and
                        // Family it is filed under now.
                        recognize.Clusters.RemoveComplex(beat);
                        *beat = *e.Beat;
                        recognize.Clusters.PutBack(beat, e.Place);
                    }
                    recognize.FixComplexAt(at);
                }
            } else {
                // The saved beat itself goes back: the entry gives it up before it is freed.
                TComplex* beat = e.Beat.get();
                // The raw pointer was fetched beforehand because the move empties e.Beat; PutBack
                // still needs the beat, now owned by the list.
                beats.Append(std::move(e.Beat));
                recognize.Clusters.PutBack(beat, e.Place);
                beatsReadded = true;
            }
        } else if (e.Kind >= EditViolateAdded && e.Kind <= EditCorrectionRemoved) {
            position = lists.UndoEdit(e.Kind, e.Violate);
        } else {
            // Such an entry yields no place to show, yet it is still removed and counted below.
            hasPosition = false;
        }
        // p1 keeps the newest edit's position, and p2 ends up with the oldest one's.
        if (hasPosition) {
            if (positions == 0)
                p1 = position;
            else
                p2 = position;
            ++positions;
        }
        m_counter = std::max<std::int32_t>(0, m_counter - 1);
    }
    m_undo.erase(m_undo.begin() + static_cast<std::ptrdiff_t>(first), m_undo.end());
    // The list must be in order again before the intervals are recalculated.
    if (beatsReadded)
        beats.Sort();
    if (beatUndone) {
        recognize.RecalcRR();
        recognize.StQuantsDirty = 1;
        recognize.QtDirty = 1;
    }
    if (positions == 0)
        return -1;
    if (positions == 1)
        return static_cast<std::int32_t>(p1);
    // Edits close together show their midpoint: 10000 and 11000 give 10500. For 10000 and 13000 no
    // single place would show both, so the answer is -1.
    return std::llabs(p1 - p2) < 2500 ? static_cast<std::int32_t>((p1 + p2) / 2) : -1;
}
