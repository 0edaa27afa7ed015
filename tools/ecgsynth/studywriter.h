#pragma once

#include <functional>
#include <string>

#include "core/datetime.h"
#include "tools/ecgsynth/scenario.h"

namespace ecgsynth {

// Where and when a synthetic study goes.
struct StudyTarget
{
    std::string EcgPath; // the signal file ".ecg"
    std::string TruthPath; // empty: TruthPathFor(EcgPath)
    SYSTEMTIME Start {}; // date and time of the first frame; its time of day replaces the
                         // options' StartSecondOfDay so that the day and night follow the clock
    // Eight leads I, II, V1..V6 at 500 per second made from the model's three (EightLeadMapper),
    // stored as plain signed values like every file of more than 3 leads; the options must ask for
    // 3 leads. The truth still counts frames at 250 per second: the program's sample index once
    // the recording is converted.
    bool EightLeads = false;
    bool LimbsFromFoot = false; // with EightLeads: the letter 'A', the limbs against the left leg
};

// "<name>.truth.txt" beside "<name>.ecg" (or beside any other name).
std::string TruthPathFor(const std::string& ecgPath);

// Writes the recording as the program's signal file through its signal-file writer, in the form
// recorders give (signed upright ADC units handed over with inversion mask 0: stored offset
// binary and inverted around 2^(bits - 1) for up to 3 leads and a pacemaker channel), in blocks
// of one minute; then the truth file. `progress` (may be empty) gets the percentage done after
// each block. False with a message in `error` when the options are unusable or a file cannot be
// written; no half-written file is left under either name.
bool WriteSyntheticStudy(const SynthOptions& options, const StudyTarget& target, std::string& error,
    const std::function<void(int percent)>& progress = {});

} // namespace ecgsynth
