/*
 * Turns a patient, a study kind and a start time into the study's names, and finds the files on
 * disk that belong to a study. The file lookups come in two strengths: FindStudyCompanion, which
 * the list functions build on, accepts another letter case or the CP1251 form of a name, while
 * StudyOwnFilePath and IsStudyOwnFileName demand the base byte for byte. StudyFilesToDelete and
 * ClaimedByAnotherStudy weigh the two against each other, so that a loosely matching file is not
 * taken from a neighbouring study. Nothing is kept between calls: the folder is read afresh, and
 * folders that fail to list yield fewer names rather than an exception.
 */
#include "study/research/studynames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/fileutils.h"
#include "core/codepage.h"
#include "core/format.h"
#include "study/patient/patient.h"
#include "study/research/research.h"

namespace {

// ECG when a bit of the lowest four or of bits 12 to 15 is set: 0x0001 and 0x1000 count, 0x0010
// and 0x0100 do not.
bool isEcg(std::uint32_t kind)
{
    return (kind & 0xF00Fu) != 0;
}

// At least 16 in the low byte means that one of bits 4 to 7 is set: 0x10 is blood pressure alone,
// 0x11 is both, and 0x0F is ECG alone.
bool isBp(std::uint32_t kind)
{
    return (kind & 0xFFu) >= 16;
}

std::string surnameOf(const TPatient& patient)
{
    std::string surname = patient.GetSurname();
    return surname.empty() ? "(Без имени)" : surname;
}

bool isRegularFile(const std::filesystem::path& path)
{
    // With the error code, a missing or unreachable path answers false instead of throwing.
    // Symbolic links are followed, so a link to a regular file counts as one.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The name as the program reads it: UTF-8 as it is, anything else as CP1251 bytes.
std::string nameAsUtf8(const std::string& name)
{
    // The UTF-8 test has to come first: plain ASCII passes it unchanged, and converting a name
    // that is UTF-8 already would garble its Cyrillic letters.
    return core::IsValidUtf8(name) ? name : core::Cp1251ToUtf8(name);
}

std::filesystem::path folderOf(const std::filesystem::path& path)
{
    // A bare file name has an empty parent, which cannot be listed as a folder; "." stands for the
    // current one.
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The names of the regular files in `folder`, in the folder's own order; none when it cannot be
// listed.
std::vector<std::string> regularFileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // When an increment fails, the loop ends and the names gathered so far are returned.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        if (isRegularFile(entries->path()))
            names.push_back(entries->path().filename().string());
    return names;
}

// The study's kind in words, "ЭКГ+АД", "ЭКГ" or "АД", each word but the first of the pair
// followed by `space`; empty for neither.
std::string kindWords(std::uint32_t kind, const std::string& space)
{
    std::string text;
    if (isEcg(kind))
        text = isBp(kind) ? "ЭКГ+" : "ЭКГ" + space;
    // With both kinds the space comes only here, after the pair, so "ЭКГ+АД" stays unbroken; kind
    // 0x11 with a space gives "ЭКГ+АД ".
    if (isBp(kind))
        text += "АД" + space;
    return text;
}

} // namespace

std::string MakeStudyName(const TPatient& patient, TDateTime startTime, std::optional<TDateTime> dateTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    core::DecodeDateTime(dateTime.value_or(startTime), year, month, day, hour, minute, second, msec);
    // A two-digit year is moved into this century: 24 becomes 2024, while 1999 stays.
    if (year < 100)
        year += 2000;
    return core::CFormat("%s-{%4.4d%2.2d%2.2d-%2.2d%2.2d}", surnameOf(patient).c_str(), year, month, day, hour, minute);
}

std::string MakeDisplayName(const TPatient& patient, std::uint32_t kind, TDateTime startTime)
{
    // The space travels with the kind, so that for neither kind the format gives "(от ...)"
    // without a stray gap.
    const std::string kindText = kindWords(kind, " ");
    const std::string date = core::ToLowerUtf8(core::FormatDateTime("d mmm yyyy", startTime));
    return core::CFormat("%s (%sот %s)", surnameOf(patient).c_str(), kindText.c_str(), date.c_str());
}

std::string MakeExportFileName(const TPatient& patient, std::uint32_t kind, TDateTime startTime)
{
    std::string kindText = kindWords(kind, "");
    if (kindText.empty())
        kindText = "X";
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    core::DecodeDateTime(startTime, year, month, day, hour, minute, second, msec);
    return core::CFormat("%s-%s-%4.4d%2.2d%2.2d-%2.2d%2.2d%2.2d", surnameOf(patient).c_str(), kindText.c_str(), year,
        month, day, hour, minute, second);
}

std::string StudyCompanionPath(std::string_view fileName, std::string_view extension)
{
    std::string found = FindStudyCompanion(fileName, extension);
    return found.empty() ? ChangeFileExt(fileName, extension) : found;
}

std::string FindStudyCompanion(std::string_view fileName, std::string_view extension)
{
    if (fileName.empty())
        return {};
    const std::string wanted = ChangeFileExt(fileName, extension);
    // The exact name is tried before the folder is listed, so it wins over another spelling that
    // the folder happens to list earlier.
    if (isRegularFile(wanted))
        return wanted;
    const std::filesystem::path wantedPath(wanted);
    const std::string wantedName = wantedPath.filename().string();
    // An empty parent becomes "." for listing only. The result is joined to the original parent,
    // so a bare name comes back bare, without "./" in front.
    std::filesystem::path folder = wantedPath.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return {};
    // Incremented with an error code: a folder that fails while being listed ends the search
    // instead of throwing.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (core::EqualsNoCase(nameAsUtf8(name), wantedName) && isRegularFile(entries->path()))
            return (wantedPath.parent_path() / name).string();
    }
    return {};
}

