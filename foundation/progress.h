#pragma once

#include <cstdint>
#include <string>

#include "platform/core/xorriso.h"

// The one progress channel of the program's long operations. The program has one progress
// window (dialogs/progresswnd), which implements IProgress; the main window binds it to the study
// once (TResearch::SetProgress), and the analysis run drives it. The Qt-free code below the
// window sees only this interface.
//
// Two kinds of callers use it:
// - A long loop (a copy, an import, an export, the baseline alignment, the clustering, the
//   quanta, ...) only reports where it stands: Report(step, done, total). It paces its reports
//   itself (core::ProgressPacer) and stops when Report answers true. How a report shows on the
//   window is the implementer's business (TProgressRules: a file operation sets the window up
//   with its caption and step, a stage of the analysis opens a window of its own when none is up).
// - An operation that lays out its own steps (the analysis run) drives the window: Open, then
//   per step BeginStep and SetStepProgress, reading Cancelled() after its reports and before the
//   next step, and Finish.
//
// Cancellation: once the user confirmed a cancel the mark stays set, and a BeginStep neither shows
// the window again nor clears it, until the operation has read it through Cancelled() (a Report
// reads it where its rule answers the mark); the first BeginStep after that read starts afresh.
//
// User-interface thread only, called from inside the long operation.
class IProgress
{
public:
    virtual ~IProgress() = default;

    // `step` (one of the codes below) has done `done` of `total` (total 100: a percentage). True
    // when the user asked to stop.
    virtual bool Report(std::int32_t step, std::int64_t done, std::int64_t total) = 0;

    // The window is up (an operation shows its progress).
    virtual bool Visible() = 0;
    // Sets the window up for an operation: its caption (UTF-8), mode 1 several steps with the
    // all-steps bar, any other the step bar alone, and the kind of animation.
    virtual void Open(const std::string& caption, std::uint8_t mode, std::int8_t animation) = 0;
    // A new step that covers `share` percent of the operation (negative: the rest); the values of
    // SetStepProgress are divided by `divisor`. Shows the window when it is not up.
    virtual void BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor) = 0;
    virtual void SetStepProgress(std::int32_t value) = 0;
    virtual bool Cancelled() = 0;
    // Closes the window without asking (the operation is over).
    virtual void Finish() = 0;
};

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
