#include "study/research/studynames.h"

#include <filesystem>
#include <system_error>

#include "foundation/fileutils.h"
#include "core/codepage.h"
#include "core/format.h"
#include "study/patient/patient.h"

namespace {

bool isEcg(std::uint32_t kind)
{
    return (kind & 0xF00Fu) != 0;
}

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
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The name as the program reads it: UTF-8 as it is, anything else as CP1251 bytes.
std::string nameAsUtf8(const std::string& name)
{
    return core::IsValidUtf8(name) ? name : core::Cp1251ToUtf8(name);
}

// The study's kind in words, "ЭКГ+АД", "ЭКГ" or "АД", each word but the first of the pair
// followed by `space`; empty for neither.
std::string kindWords(std::uint32_t kind, const std::string& space)
{
    std::string text;
    if (isEcg(kind))
        text = isBp(kind) ? "ЭКГ+" : "ЭКГ" + space;
    if (isBp(kind))
        text += "АД" + space;
    return text;
}

} // namespace

std::string MakeStudyName(const TPatient& patient, TDateTime startTime, std::optional<TDateTime> dateTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    core::DecodeDateTime(dateTime.value_or(startTime), year, month, day, hour, minute, second, msec);
    if (year < 100)
        year += 2000;
    return core::CFormat("%s-{%4.4d%2.2d%2.2d-%2.2d%2.2d}", surnameOf(patient).c_str(), year, month, day, hour, minute);
}

std::string MakeDisplayName(const TPatient& patient, std::uint32_t kind, TDateTime startTime)
{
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
    if (isRegularFile(wanted))
        return wanted;
    const std::filesystem::path wantedPath(wanted);
    const std::string wantedName = wantedPath.filename().string();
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
    std::filesystem::path folder = study.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (IsStudyOwnFileName(base, name) && isRegularFile(entries->path()))
            files.push_back((study.parent_path() / name).string());
    }
    return files;
}

bool IsStudyOwnFileName(std::string_view base, std::string_view name)
{
    if (base.empty() || name.find('/') != std::string_view::npos)
        return false;
    const std::string shown = nameAsUtf8(std::string(name));
    const std::size_t dot = shown.rfind('.');
    const bool companion = dot != std::string::npos
        && core::EqualsNoCase(shown.substr(0, dot), nameAsUtf8(std::string(base)));
    return companion || core::EqualsNoCase(shown, nameAsUtf8(std::string(base)) + ".ecg.flt");
}
