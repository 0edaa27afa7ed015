#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IProgress;
class TResearch;
class TImportRoutes;
struct TImportRecord;
class TSettingsStore;
struct TAppSettings;

// Import of a recording downloaded from an Altonika recorder (".bin"). The ".bin" is not read
// here: the converter program "bin2qor" turns it into three files, which the import reads:
//   "ecg.dta"    a 256-byte text header that begins with "ALTONIKA DATA FILE" and holds the ECG
//                channel count as one decimal digit at offset 30, then interleaved signed 16-bit
//                little-endian samples (12-bit values) at 250 per second
//   "iwr.dta"    5-byte records; bytes 1-4 a 32-bit little-endian frame index of a pacemaker
//                pulse (0: none)
//   "marks.dta"  32-bit little-endian sample positions of the patient's event marks
//
// The converter is the program "bin2qor" in the program's own folder, or the absolute path of
// the setting "AltonikaConverter" (section "Preference"); never one found through the search
// path or the working folder. It is started with an argument list, never a command string:
//   [-f] -d -i:<the .bin> -o:<output folder>/
// ("-f" when the setting "EcgFilter" is on) in a private folder of its own inside the process's
// temporary folder, which is its working folder and where it writes its files; the folder is
// removed when the import ends.
//
// The import waits for the converter in steps (300 ms), reporting to the study's progress between
// steps (a count of the reports as the done part of 100, as `progressCode`; a report that answers
// true cancels). A converter still running after the time-out (the setting
// "AltonikaTimeout", 30 s) is killed, and so is one running at a cancel.
//
// The new signal file (written through TEcgCreator into the process's temporary folder, 250 per
// second, 12-bit): the ECG channels, value v = 2 x source - 6144 (signed around the baseline)
// stored as every importer stores its values, offset binary around the rest level 2048 with
// upright values inverted (code 2048 - v, never clamped to the 12-bit range), and when "iwr.dta"
// names at least one pulse a pacemaker channel, codes 4095 but 2048 in the frames of the pulses
// (pulses beyond the signal are skipped). It is read as ImportEcgSet reads it; then the marks (at most the first 64; a
// position outside the signal is skipped) become diary labels with empty text, and the journal
// gets recorder type 241 and serial "—". The new file is marked in the study, so that clearing it
// deletes it.
//
// Status (study.LastError):
//    0   imported
//   -1   the signal cannot be mapped
//   -2   "ecg.dta" has a wrong signature or an unusable layout (channel digit not 1..3)
//   -4   the converter is missing or cannot be started, ended with a failure, was killed after
//        the time-out; "ecg.dta" is missing; the new file cannot be written
//   -11  "ecg.dta" is shorter than its header or holds no samples
//   -99  cancelled (while waiting or converting)
//   and any status of ImportEcgSet.
// A loaded study is cleared once the converter has started. No file of the converter and no
// partly written signal file is left behind. User-interface thread only.

inline constexpr std::string_view AltonikaConverterName = "bin2qor";
inline constexpr std::string_view AltonikaConverterSetting = "AltonikaConverter"; // text, absolute path
inline constexpr std::string_view AltonikaTimeoutSetting = "AltonikaTimeout"; // milliseconds
inline constexpr int AltonikaDefaultTimeoutMs = 30000;
inline constexpr int AltonikaMinTimeoutMs = 100;
inline constexpr int AltonikaMaxTimeoutMs = 3600000;

struct TAltonikaOptions
{
    std::string Converter; // absolute path of the converter
    int TimeoutMs = AltonikaDefaultTimeoutMs;
    int StepMs = 300; // one wait between two progress calls
    bool Filter = false; // passes "-f"
};

// "<program folder>/bin2qor"; empty when the program's folder is unknown.
std::string DefaultAltonikaConverter();

// The options from section "Preference" (opened without create and closed again) and the
// application settings' "EcgFilter". A converter path that is not absolute is not taken; a
// time-out outside AltonikaMinTimeoutMs..AltonikaMaxTimeoutMs is not taken.
TAltonikaOptions ReadAltonikaOptions(TSettingsStore& store, const TAppSettings& settings);
// The same from the program's settings store and AppSettings().
TAltonikaOptions ProgramAltonikaOptions();

// The converter's arguments (without the program name).
std::vector<std::string> AltonikaConverterArguments(
    const std::string& binFile, const std::string& outputFolder, bool filter);

// Whether the converter is an absolute path to an executable regular file.
bool AltonikaConverterAvailable(const TAltonikaOptions& options);

// ReadAltonika runs the converter and reads its files into an import's record, reporting to
// `progress`; ImportAltonika adopts that record into the study (AdoptImport).
// ReadAltonikaOutput is its reading of the files a converter that ended well left in `folder`: the
// new signal file and the record, the conversion's progress going on from the `waitReports`
// reports made while the converter ran. The folder and its files are left as they are.
TImportRecord ReadAltonika(
    IProgress* progress, const std::string& fileName, std::int32_t progressCode, const TAltonikaOptions& options);
TImportRecord ReadAltonikaOutput(
    IProgress* progress, const std::string& folder, std::int32_t progressCode, int waitReports = 0);
void ImportAltonika(
    TResearch& study, const std::string& fileName, std::int32_t progressCode, const TAltonikaOptions& options);
// With ProgramAltonikaOptions().
void ImportAltonika(TResearch& study, const std::string& fileName, std::int32_t progressCode);

// Deletes "ecg.dta", "iwr.dta" and "marks.dta" in the folder.
void DeleteAltonikaTempFiles(const std::string& folder);

// The import's own text for a status: when the status is -4 and the converter is not there, says
// so and where it was looked for; empty when the common text of ImportStatusMessage serves.
std::string AltonikaConverterMissingText(const std::string& converter);
std::string AltonikaImportMessage(std::int32_t status, const std::string& fileName, const TAltonikaOptions& options);

// Sets ImportAltonika and AltonikaImportMessage (with the program's options at the time of each
// import) as the route and the own text of TForeignFormat::Altonika.
void RegisterAltonikaImport(TImportRoutes& routes);
