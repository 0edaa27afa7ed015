#pragma once

// ST-segment analysis: averages the beats of a study in quanta of eight, measures the ST levels of
// each quantum, picks a reference quantum (the etalon), finds the windows of the baseline and the
// ST segment, and scans the quanta against the etalon for ST episodes. A static library linked
// into the program; this header is its whole interface.
//
// Call order: StInitAnalysis before every build or re-measurement, then StDefineQuant (or
// StUpdateQuant) per quantum, StFindAutoEtalon, StScanIshemia. Every entry returns only when it
// has finished; StScanIshemia reports all episodes through the event function before it returns.
// The parameters and the event function given to StInitAnalysis serve every later call until the
// next StInitAnalysis; the library keeps a copy of the parameters (the signal view included).
//
// Units. Samples are at 250 per second; positions and durations are samples; levels and
// thresholds are ADC units of the signal (100 x 2^(AdcBits - 10) per millivolt).
//
// Beats. `complexes` points at eight consecutive beat pointers of the study's position-sorted
// beat list (quantum i: entries 8i .. 8i + 7); the library reads them and never changes them.
//
// Quanta. StDefineQuant fills a zeroed quantum: Position (first beat's position), ComplexCount,
// LongestRun, ComplexMask bits 0-7, Level1..Level3 per lead. Bits 8-31 of ComplexMask are the
// library's (ST curvature per lead, 7 bits each, tagged in bits 29-31). StUpdateQuant measures a
// quantum again in place with the current parameters.
//
// Threading: user-interface thread only; the event function is called on the caller's thread.
// No entry throws.

#include <cstdint>

#include "formats/complex.h"
#include "formats/signalview.h"
#include "formats/stquant.h"

// Windows of the baseline and the ST segment, in samples relative to the beat position. Valid when
// BaseLeft < BaseRight < 0 < StLeft < StRight.
struct TStBorders
{
    std::int32_t BaseLeft = 0;
    std::int32_t BaseRight = 0;
    std::int32_t StLeft = 0;
    std::int32_t StRight = 0;

    bool Valid() const { return BaseLeft < BaseRight && BaseRight < 0 && 0 < StLeft && StLeft < StRight; }
    bool operator==(const TStBorders&) const = default;
};

// Cross-correlation checks of the beats of a quantum, in this order.
enum TStCorrelation : int {
    StCorrLead1 = 0,
    StCorrLead2,
    StCorrLead3,
    StCorrLeads12,
    StCorrLeads13,
    StCorrLeads23,
    StCorrLeads123,
    StCorrCount
};

struct TStParams
{
    std::int32_t RecogVersion = 0; // version of the beat-recognition library
    TSignalView Signal; // the study's signal, read in place
    std::int32_t ElevationThreshold = 0; // ADC units, positive
    std::int32_t DepressionThreshold = 0; // ADC units, negative
    std::int32_t BrowseDepth = 16; // quanta looked at around one quantum, 1..64
    bool Correlation[StCorrCount] = {}; // beats are checked by correlation in these leads
    bool AllowMarking = false; // manual or J-point marking: the borders below hold
    TStBorders Borders;
};

// An event of the scan. Only Kind 0 (an ST episode) is defined.
struct TStEvent
{
    std::uint8_t Kind = 0;
    std::int32_t Lead = 0; // 0-based
    std::int32_t Start = 0; // sample
    std::int32_t Duration = 0; // samples
    std::int32_t Type = 0; // episode type
    std::int32_t MaxPosition = 0; // sample of the largest deviation
    std::int32_t MaxDeviation = 0; // signed ADC units
};

using TStEventFunc = void (*)(void* object, const TStEvent* event);

// The entries as the program calls them. A table of them lets the program run without the library
// (no table: no ST analysis) and lets tests put scripted entries in its place.
struct TSegmonApi
{
    // Sets the parameters and the event function (with its object) for the calls that follow.
    void (*StInitAnalysis)(const TStParams* params, TStEventFunc onEvent, void* object) = nullptr;
    // Measures a new quantum from eight beats.
    void (*StDefineQuant)(TComplex* const* complexes, TStQuant* quant) = nullptr;
    // Measures a quantum again in place.
    void (*StUpdateQuant)(TComplex* const* complexes, TStQuant* quant) = nullptr;
    // Index into `quanta` of the automatic etalon; negative when none fits.
    std::int32_t (*StFindAutoEtalon)(TStQuant* const* quanta, std::int32_t count) = nullptr;
    // Reports every ST episode of the quanta against the etalon through the event function.
    void (*StScanIshemia)(const TStQuant* etalon, TStQuant* const* quanta, std::int32_t count) = nullptr;
    // Fills the four borders from a quantum and its eight beats over the given signal (the caller's
    // study, never the one of the last StInitAnalysis).
    void (*StCalcBorders)(
        TComplex* const* complexes, const TStQuant* quant, TStBorders* borders, const TSignalView* signal)
        = nullptr;
};
