#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TResearch;
class TPcpProtocol;
struct TImportRecord;

// What every import of a signal ends in: the signal file brought into the study with the data of
// its prefix and its companion files, the one function that brings an import's record into the
// study, and the temporary files the importers write the converted signal into. Importers and the
// router (importhub.h) use it alike.

// The first 1024 bytes of a file an import takes (fewer when it is shorter): 0, or the status of an
// unreadable file (UnreadableFileStatus).
std::int32_t ReadFileHead(const std::string& fileName, std::vector<std::uint8_t>& head);
// The same for a route that replaces the study: a loaded study is cleared once the head is read.
// False, with the status of an unreadable file and the study untouched, when it cannot be opened.
bool ReadImportHead(TResearch& study, const std::string& fileName, std::vector<std::uint8_t>& head);

// What a signal file says, into an import's record: a ".ecg" (or a headerless raw signal file
// whose first word is 2) with the data of its prefix (or its name) and the protocol when given,
// and its companions of the same name: the screening results, the BP data file ".sig" or ".ad"
// and the kind bits of ".acc", ".reo", ".rsp", ".oxi". Status -3 when the file is missing, -4
// when it is there but cannot be read, -2 when it is no signal file; once its head is read the
// record replaces a loaded study.
void ReadEcgSet(TImportRecord& record, const std::string& fileName, const TPcpProtocol* protocol);

// The one place where an import's record becomes the study.
// - A failed record (or one without a signal file) leaves the study as clearing leaves it, with the
//   record's status; a loaded study stays only when the record does not replace it. A temporary
//   signal file of the import is deleted with every file of its name.
// - Otherwise a loaded study is cleared and the signal opened (a failure there fails as above with
//   the signal store's result, SignalOpenError); then the record's patient, journal, start and
//   sleep times, the protocol's data over them, the leads by the signal's channels (a pacemaker
//   channel makes the study paced), the screening results, the BP data file, the kind bits, the
//   temporary-file mark, the beats inside the signal (one a sample, the first of the record's
//   order where several name it; completed as a recognition run's, grouped into classes when the
//   record asks), the labels inside it and the note.
// True when the signal is in the study.
bool AdoptImport(TResearch& study, const TImportRecord& record);

// The record of a signal an import converted into a temporary file of MakeTempStudyFile: with
// `status` 0 what ReadEcgSet reads of it (without protocol); else that failure. Either way the
// file is the record's temporary signal.
TImportRecord ReadConvertedSignal(const std::string& signalFile, std::int32_t status);

// The hub every import of the program's own signal files ends in: ReadEcgSet adopted.
void ImportEcgSet(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol);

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
// study's signal there says so in its record (TImportRecord::TemporarySignal), so that the study
// marks it and clearing the study deletes it and its companions.
std::string MakeTempStudyFile(std::string_view extension = ".ecg");
