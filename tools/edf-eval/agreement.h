#pragma once

// Beat-by-beat agreement of an EDF+ export's annotations with the beats and rhythm events of the
// same analysis, judged as a beat-by-beat comparison judges beats: by class (N, S, V, F, Q), an
// annotation matched to a beat within 150 ms of it. Stricter than that, a matched annotation whose
// onset is not the beat's own sample time counts as a time disagreement.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tools/edf-eval/edfplus.h"

class TResearch;
struct TComplex;
struct TViolate;

namespace edfeval {

inline constexpr int SamplesPerSecond = 250;

// A beat as the export should annotate it: its sample at 250 per second and its class, or 0 for an
// artefact mark (no beat).
struct ExpectedBeat
{
    std::int64_t Position = 0;
    char Class = 'N';
};

// The label each of `beats` (in position order) should carry, by this tool's own reading of the
// study, written apart from the export it judges: the class a reader gives the beat's class letter,
// and a beat of normal shape that any supraventricular extrasystole, couplet, run, mixed couplet or
// run, or accelerated ectopic rhythm among `events` covers (its start to its end) is
// supraventricular, whatever else covers it.
std::vector<ExpectedBeat> ExpectedBeats(std::span<TComplex* const> beats, std::span<const TViolate> events);
// The study's beats labelled so by its single rhythm events.
std::vector<ExpectedBeat> StudyBeats(const TResearch& study);

// The class of an annotation text by the beat mnemonics that WFDB and EDF+ readers share: N (N, L,
// R, e, j, B), S (A, a, J, S), V (V, E, r), F, Q (/, f, Q), 0 for an artefact mark ("|"), '?' for
// any other text.
char ClassOfText(const std::string& text);

struct Disagreement
{
    std::int64_t Position = -1; // the beat's sample; -1 for an annotation no beat matches
    char Expected = 0; // the beat's class ('-' when no beat)
    std::string Written; // the annotation's text ("-" when none)
    std::int64_t Onset = 0; // the annotation's, ticks
};

struct Agreement
{
    bool FileRead = false;
    std::string Error;
    std::int64_t Beats = 0; // beats within the file's whole records, compared
    std::int64_t LeftOut = 0; // beats at or after the file's end (no signal for them)
    std::int64_t Annotations = 0; // annotations the file holds
    std::int64_t Matched = 0;
    std::int64_t LabelDisagreements = 0;
    std::int64_t TimeDisagreements = 0; // matched, but not at the beat's sample time
    std::int64_t Missing = 0; // beats no annotation matches
    std::int64_t Extra = 0; // annotations no beat matches
    std::int64_t LargestOffsetTicks = 0; // of a matched annotation from its beat
    bool RecordStartsKept = false; // every record's time-keeping TAL at its start
    std::map<char, std::int64_t> Classes; // the compared beats by their class ('|' artefact marks)
    std::vector<Disagreement> Examples; // the first few of every kind

    bool Whole() const
    {
        return FileRead && RecordStartsKept && LabelDisagreements == 0 && TimeDisagreements == 0 && Missing == 0
            && Extra == 0;
    }
};

// Compares the annotations of `file` with `beats` (in position order).
Agreement Compare(std::span<const ExpectedBeat> beats, const EdfPlusFile& file);

// The comparison's lines for a person.
std::string AgreementText(const Agreement& agreement);

} // namespace edfeval
