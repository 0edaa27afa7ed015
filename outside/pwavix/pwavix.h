#pragma once

// P-wave recognition: finds the P wave of each beat inside a search window that the program gives
// per beat, and keeps per-lead P-wave distribution statistics across calls. A run-time library,
// `libpwavix.so` in the program's library folder, loaded by the program through TDllWrapper
// ("Pwavix.dll"); this header is its whole interface. Its one entry is the C symbol "recognizeP".
//
// Calling contract of recognizeP(windows, count, signal, distribution, first, second, sink, options):
// - windows: `count` search windows in increasing position order; From..To (samples, inclusive)
//   lies before the beat's QRS onset; Complex is the beat (read only).
// - signal: the study's signal, read in place (a sample rate of 250; ZeroLevel the ADC's middle
//   code; LeadUsed[i] nonzero: lead i is searched).
// - distribution: the per-lead statistics, read and updated in place; the program owns the
//   memory and sizes both arrays to the signal's lead count (Count).
// - first, second: the amplitude limits per lead, in ADC units (the program passes values 10 and
//   37 with per-lead 0.3 mV x 0.01 and 1.2 mV x 0.01 scaled to the signal); options: -1 and 0.
// - sink: called during the call, on the caller's thread, with a progress event (Kind 0; Info's
//   Position tells how far the search got) and one description event (Kind 1) per P wave found, in
//   increasing position order; every event arrives before recognizeP returns. A zero return of the
//   sink's function asks the library to stop; the descriptions delivered so far stand.
// - A description (PWaveInfo) and its amplitudes live only during the event; the program copies
//   what it keeps. Position is the P-wave onset (sample), Probability 0..1, Amplitudes one signed
//   value per searched lead in ADC units; Rejected nonzero: the description is not to be kept.
// Returns 0 on success, negative on failure. Never throws.

#include <cstdint>

#include "formats/complex.h"
#include "formats/pwavedist.h"

extern "C" {

struct ECGBaseInform
{
    double SampleRate; // 250.0
    const std::int16_t* Data; // first sample of the signal
    std::int16_t ZeroLevel; // 2^(AdcBits - 1) - 1
    std::int32_t Channels; // per frame
    std::int32_t Leads; // Channels less the auxiliary channels
    std::int32_t Reserved22; // -1
    std::uint8_t Reserved26; // 0
    const std::uint8_t* LeadUsed; // Leads flags
};

struct PWaveParameters
{
    std::int32_t Value;
    const std::int16_t* PerLead; // Count values, ADC units
    std::int32_t Count;
};

struct PWaveOptions
{
    std::int32_t Value; // -1
    std::uint8_t Flag; // 0
};

struct PWaveSearchWindow
{
    std::int32_t From; // sample
    std::int32_t To; // sample
    const TComplex* Complex;
};

struct PWaveInfo
{
    std::int32_t Tag; // the library's
    const std::int16_t* Amplitudes; // AmplitudeCount values, ADC units
    std::int32_t AmplitudeCount;
    double Probability; // 0..1
    std::int32_t Position; // sample of the P-wave onset
    std::int32_t Rejected; // nonzero: not kept
};

inline constexpr std::int32_t PWaveEventProgress = 0;
inline constexpr std::int32_t PWaveEventFound = 1;

struct PWaveEvent
{
    std::int32_t Kind;
    const PWaveInfo* Info;
};

typedef std::int32_t (*PWaveEventFunc)(void* context, const PWaveEvent* event);

struct PWaveEventSink
{
    void* Context;
    PWaveEventFunc Function;
};

// Per-lead statistics: a head record and two arrays of Count records (one per lead).
struct AllDistributionParameters
{
    TPWaveDistRecord Head;
    TPWaveDistRecord* First;
    TPWaveDistRecord* Second;
    std::int32_t Count;
};

typedef std::int32_t (*RecognizePFunc)(const PWaveSearchWindow* windows, std::int32_t count,
    const ECGBaseInform* signal, AllDistributionParameters* distribution, const PWaveParameters* first,
    const PWaveParameters* second, const PWaveEventSink* sink, const PWaveOptions* options);

} // extern "C"
