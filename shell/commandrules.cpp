/*
 * Decides, from plain values passed in, when the study commands apply and what they tell the user;
 * no state is kept between calls. The first functions do the arithmetic on sample counts,
 * positions and dialog results. The rest build Russian messages in layers: lower-case reason
 * clauses without a closing period are wrapped into sentences, StudySaveErrorText picks the
 * sentence for a save code, and SplitStoppedText extends that with the parts already saved.
 * Because the inner texts end without a period, further clauses can be appended to them.
 */
#include "shell/commandrules.h"

#include <cerrno>

#include "core/codepage.h"
#include "foundation/fileutils.h"
#include "foundation/textutils.h"
#include "study/research/research.h"
#include "study/research/studylock.h"
#include "study/research/studysave.h"

// Gives 0 unless exactly one interval is selected, so none and several are treated alike.
std::int64_t FragmentSamples(const std::vector<TSelectedInterval>& selection)
{
    if (selection.size() != 1)
        return 0;
    // End is inclusive, hence the + 1: 1000 to 15999 is 15000 samples. Widening End first makes
    // the subtraction 64-bit.
    return std::int64_t(selection[0].End) - selection[0].Start + 1;
}

bool FragmentLongEnough(std::int64_t samples)
{
    // The limit is inclusive: 15000 samples give 60'000 and pass, 14999 give 59'996 and do not.
    return samples * 4 >= 60'000;
}

std::int32_t SplitDayCount(std::int64_t recordedLength)
{
    // Integer division drops an unfinished hour before days are counted, so 24.5 hours
    // (22'050'000) count as 24 and make one day, while 25 hours make two. Less than one hour gives
    // 0.
    const std::int64_t hours = recordedLength / 900'000;
    return static_cast<std::int32_t>(hours / 24 + (hours % 24 > 0 ? 1 : 0));
}

std::string SplitQuestion(std::int32_t days)
{
    return "Сохранить текущее многосуточное исследование как " + std::to_string(days)
        + std::string(
            RussianPlural(days, " суточное исследование?", " суточных исследования?", " суточных исследований?"));
}

bool UndoMovesView(std::int32_t restored, std::int32_t firstShown, std::int32_t lastShown)
{
    // Both ends of the shown range count as visible, and a negative position never moves the view.
    // With 500 to 900 shown, 900 stays and 901 moves.
    return restored >= 0 && (restored < firstShown || restored > lastShown);
}

TProfileDialogEffects ProfileDialogEffects(int result, bool saved, bool clusteringChanged, bool studyLoaded)
{
    TProfileDialogEffects effects;
    if (result != 1)
        return effects;
    // Result 1 selects the profile even if nothing was saved. Reclustering is derived from
    // Reanalyse, so it is never set without it.
    effects.SelectProfile = true;
    effects.Reanalyse = saved && studyLoaded;
    effects.Recluster = effects.Reanalyse && clusteringChanged;
    return effects;
}

std::string StudyLoadErrorText(std::int32_t code)
{
    switch (code) {
    case -1:
        return "Недостаточно памяти для загрузки исследования";
    case -2:
        return "Файлы исследования имеют некорректный формат";
    default:
        return "Ошибка загрузки файлов исследования";
    }
}

std::string SignalReplacedReason(const std::string& file)
{
    // The signal by what it is; any other file (a companion, the BP signal) by its name.
    const std::string extension = core::ToLowerUtf8(ExtractFileExt(file));
    // The extension was lowered, so ".ECG" matches too; an unnamed file is reported as the signal.
    if (file.empty() || extension == ".ecg")
        return "после его открытия файл ЭКГ в папке исследования заменен другим файлом";
    return "после его открытия файл " + ExtractFileName(file) + " заменен другим файлом";
}

std::string SignalNotShownReason()
{
    return "файл ЭКГ исследования не удалось открыть снова после записи";
}

std::string SignalNotShownText(const std::string& done)
{
    return "Исследование " + done + ", но показать его нельзя: " + SignalNotShownReason();
}

std::string SignalReplacedText(const std::string& notDone, const std::string& file)
{
    return "Исследование " + notDone + ": " + SignalReplacedReason(file);
}

std::string MovedFolderReason(const std::string& studyFile)
{
    std::string lockName = TStudyLock::LockFileName(studyFile);
    // Keeps only the file name. Without a slash find_last_of returns npos, npos + 1 wraps to 0,
    // and nothing is erased.
    lockName.erase(0, lockName.find_last_of('/') + 1);
    return "после открытия исследования его папка перемещена или переименована либо заменен файл блокировки "
        + lockName;
}

