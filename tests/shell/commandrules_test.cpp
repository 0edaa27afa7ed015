// The numbers behind the study, undo and profile commands.
#include "shell/commandrules.h"
#include "study/research/studysave.h"
#include "shell/studyexporting.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "study/research/research.h"

namespace {

// Positions and lengths here count samples at 250 a second: 3600 s * 250 = 900'000 for an hour and
// 60 s * 250 = 15'000 for a minute.
constexpr std::int64_t kHour = 900'000; // samples
constexpr std::int64_t kMinute = 15'000;

TEST(CommandRules, AFragmentIsOneIntervalOfAtLeastOneMinute)
{
    // Both ends of an interval belong to it, so its length is end - begin + 1. From 1000 to 15'999
    // makes 15'000 samples, exactly the minute that is enough; one sample less gives 14'999 and is
    // refused. An empty selection has length 0 and is refused the same way.
    struct Case
    {
        std::vector<TSelectedInterval> selection;
        std::int64_t samples;
        bool saved;
    };
    const Case cases[] = {
        { {}, 0, false },
        { { { 1000, 1000 + 14'999 } }, 15'000, true },
        { { { 1000, 1000 + 14'998 } }, 14'999, false },
        { { { 0, 5'000'000 } }, 5'000'001, true },
        // Two intervals count as none, whatever their length.
        { { { 0, 100'000 }, { 200'000, 300'000 } }, 0, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FragmentSamples(c.selection), c.samples);
        // The length goes straight from one function into the other, so the inclusive count and
        // the one-minute limit are held together: an off-by-one in either shows at the 14'999 and
        // 15'000 rows.
        EXPECT_EQ(FragmentLongEnough(FragmentSamples(c.selection)), c.saved) << c.samples;
    }
}

TEST(CommandRules, DaysOfASplitCountWholeHours)
{
    // The length is first cut down to whole hours, then the hours are divided by 24 and rounded
    // up. 24 h 59 min counts as 24 hours and gives 1 day, while 25 h gives 2. One sample short of
    // 49 h is still 48 hours, so 2 days; the full 49 h starts a third. Zero length gives no days.
    struct Case
    {
        std::int64_t length;
        std::int32_t days;
    };
    const Case cases[] = {
        { 24 * kHour + 59 * kMinute, 1 },
        { 25 * kHour, 2 },
        { 47 * kHour + 59 * kMinute, 2 },
        { 48 * kHour, 2 },
        { 49 * kHour, 3 },
        { 49 * kHour - 1, 2 },
        { 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDayCount(c.length), c.days) << c.length;
}

TEST(CommandRules, TheSplitQuestionTakesTheWordFormOfTheCount)
{
    // The head is the same for each count; the number and the word form after it change. It is a
    // std::string so that adding the plain character tail below joins the two.
    const std::string head = "Сохранить текущее многосуточное исследование как ";
    struct Case
    {
        std::int32_t days;
        const char* tail;
    };
    // The form follows the last digit, except that a count ending in 11 to 14 takes the plural
    // genitive. So 21 takes the singular and 22 the form of 2, but 11, 12, 14 and 111 take the
    // form of 5. A rule that looked at the last digit alone would fail on those four.
    const Case cases[] = {
        { 2, "2 суточных исследования?" },
        { 3, "3 суточных исследования?" },
        { 5, "5 суточных исследований?" },
        { 11, "11 суточных исследований?" },
        { 12, "12 суточных исследований?" },
        { 14, "14 суточных исследований?" },
        { 21, "21 суточное исследование?" },
        { 22, "22 суточных исследования?" },
        { 111, "111 суточных исследований?" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitQuestion(c.days), head + c.tail);
}

TEST(CommandRules, UndoMovesOnlyToABeatOffTheStrip)
{
    // A negative position means that there is no beat to go to, so the view stays although -1 lies
    // left of the strip.
    EXPECT_FALSE(UndoMovesView(-1, 100, 200)) << "nothing restored";
    // Both edges of the strip count as visible: 100 and 200 leave the view where it is, 99 and 201
    // move it.
    EXPECT_FALSE(UndoMovesView(100, 100, 200));
    EXPECT_FALSE(UndoMovesView(200, 100, 200));
    EXPECT_TRUE(UndoMovesView(99, 100, 200));
    EXPECT_TRUE(UndoMovesView(201, 100, 200));
    // Position 0 is a real place in the recording, unlike -1, so a test for a nonzero position
    // would be wrong here.
    EXPECT_TRUE(UndoMovesView(0, 100, 200));
}

TEST(CommandRules, TheProfileDialogReanalysesOnlyWhenItSavedWithAStudyOpen)
{
    struct Case
    {
        int result;
        bool saved;
        bool clustering;
        bool loaded;
        TProfileDialogEffects effects;
    };
    // Result 2 has no effect even with the other flags set. Result 1 selects the profile in each
    // row; reanalysis also needs a saved profile and a loaded study, and reclustering needs the
    // clustering flag on top of both. The last row shows that without a study only the selection
    // is left.
    const Case cases[] = {
        { 2, true, true, true, { false, false, false } },
        { 1, false, true, true, { true, false, false } },
        { 1, true, false, true, { true, true, false } },
        { 1, true, true, true, { true, true, true } },
        { 1, true, true, false, { true, false, false } },
    };
    for (const Case& c : cases) {
        const TProfileDialogEffects e = ProfileDialogEffects(c.result, c.saved, c.clustering, c.loaded);
        // The flags are compared one by one, so a failure tells which of the three effects is
        // wrong.
        EXPECT_EQ(e.SelectProfile, c.effects.SelectProfile);
        EXPECT_EQ(e.Reanalyse, c.effects.Reanalyse);
        EXPECT_EQ(e.Recluster, c.effects.Recluster);
    }
}

TEST(CommandRules, LoadAndSaveTextsFollowTheCode)
{
    EXPECT_EQ(StudyLoadErrorText(-1), "Недостаточно памяти для загрузки исследования");
    EXPECT_EQ(StudyLoadErrorText(-2), "Файлы исследования имеют некорректный формат");
    // Codes without a text of their own share the general one, including a positive code such as
    // 7, so the function has an answer for unexpected values too.
    for (const std::int32_t code : { -3, -4, -5, -99, 7 })
        EXPECT_EQ(StudyLoadErrorText(code), "Ошибка загрузки файлов исследования") << code;
}

// A full disk is said only when the system said so; any other write that failed is named with its
// file and reason, and a failure that was no write keeps the plain text.
TEST(CommandRules, ASaveFailureSaysAFullDiskOnlyWhenTheDiskIsFull)
{
    struct Case
    {
        std::int32_t code;
        // This flag changes the wording of the full-disk text, which speaks of the study or of the
        // study's files. The other failures in the table use the same opening whichever value it
        // has.
        bool studyFiles;
        TWriteFault fault;
        const char* text;
    };
    // An exceeded quota (EDQUOT) reads as a full disk, and the fault's error decides that, not the
    // code: -4 and -5 both reach it. When the fault also names a file left changed, the short
    // full-disk text gives way to the long one, so that the user learns about that file. A path
    // with error 0 still names the file; an empty fault leaves just the opening.
    const Case cases[] = {
        { -4, false, { "/data/a.ecg", ENOSPC }, "Недостаточно места на диске для сохранения исследования" },
        { -4, true, { "/data/a.ecg", EDQUOT }, "Недостаточно места на диске для сохранения файлов исследования" },
        { -5, false, { "/data/a.rsh", ENOSPC }, "Недостаточно места на диске для сохранения исследования" },
        { -4, false, { "/data/a.ecg", EACCES },
            "Ошибка сохранения файлов исследования: не удалось записать файл /data/a.ecg (нет прав на запись)" },
        { -4, true, { "/data/a.rsh", EIO },
            "Ошибка сохранения файлов исследования: не удалось записать файл /data/a.rsh (ошибка ввода-вывода "
            "диска)" },
        { -5, true, { "/home/u/Studies/", ENOTDIR },
            "Ошибка сохранения файлов исследования: не удалось создать папку /home/u/Studies/ (в пути стоит файл "
            "вместо папки)" },
        { -4, false, { "/data/a.ecg", 0 },
            "Ошибка сохранения файлов исследования: не удалось записать файл /data/a.ecg (причина не сообщена "
            "системой)" },
        { -4, false, { "/data/a.ecg", FileErrorOtherNames },
            "Ошибка сохранения файлов исследования: не удалось записать файл /data/a.ecg (у файла есть другие имена "
            "(жесткие ссылки), и запись в него изменила бы файлы под этими именами)" },
        { -4, false, { "/data/a.rsh", ENOSPC, "/data/a.ecg" },
            "Ошибка сохранения файлов исследования: не удалось записать файл /data/a.rsh (на диске нет места). Файл "
            "/data/a.ecg остался измененным: его прежнее начало не удалось вернуть" },
        { -4, false, {}, "Ошибка сохранения файлов исследования" },
        { -5, true, {}, "Ошибка сохранения файлов исследования" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudySaveErrorText(c.code, c.studyFiles, c.fault), c.text) << c.fault.Path << " " << c.fault.Error;
    // EXDEV has no phrase of its own and falls back to its number. The number comes from the macro
    // because errno values differ between platforms.
    EXPECT_EQ(WriteFaultReason(EXDEV), "системная ошибка " + std::to_string(EXDEV));
}

// A file of the study that could not be read (not a regular file, as a pipe renamed over it), or
// could not be cut because it holds no signal or none of the stretch, is named as the file read,
// with why, in a save's text as in an export's.
TEST(CommandRules, AFileThatCannotBeReadIsNamedAsTheFileRead)
{
    TWriteFault unreadable { "/data/a.ecg", FileErrorNotRegular };
    // The same error can come from reading or from writing, so this flag picks the verb. The last
    // row below passes FileErrorNotRegular without it and expects the file to be named as not
    // written.
    unreadable.Read = true;
    // The texts are made while the table is built, which lets one table mix the save and export
    // functions with their different arguments. The FileErrorNotSignal and FileErrorNoFrames rows
    // leave the flag unset: those errors are worded as reading by themselves.
    const struct
    {
        std::string text;
        const char* expected;
    } cases[] = {
        { StudySaveErrorText(-4, true, { "/data/a.reo", FileErrorNotSignal }),
            "Ошибка сохранения файлов исследования: не удалось прочитать файл /data/a.reo (файл не является файлом "
            "сигнала)" },
        { StudySaveErrorText(-4, true, { "/data/a.ecg", FileErrorNoFrames }),
            "Ошибка сохранения файлов исследования: не удалось прочитать файл /data/a.ecg (в файле нет отсчетов "
            "этого отрезка)" },
        { StudySaveErrorText(-4, false, unreadable),
            "Ошибка сохранения файлов исследования: не удалось прочитать файл /data/a.ecg (под этим именем не "
            "обычный файл)" },
        { StudyExportErrorText(-4, "b.rsh", unreadable),
            "Ошибка при записи файла b.rsh: не удалось прочитать файл /data/a.ecg (под этим именем не обычный "
            "файл)" },
        { StudySaveErrorText(-4, false, { "/data/a.ecg", FileErrorNotRegular }),
            "Ошибка сохранения файлов исследования: не удалось записать файл /data/a.ecg (под этим именем не "
            "обычный файл)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// A study saved, or exported over itself, whose signal could not be opened again says that it was
// saved and cannot be shown.
TEST(CommandRules, ASavedStudyThatCannotBeShownSaysSo)
{
    // The code alone settles the text here: the fault is empty, and the opening says saved, not
    // failed, so that the user does not take the study for lost.
    EXPECT_EQ(StudySaveErrorText(StudySavedNotShown, false, {}),
        "Исследование сохранено, но показать его нельзя: файл ЭКГ исследования не удалось открыть снова после "
        "записи");
    EXPECT_EQ(StudyExportErrorText(StudySavedNotShown, "a.rsh", {}),
        "Исследование экспортировано, но показать его нельзя: файл ЭКГ исследования не удалось открыть снова "
        "после записи");
}

// A file of the study found replaced is named for what it is (the signal by its words, any other
// file by its name), in a save's text as in an export's; a folder found moved says so, with the lock
// of the study written.
TEST(CommandRules, AReplacedFileOrAMovedFolderIsNamedAsItIs)
{
    // The .ecg file is described in words and its name is left out; the .acc file below appears as
    // a.acc, without its folder.
    EXPECT_EQ(StudySaveErrorText(StudyErrorReplaced, false, { "/data/a.ecg", FileErrorReplaced }),
        "Исследование не сохранено: после его открытия файл ЭКГ в папке исследования заменен другим файлом, и "
        "сохранение смешало бы данные разных исследований");
    EXPECT_EQ(StudySaveErrorText(StudyErrorReplaced, false, { "/data/a.acc", FileErrorReplaced }),
        "Исследование не сохранено: после его открытия файл a.acc заменен другим файлом, и сохранение смешало бы "
        "данные разных исследований");
    // The file named is the replaced one from the fault, a.acc, not the export target b.rsh. The
    // export text also leaves out the warning about mixed data that the save text carries.
    EXPECT_EQ(StudyExportErrorText(StudyErrorReplaced, "b.rsh", { "/data/a.acc", FileErrorReplaced }),
        "Исследование не экспортировано: после его открытия файл a.acc заменен другим файлом");
    // The lock's name is built from the study's: /data/a.ecg loses its folder, its extension
    // becomes .rsh, and a leading dot and .lock are added, giving .a.rsh.lock.
    EXPECT_EQ(StudySaveErrorText(StudyErrorMoved, false, { "/data/a.ecg", FileErrorMoved }),
        "Исследование не сохранено: после открытия исследования его папка перемещена или переименована либо "
        "заменен файл блокировки .a.rsh.lock");
    EXPECT_EQ(StudyExportErrorText(StudyErrorMoved, "b.rsh", { "/out/b.rsh", FileErrorMoved }),
        "Исследование не экспортировано: после открытия исследования его папка перемещена или переименована либо "
        "заменен файл блокировки .b.rsh.lock");
}

// A split that stopped says so and names the days it wrote.
TEST(CommandRules, AStoppedSplitNamesTheDaysWritten)
{
    // The last argument of the calls below is how many days were written, and that many names are
    // taken from the front of this list, so the order must be the order of writing.
    const std::vector<std::string> days = { "Иванов-1", "Иванов-2", "Иванов-3" };
    EXPECT_EQ(SplitStoppedText(StudyCancelled, {}, days, 0),
        "Разделение по суткам прервано. Ни одно суточное исследование не сохранено.");
    EXPECT_EQ(SplitStoppedText(StudyCancelled, {}, days, 1),
        "Разделение по суткам прервано. Сохранено суточное исследование Иванов-1.");
    // With 2 written, the first two names are joined by a comma and the third, whose file failed,
    // is left out. The opening is the full-disk text that a save gives for the study's files, in
    // place of the one for a cancelled split.
    EXPECT_EQ(SplitStoppedText(-4, { "/d/Иванов-3.ecg", ENOSPC }, days, 2),
        "Недостаточно места на диске для сохранения файлов исследования. Сохранены суточные исследования "
        "Иванов-1, Иванов-2.");
}

} // namespace
