#pragma once

// The blood-pressure algorithm library "tonalg" (libtonalg.so in the program's library folder, not
// shipped with the program). From a measurement's raw cuff signal it computes its own oscillometric
// and auscultatory results (post-processing); over a whole study it decides which source each
// measurement's SBP, MAP, DBP and pulse rate come from and corrects them (auto-correction). The
// program loads it at run time (TBpmProcessor) and works without it. This header is its whole
// interface; any library with these entries and records can take its place.
//
// Entries, plain C names, bound in this order:
//   calculateAdOscMethod(oscillation, pressure, count, params, result) -> true on success
//   calculateAdAuscMethod(korotkoff, pressure, count, params, result) -> true on success
//   SizeOfResponce() -> sizeof(tonalg::Responce): the program uses a library only when the size it
//                       reports equals the one it was built with (the interface check)
//   correctionAd(records, count) -> not looked at
//   KorotkoffFiltration: bound, never called
//
// Signals. Samples are the BP signal file's signed 16-bit values as stored, `count` of each array,
// at params->Rate samples per second; at most 180 seconds of one measurement are passed.
//
// Memory: the caller owns every byte, the library allocates and frees nothing that crosses an
// entry and keeps no pointer after an entry returns.
// - Every Responce handed to an entry has all six arrays and the text buffer set by the caller,
//   each with room for the capacity below. The library writes at most that many elements (text:
//   at most kTextCapacity - 1 bytes and the terminating NUL), sets the counts, the text length and
//   the presence bytes, and never changes an array or text pointer, nor a correction record's
//   Result pointer.
// - A calculate entry receives a zeroed record (arrays empty, counts 0). correctionAd receives each
//   record's Result filled by the caller and completes it in place.
// - The caller trusts no count: an array whose count lies outside 0..capacity, or whose pointer
//   the library changed, is taken as empty; a text length beyond its buffer is cut at the first NUL
//   within the buffer.
//
// Threading: one thread (the program's user-interface thread); every entry returns only when it
// has finished. An entry should not throw; the program catches what one throws.

#include <cstddef>
#include <cstdint>

