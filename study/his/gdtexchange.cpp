/*
 * Turns patient data into length-prefixed CP1251 lines and back, in files named from the short
 * names of the two sides. Reading goes through readRequest, which checks the settings, the file,
 * the message type and the addressee before it gives a kind. GdtReadRequest and GdtImportPatient
 * each run it afresh, so the file may change between the two calls. Writing goes from
 * GdtResultLines, which builds each line with GdtAddLine, to one atomic write in GdtWriteResult.
 * GdtSettingsValid guards reading a request, looking for a result and writing one, but not
 * deleting a request.
 */
#include "study/his/gdtexchange.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/codepage.h"
#include "core/datetime.h"
#include "core/fileio.h"
#include "core/format.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "foundation/textutils.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/research/studynames.h"

namespace {

constexpr std::size_t kFieldStart = 3;
constexpr std::size_t kValueStart = 7;
constexpr const char* kExtension = ".GDT";

std::string shortName(std::string_view name)
{
    return core::ToUpperUtf8(TrimText(name));
}

// The order of the two names gives the direction: sender "his" and receiver "ws01" make
// HISWS01.GDT, and the opposite direction makes WS01HIS.GDT, so request and result can lie in one
// folder.
std::string fileName(const TGdtSettings& settings, std::string_view sender, std::string_view receiver)
{
    return WithTrailingDelimiter(settings.Path) + shortName(sender) + shortName(receiver) + kExtension;
}

// The byte offset of character `index` of a UTF-8 text (each character is one CP1251 byte in the
// file); npos when the text is shorter.
std::size_t charOffset(std::string_view text, std::size_t index)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < index; ++i) {
        // The check stands before each decode, so a text of exactly `index` characters gives its
        // size and not npos: a seven-character line has a value offset of 7 and an empty value.
        if (pos >= text.size())
            return std::string_view::npos;
        core::DecodeUtf8Char(text, pos);
    }
    return pos;
}

// The lines of the file's CP1251 text, split at CR LF, LF or a lone CR, as UTF-8.
std::vector<std::string> splitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        // Each line is converted after the split, so the search for line ends runs on single
        // bytes. Blank lines stay in the list as empty strings, while a line end that closes the
        // text adds no further line.
        lines.push_back(core::Cp1251ToUtf8(std::string_view(bytes).substr(start, end - start)));
        // CR LF counts as one line end: in "a\r\nb" `end` moves from 1 to 2 and the next line
        // starts at 3. Without this step an empty line would appear after each CR LF.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

// Delphi's StrToIntDef(text, 0) on a trimmed decimal number.
int numberOrZero(std::string_view text)
{
    const std::string trimmed = TrimText(text);
    std::string_view digits = trimmed;
    // std::from_chars takes a minus sign but no plus sign, so the plus is removed first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be a number that fits an int: "172" gives 172, while "172 cm", a lone
    // "+" and an overflowing number give 0.
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty() ? value : 0;
}

// What one read of the file yields. Lines can be filled while Kind is still GdtNoRequest, so
// callers must test Kind before they use the lines.
struct TRequest
{
    std::uint8_t Kind = GdtNoRequest;
    std::vector<std::string> Lines;
};

TRequest readRequest(const TGdtSettings& settings)
{
    TRequest request;
    // This has to come before the field checks: an unset LocalName would equal a missing field
    // 8315, since both are empty.
    if (!GdtSettingsValid(settings))
        return request;
    const std::string path = FindStudyCompanion(GdtRequestFileName(settings), kExtension);
    std::string bytes;
    if (path.empty() || !core::ReadWholeFile(path, kGdtMaxRequestBytes, bytes))
        return request;
    request.Lines = splitLines(bytes);
    const auto& lines = request.Lines;
    if (!GdtFieldEquals(lines, "8000", "6302") || !GdtFieldEquals(lines, "8315", settings.LocalName))
        return request;
    // GdtFieldEquals ignores letter case and outer blanks, so "ekg00 " is accepted too. A code
    // outside these lists leaves Kind at GdtNoRequest.
    if (GdtFieldEquals(lines, "8402", "ALLG00"))
        request.Kind = GdtRequestEcgBp;
    else if (GdtFieldEquals(lines, "8402", "BDM00") || GdtFieldEquals(lines, "8402", "BDM01"))
        request.Kind = GdtRequestBp;
    else if (GdtFieldEquals(lines, "8402", "EKG00") || GdtFieldEquals(lines, "8402", "EKG04"))
        request.Kind = GdtRequestEcg;
    return request;
}

