#pragma once

// Shape matching ("Vantarfix"): finds, across a whole recording, the beats and ECG fragments
// most similar in shape to a given beat. An optional run-time library, loaded by the program
// from its own library folder as "libvantarfix.so"; the program works without it. This header is
// its whole interface.
//
// Entries. The library exports one plain function with C linkage per entry, under the names
// below, with the types below; nothing throws out of them. The program calls them in this order
// for a search: empty (when true, the store is filled by a beat-recognition run first),
// initRecogCorrection, synchronizeLists, queryNearestElements, getQueryResults. clear is called
// whenever the study's analysis results are cleared (a study opened, closed or analysed again).
//
// State. The library keeps the signal of initRecogCorrection and what it needs of the beats of
// synchronizeLists until clear. It reads the samples during every later call, so the caller keeps
// the signal mapped and unchanged until clear or the next initRecogCorrection. The beat array
// and the beats are read during synchronizeLists only (the caller's list may change afterwards;
// it is synchronised again before each query).
//
// Results. A query gives an array of result records owned by the library, valid until the next
// query or Clear. A null array or a zero count means that nothing similar was found. Positions
// are samples of the signal at 250 per second; every position names a beat of the synchronised
// list or, for a fragment, a sample of the signal.
//
// Threading: one caller thread, the program's user-interface thread.

#include <cstdint>

#include "formats/complex.h"

// Leads taken into the comparison: the first Count entries of Leads, 0-based lead numbers in
// increasing order; the other entries are 0.
struct TLeadList
{
    std::uint8_t Leads[12] = {};
    std::int32_t Count = 0; // 0..12
};

// The signal handed to InitRecogCorrection: interleaved 16-bit frames of Channels samples.
struct TCorrectionSignal
{
    const std::int16_t* Samples = nullptr; // first sample of the first frame
    std::int32_t SampleCount = 0; // frames
    std::int32_t Channels = 0; // per frame, auxiliary channels included
    TLeadList Leads;
};

// A query of QueryNearestElements.
struct TCorrectionQuery
{
    double Threshold = 0.8; // similarity 0..1 a match must reach: the profile's percent / 100
    double Scale = 1.0; // the program passes 1.0; other values are reserved
    std::int32_t Mode = 2; // the program passes 2 (beats and fragments); other values are reserved
};

// One result of GetQueryResults. Positions are absolute samples.
struct TCorrectionResult
{
    std::uint8_t LibraryData[12] = {}; // the library's own; callers ignore it
    std::uint8_t IsComplex = 0; // non-zero: Position is the position of a beat of the list
    std::int32_t Position = 0; // sample of the match
    std::int32_t QrsOnset = 0; // sample of the QRS onset of the match
    std::int32_t QrsEnd = 0; // sample of the QRS end
    std::int32_t TEnd = 0; // sample of the T end; meaningful only when above 0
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

// Forgets the signal, the beats and the last results.
using TClear = void (*)();
// True when the library holds no shape data of beats.
using TEmpty = bool (*)();
// The results of the last query: *results the array (null when none), *count its length.
using TGetQueryResults = void (*)(const TCorrectionResult** results, std::int32_t* count);
// Takes the signal and the leads to compare.
using TInitRecogCorrection = void (*)(const TCorrectionSignal* signal);
// Starts a search for what is similar to the beat (or fragment) at a sample position.
using TQueryNearestElements = void (*)(std::int32_t position, const TCorrectionQuery* query);
// Takes the current beat list: `count` beat pointers in position order.
using TSynchronizeLists = void (*)(TComplex* const* complexes, std::int32_t count);

} // namespace vantarfix
