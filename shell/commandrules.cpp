#include "shell/commandrules.h"

#include "foundation/textutils.h"
#include "study/research/studysave.h"

std::int64_t FragmentSamples(const std::vector<TSelectedInterval>& selection)
{
    if (selection.size() != 1)
        return 0;
    return std::int64_t(selection[0].End) - selection[0].Start + 1;
}

bool FragmentLongEnough(std::int64_t samples)
{
    return samples * 4 >= 60'000;
}

std::int32_t SplitDayCount(std::int64_t recordedLength)
{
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
    return restored >= 0 && (restored < firstShown || restored > lastShown);
}

TProfileDialogEffects ProfileDialogEffects(int result, bool saved, bool clusteringChanged, bool studyLoaded)
{
    TProfileDialogEffects effects;
    if (result != 1)
        return effects;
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

std::string SignalReplacedText(const std::string& notDone)
{
    return "Исследование " + notDone + ": после его открытия файл ЭКГ в папке исследования заменен другим файлом";
}

std::string StudySaveErrorText(std::int32_t code, bool studyFiles)
{
    if (code == StudyErrorLink)
        return "Исследование не сохранено: один из его файлов является символической ссылкой на другой "
               "файл, и запись через неё изменила бы чужие данные. Замените ссылку самим файлом "
               "исследования и сохраните снова";
    if (code == StudyErrorReplaced)
        return SignalReplacedText("не сохранено") + ", и сохранение смешало бы данные разных исследований";
    if (code != -4)
        return "Ошибка сохранения файлов исследования";
    return studyFiles ? "Недостаточно места на диске для сохранения файлов исследования"
                      : "Недостаточно места на диске для сохранения исследования";
}
