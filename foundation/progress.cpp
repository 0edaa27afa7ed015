/*
 * Maps numeric progress codes to the Russian caption and step text of the progress window. The
 * functions keep no state: the two predicates test a range of codes, and the texts come from
 * switches. Every code gets a caption, while a step text can be empty.
 */
#include "foundation/progress.h"

bool IsAnalysisStep(std::int32_t step)
{
    // Relies on the analysis codes filling 100 to 108: 108 passes, 109 does not. A step added
    // after the last one needs this bound moved.
    return step >= AnalysisStepPreliminary && step <= AnalysisStepConversion;
}

bool IsBurnStage(std::int32_t step)
{
    // Holds only while Waiting is the lowest and Writing the highest of the stage values.
    return step >= BurnStageWaiting && step <= BurnStageWriting;
}

std::string ProgressCaption(std::int32_t step)
{
    if (IsAnalysisStep(step))
        return "Анализ ЭКГ";
    switch (step) {
    case FileOperationSave:
        return "Сохранение данных";
    case FileOperationImport:
        return "Импорт данных";
    case FileOperationLoad:
        return "Загрузка данных";
    case FileOperationCompress:
        return "Сжатие данных";
    case FileOperationUnpack:
        return "Распаковка данных";
    // Export, CD preparation and buffering (codes 1 to 3) end here along with the burn stages.
    default:
        return "Экспорт данных";
    }
}

std::string ProgressStepText(std::int32_t step)
{
    switch (step) {
    case FileOperationSave:
        return "Сохранение файлов исследования";
    case FileOperationExport:
        return "Экспорт файлов исследования";
    case FileOperationPrepareCd:
        return "Подготовка к записи на компакт-диск";
    case FileOperationBuffering:
        return "Буфферизация файлов исследования";
    case FileOperationImport:
        return "Импорт файлов исследования";
    case FileOperationLoad:
        return "Загрузка файлов исследования";
    case FileOperationCompress:
        return "Сжатие файлов исследования";
    case FileOperationUnpack:
        return "Распаковка файлов исследования";
    case AnalysisStepPreliminary:
        return "Предварительный анализ ЭКГ";
    case AnalysisStepMarking:
        return "Разметка ЭКГ";
    case AnalysisStepPWave:
        return "Выделение зубцов P";
    case AnalysisStepRhythm:
        return "Анализ ритма";
    case AnalysisStepClusters:
        return "Кластеризация";
    case AnalysisStepSt:
        return "Анализ сегмента ST";
    case AnalysisStepQt:
        return "Анализ интервала QT";
    case AnalysisStepAlignment:
        return "Выравнивание базовой линии";
    case AnalysisStepConversion:
        return "Обработка ЭКГ";
    case BurnStageWaiting:
        return "Ожидание готовности привода";
    case BurnStageFinalising:
        return "Финализация компакт-диска";
    case BurnStageWriting:
        return "Запись файлов исследования";
    // A new code needs its own case above; until then its text is empty.
    default:
        return {};
    }
}
