#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "outside/wfdb/wfdb.h"
#include "tools/ecgsynth/truth.h"
#include "tools/hrv-eval/series.h"

namespace hrveval {

// What a true beat is, as the evidence of the sinus P wave is gathered: a sinus beat whose
// interval before is a sinus cycle, the beat that ends a pause (a dropped beat, a P wave not
// conducted, a sinus arrest, any pause), a beat of atrial flutter or of atrial fibrillation.
enum class TrueBeatKind : std::int8_t
{
    None = -1,
    Sinus,
    AfterPause,
    Flutter,
    Fibrillation,
};
inline constexpr int TrueBeatKinds = 4;
const char* TrueBeatKindName(TrueBeatKind kind);

// True beats (positions at 250 samples per second, in order) with their kinds.
struct KindedBeats
{
    std::vector<std::int64_t> Positions;
    std::vector<TrueBeatKind> Kinds;
};

// The truth's beats from sample `from` on with their kinds, from the generator's labels alone: in a FLUTTER or AF
// episode (first to last beat), the N beat after an interval that a DROPPED, BLOCKEDP, ARREST or PAUSE episode meets,
// or a N beat whose interval before is one of the truth's NN intervals (TruthNnBeats).
KindedBeats TruthBeatKinds(const ecgsynth::Truth& truth, std::int64_t from);

// The beats of an annotated record (`rate` samples per second) with their kinds, from the
// annotators' marks alone: in an "(AFL" or "(AFIB" stretch, a normal beat after a normal one
// across a mark of a P wave not conducted or a pause by the definition (PauseByDefinition), or a
// normal beat after a normal one with neither.
KindedBeats ReferenceBeatKinds(std::span<const wfdb::Annotation> annotations, double rate);

// The evidence of the sinus P wave on the program's beats paired with true beats of one kind
// (within the beat-matching window): the recognition's atrial-wave likeness (the NN rule's
// BeatMarks::Atrial: 0 while the template is not known, else 101 + 100 x the correlation) and
// the P-wave analysis's probability (percent), with the beats the recognition found in noise.
struct EvidenceOfKind
{
    std::int64_t Beats = 0;
    std::int64_t AtrialUnknown = 0;
    std::int64_t InNoise = 0;
    std::vector<int> Atrial; // correlation x 100, -100 .. 100, of the beats where it is known
    std::vector<int> Probability; // 0 .. 100
};
struct Evidence
{
    std::array<EvidenceOfKind, TrueBeatKinds> Kinds;
    // The likeness template learnt afresh: a beat whose likeness is unknown after one whose was
    // known (the recognition forgets the template only to learn it anew), counted by the kind of
    // the true beat it lies on.
    std::int64_t Relearnt = 0;
    std::array<std::int64_t, TrueBeatKinds> RelearntOn {};
};
// Each of the program's beats paired with the nearest true beat within `tolerance` samples.
Evidence GatherEvidence(const Series& program, const KindedBeats& truth, std::int32_t tolerance);

// The value at `share` (0 .. 1) of a list by the nearest rank; 0 for an empty one.
int Quantile(std::vector<int> values, double share);

// "evidence KIND: N beats, likeness unknown U, in noise Z; likeness p10/p25/p50/p75/p90 ... at or
// above 0.7 S %; P probability p10 ... at or above 50 A %, at or above 70 B %" per kind, then the
// template's fresh starts; each line begins with `label`.
void PrintEvidence(const std::string& label, const Evidence& evidence);

} // namespace hrveval
