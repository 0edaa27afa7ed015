#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TJournal;
class TPatient;
class TSettingsStore;

// Exchange with a hospital information system through GDT files (version "02.00") in one shared
// folder. The hospital system leaves a request for a new examination of a patient; the recorder
// preparation reads it (GdtReadRequest, GdtImportPatient) and deletes it once the recorder is
// prepared (GdtDeleteRequest). Sending a report writes a result file that points to the report's
// PDF beside it (GdtWriteResult).
//
// File names: folder + the sender's short name + the receiver's short name + ".GDT", each short
// name trimmed and upper-cased; the request is sent by the remote side, the result by this one,
// and the report is the result's name with ".PDF". The request is found in any letter case
// ("hisws01.gdt"), as written by a system that does not care for case.
//
// Lines end in CR LF; each is three length digits (the CP1251 bytes of the whole line with its
// CR LF: the value's bytes + 9), four digits of the field and the value, trimmed. Both files are
// CP1251 bytes; inside the program the texts are UTF-8. A reader takes bytes 3-6 as the field and
// byte 7 on as the value and ignores the length digits; a shorter line carries no field.
//
// Nothing here talks to the user: failures are false, 0 or empty texts. Qt-free.

// The settings of the exchange, as held for the whole run (UTF-8; stored sizes are CP1251 bytes).
struct TGdtSettings
{
    static constexpr std::size_t PathBytes = 259;
    static constexpr std::size_t NameBytes = 8;
    static constexpr std::size_t ShortNameBytes = 4;

    std::string Path; // the shared folder ("GDTPath")
    std::string LocalName = "HLT_QOR"; // this workstation's GDT identifier ("GDTLocalName")
    std::string LocalId = "QOR"; // its short name in file names ("GDTLocalId")
    std::string RemoteName; // the hospital system's identifier ("GDTRemoteName")
    std::string RemoteId; // its short name ("GDTRemoteId")

    bool operator==(const TGdtSettings&) const = default;
};

// The program's settings of the exchange (defaults until loaded at start-up).
TGdtSettings& GdtSettings();

// Each text cut to the CP1251 bytes its field holds.
void GdtClampSettings(TGdtSettings& settings);

// Reads the five strings of the open section into `settings`, each cut to its field; a missing
// value keeps what was there.
void GdtLoadSettings(const TSettingsStore& store, TGdtSettings& settings);
// Opens section "Preference" without creating it, loads and closes it: the start-up's load.
void GdtLoadStoredSettings(TSettingsStore& store, TGdtSettings& settings);
// Writes the five strings into the open section; true when every write took.
bool GdtSaveSettings(TSettingsStore& store, const TGdtSettings& settings);

// The path is an existing folder and all four names are set.
bool GdtSettingsValid(const TGdtSettings& settings);

std::string GdtRequestFileName(const TGdtSettings& settings);
std::string GdtResultFileName(const TGdtSettings& settings);
// The report that the result points to: the result's name with ".PDF".
std::string GdtReportFileName(const TGdtSettings& settings);

// The longest value a line can carry: its length must fit three digits.
inline constexpr std::size_t kGdtMaxValueBytes = 999 - 9;
// A request larger than this is not a request.
inline constexpr std::size_t kGdtMaxRequestBytes = 1 << 20;

// One line without its CR LF: the value trimmed of blanks (and cut to kGdtMaxValueBytes CP1251
// bytes), its length digits counting CP1251 bytes.
std::string GdtAddLine(std::string_view field, std::string_view value);

// The value of the first line whose field equals `field` exactly and whose value is not empty;
// empty when there is none.
std::string GdtFindField(const std::vector<std::string>& lines, std::string_view field);
// GdtFindField and `expected`, both trimmed, equal without regard to letter case.
bool GdtFieldEquals(const std::vector<std::string>& lines, std::string_view field, std::string_view expected);

// Examination kinds of a request.
inline constexpr std::uint8_t GdtNoRequest = 0;
inline constexpr std::uint8_t GdtRequestBp = 1; // 24-hour blood pressure ("BDM00", "BDM01")
inline constexpr std::uint8_t GdtRequestEcg = 2; // Holter ECG ("EKG00", "EKG04")
inline constexpr std::uint8_t GdtRequestEcgBp = 3; // ECG and blood pressure ("ALLG00")

// The kind of the waiting request: 0 unless the settings are valid, the request exists, is not
// larger than kGdtMaxRequestBytes, is a new examination (8000 "6302") for this workstation (8315
// the local name) of a known kind (8402).
std::uint8_t GdtReadRequest(const TGdtSettings& settings);

// Copies the request's patient into `patient` and `journal`: the name from surname, first name
// and patronymic (Latin transliteration turned into Cyrillic), sex, birth date (DDMMYYYY), card
// number, height, weight and policy number. False, with nothing changed, without a request of
// kind 1-3.
bool GdtImportPatient(const TGdtSettings& settings, TPatient& patient, TJournal& journal);

// Deletes the request as it lies on disk; no check, no message.
void GdtDeleteRequest(const TGdtSettings& settings);

// The settings are valid and the previous result still waits for the hospital system.
bool GdtResultExists(const TGdtSettings& settings);

// The result's lines in order; optional lines (first name, patronymic, birth date, policy, sex,
// height, weight) are left out when empty or 0.
std::vector<std::string> GdtResultLines(
    const TGdtSettings& settings, const TPatient& patient, const TJournal& journal, const std::string& reportPath);

// Writes the result file atomically, so that the hospital system never reads a part of it. False
// when the settings are not valid, the report path does not fit a line, or the file cannot be
// written.
bool GdtWriteResult(
    const TGdtSettings& settings, const TPatient& patient, const TJournal& journal, const std::string& reportPath);
