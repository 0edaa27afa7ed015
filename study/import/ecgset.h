#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TResearch;
class TPcpProtocol;

// What every import of a signal ends in: the signal file brought into the study with the data of
// its prefix and its companion files, and the temporary files the importers write the converted
// signal into. Importers and the router (importhub.h) use it alike.
// The first 1024 bytes of a file an import takes (fewer when it is shorter), a loaded study cleared
// once they are read. False, with the status of an unreadable file (UnreadableFileStatus) and the
// study untouched, when the file cannot be opened.
bool ReadImportHead(TResearch& study, const std::string& fileName, std::vector<std::uint8_t>& head);

// The hub every signal import ends in: a ".ecg" (or a headerless raw signal file whose first word
// is 2) with the data of its prefix (or its name) and of the protocol when given; the screening
// results, the BP data file ".sig" or ".ad" and the companion files ".acc", ".reo", ".rsp", ".oxi"
// of the same name. Status -3 when the file is missing, -4 when it is there but cannot be read,
// -2 when it is no signal file, else the signal store's result (SignalOpenError).
void ImportEcgSet(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol);

// The end of every import that converted a signal into a temporary file of MakeTempStudyFile:
// with `status` 0 the file is brought in through ImportEcgSet and marked temporary in the study, so
// that clearing the study deletes it; on any failure, the importer's (`status`) or the hub's, that
// failure is the study's status and every file of the signal's name (the companions the importer
// wrote beside it too) is deleted. True when the signal is in the study.
bool AdoptConvertedSignal(TResearch& study, const std::string& signalFile, std::int32_t status);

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
