#pragma once

#include <cstdint>
#include <span>
#include <string>

class IProgress;

// The baseline-aligned copy of a signal file (".flt" beside it), made through the baseline
// filter of the analysis libraries.
//
// Contract of WriteFilteredCopy:
// - The copy has exactly the size of the signal file: the bytes before the first frame (the
//   prefix) and a trailing part frame are copied unchanged; in every frame the leads are the
//   filtered leads of the same frame and the auxiliary channels are copied unchanged.
// - Samples are filtered around the rest level zero = 2^(AdcBits - 1) - 1, which is subtracted
//   before the filter and added after it; results are saturated to the ADC's codes
//   0 .. 2^AdcBits - 1, never wrapped. A 16-bit signal's samples are its unsigned codes.
// - The copy is written under a temporary name in the target's folder and renamed to the target
//   only when complete and flushed to disk, so no reader ever finds a partial copy under the
//   target's name; on failure or cancel the temporary file is removed and false is returned.
// - Refused (false, nothing written) when the signal has fewer frames than the filter's delay
//   (1024), no leads, more leads than the filter takes, or ADC bits outside 8..16.
// - `progress` (may be null) gets the percentage done as the alignment step
//   (AnalysisStepAlignment, done of 100): 0 first, during the pass by the waiting pace of
//   core::ProgressPacer counted from the end of the last report, and 100 at the end; a report
//   that answers true stops the pass.
struct FilteredCopySource
{
    std::span<const std::uint8_t> Head; // the bytes before the first frame, copied as they are
    const std::int16_t* Frames = nullptr; // SampleCount frames of Channels samples
    std::int64_t SampleCount = 0;
    std::int32_t Channels = 0;
    std::int32_t AuxChannels = 0;
    std::int32_t AdcBits = 10;
    std::span<const std::uint8_t> Tail; // a trailing part frame, copied as it is
};

bool WriteFilteredCopy(const FilteredCopySource& source, const std::string& target, IProgress* progress);

// True when `copy` can stand for the aligned copy of `signal`: a regular file of exactly
// expectedSize bytes, modified no earlier than the signal file.
bool IsFilteredCopyUsable(const std::string& copy, const std::string& signal, std::int64_t expectedSize);
