#pragma once

#include <cstdint>
#include <vector>

#include "formats/complex.h"
#include "formats/pwavedist.h"
#include "outside/pwavix/pwavix.h"
#include "core/bytes.h"
#include "study/recognize/beats/complexlist.h"

// The study side of the P-wave analysis: the search windows handed to the P-wave library, the
// writing of its descriptions into the beats, the removal of PQ outliers and the distribution
// statistics that the study file stores as its last section.

// Zeroes the beat's P amplitudes, probability, offset and confidence.
void ClearPWave(TComplex& beat);

// Writes a description into the beat: cleared when the P wave lies 76 samples (304 ms) or more
// before the beat position; confidence 3 above p 0.7, 2 above 0.5, 1 above 0.2, else 0; offset =
// P position - beat position; probability in percent rounded half up; amplitude of lead i the
// negated library amplitude (0 for leads the description lacks).
void ApplyPWave(TComplex& beat, const PWaveInfo& info);

// Search windows for the beats first..last of a position-sorted list (indexes inside the list):
// one per beat of class 'N', 'P' or 'U', from the end of the beat before (for the first beat of
// the list: its QRS onset - 125) to the beat's QRS onset, at most 625 samples (2.5 s) long.
std::vector<PWaveSearchWindow> BuildPWaveWindows(const TComplexList& complexes, std::int32_t first, std::int32_t last);

// Clears the P waves whose PQ lies in the sparse top of the PQ histogram (ten bins between the
// smallest and the largest PQ; from the top, bins holding less than 2.5 % of the beats are cut).
void CleanPqOutliers(TComplexList& complexes);

// The library's per-lead distribution statistics: a head record and two records per lead.
struct TPWaveDistribution
{
    TPWaveDistRecord Head;
    std::vector<TPWaveDistRecord> First;
    std::vector<TPWaveDistRecord> Second;

    std::int32_t Count() const { return static_cast<std::int32_t>(First.size()); }
    // Built by the library: leads are set and word 4 of the head is nonzero.
    bool Filled() const { return Count() != 0 && Head.Words[4] != 0; }
    // n zeroed records per array (0..3).
    void Resize(std::int32_t leads);
    // Zeroes every record.
    void Reset();
    // The section: count n (0..3), then when n > 0 the head and per lead its two records. A bad
    // count or a short read gives false and an empty distribution.
    bool Read(core::ByteReader& reader);
    void Write(core::ByteWriter& writer) const;
};
