#pragma once

// QT analysis: measures the QT, JT, QTm and RTm intervals of quanta of eight beats, corrects them
// for the heart rate and paints a quantum's averaged beat with its marks. A static library linked
// into the program; this header is its whole interface.
//
// Call order: QTInitialize, then SetEcgMap, then FillQuant per quantum. The settings of
// QTInitialize and the signal view of SetEcgMap serve every later FillQuant until the next call;
// the library keeps a copy of both (the view, not the samples: they must stay put until the last
// FillQuant). FillImage reads only the view handed to it, never the one of the last SetEcgMap
// (which may belong to a study released since).
//
// Signal. 250 samples per second, 1 to 3 leads (a fourth channel, when there, is not read), in the
// stored convention of the study (a larger value is a lower voltage; 100 x 2^(AdcBits - 10) ADC
// units per mV). Nothing is read outside [0, Samples): a beat whose averaging window leaves the
// signal takes no part.
//
// Beats. `complexes` points at `count` (at most the first eight are read) consecutive beat
// pointers of the study's position-sorted list, read during the call and never changed. Of them,
// beats of class 'N' whose own RR (TComplex::Rr) is at least MinRr and whose correlation with the
// quantum's median beat, over the used leads joined, reaches Correlation percent are averaged as
// the beat averaging of the ST library does it: aligned at their positions, from 40 samples before
// the position to W after it (W = min(471, the shortest following RR - 30)).
//
// Measurement, on the averaged complex. Each used lead's isoelectric level is the mean of the
// flattest 4-sample stretch between 15 samples (at most 40 before the position) and 2 samples
// before the beats' mean QRS onset (-12 when they have none), as the ST library takes it: a longer
// reach takes the rounded apex of a P wave that runs into the QRS at a fast rate for the level.
// Going back from a lead's steepest QRS slope, its QRS onset is where the slope has fallen to 15 % of that slope and then, across a q wave, where the
// lead has come back within 0.01 mV of its isoelectric level for two samples running (at most
// 8 samples further back and not into the isoelectric stretch); its QRS end is the first sample
// going forward from which the slope stays at 15 % or less for three steps (past the turning
// point of an S wave). Q onset is the earliest onset of the used
// leads, J the latest end. The T wave is taken from the used lead with the largest deviation from
// its isoelectric level after J + 20 samples (80 ms): T apex is that lead's largest deviation
// there that is a wave's turning point (the largest to its side of the level within 8 samples
// either way, and a tenth larger than the deviation to that side 8 samples before and after) and
// at least half the lead's largest deviation, failing that its largest deviation; T end is where
// the tangent at the steepest point (slope over 4 samples) of the limb after the apex, falling back toward the level until the wave has come
// back to a tenth of the apex, meets the level, rounded to a sample.
//
// Quanta. FillQuant zeroes the quantum, then fills ComplexCount (beats averaged), LongestRun
// (longest run of consecutive averaged beats), ComplexMask bits 0-7 (the averaged beats), the raw
// intervals in samples Qt = T end - Q onset, Jt = T end - J, QtM = T apex - Q onset, RtM = T apex
// (offset from the beat position), Rr = the mean own RR of the averaged beats (0 when none has
// one), the Bazett-corrected Qtc, Jtc, QtMc, RtMc = trunc(10 x raw / sqrt(Rr x 0.004)) in tenths of
// a sample (10 x raw when Rr is 0), and Reserved48 = the lead (0-2) that gave the T wave. The
// quantum stays all zero (unmeasured) when fewer than MinComplexes (at least one) beats are
// averaged, when no used lead's T wave deviates 0.05 mV from its isoelectric level, or when the
// tangent of the terminal limb does not meet the level inside the averaged window. The program
// then sets Position and may overwrite the corrected intervals with its own formula.
//
// Pictures. FillImage averages the beats of the quantum's mask (bits 0-7) over the view it is
// given, as above; Samples[l][i] = the averaged value of lead l at i - 40 from the position minus
// the lead's isoelectric level, clamped to int16, Origin = 40, Count = 40 + W. The marks are
// sample indexes of the picture, taken from the quantum's own intervals so that they agree with
// its numbers: Q = 40 + RtM - QtM, R = 40, J = Q + Qt - Jt, Tm = 40 + RtM, T = Q + Qt. An
// unmeasured quantum (Status() 0) gets Count 0 and marks 0.
//
// Threading: user-interface thread only; synchronous; not re-entrant. No entry throws; a null
// pointer argument makes an entry do nothing.

#include <cstddef>
#include <cstdint>

#include "formats/complex.h"
#include "formats/qtquant.h"
#include "formats/quantpicture.h"
#include "formats/signalview.h"

struct TQtInitialize
{
    std::uint16_t Correlation = 0; // percent: beats of a quantum must correlate at least this much
    bool LeadUsed[3] = {}; // leads 1-3 take part in the measurement
    std::uint8_t LeadCount = 0; // leads of the signal
    std::uint16_t MinComplexes = 0; // fewest measured beats that make a quantum
    std::uint16_t MinRr = 0; // shortest RR taken into the measurement, samples
};

// The QT library's picture: the averaged beat, then the sample positions of its five marks
// Q, R, J, Tm and T at byte 3,080 (at least 3,090 bytes; an in-memory record, never stored). The
// caller allocates it by type and owns it; FillImage fills it during the call.
struct TQtQuantPicture
{
    static constexpr int MarkCount = 5;
    TQuantPicture Picture;
    std::int16_t Marks[MarkCount] = {}; // Q, R, J, Tm, T; sample indexes into the picture
};

static_assert(offsetof(TQtQuantPicture, Marks) == 3080 && sizeof(TQtQuantPicture) >= 3090);

// The entries as the program calls them. A table of them lets the program run without the library
// (no table: no QT analysis) and lets tests put scripted entries in its place.
struct TIntervoApi
{
    void (*QTInitialize)(const TQtInitialize* init) = nullptr;
    // The signal the following FillQuant calls read, in place.
    void (*SetEcgMap)(const TSignalView* signal) = nullptr;
    // Measures one quantum. `full` is reserved (the program passes 0).
    void (*FillQuant)(QTQuant* quant, TComplex* const* complexes, std::int32_t count, std::uint8_t full) = nullptr;
    // Paints the averaged beat of a measured quantum and its marks from `signal`.
    void (*FillImage)(const QTQuant* quant, TComplex* const* complexes, std::int32_t count, TQtQuantPicture* picture,
        const TSignalView* signal)
        = nullptr;
};

// The library's entries; the table lives as long as the program.
const TIntervoApi& IntervoApi();