void GetStudyFileList(
    std::string_view fileName, const std::vector<std::string>& extensions, std::vector<std::string>& list)
{
    // Found paths are appended in the order of `extensions`; what `list` already held stays.
    for (const std::string& extension : extensions) {
        std::string path = FindStudyCompanion(fileName, extension);
        if (!path.empty())
            list.push_back(std::move(path));
    }
}

void GetStudyFileExtensions(
    std::string_view fileName, const std::vector<std::string>& extensions, std::vector<std::string>& list)
{
    for (const std::string& extension : extensions) {
        if (!FindStudyCompanion(fileName, extension).empty())
            list.push_back(extension);
    }
}

std::vector<std::string> StudyFilesToDelete(std::string_view fileName)
{
    std::vector<std::string> files;
    const std::filesystem::path study(ChangeFileExt(fileName, ""));
    const std::string base = study.filename().string();
    if (base.empty())
        return files;
    // One listing serves both the choice of files and the check for other studies' ".rsh" files
    // below.
    const std::vector<std::string> names = regularFileNames(folderOf(study));
    // The base of a name as a study's file: before ".ecg.flt", else before its extension.
    const auto baseOf = [](const std::string& name) {
        constexpr std::string_view filtered = ".ecg.flt";
        if (name.size() > filtered.size()
            && core::EqualsNoCase(std::string_view(name).substr(name.size() - filtered.size()), filtered))
            return name.substr(0, name.size() - filtered.size());
        return name.substr(0, name.size() - ExtractFileExt(name).size());
    };
    const std::string shown = nameAsUtf8(base);
    for (const std::string& name : names) {
        if (IsStudyOwnFileName(base, name)) {
            files.push_back((study.parent_path() / name).string());
            continue;
        }
        // A companion under another letter case or encoding of the name, as the study's readers
        // take it, goes too, unless another study has its study file under that spelling.
        const std::string other = baseOf(name);
        // `other` is the spelling this file carries. It must read the same as the study's base and
        // still form a proper study file name, so "s.old.ecg" does not pass for "S".
        if (other.empty() || !core::EqualsNoCase(nameAsUtf8(other), shown) || !IsStudyOwnFileName(other, name))
            continue;
        // Looks for a study file with exactly this spelling of the base; the 4 is the length of
        // ".rsh". Deleting "S" takes "s.ecg" only if no "s.rsh" is listed. A differently spelled
        // ".rsh" matches itself here and is therefore kept.
        const bool claimed = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return n.size() == other.size() + 4 && n.compare(0, other.size(), other) == 0
                && core::EqualsNoCase(std::string_view(n).substr(other.size()), ".rsh");
        });
        if (!claimed)
            files.push_back((study.parent_path() / name).string());
    }
    return files;
}

