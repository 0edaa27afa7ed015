#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/wfdb/wfdb.h"

namespace ecgeval {

// A WFDB record brought into the study's stored form, as the program's import makes it:
// 250 samples per second, 100 x 2^(bits - 10) ADC units per mV, interleaved 16-bit samples,
// offset binary and negated for at most three leads.
struct StoredSignal
{
    std::vector<std::int16_t> Samples;
    int Channels = 0;
    int AdcBits = 0;
    std::int64_t Frames = 0;
    double SourceRate = 0;
};

// Converts the first (up to three) signals of a single-segment record. False with a reason.
bool ImportRecord(const std::string& headerPath, const wfdb::Header& header, StoredSignal& out, std::string& error);

// A record as the evaluations read it: its header, its first signals in the stored form and the
// reference annotations of the .atr file beside the header.
struct AnnotatedRecord
{
    wfdb::Header Header;
    StoredSignal Signal;
    std::vector<wfdb::Annotation> Annotations;
};

// Reads the record whose header file is `headerPath` ("<name>.hea"). False with a reason.
bool ReadAnnotatedRecord(const std::string& headerPath, AnnotatedRecord& out, std::string& error);

} // namespace ecgeval
