#pragma once

#include <cstdint>

#include "formats/complex.h"

struct TGroupPlace;

// Where TRecognize writes the user's edits of the beat list. The edit journals (undo and stored)
// implement it; TRecognize calls it once per edit, after the edit counter has risen, with a copy
// source that is valid during the call only.
//
// Edit kinds of the beats (the journal's own kinds 3-8 belong to the rhythm events):
//   0 beat inserted: the new beat
//   1 beat replaced in place: the beat before the change
//   2 beat deleted: the deleted beat
inline constexpr std::uint8_t EditComplexInserted = 0;
inline constexpr std::uint8_t EditComplexReplaced = 1;
inline constexpr std::uint8_t EditComplexDeleted = 2;

class IComplexJournal
{
public:
    virtual ~IComplexJournal() = default;
    virtual void JournalComplex(std::uint8_t kind, const TComplex& beat) = 0;
    // The same with the position the edited beat stands at after the edit (a moved beat's new
    // place), which is where an undo finds it, and where the edit took the beat from in the beat
    // classes, which is where an undo puts it back; a journal without undo needs neither.
    virtual void JournalComplexAt(std::uint8_t kind, const TComplex& beat, std::int32_t at, const TGroupPlace& place)
    {
        (void)at;
        (void)place;
        JournalComplex(kind, beat);
    }
};
