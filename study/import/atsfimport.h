#pragma once

#include <cstdint>
#include <string>

class IProgress;
class TResearch;
class TImportRoutes;
struct TImportRecord;

// Import of an ATSF recording (".ats", big-endian frames of ECG and accelerometer blocks; layout
// in formats/atsf.h).
//
// The ECG blocks become a new signal file ".ecg" (one channel per ECG block, 8-bit samples at 150
// or 300 per second resampled to 250, recorder type 244, serial "—", start from the header), an
// accelerometer block a companion ".acc" of 2 or 3 axes at 31.25 per second. Both are written
// through TEcgCreator into the process's private temporary folder and the ".ecg" is then read as
// ImportEcgSet reads it, which gives the final status; the new files are marked in the study, so
// that clearing it deletes them.
//
// Status (study.LastError):
//    0   imported
//   -2   shorter than its header, bad signature, sizes or descriptors, no ECG block, blocks larger
//        than a frame, or ECG blocks of different sizes (their channels would not share one rate)
//   -4   the file cannot be mapped, a frame runs past the end of the file, or a new file could
//        not be written
//   -11  the header announces no frames
//   -99  cancelled through the study's progress callback
//   and any status of ImportEcgSet.
// After a failure no new file is left behind. A study that was loaded stays loaded until the
// conversion has succeeded (ImportEcgSet then replaces it).
//
// Samples are converted in chunks of one minute of the source, so that resampling never drifts
// at frame borders, whatever the frame's length. Progress (the study's progress, the percentage of
// frames done of 100 as `progressCode`) at the first frame and then by the pace of
// core::ProgressPacer.
// ReadAtsf converts the file into a record, reporting to `progress`; ImportAtsf adopts that record
// into the study (AdoptImport). User-interface thread only.
TImportRecord ReadAtsf(IProgress* progress, const std::string& fileName, std::int32_t progressCode);
void ImportAtsf(TResearch& study, const std::string& fileName, std::int32_t progressCode);

// Sets ImportAtsf as the route of TForeignFormat::Atsf.
void RegisterAtsfImport(TImportRoutes& routes);
