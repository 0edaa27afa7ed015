#pragma once

// QT analysis: measures the QT, JT, QTm and RTm intervals of quanta of eight beats and corrects
// them for the heart rate. A static library linked into the program; this header is its whole
// interface.
//
// Call order: QTInitialize, then SetEcgMap, then FillQuant per quantum. The settings of
// QTInitialize and the signal of SetEcgMap serve every later FillQuant until the next call.
//
// Units. Samples are at 250 per second. FillQuant fills a zeroed quantum (formats/qtquant.h):
// ComplexCount, LongestRun, ComplexMask, the raw intervals Qt, Jt, QtM, RtM in samples (RtM is
// the offset of the T-wave measuring point from the beat position), the Bazett-corrected Qtc, Jtc,
// QtMc, RtMc in tenths of a sample, Rr (mean RR in samples; 0 when there is none) and Reserved48.
// The program then sets Position and may overwrite the corrected intervals with its own formula.
//
// Beats: `complexes` points at `count` consecutive beat pointers of the study's position-sorted
// list, read and never changed. Threading: user-interface thread only. No entry throws.

#include <cstdint>

#include "formats/complex.h"
#include "formats/signalview.h"
#include "formats/qtquant.h"

struct TQtInitialize
{
    std::uint16_t Correlation = 0; // percent: beats of a quantum must correlate at least this much
    bool LeadUsed[3] = {}; // leads 1-3 take part in the measurement
    std::uint8_t LeadCount = 0; // leads of the signal
    std::uint16_t MinComplexes = 0; // fewest measured beats that make a quantum
    std::uint16_t MinRr = 0; // shortest RR taken into the measurement, samples
};

// The entries as the program calls them. A table of them lets the program run without the library
// (no table: no QT analysis) and lets tests put scripted entries in its place.
struct TIntervoApi
{
    void (*QTInitialize)(const TQtInitialize* init) = nullptr;
    // The signal the following FillQuant calls read, in place.
    void (*SetEcgMap)(const TSignalView* signal) = nullptr;
    // Measures one quantum. `full` is reserved (the program passes 0).
    void (*FillQuant)(QTQuant* quant, TComplex* const* complexes, std::int32_t count, std::uint8_t full) = nullptr;
};
