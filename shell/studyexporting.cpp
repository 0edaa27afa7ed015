#include "shell/studyexporting.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/tempfolder.h"
#include "core/termsignal.h"
#include "foundation/cdburn.h"
#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "outside/diskor/diskor.h"
#include "shell/commandrules.h"
#include "study/research/research.h"
#include "study/research/studyexport.h"

namespace fs = std::filesystem;

namespace {

std::string exportErrorText(std::int32_t code, const std::string& fileName);

void closeProgress(IProgress* progress)
{
    if (progress != nullptr && progress->Visible())
        progress->Finish();
}

bool beginsWith(const std::string& text, const std::string& prefix)
{
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// The regular files of a folder, by name.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Through the CD-writing library: the export is staged in a folder of its own, so that exactly
// what it wrote goes to the disc and nothing of anyone else's is touched when it is cleaned up.
std::int32_t exportThroughLibrary(TResearch& study, std::string path, TCdWriter& cd, IProgress* progress)
{
    cd.MapBurnAreaPath(path);
    // No drive letters here: the library takes the first optical drive whatever it is given.
    if (!SelectDevice(path.empty() ? '\0' : path.front()))
        return ExportImpossibleOnDevice;
    const std::string onDisc = path.substr(cd.CdPathRoot(path).size());
    core::TempFolder staging(core::ProcessTempFolder().Path());
    const std::string stagingFolder = staging.Path();
    if (stagingFolder.empty() || onDisc.empty())
        return StudyErrorCopy;
    const fs::path target = fs::path(stagingFolder) / onDisc;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    study.SaveAs(target.string(), ExportBuffering, false);
    std::int32_t result = study.LastError;
    if (result == StudyOk) {
        std::string discFolder = target.parent_path().string().substr(stagingFolder.size());
        discFolder.erase(0, discFolder.find_first_not_of('/'));
        AddTrailingDelimiter(discFolder);
        if (PrepareBurning(progress)) {
            for (const std::string& file : filesIn(target.parent_path()))
                AddToBurning(discFolder, file);
            StartBurning();
            CloseBurning();
        }
        result = BurningLastError();
        if (result == BurningCancelled)
            result = StudyCancelled;
    }
    closeProgress(progress);
    return result;
}

// Through the shell's CD writing: staged in its burning area, whose files it writes.
std::int32_t exportThroughBurnArea(TResearch& study, const std::string& path, TCdWriter& cd, IProgress* progress)
{
    std::string relative = path.substr(cd.CdPathRoot(path).size());
    if (cd.IsBurning())
        return ExportRecorderBusy;
    const std::string area = cd.BurnAreaFolder();
    if (area.empty())
        return ExportImpossibleOnDevice;
    // A path chosen inside the burning area is not nested in it a second time.
    const std::string areaBelowRoot = PathWithoutDrive(area);
    if (beginsWith(relative, areaBelowRoot))
        relative.erase(0, areaBelowRoot.size());
    const std::string staged = area + relative;
    const std::string folder = ExtractFilePath(staged);
    std::error_code ec;
    fs::create_directories(folder, ec);
    study.SaveAs(staged, ExportForCd, false);
    const std::int32_t result = study.LastError;
    if (result == StudyOk) {
        closeProgress(progress);
        if (!cd.BurnStagedFiles(progress))
            DeleteFilesByMask(ChangeFileExt(staged, ".*"), "");
    }
    if (folder != area)
        fs::remove(folder, ec); // only when nothing is left in it
    return result;
}

} // namespace

std::int32_t ExportStudy(
    TResearch& study, const std::string& path, bool copyUnchanged, TCdWriter& cd, IProgress* progress)
{
    // The end of the session waits for an export under way: only the user stops it.
    const core::FinishBeforeEnding finishing;
    // "/media/cdrom/../x" is not on the disc, nor may a staged path climb out of its folder.
    const std::string chosen = fs::path(path).lexically_normal().string();
    std::int32_t result = ExportImpossibleOnDevice;
    if (!cd.IsCdPath(chosen)) {
        study.SaveAs(chosen, ExportToFile, copyUnchanged);
        result = study.LastError;
    } else if (BurningSupported()) {
        result = exportThroughLibrary(study, chosen, cd, progress);
    } else if (cd.HasCdRecorder()) {
        result = exportThroughBurnArea(study, chosen, cd, progress);
    }
    closeProgress(progress);
    return result;
}

std::string StudyExportErrorText(std::int32_t code, const std::string& fileName, const TWriteFault& fault)
{
    std::string text = exportErrorText(code, fileName);
    if (text.empty() || fault.Empty())
        return text;
    if (code == StudyErrorReplaced)
        return SignalReplacedText("не экспортировано", fault.Path) + LeftChangedText(fault);
    if (code == StudyErrorMoved)
        return "Исследование не экспортировано: " + MovedFolderReason(ChangeFileExt(fault.Path, ".rsh"))
            + LeftChangedText(fault);
    // The file the chosen name stands for, or another of the copy's files: that one is named.
    const std::string faultName = ExtractFileName(fault.Path);
    if (faultName != fileName)
        text += (fault.Read ? ": не удалось прочитать файл " : ": не удалось записать файл ") + fault.Path;
    return text + " (" + WriteFaultReason(fault.Error) + ")" + LeftChangedText(fault);
}

namespace {

std::string exportErrorText(std::int32_t code, const std::string& fileName)
{
    switch (code) {
    case StudyOk:
    case StudyCancelled:
        return {};
    case BurningNoSpace:
        return "На компакт-диске недостаточно свободного места для записи файлов исследования";
    case BurningFailed:
        return "Ошибка записи файлов исследования на компакт-диск";
    case StudyErrorSection:
        return "Ошибка при записи файла " + fileName;
    case StudyErrorCreate:
        return "Ошибка создания файла " + fileName;
    case StudyErrorCopy:
        return "Ошибка буфферизации файлов исследования";
    case ExportImpossibleOnDevice:
        return "Экпорт исследования на данное устройство невозможен";
    case ExportRecorderBusy:
        return "Устройство записи на компакт-диски занято";
    case StudyErrorReplaced:
        return SignalReplacedText("не экспортировано");
    case StudyErrorMoved:
        return "Исследование не экспортировано: папка перемещена или переименована";
    case StudySavedNotShown:
        return SignalNotShownText("экспортировано");
    case StudyErrorFormatImpossible:
        return "Экспорт текущего исследования в данный формат невозможен";
    default:
        break;
    }
    return "Ошибка экспорта исследования (код " + std::to_string(code) + ")";
}

} // namespace
