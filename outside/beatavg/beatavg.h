#pragma once

// Beat choice and averaging shared by the ST, QT and P-wave libraries: which beats of a quantum
// take part in its averaged complex, and the averaged complex itself. A static library linked by
// those three; this header is its whole interface.
//
// Units. Samples are at 250 per second; offsets count from a beat's position. Values are read as
// the study stores them: for a signal of at most 4 channels (offset binary and negated) the
// stored code read as an unsigned 16-bit number, otherwise the negated signed 16-bit value, so
// that in either case a larger value is a lower voltage and a difference of values is a
// difference of ADC units (100 x 2^(AdcBits - 10) per mV).
//
// Bounds. Nothing is read outside [0, Samples) of the signal view: a beat whose window would leave
// the signal takes no part. Beats are read during the call only and never changed.
//
// Threading: no state; any thread, as long as the signal and the beats stay put during the call.

#include <cstdint>
#include <span>

#include "formats/complex.h"
#include "formats/signalview.h"

namespace beatavg {

// Samples averaged before a beat's position; the averaged complex's sample 0 lies this far before
// the position (the picture's reference point).
inline constexpr std::int32_t Before = 40;
// The longest stretch averaged after the position, so that Before + After fits the 512 samples
// of a quantum picture.
inline constexpr std::int32_t MaxAfter = 471;
// The averaged stretch ends this many samples before the next beat (its P wave stays out).
inline constexpr std::int32_t NextBeatMargin = 30;
// The stretch on which a beat is compared with the quantum's median beat, relative to its
// position: from 120 ms before (PR) to 240 ms after (QRS and ST).
inline constexpr std::int32_t CompareFrom = -30;
inline constexpr std::int32_t CompareTo = 60; // exclusive
// A beat takes part when it correlates at least this much with the median beat.
inline constexpr double DefaultMinCorrelation = 0.90;
// Beats of one quantum: at most eight (mask bits 0-7).
inline constexpr int MaxBeats = 8;
// Leads handled: at most three.
inline constexpr int MaxLeads = 3;

// Stored value of `lead` at `frame` in the convention above. The caller makes sure that the frame
// lies inside the signal and the lead below Leads.
inline std::int32_t StoredValue(const TSignalView& signal, std::int64_t frame, int lead)
{
    const std::int16_t raw = signal.Data[frame * signal.Channels + lead];
    return signal.Channels <= 4 ? static_cast<std::int32_t>(static_cast<std::uint16_t>(raw))
                                : -static_cast<std::int32_t>(raw);
}

// Leads of the view that can be read: min(Leads, Channels, 3), 0 for an empty view.
int ReadableLeads(const TSignalView& signal);

// Whether [position + from, position + to) lies inside the signal.
bool WindowInside(const TSignalView& signal, std::int64_t position, std::int32_t from, std::int32_t to);

// What the beats' correlation is checked on: each group is a lead mask (bit l = lead l); a group
// of several leads compares their samples joined (each lead centred on its own mean). No group:
// the class alone decides.
struct TChoiceRules
{
    std::span<const std::uint8_t> LeadGroups;
    double MinCorrelation = DefaultMinCorrelation;
    char Class = formats::ComplexClassNormal; // only beats of this class take part
};

// The beats of a quantum that take part in its average.
struct TBeatChoice
{
    std::uint8_t Mask = 0; // bit k: beat k takes part
    std::int32_t Count = 0; // beats taking part
    std::int32_t LongestRun = 0; // longest run of consecutive beats taking part
    std::int32_t After = 0; // W: samples averaged after the position (0 when none take part)
};

// Chooses among `beats` (at most eight; null pointers take no part): beats of the rule's class
// whose comparison stretch lies inside the signal, correlating at least MinCorrelation with the
// sample-wise median of those beats in every lead group; then W = min(MaxAfter, the shortest RR
// that follows a chosen beat - NextBeatMargin), the last beat of the list using its own RR; a beat
// whose stretch [-Before, W) leaves the signal is dropped and W taken again.
TBeatChoice ChooseBeats(const TSignalView& signal, std::span<TComplex* const> beats, const TChoiceRules& rules);

// Completes a given mask (bits 0-7) as ChooseBeats does after its correlation step: W from the
// beats of the mask, beats whose stretch leaves the signal dropped.
TBeatChoice CompleteChoice(const TSignalView& signal, std::span<TComplex* const> beats, std::uint8_t mask);

// Longest run of consecutive set bits among bits 0-7.
std::int32_t LongestRun(std::uint8_t mask);

// The averaged complex: Values[l][i] is the mean stored value of lead l at offset i - Before from
// the beats' positions, for i in [0, Count); leads at or past Leads hold 0.
struct TAveragedBeat
{
    static constexpr int Slots = Before + MaxAfter;
    std::int32_t Leads = 0;
    std::int32_t Count = 0; // Before + W; 0 when no beat was averaged
    double Values[MaxLeads][Slots] = {};

    // Value at an offset from the position, held to the averaged stretch.
    double At(int lead, std::int32_t offset) const;
};

// Averages the beats of `choice` over [-Before, choice.After). Count 0 when the choice is empty.
void AverageBeats(
    const TSignalView& signal, std::span<TComplex* const> beats, const TBeatChoice& choice, TAveragedBeat& out);

// First offset of the flattest stretch of `width` samples starting in [from, last] (summed
// max - min over the leads); the latest of equally flat stretches, which lies nearest what
// follows: the isoelectric window before a QRS. `from` when the range is empty.
std::int32_t FlattestStretch(const TAveragedBeat& average, std::int32_t from, std::int32_t last, std::int32_t width);

// The isoelectric window before a QRS, which the ST and QT libraries share: the flattest
// IsoelectricWidth-sample stretch (FlattestStretch) from IsoelectricReach samples before the QRS
// onset (never before -Before) to IsoelectricGap samples before it. The reach stays short of the
// P wave's apex: with a short PR interval (fast rates) the P wave runs into the QRS, its rounded
// apex is flatter than its tail, and a longer search takes it for the isoelectric line.
inline constexpr std::int32_t IsoelectricWidth = 4;
inline constexpr std::int32_t IsoelectricReach = 15;
inline constexpr std::int32_t IsoelectricGap = 2;
// First offset of that window for a QRS onset at `qrsOnset` (offset from the position).
std::int32_t IsoelectricStretch(const TAveragedBeat& average, std::int32_t qrsOnset);

// Mean of a beat offset field over the beats of the mask, counting only beats where it is set
// (not 0); false when no beat of the mask has it.
bool MeanOffset(std::span<TComplex* const> beats, std::uint8_t mask, std::int16_t TComplex::*field, double& mean);

// Mean RR (samples) of the beats of the mask that have one; 0 when none.
double MeanRr(std::span<TComplex* const> beats, std::uint8_t mask);

} // namespace beatavg
