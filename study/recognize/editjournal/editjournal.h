#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "formats/complex.h"
#include "formats/violate.h"
#include "study/recognize/beats/clusters.h"
#include "study/recognize/editjournal/complexjournal.h"
#include "study/recognize/events/violatelists.h"

class TRecognize;

// The physician's edits of a study: the undo journal (every edit since the last full save, kinds
// 0-8) and the stored journal (the event edits saved earlier, read from the study file, kinds 3-5).
//
// Contract:
// - Every undo entry owns its copy of the record; a beat copy handed back to the beat list by an
//   undo leaves its entry before the entry is freed, so nothing is freed twice.
// - The undo journal is in the order of the edits; the tick of each edit (milliseconds, wrapping)
//   comes from the given clock. Edits made each within one second of the next form one undo group.
// - The edit counter (TRecognize::EditCounter, given by reference) rises with every event edit
//   journalled here (TRecognize raises it itself for the beat edits), falls with every entry
//   taken back and every undo entry removed by ClearRange, never below 0.
// - User-interface thread only.
struct TEditEntry
{
    std::uint8_t Kind = 0;
    std::unique_ptr<TComplex> Beat; // kinds 0-2
    std::int32_t At = 0; // kinds 0 and 1: the position of the edited beat after the edit
    TGroupPlace Place; // kinds 1 and 2: where the edit took the beat from in the beat classes
    TViolate Violate; // kinds 3-8
    std::uint32_t Tick = 0;
};

class TEditJournal : public IComplexJournal, public IViolateJournal
{
public:
    using TClock = std::function<std::uint32_t()>;
    // `clock` defaults to core::TickCount.
    explicit TEditJournal(std::int32_t& editCounter, TClock clock = {});

    void SetClock(TClock clock) { m_clock = std::move(clock); }

    void JournalComplex(std::uint8_t kind, const TComplex& beat) override;
    void JournalComplexAt(std::uint8_t kind, const TComplex& beat, std::int32_t at, const TGroupPlace& place) override;
    void JournalViolate(std::uint8_t kind, const TViolate& record) override;

    const std::vector<TEditEntry>& Undo() const { return m_undo; }
    std::vector<TViolateEdit> Stored; // the stored journal, in file order

    // The event edits (kinds 3-5) of the undo journal, in order, for the replay.
    std::vector<TViolateEdit> UndoEventEdits() const;
    // Frees the undo journal; the edit counter stays.
    void ClearEditJournal();
    // Appends the undo journal's event edits to the stored journal; returns the earlier count.
    std::int32_t MergeUndoIntoStored();
    void TruncateStoredJournal(std::int32_t count);
    // Removes the entries about a stretch analysed again: beat entries whose position lies in
    // [from, to], event and correction entries whose record touches it (ViolateTouches), except
    // the entries of an added or changed correction that `keptCorrections` still holds (the one
    // covering the copy's start or end, of its type), so that no kept correction loses its undo.
    void ClearRange(std::int32_t from, std::int32_t to, const std::vector<TViolate>& keptCorrections = {});
    // Both journals emptied.
    void Clear();

    // Takes back the last group of edits; returns the sample to show, or -1. An inserted or
    // replaced beat is looked for at exactly the position it took in the edit, never in a
    // neighbour that merely reaches over that position; a replaced or deleted beat goes back to
    // the place in the beat classes the edit took it from (TClusters::PutBack), so that undoing
    // edits to the start gives back the beat list byte for byte while the classes were neither
    // rebuilt nor sorted in between. Entries below `floor` (a journal length taken earlier) are
    // never taken back, so a caller can keep its undo to its own edits even when they follow
    // earlier ones within the grouping second.
    std::int32_t UndoLastEdit(TRecognize& recognize, TViolateLists& lists, std::size_t floor = 0);

private:
    std::uint32_t now() const;

    std::int32_t& m_counter;
    TClock m_clock;
    std::vector<TEditEntry> m_undo;
};
