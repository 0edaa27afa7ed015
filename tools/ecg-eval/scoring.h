#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "outside/wfdb/wfdb.h"

namespace ecgeval {

// AAMI beat labels; 'O' no beat, '*' a test beat inside reference ventricular fibrillation.
struct ScoredBeat
{
    std::int64_t Time = 0; // samples at the record's rate
    char Label = 'N'; // N, S, V, F or Q
};

// The beat-by-beat confusion counts of the standard comparison: rows reference N S V F Q O,
// columns test N S V F Q O.
struct Confusion
{
    std::array<std::array<std::int64_t, 6>, 6> Count {};

    void Add(const Confusion& other);
    std::int64_t QrsTruePositives() const;
    std::int64_t QrsFalseNegatives() const;
    std::int64_t QrsFalsePositives() const;
    std::int64_t VebTruePositives() const;
    std::int64_t VebFalseNegatives() const;
    std::int64_t VebFalsePositives() const;
    std::int64_t SvebTruePositives() const;
    std::int64_t SvebFalseNegatives() const;
    std::int64_t SvebFalsePositives() const;
};

// AAMI label of an MIT annotation code (with supraventricular classes), 'O' for non-beats.
char AamiLabel(int code);

// Reference beats and ventricular fibrillation spans from a reference annotation list.
struct Reference
{
    std::vector<ScoredBeat> Beats;
    std::vector<std::pair<std::int64_t, std::int64_t>> Fibrillation; // [on, off]
    bool Paced = false;
};
Reference MakeReference(std::span<const wfdb::Annotation> annotations);

// Compares test beats with the reference over [start, end] with the given match window, in
// the manner of the ANSI/AAMI beat-by-beat comparison.
// `mismatches`, when given, receives every pair whose labels differ (reference, test, time).
struct Mismatch
{
    char Reference = 'O';
    char Test = 'O';
    std::int64_t Time = 0;
};
Confusion Compare(const Reference& reference, std::span<const ScoredBeat> test, std::int64_t start, std::int64_t end,
    std::int64_t window, std::vector<Mismatch>* mismatches = nullptr);

} // namespace ecgeval
