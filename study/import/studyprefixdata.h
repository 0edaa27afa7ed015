#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/bytes.h"

class TResearch;
class TPcpProtocol;
struct TImportRecord;

// What a study built from files (rather than opened from its study file) takes from those files:
// the 1024-byte text prefix "QOR Prefix V 3.0" of a signal or BP data file, the name of a
// headerless raw signal file, the information block of a BP data file and a BP monitor protocol.
// The import hub decides which of these run and in which order. All operations work on the study
// or the import record given; none of them reads a file.

// Patient, journal and study fields of the prefix (text, number, date and time fields read by
// the study's prefix field readers) into an import's record. False, with nothing changed, when the
// first 11 bytes are not "QOR Prefix" (letter case aside) or fewer than 1024 bytes are given.
// - The name is surname, first name and patronymic joined with single blanks; sex from the letter
//   at 116 ("M"/"М" 1, "F"/"Ж" 2, either case, else 0); the measurement site from the letters at
//   470 and 471 ("L"/"Л" 1, "R"/"П" 2, "F" 3, "H" 5 when followed by "F" else 1, else 0).
// - The recording start is the date at 140 with the time at 150; without a valid date it is now
//   minus one day. The low 16 bits of the recorder word are the type code at 166.
// - Sleep start and end (500, 508) are taken only when their fields hold a valid time of day,
//   the day and night measurement intervals (496, 516) only when positive; otherwise the record
//   keeps what it had (the settings' values after a clear).
bool ReadPrefix(TImportRecord& record, std::span<const std::uint8_t> prefix);
// The same straight into the study's fields, for a study whose other fields stay.
bool ApplyPrefix(TResearch& study, std::span<const std::uint8_t> prefix);
// Where a file head that ReadPrefix refuses is at fault: cut before the prefix's 1024 bytes, or
// without its signature.
core::ByteFault PrefixFault(std::span<const std::uint8_t> head);

// A headerless raw signal file is recognised by its first 32-bit little-endian word being 2: then
// the start becomes today at 00:00, the patient's name the file name without folder and extension,
// and the result is true. Otherwise nothing changes and the result is false.
bool ReadRawFileName(TImportRecord& record, const std::string& fileName, std::span<const std::uint8_t> head);
bool ApplyRawFileName(TResearch& study, const std::string& fileName, std::span<const std::uint8_t> head);

// The BP data file's information block (1024 bytes from byte 1024 of the file): the recording
// set-up key (taken only with the signature 0x55AA at byte 2, else all zero) is looked up among
// the set-ups of `pfmPath` (LookupProfileHeader) and the answer becomes the journal's set-up
// reference; the journal's initialisation time is the SYSTEMTIME at 39, 0 when it is not valid.
// A shorter block reads as padded with zeros.
void ApplyBpInfoBlock(TResearch& study, std::span<const std::uint8_t> block, const std::string& pfmPath);
// The same with the program's set-up file.
void ApplyBpInfoBlock(TResearch& study, std::span<const std::uint8_t> block);

// Patient, journal and study data of a BP monitor protocol: texts, drugs (named entries only),
// analysis intervals (entries whose begin and end differ), schedule, site, recorder, sleep times
// (the settings' "BegSleep" and "EndSleep" when either stored minute count is not a time of day),
// conclusion and recording start (from the preparation time and the start minute count: on the
// next day when the count lies before the preparation's time of day; today when there is no
// preparation time).
void ApplyPcpProtocol(TResearch& study, const TPcpProtocol& protocol);

// A blood-pressure-only study from a protocol without a signal: the loaded study is cleared, the
// protocol's data applied, its measurements added and completed. The records' minutes count from
// midnight of the recording start's day less the whole days of the first measurement's minutes
// (the start already lies on the first measurement's day). LastError = 0 and Loaded set when any
// measurement has oscillometric or auscultatory data; else LastError = -2.
void BuildFromPcpProtocol(TResearch& study, const TPcpProtocol& protocol);

// The doctor's choices stored in the protocol, for a study with blood-pressure data: the
// study-wide method, automatic switch, method weight and reference correction first, then, from
// each record's row to the measurement that record became (TBpAnalysis::MeasureOfRecord; rows of
// dropped records are skipped), the exclusion, comment and reference pressures, and the method
// when it differs from the study method. A study-wide method thus never wipes the doctor's choice
// for one measurement, and rows that merely repeat the study method do not override it.
void ApplyPcpChoices(TResearch& study, const TPcpProtocol& protocol);