// DDMMYYYY read as DD.MM.YYYY in the program's date format; 0 when it is no date.
TDateTime birthDate(const std::string& text)
{
    if (text.empty())
        return 0;
    std::string dotted = text;
    // The second position counts the separator just inserted: 01021990 becomes 01.021990 and then
    // 01.02.1990. The std::min calls keep the positions inside a shorter text, which insert would
    // otherwise answer with an exception.
    dotted.insert(std::min<std::size_t>(2, dotted.size()), 1, core::kDateSeparator);
    dotted.insert(std::min<std::size_t>(5, dotted.size()), 1, core::kDateSeparator);
    TDateTime date = 0;
    return core::TryStrToDate(dotted, date) ? date : 0;
}

} // namespace

TGdtSettings& GdtSettings()
{
    // One object for the whole process, made on the first call. Callers get a reference, so a
    // change made through it is seen by the later readers.
    static TGdtSettings settings;
    return settings;
}

void GdtClampSettings(TGdtSettings& settings)
{
    // The limits count CP1251 bytes and not UTF-8 bytes: eight Cyrillic letters take 16 bytes in
    // memory but still fit the eight of NameBytes.
    settings.Path = core::CutToCp1251Bytes(settings.Path, TGdtSettings::PathBytes);
    settings.LocalName = core::CutToCp1251Bytes(settings.LocalName, TGdtSettings::NameBytes);
    settings.LocalId = core::CutToCp1251Bytes(settings.LocalId, TGdtSettings::ShortNameBytes);
    settings.RemoteName = core::CutToCp1251Bytes(settings.RemoteName, TGdtSettings::NameBytes);
    settings.RemoteId = core::CutToCp1251Bytes(settings.RemoteId, TGdtSettings::ShortNameBytes);
}

void GdtLoadSettings(const TSettingsStore& store, TGdtSettings& settings)
{
    store.readString("GDTPath", settings.Path);
    store.readString("GDTLocalName", settings.LocalName);
    store.readString("GDTLocalId", settings.LocalId);
    store.readString("GDTRemoteName", settings.RemoteName);
    store.readString("GDTRemoteId", settings.RemoteId);
    GdtClampSettings(settings);
}

void GdtLoadStoredSettings(TSettingsStore& store, TGdtSettings& settings)
{
    // When the section cannot be opened, the settings keep their present values and there is
    // nothing to close.
    if (!store.openSection("Preference", false))
        return;
    GdtLoadSettings(store, settings);
    store.closeSection();
}

bool GdtSaveSettings(TSettingsStore& store, const TGdtSettings& settings)
{
    bool written = store.writeString("GDTPath", settings.Path);
    // The write stands to the left of && so that it runs even after an earlier one failed. With
    // the operands swapped, the first failure would skip the remaining strings.
    written = store.writeString("GDTLocalName", settings.LocalName) && written;
    written = store.writeString("GDTLocalId", settings.LocalId) && written;
    written = store.writeString("GDTRemoteName", settings.RemoteName) && written;
    return store.writeString("GDTRemoteId", settings.RemoteId) && written;
}

bool GdtSettingsValid(const TGdtSettings& settings)
{
    // The error_code overload makes an unreachable or missing folder a plain false instead of an
    // exception.
    std::error_code error;
    return !settings.Path.empty() && std::filesystem::is_directory(settings.Path, error) && !settings.LocalName.empty()
        && !settings.LocalId.empty() && !settings.RemoteName.empty() && !settings.RemoteId.empty();
}

std::string GdtRequestFileName(const TGdtSettings& settings)
{
    return fileName(settings, settings.RemoteId, settings.LocalId);
}

std::string GdtResultFileName(const TGdtSettings& settings)
{
    return fileName(settings, settings.LocalId, settings.RemoteId);
}

std::string GdtReportFileName(const TGdtSettings& settings)
{
    return ChangeFileExt(GdtResultFileName(settings), ".PDF");
}

std::string GdtAddLine(std::string_view field, std::string_view value)
{
    // The file is CP1251: a letter it lacks travels as its Latin letters, not as '?'.
    const std::string text = core::CutToCp1251Bytes(core::TransliterateForCp1251(TrimText(value)), kGdtMaxValueBytes);
    char length[8];
    std::snprintf(length, sizeof length, "%3.3d", static_cast<int>(core::Utf8ToCp1251(text).size() + 9));
    return std::string(length) + std::string(field) + text;
}

std::string GdtFindField(const std::vector<std::string>& lines, std::string_view field)
{
    for (const std::string& line : lines) {
        const std::size_t fieldBegin = charOffset(line, kFieldStart);
        const std::size_t valueBegin = charOffset(line, kValueStart);
        // A line too short to reach the value is skipped. Past this check fieldBegin is valid too,
        // since it lies before valueBegin.
        if (valueBegin == std::string::npos)
            continue;
        // A matching field with an empty value does not end the search, so a later line with the
        // same field can still supply one.
        if (std::string_view(line).substr(fieldBegin, valueBegin - fieldBegin) == field && valueBegin < line.size())
            return line.substr(valueBegin);
    }
    return {};
}

