#pragma once

// P-wave recognition: finds the P wave of each beat inside a search window that the program gives
// per beat, and keeps per-lead P-wave distribution statistics across calls. A run-time library,
// `libpwavix.so` in the program's library folder, loaded by the program through TDllWrapper
// ("Pwavix.dll"); this header is its whole interface. Its one entry is the C symbol "recognizeP".
//
// Calling contract of recognizeP(windows, count, signal, distribution, first, second, sink, options):
// - Threading: call on the user-interface thread only; synchronous (everything happens inside the
//   call) and not re-entrant (no second call until the first has returned).
// - windows: `count` search windows in increasing position order; From..To (samples, inclusive)
//   lies before the beat's QRS onset; Complex is the beat (read only; its Position, QrsOnset and
//   Rr are used). A window is held to [0, Samples) of the signal and to its last 90 samples
//   (360 ms) before To; a window left empty is skipped. Up to 24 samples before From are read as
//   well (at fast rates the P wave rises from the tail of the T wave the window starts after),
//   but a P wave is reported only with its onset after From: one whose onset lies at or before
//   From (hidden in that T wave) but whose apex lies inside the window is reported with its onset
//   at From + 1. Windows are read during the call only.
// - signal: the study's signal, read in place and never outside [0, Samples) (a sample rate of
//   250; ZeroLevel the ADC's middle code; 100 x 2^(bits - 10) ADC units per mV; values stored as
//   the study stores them: a larger value is a lower voltage; LeadUsed[i] nonzero: lead i is
//   searched). Reserved22 (-1) and Reserved26 (0) are accepted and ignored.
// - Found: at most one P wave per window, the candidate of highest probability among the waves of
//   the used leads (smoothed over 20 ms; every local extreme of either sign that stands out of the
//   lead's noise, with its feet, the lowest points it rises from on either side, and its edges where
//   it falls back to 15 % of its height over the line joining the feet) that lie inside the
//   window, are first.Value..
//   second.Value samples wide (onset to end) and reach first.PerLead[lead] in at least one used
//   lead; none when there is no such wave.
// - Semantics of a description: Position = the P-wave ONSET sample (not its apex), from which the
//   program measures the beat's P offset and PQ; Tag = the P apex sample; Amplitudes, one per lead
//   of the signal (AmplitudeCount = min(Leads, Channels, 3)), the apex value less the level the
//   wave rises from (the line joining its feet) in stored units (negative for an upright P wave);
//   Rejected always 0. Probability 0..1 that the wave is a P wave conducted to this QRS: its size
//   (full from second.PerLead[lead] in any used lead), the agreement of its PR (onset to QRS onset)
//   with the PR learnt in its lead and of its apex with the last probable P waves' (the running
//   mean over a run of them), the agreement of its size per lead, width and shape with those
//   learnt, no rival wave of its kind elsewhere in the window, and a regular rhythm of the searched
//   beats (an ectopic beat between breaks no regularity); before anything is learnt, a PR near
//   160 ms. Fibrillatory waves (irregular PR and rhythm, rivals in the window) stay improbable.
// - distribution: the per-lead statistics, read and updated in place during the call with every
//   P wave of probability above 0.5; the program owns the memory and sizes both arrays to Count
//   records (the signal's lead count; the library touches min(Count, Leads, 3) of them). Word 0
//   of every record is a format tag; word 4 of the head counts the P waves learnt (nonzero once
//   learnt; trusted from 8). First[l]: mean and spread of the P amplitude in lead l (ADC units
//   x 16, every P wave) and of the width (samples x 16); Second[l]: mean and spread of the PR
//   (samples x 16) and shape (apex share of the width, per mille x 16), the last three as lead l
//   measures them, from the P waves found in lead l. Means follow the last ~32 P waves. A block
//   with an unknown tag or values out of range is rebuilt; so is one that no longer fits the
//   recording (clear waves keep missing it), and the search learns anew.
// - first, second: the amplitude limits per lead, in ADC units (the program passes values 10 and
//   37 with per-lead 0.3 mV x 0.01 and 1.2 mV x 0.01 scaled to the signal): first.Value and
//   second.Value bound the width in samples, first.PerLead the least amplitude, second.PerLead the
//   amplitude of full probability; options: -1 and 0, accepted and ignored.
// - sink: called during the call, on the caller's thread, with a progress event (Kind 0; Info's
//   Position tells how far the search got; at least every ~100 ms of work and at the end) and one
//   description event (Kind 1) per P wave found, in increasing position order; every event
//   arrives before recognizeP returns. A null sink or function: nothing is reported. A zero return of the
//   sink's function asks the library to stop; the descriptions delivered so far stand.
// - A description (PWaveInfo) and its amplitudes live only during the event; the program copies
//   what it keeps. Position is the P-wave onset (sample), Probability 0..1, Amplitudes one signed
//   value per searched lead in ADC units; Rejected nonzero: the description is not to be kept.
// Returns 0 on success (also when stopped by the sink), negative on bad arguments or failure.
// Never throws.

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
    std::int64_t Samples; // frames of the signal; nothing at or past it is read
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
