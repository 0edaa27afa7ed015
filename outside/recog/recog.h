#pragma once

// Beat recognition: finds the QRS complexes of a study's ECG, delineates them (QRS onset and
// end, T end), classifies them (N normal, V ventricular, P paced, A artefact, U undefined) and
// finds the pacing spikes on the pacemaker channel. A static library linked into the program;
// this header is its whole interface.
//
// Call order (one run):
//   RecogAddDataSection(&signal, sizeof signal, RecogSectionSignal);
//   RecogAddDataSection(&params, sizeof params, RecogSectionParams);
//   RecogRunAnalysis(callback);
// Sections are copied when added and used by the next RecogRunAnalysis only; every run ends by
// forgetting them, so each run hands its own. The samples a signal section points to are read
// during RecogRunAnalysis and must stay valid and unchanged until it returns.
//
// Units. Samples are at 250 per second. Amplitudes: 100 x 2^(AdcBits - 10) ADC units per mV.
// With at most 4 channels (at most 3 leads and 1 auxiliary channel, the only layout the study's
// signal store analyses) the stored values are offset binary around 2^(AdcBits - 1) and negated:
// the voltage of a stored value s (read as unsigned 16 bits) is -(s - 2^(AdcBits - 1)) units.
// With more channels the values are signed 16-bit around 0 and not negated.
//
// Threading. One run at a time, on the caller's thread; the callback is called on that thread
// from inside RecogRunAnalysis. RecogAbortAnalysis may be called from the callback or from any
// other thread. Nothing throws out of these entries.
//
// Determinism. The same sections and samples give the same events with the same records on
// every machine: no thread timing, no clock, no uninitialised data, integer filters and
// fixed-order floating point without contraction.
//
// Resources. The signal is streamed; memory grows with the number of beats, not samples.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/complex.h"

// The fixed version this library reports: major version 3.
inline constexpr std::int32_t RecogVersion = 3;

// Section kinds of RecogAddDataSection.
inline constexpr std::int32_t RecogSectionSignal = 2;
inline constexpr std::int32_t RecogSectionParams = 4;

// Signal section: the mapped signal of the study.
struct TRecogSignalSection
{
    const std::int16_t* Samples = nullptr; // first sample of the first frame; frames of Channels
                                           // interleaved 16-bit samples
    std::int32_t SamplesPerChannel = 0; // frames
    std::uint8_t Channels = 0; // 1..12, auxiliary channels included
    std::uint8_t AdcBits = 0; // 8..16
    std::uint8_t Reserved[2] = {}; // zero
};

// Flag word of a channel in the parameter section (0: the channel is not analysed). Any of the
// first three values makes the channel an analysed lead. Every lead is judged against its own
// recent amplitude and noise, so a lead of low amplitude needs nothing special; a lead the user
// marked noisy counts half as much in the detection of complexes.
inline constexpr std::uint32_t RecogLeadGood = 2; // an analysed lead of ordinary quality
inline constexpr std::uint32_t RecogLeadNoisy = 4; // noise or baseline jumps
inline constexpr std::uint32_t RecogLeadLowAmplitude = 8; // small complexes
inline constexpr std::uint32_t RecogLeadPacedStudy = 16; // added to every analysed lead of a paced study
inline constexpr std::uint32_t RecogPacemakerChannel = 64; // the channel carries the pacemaker spikes

// Parameter section: what to analyse.
struct TRecogParamSection
{
    std::int32_t First = 0; // first sample of the region analysed (inclusive)
    std::int32_t Last = 0; // last sample of the region (inclusive)
    std::uint8_t Reserved8 = 0; // 0
    std::uint8_t MainLead = 255; // preferred lead for the shapes (0-based channel), 255 none
    std::uint8_t Reserved10 = 1; // 1
    std::uint8_t Reserved11 = 1; // 1
    std::uint8_t RecogMode = 3; // the setting "RecogMode", 1..4; accepted, no effect in version 3
    std::int8_t PacingGroup = 0; // 0 none, 1 atrial, 2 ventricular, 3 dual-chamber, -1 other;
                                 // accepted: spikes are read from the pacemaker channel whatever the mode
    std::uint8_t Reserved14[2] = {};
    std::uint32_t ChannelFlags[9] = {}; // flag word per channel index (above)
};