namespace tonalg {

// Capacities of the result arrays, in elements.
inline constexpr std::int32_t kPulseCapacity = 66; // first and second arrays
inline constexpr std::int32_t kSeriesCapacity = 1024; // third to sixth arrays
inline constexpr std::int32_t kTextCapacity = 512; // text buffer, bytes with the terminating NUL

// Element sizes of the arrays, in bytes; their contents are the library's.
inline constexpr std::size_t kPulseElement = 6; // first, second
inline constexpr std::size_t kShortElement = 2; // third, fourth
inline constexpr std::size_t kLongElement = 8; // fifth, sixth

// Bytes of the record that only the library reads; the program copies them as they are.
inline constexpr std::size_t kLibraryBytes = 553;

// The result record of one calculation or one correction.
struct Responce
{
    std::int32_t Sbp = 0; // mmHg
    std::int32_t Dbp = 0;
    std::int32_t Map = 0;
    std::int32_t Hr = 0; // beats per minute
    std::int32_t FirstCount = 0;
    std::uint8_t* First = nullptr; // FirstCount x 6 bytes
    char* Text = nullptr; // diagnostic text, CP1251, NUL-terminated
    std::int32_t TextLength = 0; // bytes before the NUL
    std::uint8_t SecondPresent = 0;
    std::int32_t SecondCount = 0;
    std::uint8_t* Second = nullptr; // SecondCount x 6 bytes
    std::uint8_t ThirdFourthPresent = 0;
    std::int32_t ThirdFourthCount = 0; // elements of each of the two
    std::uint8_t* Third = nullptr; // ThirdFourthCount x 2 bytes
    std::uint8_t* Fourth = nullptr; // ThirdFourthCount x 2 bytes
    std::uint8_t* Fifth = nullptr; // FifthCount x 8 bytes
    std::uint8_t FifthPresent = 0;
    std::int32_t FifthCount = 0;
    std::uint8_t* Sixth = nullptr; // SixthCount x 8 bytes
    std::uint8_t SixthPresent = 0;
    std::int32_t SixthCount = 0;
    // Kept by the program from a failed oscillometric calculation.
    std::uint8_t ErrorFlag = 0;
    std::uint32_t ErrorInfo1 = 0;
    std::uint32_t ErrorInfo2 = 0;
    std::uint8_t Library[kLibraryBytes] = {};
    // Set by the caller on a record given to correctionAd: 1 when the result it carries was
    // produced by the library. 0 in calculate calls.
    std::uint8_t Valid = 0;
};

// Parameters of the two calculate entries. Fields not listed stay zero.
struct TBpPostProcessParams
{
    std::int32_t PatientCategory = 0; // 0..3, from the study journal's 0..5 code: 0; 1-2; 3-4; 5
    double Rate = 0; // BP signal samples per second
    const std::int16_t* Oscillation = nullptr; // auscultatory call only, when the oscillometric
    std::int32_t OscillationCount = 0; // method was performed: its oscillation channel and count
    std::int32_t Age = 0; // patient's age, whole years
    std::int32_t SetupMode = 0; // recording set-up byte 30 without the auscultatory method, else 31
    std::int32_t SetupByte45 = 0; // recording set-up byte 45
    std::int32_t Auscultatory = 0; // 1 when the auscultatory method was performed
    std::int32_t SetupFlag = 0; // bit 7 of recording set-up byte 46, as 0 or 1
};

// A value the caller gives or the library returns, with its presence byte.
struct TBpOptionalValue
{
    std::uint8_t Present = 0;
    std::int32_t Value = 0;
};

// Source selector values: 0 oscillometric value, 1 oscillometric post-processed value,
// 2 auscultatory value, 3 auscultatory post-processed value, 4 the corrected value, 5 zero,
// 6 weighted combination of both methods; -1 excluded.
struct TBpCorrectionGroup
{
    TBpOptionalValue Osc; // present when the oscillometric result code is 0
    TBpOptionalValue Ausc; // present when the auscultatory result code is 0
    TBpOptionalValue OscPost; // present when the post-processed result is valid
    TBpOptionalValue AuscPost;
    TBpOptionalValue Corrected; // written by the library; given to it when Source is 4
    TBpOptionalValue Unused; // never set by the program
    TBpOptionalValue Combined; // selected value of a combined measurement whose selection succeeded
    std::int32_t Source = -1; // given and returned
};

// One measurement for correctionAd. A fresh record has no values, every Source -1 and both marks 1.
struct TBpCorrectionRecord
{
    enum : int { GroupSbp = 0, GroupMap = 1, GroupDbp = 2, GroupHr = 3 };
    TBpCorrectionGroup Groups[4];
    Responce* Result = nullptr; // the caller's record, completed in place
    std::uint8_t Mark1 = 1;
    std::uint8_t Mark2 = 1;
};

extern "C" {
using TCalculateAdOscMethod = bool (*)(const std::int16_t* oscillation, const std::int16_t* pressure,
    std::int32_t count, const TBpPostProcessParams* params, Responce* result);
using TCalculateAdAuscMethod = bool (*)(const std::int16_t* korotkoff, const std::int16_t* pressure,
    std::int32_t count, const TBpPostProcessParams* params, Responce* result);
using TSizeOfResponce = std::int32_t (*)();
using TCorrectionAd = std::int32_t (*)(TBpCorrectionRecord* records, std::int32_t count);
}

// The entries as the program calls them. A table lets the program run without the library (an
// incomplete table: no post-processing, no auto-correction) and lets tests put recording entries
// in its place.
struct TTonalgApi
{
    TCalculateAdOscMethod calculateAdOscMethod = nullptr;
    TCalculateAdAuscMethod calculateAdAuscMethod = nullptr;
    TSizeOfResponce SizeOfResponce = nullptr;
    TCorrectionAd correctionAd = nullptr;

    bool Complete() const
    {
        return calculateAdOscMethod && calculateAdAuscMethod && SizeOfResponce && correctionAd;
    }
};

} // namespace tonalg
