#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/progresspacer.h"
#include "study/import/importrecord.h"
#include "study/signal/ecgcreator.h"

class TResearch;
class IProgress;

// The common course of the importers that turn another maker's recording into a signal file of
// ours: the recording's sample bytes (mapped by the caller, never read whole) go through
// TEcgCreator in blocks into a new temporary signal file, whose record the importer completes with
// the beats of its annotation file before it is adopted (ecgset.h).
//
// User-interface thread only.

// Milliseconds of a monotonic clock, wrapping at 2^32. The progress tests give their own.
using TImportClock = core::TickClock;

// A rewrite of each block of source bytes before the creator gets it, for sources whose bytes
// cannot be handed over unchanged. The blocks are cut at `SourceAlign` x blockFrames bytes, so
// `SourceAlign` must hold a whole number of source frames; `Apply` answers the bytes in the
// creator's sample format (valid until its next call).
struct TBlockTransform
{
    std::int32_t SourceAlign = 1;
    std::function<std::span<const std::uint8_t>(std::span<const std::uint8_t> block)> Apply;
};

// The sampling rates, per second, an ECG import takes. A header outside them is damaged or is no
// ECG's, and resampled to 250 per second it would starve the study or swell it to days of signal
// and gigabytes of disk.
inline constexpr double kMinImportRate = 50;
inline constexpr double kMaxImportRate = 10000;
bool IsImportableRate(double rate);
// The reason a recording at `rate` is not imported, for the user.
std::string RateRefusalText(double rate);

// Converts `source` (frames of `params.SampleFormat` at `params.SourceRate`) into a new file made
// by MakeTempStudyFile and reads it as ReadConvertedSignal does. The creator gets
// GetBlockAlign() x `blockFrames` bytes at a time (the last block cut to the rest); it restarts
// its resampling at every block, so a block should hold whole minutes of the source. With a
// `transform` the blocks are cut by its alignment and pass through it.
//
// Progress: once the first interval of core::ProgressPacer has passed since the conversion began
// (on `clock`, TickCount when empty), after each block `progress` (when there is one) gets
// 100 x (block offset + 1) / source size of 100 as `progressCode`; a report that answers true
// stops the conversion.
//
// The record's status: 0 with the new file read; -5 when the file cannot be created or a block
// cannot be written (a short signal is never imported as if it were whole); -99 when cancelled;
// otherwise ReadEcgSet's. The new file is the record's temporary signal, so that adopting a failed
// record leaves no file of its name behind.
TImportRecord ConvertSignal(IProgress* progress, std::span<const std::uint8_t> source, const TEcgCreatorParams& params,
    std::int64_t blockFrames, std::int32_t progressCode, const TImportClock& clock = {},
    const TBlockTransform* transform = nullptr);

// ConvertSignal with the study's progress, adopted into the study (AdoptImport): the result is the
// study's LastError, the new file marked as the study's temporary file.
void ImportConvertedSignal(TResearch& study, std::span<const std::uint8_t> source, const TEcgCreatorParams& params,
    std::int64_t blockFrames, std::int32_t progressCode, const TImportClock& clock = {},
    const TBlockTransform* transform = nullptr);

// The sentence of the import's note for a recording whose files hold less than its header says,
// from the seconds that are there and the seconds the header gives.
std::string ShortRecordingNote(double presentSeconds, double declaredSeconds);
