#pragma once

// Shape matching ("Vantarfix"): finds, across a whole recording, the beats and ECG fragments
// most similar in shape to a given beat. An optional run-time library, loaded by the program
// from its own library folder as "libvantarfix.so"; the program works without it. This header is
// its whole interface.
//
// Entries. The library exports one plain function with C linkage per entry, under the names
// below, with the types below, and nothing else; nothing throws out of them (a failure inside a
// query, such as memory running out, leaves an empty result). The program calls them in this
// order for a search: empty (when true, the program runs its beat recognition first; the library
// takes nothing from that run), initRecogCorrection, synchronizeLists, queryNearestElements,
// getQueryResults. clear is called whenever the study's analysis results are cleared (a study
// opened, closed or analysed again).
//
// State. initRecogCorrection keeps the signal pointer and the leads until clear or the next
// initRecogCorrection; the samples are read during queryNearestElements only, never outside
// frames [0, SampleCount), so the caller keeps the signal mapped and unchanged while it may query.
// synchronizeLists copies, of each beat, its position, class, extent (formats::ComplexStart and
// ComplexEnd) and its QRS-onset, QRS-end and T-end offsets; no pointer is kept, so the caller's
// list may change afterwards (it is synchronised again before each query).
//
// Similarity. Samples are read as unsigned 16-bit codes (the study's offset-binary form) and
// compared by their slopes, x[n+1] - x[n-1], so that neither the signal's offset, sign or scale
// nor a baseline drift counts, and a wide complex differs from a narrow one of the same height
// (the samples themselves correlate above 0.8 for bumps of twice the width; their slopes do not).
// The template is the slopes of the chosen leads from 25 samples before to 38 after the template
// point (64 samples; fewer where the signal begins or ends closer: slopes are measured from frame
// 1 to frame SampleCount - 2), the template point being the position of the beat whose extent
// covers the queried sample (the nearest position when several do), else the queried sample
// itself. A candidate point is scored over the same window, moved by a shift of -4..4 samples;
// the similarity at a shift is the correlation coefficient of the leads' joined windows, each lead
// taken about its own mean in the window, and the candidate's score is the best over the shifts
// (the shift nearest 0 on a tie, the negative one of two equally near). A flat template finds
// nothing; a flat candidate scores 0.
//
// Candidates. Every synchronised beat is scored at its position, except beats at the template
// point (the template is never a result). With Mode 2 the library also scores fragments: peaks
// of the leads' slope energy (the sum over the leads of the squared slopes, a peak being the
// largest value within 12 samples, 48 ms, either side, the earlier of equal values) that reach a
// sixteenth of the template's own peak energy (a quarter of its slope), moved by the offset of
// the template's peak from the template point, lying at least 13 samples (52 ms, the first whole
// sample 50 ms away) from every synchronised position and from the template point, inside or
// outside beats' extents; a fragment's shifts keep that distance too. Of two fragment matches
// closer than 13 samples only the more similar one is kept.
//
// Results. A query gives an array of result records owned by the library: every match whose
// similarity reaches the threshold, sorted by similarity, highest first, equal similarities by
// position. The array stays valid until the next query or until the library is unloaded (clear
// leaves it alone). A null array or a zero count means that nothing similar was found. Positions
// are samples of the signal at 250 per second.
//
// Threading: one caller thread, the program's user-interface thread; the calls are synchronous
// and not re-entrant.

#include <cstdint>

#include "formats/complex.h"

// Leads taken into the comparison: the first Count entries of Leads, 0-based channel numbers of
// the signal (the program passes 1 to 3 of 0, 1, 2); the other entries are 0. Numbers not below
// the signal's Channels and repeated numbers are ignored; a Count outside 0..12 counts as 0.
struct TLeadList
{
    std::uint8_t Leads[12] = {};
    std::int32_t Count = 0; // 0..12
};

// The signal handed to initRecogCorrection: interleaved 16-bit frames of Channels samples, owned
// by the caller. A null pointer, a count or channels of 0 or less, or no usable lead leave the
// library without a signal: every query then finds nothing.
struct TCorrectionSignal
{
    const std::int16_t* Samples = nullptr; // first sample of the first frame
    std::int32_t SampleCount = 0; // frames
    std::int32_t Channels = 0; // per frame, auxiliary channels included
    TLeadList Leads;
};

// A query of queryNearestElements.
struct TCorrectionQuery
{
    double Threshold = 0.8; // similarity -1..1 a match must reach: the profile's percent / 100
    double Scale = 1.0; // the program passes 1.0; reserved, other values change nothing
    std::int32_t Mode = 2; // 2 (what the program passes): beats and fragments; reserved: any
                           // other value scores the synchronised beats only
};

// One result of getQueryResults.
struct TCorrectionResult
{
    double Similarity = 0; // correlation coefficient at the best shift, Threshold..1
    std::int32_t Shift = 0; // samples -4..4: the match lies at the scored point + Shift
    std::uint8_t IsComplex = 0; // 1: the match lies within 4 samples of a synchronised beat's
                                // position, which Position carries; 0: a fragment
    std::int32_t Position = 0; // a beat: its position; a fragment: the matched sample
    // Absolute samples: a beat's own offsets added to its position; for a fragment the template
    // beat's offsets added to the matched sample (the matched sample itself, and TEnd 0, when the
    // template is a fragment). An offset of 0 gives the position; TEnd is 0 when unknown.
    std::int32_t QrsOnset = 0;
    std::int32_t QrsEnd = 0;
    std::int32_t TEnd = 0;
};

namespace vantarfix {

inline constexpr char LibraryName[] = "Vantarfix.dll"; // the program's name of the library

// Entry names, as exported.
inline constexpr char EntryClear[] = "clear";
inline constexpr char EntryEmpty[] = "empty";
inline constexpr char EntryGetQueryResults[] = "getQueryResults";
inline constexpr char EntryInitRecogCorrection[] = "initRecogCorrection";
inline constexpr char EntryQueryNearestElements[] = "queryNearestElements";
inline constexpr char EntrySynchronizeLists[] = "synchronizeLists";

// Forgets the signal and the beats; the results of the last query stay valid.
using TClear = void (*)();
// True while the library holds no beats: none synchronised since loading or clear, or the last
// list synchronised was empty.
using TEmpty = bool (*)();
// The results of the last query: *results the array (null when none), *count its length. Either
// pointer may be null; it is then not written.
using TGetQueryResults = void (*)(const TCorrectionResult** results, std::int32_t* count);
// Takes the signal and the leads to compare (null: forgets the signal).
using TInitRecogCorrection = void (*)(const TCorrectionSignal* signal);
// Searches for what is similar to the beat (or fragment) at a sample position; the results of
// the query before are dropped first. A null query, a threshold that is not a number, a position
// outside the signal or no signal find nothing.
using TQueryNearestElements = void (*)(std::int32_t position, const TCorrectionQuery* query);
// Takes the current beat list: `count` beat pointers, normally in position order (the library
// orders its copy itself). Null pointers in the array are skipped; a null array or a count of 0
// or less is an empty list.
using TSynchronizeLists = void (*)(TComplex* const* complexes, std::int32_t count);

} // namespace vantarfix
