#pragma once

#include <cstdint>
#include <string>

class IProgress;
class TResearch;
class TImportRoutes;
struct TImportRecord;

// Import of a record of the AHA ECG database layout: the user picks the beat annotation file
// ".ano"; the headerless signal file of the same name with the extension ".ecg" (interleaved
// 16-bit little-endian samples of 2 channels at 250 per second, 10-bit values centred on 512) is
// converted through TEcgCreator into the study's new signal file, and one beat is appended for
// every annotation of a beat class:
//   N normal -> 'N'; V ventricular premature, E ventricular escape, R R-on-T -> 'V';
//   F fusion -> 'F'; P paced -> 'P' (the study then counts as paced); Q unclassifiable -> 'U';
//   U noise -> 'A' (artefact); every other code gives no beat.
// The annotations describe the end of the recording: their times count from 9000 seconds into the
// signal for a record named with 4 characters whose second is "0" or "1", else from 300 seconds.
// Beats outside the signal are dropped.
//
// The result is the study's LastError: 0 imported (without beats when the ".ano" cannot be read);
// -4 the signal file is missing or cannot be mapped; -5 the new signal file cannot be written;
// -99 cancelled; else the hub's (ImportEcgSet) codes.
// ReadAhaAnnotations converts the signal and reads the beats into a record, reporting to
// `progress`; ImportAhaAnnotations adopts that record into the study (AdoptImport).
TImportRecord ReadAhaAnnotations(IProgress* progress, const std::string& fileName, std::int32_t progressCode);
void ImportAhaAnnotations(TResearch& study, const std::string& fileName, std::int32_t progressCode);

// Sets the ".ano" route of the table to ImportAhaAnnotations.
void RegisterAhaImport(TImportRoutes& routes);
