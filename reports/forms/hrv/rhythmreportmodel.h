#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/colortable.h"
#include "study/reportitems/analysisitems.h"

class TComplexList;
struct TAtomBar;

// One printed strip of a rhythmogram fragment.
struct RhythmStrip
{
    std::int32_t First = 0; // complex indexes of the strip's bars
    std::int32_t Last = 0;
    int Number = 0; // within its fragment, 0 for the first
    int Item = 0; // index of its fragment in the form's list
    bool LastStrip = false; // the fragment's last: its note prints under it
    std::int32_t FragmentFirst = 0; // the fragment's first complex, clamped to the beats
    // The greatest last index of this strip and the later strips of its fragment: where the
    // span printed over the strip ends (it may lie past the fragment's own end).
    std::int32_t SpanLast = 0;
};

// The strips of the rhythmogram fragments picked for the report. Each fragment, its ends clamped
// to the beats, is cut into strips of `capacity` bars while more than 10 complexes remain: a
// strip holds capacity + 1 complexes (the next one starts on its last), and the last strip is a
// whole one even when the fragment ends earlier. A fragment of 10 complexes or fewer prints
// nothing. The strips live until the next Build or Clear.
class TRhythmReportModel
{
public:
    static constexpr int ShortestRun = 10; // complexes that no longer make a strip

    void Build(std::span<const TRhythmSite> items, std::int32_t complexCount, int capacity);
    void Clear() { m_strips.clear(); }
    const std::vector<RhythmStrip>& Strips() const { return m_strips; }

private:
    std::vector<RhythmStrip> m_strips;
};

// The bar of complex `index` of a strip: the complex's position, its RR in ms, and its colour:
// in colour entry 29 when it and the previous complex are both 'N', 31 with no previous complex
// or an artefact 'A' on either side, else 30; in black and white black for 'N' after 'N', else
// grey 0x6E6E6E.
void RhythmBarInfo(
    const TComplexList& beats, std::int32_t index, bool colored, const TColorTable& colors, TAtomBar& bar);
