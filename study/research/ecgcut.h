#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "foundation/progress.h"
#include "study/research/studyfileops.h"
#include "study/signal/timebase.h"

// Cutting a stretch of a signal file (".ecg") into a new signal file of the same format: the
// source's 1024-byte prefix with the stretch's start date and time written into it, followed by
// the stretch's interleaved 16-bit frames.

// The sample rate the prefix's rate field shows: the first digits of bytes 17..20 matched against
// the recognised rates (15.625, 31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, each rounded
// half up: "  16" is 15.625); 250 when there are no digits or no rate matches.
double ParseEcgHeaderRate(std::span<const std::uint8_t> prefix);

// The channels per frame: the number at bytes 21..24, else the first one or two digits of the
// leads text at bytes 32..55; 0 when neither holds one.
int ParseEcgHeaderChannels(std::span<const std::uint8_t> prefix);

// The outcome of a cut: done (Error 0), or why not (an errno value or a FileError reason of
// foundation/fileutils.h, taken where the step failed) and whether the source or the target was at
// fault.
struct TCutResult
{
    int Error = 0;
    bool AtSource = false;
    explicit operator bool() const { return Error == 0; }
};

// Copies the frames of samples `from`..`to` (inclusive, counted at 250 a second and scaled to the
// file's own rate: frames trunc(from x rate / 250) to trunc((to + 1) x rate / 250) - 1) of `source` into `target`, with
// the source's prefix whose start date and time fields ("dd.mm.yyyy", "hh:nn:ss") show the date-time of `from` in
// `study`. A `to` past the end is limited to the last whole frame. Done when the target was written completely.
//
// Fails, with `target` as it was before, for a source that cannot be read (at the source), is
// shorter than its prefix, lacks the "QOR Prefix" magic (any letter case) or shows no channel count
// (FileErrorNotSignal), for a stretch with no frame in it (`from` past the end, `to` before `from`:
// FileErrorNoFrames), and for any failure of reading or writing. The source is opened once and
// read through that descriptor only: `expected`, when known, is the file the study opened under
// that name, and a name that leads to another file fails with FileErrorReplaced before anything is
// made. The target is written under a temporary name in its folder, its room reserved before the
// copy, and renamed into place when complete; `written`, when given, receives the identity of the
// file made, from the descriptor it was written through. `progress`, when given, gets the sample
// bytes copied of their total as `operation` while the samples are copied, by the waiting pace of
// core::ProgressPacer counted from the end of the last report (so that the user interface runs);
// a report that answers true ends the cut with FileErrorStopped. `targetFolder`, when not negative,
// is the folder the target is made in, open as a descriptor (the file named as `target`'s last
// part in it, wherever that folder has been moved); else the target's folder is reached by name.
TCutResult CutEcgFragment(const std::string& source, const std::string& target, std::int32_t from, std::int32_t to,
    const TTimeBase& study, IProgress* progress = nullptr, std::int32_t operation = FileOperationSave,
    TFileIdentity expected = {}, TFileIdentity* written = nullptr, int targetFolder = -1);
