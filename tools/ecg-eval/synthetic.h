#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "record_import.h"
#include "scoring.h"
#include "tools/ecgsynth/scenario.h"
#include "tools/ecgsynth/truth.h"

namespace ecgeval {

// A synthetic recording scored like an annotated record: ecgsynth's model makes it in memory in
// the study's stored form, and its truth is the reference.
struct SyntheticRequest
{
    ecgsynth::ScenarioKind Scenario = ecgsynth::ScenarioKind::UsualDay;
    std::int64_t Seconds = 2 * 3600;
    std::uint64_t Seed = 1;
    ecgsynth::BigeminyFigures Bigeminy; // the atrial bigeminy's figures (0: drawn from the seed)
    bool Paced = false; // a demand pacemaker with its channel, as the gallery's day has it
};

// The model's options of a request: three leads at 12 bits.
ecgsynth::SynthOptions SyntheticOptions(const SyntheticRequest& request);

// "<scenario>[:<hours>][:<seed>]", the scenario as ecgsynth names it, hours a decimal number (2 when
// left out), the seed 1 when left out. False when it is none of them or the model refuses it.
bool ParseSyntheticRequest(std::string_view text, SyntheticRequest& request);

// "synth-<scenario>", with "-<seed>" for a seed other than 1 and "-paced" for a paced one.
std::string SyntheticName(const SyntheticRequest& request);

// The truth's beats as reference beats (N, S, V; paced beats Q), its ventricular flutter as the
// reference's fibrillation (beats found in it are not scored), and its atrial fibrillation as
// spans [first beat, last beat + 1).
Reference ReferenceOfTruth(const ecgsynth::Truth& truth);
// With `flutter`, its atrial flutter too.
Spans AtrialFibrillationOfTruth(const ecgsynth::Truth& truth, bool flutter = false);
// Its atrial flutter alone.
Spans FlutterOfTruth(const ecgsynth::Truth& truth);

struct SyntheticRecord
{
    StoredSignal Signal; // at 250 per second
    ecgsynth::Truth Truth;
};
// Three leads at 12 bits.
SyntheticRecord MakeSyntheticRecord(const SyntheticRequest& request);

} // namespace ecgeval
