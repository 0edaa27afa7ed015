#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
// A route that replaces the study clears a loaded study first; after a failure a study that is
// not loaded is cleared, so that a failed import never leaves half a study behind, while a loaded
// study that a route did not touch (an unknown extension) stays.
//
// The program's own file families are imported here: the signal file ".ecg" with its companions,
// the BP data file ".ad"/".sig", the BP protocol ".pcp", the BP monitor files ".bpm", ".bpa",
// ".rpt", ".xla", the saved study ".rsh" and zip archives of a study. The importers of other
// makers' formats are routes of TImportRoutes.
//
// User-interface thread only; the importers are not re-entered.

// The formats whose importers live elsewhere.
enum class TForeignFormat
{
    Altonika, // ".bin"
    Edf, // ".edf", ".bdf" (the extension tells which)
    Atsf, // ".ats"
    AhaAnnotations, // ".ano"
    Wfdb, // ".hea", ".dat", ".atr"
    Count
};

// An importer of a foreign format: sets the study's LastError. `progressCode` is the user data of
// the study's progress callback (4 import); `extension` is the file's, in lower case.
using TImportRoute = std::function<void(
    TResearch& study, const std::string& fileName, std::int32_t progressCode, std::string_view extension)>;

// The text an importer gives for one of its statuses when it knows more than the status says (why
// a record is refused, which program is missing); empty for the common text.
using TImportMessage = std::function<std::string(std::int32_t status, const std::string& fileName)>;

// The table of the foreign importers. A format without an importer is answered with status -2
// and ImportStatusMessage names it as not available.
class TImportRoutes
{
public:
    void Set(TForeignFormat format, TImportRoute route);
    void SetMessage(TForeignFormat format, TImportMessage message);
    bool Has(TForeignFormat format) const;
    // The importer's own text for the status, or empty.
    std::string Message(TForeignFormat format, std::int32_t status, const std::string& fileName) const;
    // Runs the format's importer, or sets -2 when it has none.
    void Run(TForeignFormat format, TResearch& study, const std::string& fileName, std::int32_t progressCode,
        std::string_view extension) const;

private:
    std::array<TImportRoute, static_cast<std::size_t>(TForeignFormat::Count)> m_routes;
    std::array<TImportMessage, static_cast<std::size_t>(TForeignFormat::Count)> m_messages;
};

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

// The hub every signal import ends in: a ".ecg" (or a headerless raw signal file whose first word
// is 2) with the data of its prefix (or its name) and of the protocol when given; the screening
// results, the BP data file ".sig" or ".ad" and the companion files ".acc", ".reo", ".rsp", ".oxi"
// of the same name. Status -3 when the file is missing, -4 when it is there but cannot be read,
// -2 when it is no signal file, else the signal store's result (SignalOpenError).
void ImportEcgSet(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol);

// A BP data file ".ad"/".sig": the ".ecg" of the same name when there is one (without the
// protocol); else the BP-only study of the file: -3 missing, -4 unreadable, -2 without a prefix,
// -7 without a measurement of either method.
void ImportBpDataFile(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol);

// BP monitor files turned into a protocol, then into a BP-only study: a memory dump (".bpm",
// ".bpa"), a text report (".rpt"), a text table (".xla"). -2 when the file cannot be taken.
void ImportBpMonitorDump(TResearch& study, const std::string& fileName);
void ImportBpReportText(TResearch& study, const std::string& fileName);
void ImportBpTableText(TResearch& study, const std::string& fileName);

// Reads the BP measurements of a BP data file into the study (information block, record slots up
// to the block's capacity, completion, method kind bits, night window). False when the file
// cannot be opened.
bool ReadBpDataFile(TResearch& study, const std::string& fileName);

// The status of a file that cannot be opened for reading: -3 when nothing stands under its name
// (or a folder on its path is missing), -4 when something does but cannot be read as a file (no
// read permission, a folder, a device), so that the user is never told that a file they can see
// is missing.
std::int32_t UnreadableFileStatus(const std::string& fileName);

// "_Remove_Me_yyyymmddhhnnss" of the current local time: the marker of temporary signal files.
std::string MakeTempStudyName();
// A new, empty file in the process's private temporary folder, named after MakeTempStudyName
// with a number that never repeats in the folder and `extension` (".ecg"); its companions take
// the same name with their extensions. Empty when it cannot be made. The importer that writes the
// study's signal there marks the file in the study (TResearch::MarkTemporaryFile), so that
// clearing the study deletes it and its companions.
std::string MakeTempStudyFile(std::string_view extension = ".ecg");

// The main window's text for an import status (empty for 0, -13, -99 and codes without a text);
// `fileName` is shown without its folder. A -2 for a foreign format whose importer is missing
// says that importing that format is not available; a foreign importer's own text for the
// status comes before the common one.
std::string ImportStatusMessage(std::int32_t status, const std::string& fileName, const TImportRoutes& routes);
// The common text of a status alone, for a file `name` already without its folder.
std::string ImportStatusText(std::int32_t status, const std::string& name);
std::string ImportStatusMessage(std::int32_t status, const std::string& fileName);