bool IsStudyOwnFileName(std::string_view base, std::string_view name)
{
    // The name must be longer than the base, which also makes reading `rest[0]` below valid.
    if (base.empty() || name.size() <= base.size() || name.compare(0, base.size(), base) != 0
        || name.find('/') != std::string_view::npos)
        return false;
    const std::string_view rest = name.substr(base.size());
    // For base "S", "S.ecg" leaves ".ecg" and passes, "S.old.ecg" fails on its second dot, and
    // "S.ecg.flt" passes only through the explicit exception.
    return (rest[0] == '.' && rest.find('.', 1) == std::string_view::npos) || core::EqualsNoCase(rest, ".ecg.flt");
}

std::string StudyOwnFilePath(std::string_view fileName, std::string_view extension)
{
    const std::string wanted = ChangeFileExt(fileName, extension);
    if (fileName.empty() || isRegularFile(wanted))
        return wanted;
    const std::filesystem::path wantedPath(wanted);
    const std::string base = wantedPath.stem().string();
    std::error_code error;
    std::filesystem::directory_iterator entries(folderOf(wantedPath), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // Only the extension may differ in letter case: for "A" and ".ecg" the length must be 1 +
        // 4, the first byte "A", and the rest may be ".ECG". "a.ECG" is passed over, as it may
        // belong to another study.
        if (name.size() == base.size() + extension.size() && name.compare(0, base.size(), base) == 0
            && core::EqualsNoCase(std::string_view(name).substr(base.size()), extension)
            && isRegularFile(entries->path()))
            return (wantedPath.parent_path() / name).string();
    }
    return wanted;
}

bool IsStudyFileExtension(std::string_view extension)
{
    return std::any_of(StudyFileExtensions.begin(), StudyFileExtensions.end(),
        [&](std::string_view own) { return core::EqualsNoCase(own, extension); });
}

bool ClaimedByAnotherStudy(const std::string& path)
{
    const std::filesystem::path file(path);
    // The listing keeps the folder's order, which decides between several spellings in the
    // overload called here.
    return ClaimedByAnotherStudy(file.filename().string(), regularFileNames(folderOf(file)));
}

bool ClaimedByAnotherStudy(const std::string& name, const std::vector<std::string>& folderFiles)
{
    const std::string extension = ExtractFileExt(name);
    const std::string base = name.substr(0, name.size() - extension.size());
    // A name without a base or an extension cannot be a companion, so no study claims it.
    if (base.empty() || extension.empty())
        return false;
    const std::string baseShown = nameAsUtf8(base);
    for (const std::string& other : folderFiles) {
        const std::string otherExtension = ExtractFileExt(other);
        const std::string otherBase = other.substr(0, other.size() - otherExtension.size());
        // Only a ".rsh" whose base reads the same but differs in bytes is a rival; the file's own
        // study is skipped by the first test.
        if (otherBase == base || !core::EqualsNoCase(otherExtension, ".rsh")
            || !core::EqualsNoCase(nameAsUtf8(otherBase), baseShown))
            continue;
        // The companion that study's readers take (FindStudyCompanion): its own name, else the
        // first other spelling of it.
        const std::string wanted = otherBase + extension;
        // Replays the rival's lookup on the list. With "S.rsh", "s.rsh" and "S.ecg", the rival "s"
        // wants "s.ecg", does not find it and reads "S.ecg", so "S.ecg" is claimed. Once "s.ecg"
        // exists too, the rival reads that one and "S.ecg" is free.
        std::string read;
        if (std::find(folderFiles.begin(), folderFiles.end(), wanted) != folderFiles.end())
            read = wanted;
        else
            for (const std::string& candidate : folderFiles)
                if (core::EqualsNoCase(nameAsUtf8(candidate), wanted)) {
                    // Stopping at the first match matters: a later spelling is not the one the
                    // rival would read, so it must not count as claimed.
                    read = candidate;
                    break;
                }
        if (read == name)
            return true;
    }
    return false;
}
