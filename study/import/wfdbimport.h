#pragma once

#include <cstdint>
#include <string>

#include "outside/wfdb/wfdb.h"
#include "study/signal/ecgcreator.h"

class IProgress;
class TResearch;
class TImportRoutes;
struct TImportRecord;

// Import of a record in the WFDB (PhysioNet) format: the header ".hea" and the annotations
// ".atr" are read through the WFDB library, the samples of "<record>.dat" are mapped, decoded in
// blocks and handed to TEcgCreator as 32-bit values, which writes the study's new signal file at
// 250 per second in one pass; then one beat for every QRS annotation of ".atr" inside the signal.
// The first signal's format, resolution, baseline, units and gain describe the samples for the
// writer; a record whose other signals in millivolts have another gain or baseline has their
// samples brought to the first signal's scale on the way (the writer takes one gain and offset
// for all channels).
// - A sample holding the format's invalid code (wfdb::InvalidCode: a gap in the recording) is
//   written as the last valid value of its channel (its baseline before the first one); a
//   reference beat inside such a gap becomes an artefact ('A'), and the study's note says so.
// - A "<record>.dat" shorter than the header's length gives the study what is there, to its last
//   whole frame, with the reference beats inside it; the note says that the recording is shorter
//   than its header says. These sentences open the patient note, before the header's info lines.
// - The start is the header's base date and time; a header without a date leaves the writer's
//   date of today (with the header's time of day when it gives one): the study file has no
//   unknown date.

// The bits of a source sample of a WFDB signal: its ADC resolution, or when the header gives
// none, by its format (16, 61, 160: 16; 32: 32; 80: 8; 212: 12; other formats 0).
std::int32_t WfdbSourceBits(std::int32_t format, std::int32_t adcResolution);

// Fills the creator's description of the samples from the record's first signal (its format,
// resolution, baseline, units and gain hold for every channel), the record's signal count and
// frame rate: source format, rate, bits and the offset -baseline; for a signal in millivolts
// (empty units or "mV" in any case) with a gain above 1 the gain that brings it to the program's
// scale of 100 units per millivolt at 10 bits (100 x 2^(bits - 10) per millivolt), and for a 16-bit
// source with such a gain above 1 an output resolution lowered by the bits of trunc(gain), at
// most 6, so that the amplified values still fit. Other fields are left as they are.
void WfdbCreatorParams(const WfdbSignalInfo& first, std::int32_t signals, double rate, TEcgCreatorParams& params);

// Imports the record of `fileName` (its ".hea", ".dat" or ".atr"; the record is the path without
// extension) into the study; the result is the study's LastError:
//   0 imported (a record without ".atr", or whose annotations cannot be read, has no beats);
//  -99 the WFDB library or one of its entries is missing, or the user cancelled;
//  -3 the header cannot be read; -2 the header is damaged, or the record is one the import does
//     not take (WfdbRefusalText tells the user why) - checked before anything is written;
//  -11 the header names no signal; -4 any other signal count below 1, or "<record>.dat" cannot
//     be mapped; -5 the new signal file cannot be written; else the hub's (ImportEcgSet) codes.
// The samples are decoded by the file's layout alone, so only records whose every signal lies in
// the one file "<record name>.dat" in one of TEcgCreator's formats with one sample per frame, no
// skew and no byte offset, and that have one segment, are imported.
// ReadWfdb converts the record and reads its beats into an import's record, reporting to
// `progress`; ImportWfdb adopts that record into the study (AdoptImport).
TImportRecord ReadWfdb(IProgress* progress, const std::string& fileName, std::int32_t progressCode);
void ImportWfdb(TResearch& study, const std::string& fileName, std::int32_t progressCode);

// Why the import refuses the record of `fileName`, as a Russian sentence for the user; empty when
// the record is one the import takes (or is no WFDB record whose header can be read: the
// import's status then says what went wrong).
std::string WfdbRefusalText(const std::string& fileName);

// Sets the WFDB route (".hea", ".dat", ".atr") of the table to ImportWfdb.
void RegisterWfdbImport(TImportRoutes& routes);
