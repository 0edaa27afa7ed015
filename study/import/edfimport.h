#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outside/edf/edflib.h"
#include "core/datetime.h"
#include "study/import/importroutes.h"
#include "study/import/importpick.h"

class TResearch;
struct TCallbacks;
struct TImportRecord;

// Import of recordings in the European Data Format (EDF, EDF+) and its 24-bit variant (BDF,
// BDF+). EDFlib parses the files and their samples, so EDF and BDF differ only in the extension
// looked for. The import:
// - refuses a file without an ECG signal (a label containing "ecg") or without duration: -11;
// - finds the other fragment files of the same recording in the file's folder (same extension,
//   signal count, file type, patient and patient-name texts), proposes those that continue the
//   chosen one (SelectJoinableFragments) and lets the user choose through the study's
//   pick-fragments routine (false: -99, nothing written); without such a routine the proposed
//   fragments are joined;
// - reads a file that holds fewer data records than its header counts to its last whole record
//   (EDF::TEDFLib) and says so at the start of the patient note;
// - converts the chosen fragments, in start order, into one new signal file ".ecg" in the
//   private temporary folder through TEcgCreator, the pauses between them filled with rest
//   values, with ".reo" for respiration and ".acc" for accelerometer signals; ECG and pacemaker
//   columns are read as 32-bit integers at the reference signal's rate and gain (400 units per
//   millivolt in a 12-bit file);
// - reads the new file as ImportEcgSet does and marks it temporary in the study;
// - adds a beat for each one-letter annotation N, V, A, P, U (Q and "QRS" give U) inside the
//   signal, and a diary label for each non-zero sample of the first "event" signal.
// Statuses: -99 cancelled; the library's open error through EDF::EdfErrorToStatus; -11 no ECG or
// no duration; -5 the new file cannot be created; -4 a read error inside the samples or a write
// error of the new file; else ImportEcgSet's. A failed import leaves no temporary file.
//
// The reference signal is the first ECG signal: its rate and scale are those of the joined
// signal (a file whose signal 0 is an EEG at another rate is still read at the ECG's own rate).

// The patient data of a header. EDF+ and BDF+: the patient-name text split at blanks, the sex the
// gender's first letter, the birth date as written ("02 aug 1951", "02-AUG-1951" or "02.08.1951").
// EDF and BDF: the patient text split at "_" into surname, first name, patronymic, sex and birth
// date. The names are cut to `bufferSize` - 1 characters and turned back into Cyrillic by
// LatinToCyrillic (the result cut again).
struct TEdfPatientNames
{
    std::string Surname;
    std::string FirstName;
    std::string Patronymic;
    char Sex = 0; // upper-case Latin letter as written ('M', 'F'), 0 when not given
    TDateTime BirthDate = 0; // 0 when not given or not a date
};
TEdfPatientNames EdfReadPatientNames(const EDF::TEdfHeader& header, int bufferSize = 21);

// "Surname F. P." of the names (initials only for names that are there).
std::string EdfPatientDisplayName(const TEdfPatientNames& names);

// The fragment files of the recording of `header` (opened from `fileName`) in its folder, sorted
// by start, each selected; the chosen file is among them unless it cannot be read again.
// `picked` receives its index, or -1.
std::vector<TImportPickItem> FindEdfFragments(EDF::TEDFLib& lib, const std::string& fileName,
    const EDF::TEdfHeader& header, std::string_view extension, std::int32_t& picked);

// Reads `fileName` (its extension given as ".edf" or ".bdf") into an import's record, asking the
// callbacks' pick-fragments routine and reporting to their progress with `progressCode`;
// ImportEdf adopts that record into the study (AdoptImport), the result in study.LastError.
TImportRecord ReadEdf(
    const TCallbacks& callbacks, const std::string& fileName, std::int32_t progressCode, std::string_view extension);
void ImportEdf(TResearch& study, const std::string& fileName, std::int32_t progressCode, std::string_view extension);

// The import's own text for a status: for -11 (no ECG signal, as in a file that holds only
// annotations, or no recorded duration) that the file holds no ECG signal; empty otherwise.
std::string EdfImportMessage(std::int32_t status, const std::string& fileName);

// Sets the EDF and BDF route and its own text (EdfImportMessage) of the import table.
void RegisterEdfImport(TImportRoutes& routes);
