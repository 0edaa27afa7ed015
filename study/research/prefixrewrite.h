#pragma once

#include <cstdint>
#include <string>

#include "formats/studyfileprefix.h"
#include "core/datetime.h"

class TResearch;
class TStudyFileOps;

// The 1024-byte text prefix of a study's signal files rebuilt from the study's current patient,
// journal and signal data, so that corrections made in the program reach the signal files. The
// signal part of the prefix (rate, channel counts, ADC bits) describes the file's own samples:
// the saver reads it from the file being copied and hands over what differs from the open signal.

// Values a caller gives the rewrite; a value whose flag is off takes its default: rate 250, the
// channel counts and ADC bits of the study's signal, start = the study's StartTime.
struct PrefixSignalValues
{
    std::int32_t Rate = 0;
    std::int32_t Channels = 0;
    std::int32_t AuxChannels = 0;
    std::int32_t AdcBits = 0;
    TDateTime Start = 0;
    bool RateGiven = false;
    bool ChannelsGiven = false;
    bool AuxGiven = false;
    bool AdcBitsGiven = false;
    bool StartGiven = false;
};

// What the prefix takes from the settings: "BpSignal" and "BpIndicate" of the profile.
struct PrefixSettings
{
    std::int32_t BpSignal = 1;
    std::int32_t BpIndicate = 0;
};

// Reads rate (bytes 17.., 4 characters), channels (21.., 4), auxiliary channels (25.., 4) and ADC
// bits (53.., 2) from the file's prefix. The five flags are cleared first; when the file cannot
// be opened the numbers stay as they were and the result is false. Otherwise the result, and the
// rate, channel and auxiliary flags, tell whether all 1024 bytes were there; the ADC bits count
// as given only then and when they lie in 9..16. The start is never given.
bool ReadPrefixValues(const std::string& path, PrefixSignalValues& values, TStudyFileOps& files);
bool ReadPrefixValues(const std::string& path, PrefixSignalValues& values);

// The prefix of the study with `values` (null: all defaults), in the rewrite's number forms.
formats::TStudyFilePrefix BuildStudyPrefix(
    const TResearch& study, const PrefixSignalValues* values, const PrefixSettings& settings);

// Writes BuildStudyPrefix over the first 1024 bytes of an existing file, in place; a file that
// does not exist or cannot be written is left alone. True when all 1024 bytes were written (the
// savers do not depend on it).
bool RewritePrefix(const TResearch& study, const std::string& path, const PrefixSignalValues* values,
    const PrefixSettings& settings, TStudyFileOps& files);