// The atrial likeness of a beat, for the rhythm analysis, which has no signal: how much the
// stretch before the beat where its P wave lies looks like that of the patient's sinus beats
// (detrended, correlated over the shape leads with the running mean of the sinus beats'
// stretches). It travels in one byte of TComplex::Reserved80, which the program carries
// unchanged with the beat (a beat the physician inserts or replaces has it zero: not known):
//   Reserved80[RecogAtrialLikenessByte]  0 not known (no sinus template yet), else
//                                        101 + 100 x the correlation (1 .. 201)
inline constexpr std::size_t RecogAtrialLikenessByte = 0;
// The beat's template family in the recognition (beats of one family share one timing point on
// their complex), for measuring the timing: 0 not known, else 1 + the family (1 .. 255).
inline constexpr std::size_t RecogFamilyByte = 1;
// Whether the beat lies in noise (noisier on both sides than the recording's calm stretches, as
// the beats before it and the one after it tell): 1 in noise, 0 not (or not known). Noise that
// blurs a P wave makes a sinus beat's atrial likeness low, and the rhythm analysis then reads no
// other focus in it.
inline constexpr std::size_t RecogNoiseByte = 2;
// Which sinus template the atrial likeness was read on: 0 not known (no likeness, or a study
// recognised before the mark was kept), else 1 + the times the template was learnt afresh, held at
// 255. A long run of windows unlike the template (a flutter of many minutes) makes the recognition
// forget it and learn the waves that come, which may be the flutter's own; likenesses read on two
// templates do not compare, and only the first, learnt where the recording begins, is the wave
// the patient's sinus beats were taken from.
inline constexpr std::size_t RecogAtrialTemplateByte = 3;

// Event kinds given to the callback.
inline constexpr std::uint8_t RecogEventNewComplex = 0; // Complex is a new beat
inline constexpr std::uint8_t RecogEventComplexRevised = 1; // Complex replaces the beat containing its Position
inline constexpr std::uint8_t RecogEventComplexRemoved = 2; // the beat containing Complex.Position is removed
inline constexpr std::uint8_t RecogEventProgress = 3; // only Reached is meaningful (the program ignores it)
inline constexpr std::uint8_t RecogEventError = 5; // the run cannot be done (bad sections)
inline constexpr std::uint8_t RecogEventListRequest = 7; // asks for the caller's beat list

struct TRecogEvent
{
    std::uint8_t Kind = 0;
    std::int32_t Reached = 0; // the sample the analysis has reached
    TComplex Complex; // kinds 0, 1 and 2
};

// Complex-list answer, filled by the callback for kind 7: the caller's beats in position order.
struct TRecogComplexList
{
    TComplex** Complexes = nullptr;
    std::int32_t Count = 0;
};

// The callback: false stops the run (as RecogAbortAnalysis does). The list pointer is non-null
// only for kind 7. The event and its record are valid during the call only.
using TRecogCallback = std::function<bool(TRecogEvent* event, TRecogComplexList* list)>;

// Hands a section to the next run. `size` must be the size of the section's struct. Returns 1
// when the section was taken, 0 when it was refused (null data, wrong size or unknown kind).
std::int32_t RecogAddDataSection(const void* data, std::uint16_t size, std::int32_t kind);

// Runs the analysis of the region [First, Last] of the parameter section, synchronously.
//
// Events: kind 0 for each beat found, in position order, with Position, QrsOnset, QrsEnd, TEnd, Rr
// (to the previous beat of this run, 0 for the first), Class ('N', 'V', 'P', 'A' or 'U') and, for
// paced beats, VentricularSpike and AtrialSpike, and the atrial likeness in a byte of Reserved80
// (above); every other field is zero (Cluster and Family -1). After the last new beat, kind 1 for
// each beat whose class the analysis of the whole region revised. Kind 3 (progress) after every
// 16,384 frames analysed (a few ms of work, so well within every ~100 ms), also through long
// stretches without beats; counting frames rather than time keeps the whole sequence of events the
// same on every run. Kind 5 once when the sections do not allow a run (no signal or parameter
// section, bad channel count or ADC bits, no analysed lead); the run then ends. Kinds 2 and 7 are
// not sent by this version.
//
// Classes: 'N' a normal (supraventricular) complex; 'V' ventricular (its family of shapes is
// clearly wider than the normal complexes, or different and early); 'P' paced (a pacing spike
// on the pacemaker channel); 'A' an artefact (a peak of noise among regular beats, or a complex
// on clipping leads); 'U' undetermined (a rare shape amid noise without the timing of an
// ectopic beat). Premature supraventricular beats are 'N': the rhythm analysis tells them.
//
// Every beat lies inside the region and inside the signal; flat, clipped or noise-only stretches
// give no beats. Returns 0 when the region was analysed to its end, 1 when the callback or
// RecogAbortAnalysis stopped the run (within ~100 ms of work of the request; beats sent before
// stay valid), -1 when the sections did not allow a run.
std::int32_t RecogRunAnalysis(const TRecogCallback& callback);

// Asks the running analysis to stop; it returns at its next check (at most ~100 ms of work).
// No effect when nothing runs.
void RecogAbortAnalysis();

// The version of this library: RecogVersion.
std::int32_t RecogModuleVersion();
