#pragma once

#include <cstdint>
#include <string>

#include "core/progress.h"
#include "core/xorriso.h"

// The program's side of the one progress channel (IProgress, core/progress.h): its step
// codes, captions and texts. The program has one progress window (dialogs/progresswnd), which
// implements IProgress; the main window binds it to the study once (TResearch::SetProgress), and
// the analysis run drives it. How a report shows on the window follows TProgressRules: a file
// operation sets the window up with its caption and step, a stage of the analysis opens a window
// of its own when none is up.

// ---- Steps ---------------------------------------------------------------------------------------

// The file operations. Callers hand these codes on as their progress code, and the zip library
// hands them back as its routine's context, so the values are fixed.
inline constexpr std::int32_t FileOperationSave = 0;
inline constexpr std::int32_t FileOperationExport = 1;
inline constexpr std::int32_t FileOperationPrepareCd = 2;
inline constexpr std::int32_t FileOperationBuffering = 3;
inline constexpr std::int32_t FileOperationImport = 4;
inline constexpr std::int32_t FileOperationLoad = 5;
inline constexpr std::int32_t FileOperationCompress = 6;
inline constexpr std::int32_t FileOperationUnpack = 7;

// The steps of the automatic analysis, in the order a run takes them. A run begins them itself;
// those from AnalysisStepPWave on are also reported from the study's members, and then open a
// window of their own when they run alone.
inline constexpr std::int32_t AnalysisStepPreliminary = 100;
inline constexpr std::int32_t AnalysisStepMarking = 101;
inline constexpr std::int32_t AnalysisStepPWave = 102;
inline constexpr std::int32_t AnalysisStepRhythm = 103;
inline constexpr std::int32_t AnalysisStepClusters = 104;
inline constexpr std::int32_t AnalysisStepSt = 105;
inline constexpr std::int32_t AnalysisStepQt = 106;
inline constexpr std::int32_t AnalysisStepAlignment = 107; // the signal store's baseline alignment
inline constexpr std::int32_t AnalysisStepConversion = 108; // the signal store's conversion

// The stages of CD writing, as the disc writer reports them.
inline constexpr std::int32_t BurnStageWaiting = core::kBurnStageWaiting;
inline constexpr std::int32_t BurnStageFinalising = core::kBurnStageFinalising;
inline constexpr std::int32_t BurnStageWriting = core::kBurnStageWriting;

bool IsAnalysisStep(std::int32_t step);
bool IsBurnStage(std::int32_t step);

// The window caption of an operation: the file operations' own, "Анализ ЭКГ" for the analysis,
// "Экспорт данных" for CD writing and any other code.
std::string ProgressCaption(std::int32_t step);
// The text of a step (UTF-8); empty for a code without one.
std::string ProgressStepText(std::int32_t step);
