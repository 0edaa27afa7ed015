#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "study/import/ecgset.h"
#include "study/import/importroutes.h"

class TResearch;
class TPcpProtocol;

// Every file brought into the program other than by opening a saved study goes through OpenFile:
// the extension chooses the importer, the outcome is the study's import status (LastError):
//    0 imported                      -1 not enough memory (the signal cannot be mapped)
//   -2 format not recognised or not supported (also: an importer not available in this build)
//   -3 file not found (also: the zip library is missing)
//   -4 read error (also: the file is there but may not be read, or is a folder or a device)
//   -5 writing the converted data failed
//   -7, -11 the file holds no study results                     -99 cancelled
//   -12 a zip archive refused before anything was extracted: the sizes its study's files declare
//       disagree with the study's header or with the archive's compressed size
// A route that replaces the study clears a loaded study first; after a failure a study that is
// not loaded is cleared, and so is a study an importer of another maker's format failed on after
// it had brought in a signal of its own, so that a failed import never leaves half a study behind,
// while a loaded study that a route did not touch (an unknown extension, a file an importer
// refused) stays. Clearing keeps the status.
//
// The program's own file families are imported here: the signal file ".ecg" with its companions,
// the BP data file ".ad"/".sig", the BP protocol ".pcp", the BP monitor files ".bpm", ".bpa",
// ".rpt", ".xla", the saved study ".rsh" and zip archives of a study (of which only the chosen
// study's own files of the kinds a study has are extracted, within the bounds of archivebounds.h). The importers of
// other makers' formats are routes of TImportRoutes.
//
// User-interface thread only; the importers are not re-entered.

// The program's table, with every foreign importer of this build registered on first use.
TImportRoutes& ImportRoutes();

// The foreign format of an extension (any letter case, with its dot); false for the program's own
// extensions and unknown ones.
bool ForeignFormatOf(std::string_view extension, TForeignFormat& format);

// Imports `fileName` into the study (see above). Returns the imported-beats flag: true when a
// route that brings beats with the file (".ano", WFDB) succeeded, so that the caller completes the
// analyses of those beats.
bool OpenFile(TResearch& study, const std::string& fileName, std::int32_t progressCode, const TImportRoutes& routes);
bool OpenFile(TResearch& study, const std::string& fileName, std::int32_t progressCode);

// A saved study: opened as by the open command, then its file name emptied, so that it is saved
// under a new name.
void ImportStudyFile(TResearch& study, const std::string& fileName);

// A BP protocol ".pcp": with a ".ecg" of the same name the signal set with the protocol's data;
// else without a ".sig" a BP-only study when the protocol marks measurements as present (else
// -2); else the ".sig" with the protocol. After a success the doctor's choices of the protocol
// are applied.
void ImportPcpProtocol(TResearch& study, const std::string& fileName);

// A BP data file ".ad"/".sig": the ".ecg" of the same name when there is one (without the
// protocol); else the BP-only study of the file: -3 missing, -4 unreadable, -2 without a prefix,
// -7 without a measurement of either method.
void ImportBpDataFile(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol);

// BP monitor files turned into a protocol, then into a BP-only study: a memory dump (".bpm",
// ".bpa"), a text report (".rpt"), a text table (".xla"). -2 when the file cannot be taken.
void ImportBpMonitorDump(TResearch& study, const std::string& fileName);
void ImportBpReportText(TResearch& study, const std::string& fileName);
void ImportBpTableText(TResearch& study, const std::string& fileName);

// The main window's text for an import status (empty for 0, -13, -99 and codes without a text);
// `fileName` is shown without its folder. A -2 for a foreign format whose importer is missing
// says that importing that format is not available; a foreign importer's own text for the
// status comes before the common one.
std::string ImportStatusMessage(std::int32_t status, const std::string& fileName, const TImportRoutes& routes);
// The common text of a status alone, for a file `name` already without its folder.
std::string ImportStatusText(std::int32_t status, const std::string& name);
std::string ImportStatusMessage(std::int32_t status, const std::string& fileName);