// Takes system errno values and the program's own FileError codes in one switch, so the two sets
// must not overlap: a duplicate case label would not compile. An unlisted code is shown by its
// number.
std::string WriteFaultReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "на диске нет места";
    case EACCES:
    case EPERM:
        return "нет прав на запись";
    case EROFS:
        return "диск доступен только для чтения";
    case ENOENT:
        return "папка не существует";
    case ENOTDIR:
        return "в пути стоит файл вместо папки";
    case EIO:
        return "ошибка ввода-вывода диска";
    case EFBIG:
        return "файл слишком велик для этого диска";
    case ENAMETOOLONG:
        return "слишком длинное имя";
    case ELOOP:
        return "файл является символической ссылкой";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    case FileErrorOtherNames:
        return "у файла есть другие имена (жесткие ссылки), и запись в него изменила бы файлы под этими именами";
    case FileErrorReplaced:
        return "после открытия исследования файл заменен другим файлом";
    case FileErrorMoved:
        return "папка перемещена или заменена другой";
    case FileErrorShrank:
        return "файл уменьшился во время копирования";
    case FileErrorStopped:
        return "запись остановлена";
    case FileErrorNotRegular:
        return "под этим именем не обычный файл";
    case FileErrorNotSignal:
        return "файл не является файлом сигнала";
    case FileErrorNoFrames:
        return "в файле нет отсчетов этого отрезка";
    case 0:
    case FileErrorUnknown:
        return "причина не сообщена системой";
    default:
        return "системная ошибка " + std::to_string(error);
    }
}

// Codes with a message of their own are tested first; any other code is described from the fault
// alone. studyFiles only changes the wording of the disk-full text.
std::string StudySaveErrorText(std::int32_t code, bool studyFiles, const TWriteFault& fault)
{
    if (code == StudyErrorLink)
        return "Исследование не сохранено: один из его файлов является символической ссылкой на другой "
               "файл, и запись через неё изменила бы чужие данные. Замените ссылку самим файлом "
               "исследования и сохраните снова";
    if (code == StudyErrorReplaced)
        return SignalReplacedText("не сохранено", fault.Path) + ", и сохранение смешало бы данные разных исследований"
            + LeftChangedText(fault);
    // The lock name is derived from the study file, so the path of whichever file failed is first
    // turned into its .rsh name.
    if (code == StudyErrorMoved)
        return "Исследование не сохранено: " + MovedFolderReason(ChangeFileExt(fault.Path, ".rsh"))
            + LeftChangedText(fault);
    if (code == StudySavedNotShown)
        return SignalNotShownText("сохранено");
    // The short text cannot name a file left altered, so a full disk that also left one falls
    // through to the detailed message below.
    if (fault.DiskFull() && fault.LeftChanged.empty())
        return studyFiles ? "Недостаточно места на диске для сохранения файлов исследования"
                          : "Недостаточно места на диске для сохранения исследования";
    std::string text = "Ошибка сохранения файлов исследования";
    if (fault.Empty())
        return text;
    // A trailing slash marks a folder that could not be created. back() needs a non-empty path, so
    // the Empty() return has to stay ahead of it.
    const bool folder = fault.Path.back() == '/';
    // A file that was to be read, or one that holds no signal to cut, is named as the file read.
    const bool unreadable = fault.Read || fault.Error == FileErrorNotSignal || fault.Error == FileErrorNoFrames;
    return text
        + (folder ? ": не удалось создать папку "
                  : (unreadable ? ": не удалось прочитать файл " : ": не удалось записать файл "))
        + fault.Path + " (" + WriteFaultReason(fault.Error) + ")" + LeftChangedText(fault);
}

// Starts with its own ". " and is empty when there is nothing to report, so callers append it
// unconditionally.
std::string LeftChangedText(const TWriteFault& fault)
{
    if (fault.LeftChanged.empty())
        return {};
    return ". Файл " + fault.LeftChanged + " остался измененным: его прежнее начало не удалось вернуть";
}

std::string SplitStoppedText(
    std::int32_t code, const TWriteFault& fault, const std::vector<std::string>& parts, std::int32_t saved)
{
    // A cancelled split ignores the fault; any other code reuses the save message.
    std::string text
        = code == StudyCancelled ? std::string("Разделение по суткам прервано") : StudySaveErrorText(code, true, fault);
    if (saved <= 0)
        return text + ". Ни одно суточное исследование не сохранено.";
    text += saved == 1 ? ". Сохранено суточное исследование " : ". Сохранены суточные исследования ";
    // Names the first saved entries of parts, bounded by the list's size as well. With saved = 2
    // and parts a, b, c the text ends in "a, b."
    for (std::int32_t i = 0; i < saved && i < static_cast<std::int32_t>(parts.size()); ++i)
        text += (i > 0 ? ", " : "") + parts[static_cast<std::size_t>(i)];
    return text + ".";
}