bool GdtFieldEquals(const std::vector<std::string>& lines, std::string_view field, std::string_view expected)
{
    return core::EqualsNoCase(TrimText(GdtFindField(lines, field)), TrimText(expected));
}

std::uint8_t GdtReadRequest(const TGdtSettings& settings)
{
    return readRequest(settings).Kind;
}

bool GdtImportPatient(const TGdtSettings& settings, TPatient& patient, TJournal& journal)
{
    // Kind and field values come from this single read, so the patient is filled from the same
    // text that passed the checks.
    const TRequest request = readRequest(settings);
    if (request.Kind == GdtNoRequest)
        return false;
    const auto value = [&](const char* field) { return GdtFindField(request.Lines, field); };
    patient.SetName(TrimText(
        LatinToCyrillic(value("3101")) + " " + LatinToCyrillic(value("3102")) + " " + LatinToCyrillic(value("3100"))));
    // A field the request lacks arrives as an empty text, so the call passes 0 here and likewise
    // for height and weight; it does not keep the former value.
    patient.SetSex(numberOrZero(value("3110")));
    patient.BirthDate = birthDate(value("3103"));
    journal.MedCard = value("3000");
    patient.SetHeight(numberOrZero(value("3622")));
    patient.SetWeight(numberOrZero(value("3623")));
    patient.Policy = value("3105");
    return true;
}

void GdtDeleteRequest(const TGdtSettings& settings)
{
    const std::string path = FindStudyCompanion(GdtRequestFileName(settings), kExtension);
    // Errors of the removal land here and are dropped, so a file that is locked or already gone
    // raises no exception.
    std::error_code error;
    if (!path.empty())
        std::filesystem::remove(path, error);
}

bool GdtResultExists(const TGdtSettings& settings)
{
    return GdtSettingsValid(settings) && !FindStudyCompanion(GdtResultFileName(settings), kExtension).empty();
}

// Card number and surname go through `add` and are written even when empty, as in 0093000; the
// other patient fields go through addSet, addNumber or the date check.
std::vector<std::string> GdtResultLines(
    const TGdtSettings& settings, const TPatient& patient, const TJournal& journal, const std::string& reportPath)
{
    std::vector<std::string> lines;
    const auto add = [&](const char* field, const std::string& value) { lines.push_back(GdtAddLine(field, value)); };
    const auto addSet = [&](const char* field, const std::string& value) {
        if (!value.empty())
            add(field, value);
    };
    const auto addNumber = [&](const char* field, std::int32_t value) {
        if (value != 0)
            add(field, std::to_string(value));
    };
    add("8000", "6310");
    add("8315", settings.RemoteName);
    add("8316", settings.LocalName);
    add("9206", "3");
    add("9218", "02.00");
    add("3000", journal.MedCard);
    add("3101", patient.GetSurname());
    addSet("3102", patient.GetFirstName());
    addSet("3100", patient.GetPatronymic());
    int year = 0;
    int month = 0;
    int day = 0;
    // The cast drops the time of day, so day number 0 counts as no birth date. 5 March 1960 is
    // written as 05031960, the form birthDate reads.
    if (static_cast<std::int64_t>(patient.BirthDate) != 0 && core::DecodeDate(patient.BirthDate, year, month, day))
        add("3103", core::CFormat("%2.2d%2.2d%4.4d", day, month, year));
    addSet("3105", patient.Policy);
    addNumber("3110", patient.Sex);
    addNumber("3622", patient.Height);
    addNumber("3623", patient.Weight);
    add("6302", "000001");
    add("6303", "PDF");
    add("6305", reportPath);
    return lines;
}

bool GdtWriteResult(
    const TGdtSettings& settings, const TPatient& patient, const TJournal& journal, const std::string& reportPath)
{
    // A cut path, or one with a character CP1251 lacks, would point the hospital system at another
    // file.
    if (!GdtSettingsValid(settings) || !core::FitsCp1251(reportPath)
        || core::Utf8ToCp1251(TrimText(reportPath)).size() > kGdtMaxValueBytes)
        return false;
    std::string text;
    for (const std::string& line : GdtResultLines(settings, patient, journal, reportPath))
        text += line + "\r\n";
    // Converted only now, after the lines are joined. GdtAddLine has already replaced letters
    // CP1251 lacks, so the length digits match the bytes written here.
    const std::string bytes = core::Utf8ToCp1251(text);
    return core::WriteFileAtomically(GdtResultFileName(settings),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
