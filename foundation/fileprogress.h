#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The progress routines of long file operations and of CD writing. Both drive the program's one
// progress window, which lives in the user interface above this layer: they reach it through the
// closures of a TProgressView that the main window installs (SetProgressView). Without a view
// installed both routines only answer "continue".
//
// FileProgressCallback has the shape of TCopyProgressRoutine (fileutils.h), so it serves every
// copy with progress; its context is the operation code cast to a pointer
// (FileOperationContext). BurnProgressCallback is handed to the CD writer.
//
// User-interface thread only, called from inside the long operation.

// Operation codes of FileProgressCallback.
inline constexpr std::int32_t FileOperationSave = 0;
inline constexpr std::int32_t FileOperationExport = 1;
inline constexpr std::int32_t FileOperationPrepareCd = 2;
inline constexpr std::int32_t FileOperationBuffering = 3;
inline constexpr std::int32_t FileOperationImport = 4;
inline constexpr std::int32_t FileOperationLoad = 5;
inline constexpr std::int32_t FileOperationCompress = 6;
inline constexpr std::int32_t FileOperationUnpack = 7;

// Stage codes of BurnProgressCallback.
inline constexpr std::int32_t BurnStageWaiting = 1000;
inline constexpr std::int32_t BurnStageFinalising = 1001;
inline constexpr std::int32_t BurnStageWriting = 1002;

// The context argument of a copy-progress routine that carries an operation code, and back.
inline void* FileOperationContext(std::int32_t operation)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(operation));
}
inline std::int32_t FileOperationFromContext(const void* context)
{
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(context));
}

// What the routines ask of the progress window; an empty closure is skipped (IsVisible and
// Cancelled then answer false). Texts are UTF-8.
struct TProgressView
{
    std::function<bool()> IsVisible;
    std::function<void(const std::string& caption)> SetCaption;
    // mode 1: several steps with the all-steps bar; 0: the step bar alone. animation: clip kind.
    std::function<void(std::uint8_t mode, std::int8_t animation)> Setup;
    std::function<void(const std::string& text, std::int32_t share, std::int32_t divisor)> BeginStep;
    std::function<void(std::int32_t value)> SetStepProgress;
    // The window's cancel mark.
    std::function<bool()> Cancelled;
};

// The routines' state over one run of the program: the view and the share of the bar left over
// for the CD writing stage. The program has one (ProgramFileProgress); tests make their own.
class TFileProgress
{
public:
    TFileProgress() = default;
    explicit TFileProgress(TProgressView view)
        : m_view(std::move(view))
    {
    }

    void SetView(TProgressView view) { m_view = std::move(view); }
    const TProgressView& View() const { return m_view; }

    // Sets the window up when it is not visible (caption and first step by operation code), moves
    // the step bar to transferred x 100 / total (at most 100) when total is above 0, and answers 1
    // when the window's cancel mark is set, else 0.
    std::uint32_t FileProgress(std::int64_t totalSize, std::int64_t totalTransferred, std::int32_t operation);

    // Sets the window up for CD writing when it is not visible (the left-over share becomes 20),
    // begins the step of `stage` unless it is 0 (waiting 1, finalising 1, writing 78 plus the
    // left-over share, which then becomes 0; any other stage an empty text with share 0), moves
    // the step bar to `percent` and answers the cancel mark.
    bool BurnProgress(std::int32_t percent, std::int32_t stage);

    std::int32_t LeftOverShare() const { return m_leftOverShare; }

    // The window caption and the first step's text of an operation code.
    static std::string OperationCaption(std::int32_t operation);
    static std::string OperationStepText(std::int32_t operation);

private:
    bool visible() const;
    bool cancelled() const;

    TProgressView m_view;
    std::int32_t m_leftOverShare = 0;
};

// The program's instance and its view (installed by the main window once the window exists).
TFileProgress& ProgramFileProgress();
void SetProgressView(TProgressView view);

// The two routines over ProgramFileProgress(). FileProgressCallback takes the operation code from
// `context`; the other arguments of the copy routine's shape are not used.
std::uint32_t FileProgressCallback(std::int64_t totalSize, std::int64_t totalTransferred, std::int64_t streamSize,
    std::int64_t streamTransferred, std::uint32_t streamNumber, std::uint32_t reason, const void* sourceFile,
    const void* targetFile, void* context);
// Nonzero cancels.
std::int32_t BurnProgressCallback(std::int32_t percent, std::int32_t stage);
