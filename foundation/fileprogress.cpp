/*
 * Turns byte counts and disc-writing stages into captions, steps and percentages on a view made of
 * optional callbacks. The free callbacks pass their reports to one shared TFileProgress, whose
 * view SetProgressView replaces. A report that finds the view hidden sets it up first; later ones
 * move the current step. The view's cancel state goes back to the caller as the result.
 */
#include "foundation/fileprogress.h"

#include <algorithm>

namespace {

constexpr std::int32_t kBufferingShare = 20;
constexpr std::int32_t kBurnLeftOverShare = 20;
constexpr std::int8_t kCopyAnimation = 2;

} // namespace

// Export, CD preparation, buffering and unknown codes share the export caption.
std::string TFileProgress::OperationCaption(std::int32_t operation)
{
    switch (operation) {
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
    default:
        return "Экспорт данных";
    }
}

std::string TFileProgress::OperationStepText(std::int32_t operation)
{
    switch (operation) {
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
    default:
        return {};
    }
}

bool TFileProgress::visible() const
{
    // A view without this hook counts as hidden, and a hidden view is set up again on each report.
    return m_view.IsVisible && m_view.IsVisible();
}

bool TFileProgress::cancelled() const
{
    return m_view.Cancelled && m_view.Cancelled();
}

std::uint32_t TFileProgress::FileProgress(std::int64_t totalSize, std::int64_t totalTransferred, std::int32_t operation)
{
    if (!visible()) {
        const bool buffering = operation == FileOperationBuffering;
        if (m_view.SetCaption)
            m_view.SetCaption(OperationCaption(operation));
        if (m_view.Setup)
            m_view.Setup(buffering ? 1 : 0, kCopyAnimation);
        // Buffering takes only 20 of the 100 shares and leaves the rest to the burning steps;
        // other operations fill the bar alone. While the view stays visible, a changed operation
        // does not change the texts.
        if (m_view.BeginStep)
            m_view.BeginStep(OperationStepText(operation), buffering ? kBufferingShare : 100, 1);
    }
    // An unknown or zero total moves nothing, which also avoids a division by zero; cancelling is
    // still checked.
    if (totalSize > 0 && m_view.SetStepProgress) {
        // Sizes of a day-long multi-lead signal pass 2^32: the percentage is taken in 64 bits,
        // after the transferred count is clamped so that the product cannot overflow.
        const std::int64_t done = std::clamp<std::int64_t>(totalTransferred, 0, totalSize);
        // Normally done * 100 fits, because done is at most totalSize: 1250000000 of 5000000000
        // gives 25. For larger totals the division comes first.
        const std::int64_t percent = totalSize > INT64_MAX / 100 ? done / (totalSize / 100) : done * 100 / totalSize;
        m_view.SetStepProgress(static_cast<std::int32_t>(std::min<std::int64_t>(percent, 100)));
    }
    return cancelled() ? 1u : 0u;
}

bool TFileProgress::BurnProgress(std::int32_t percent, std::int32_t stage)
{
    if (!visible()) {
        if (m_view.SetCaption)
            m_view.SetCaption("Экспорт данных");
        if (m_view.Setup)
            m_view.Setup(1, kCopyAnimation);
        // A view opened here had no buffering step, so its 20 shares go to the writing step.
        m_leftOverShare = kBurnLeftOverShare;
    }
    // Stage 0 only moves the current step. Any other stage begins a new one before the percentage
    // is set, so the percentage belongs to the new step.
    if (stage != 0 && m_view.BeginStep) {
        switch (stage) {
        case BurnStageWaiting:
            m_view.BeginStep("Ожидание готовности привода", 1, 1);
            break;
        case BurnStageFinalising:
            m_view.BeginStep("Финализация компакт-диска", 1, 1);
            break;
        case BurnStageWriting:
            // With the left-over share the steps add up to 1 + 98 + 1 = 100; after buffering, with
            // none left over, to 20 + 1 + 78 + 1. Clearing it keeps a second writing stage from
            // counting it twice.
            m_view.BeginStep("Запись файлов исследования", 78 + m_leftOverShare, 1);
            m_leftOverShare = 0;
            break;
        default:
            m_view.BeginStep({}, 0, 1);
            break;
        }
    }
    if (m_view.SetStepProgress)
        m_view.SetStepProgress(percent);
    return cancelled();
}

TFileProgress& ProgramFileProgress()
{
    static TFileProgress progress;
    return progress;
}

void SetProgressView(TProgressView view)
{
    ProgramFileProgress().SetView(std::move(view));
}

std::uint32_t FileProgressCallback(std::int64_t totalSize, std::int64_t totalTransferred, std::int64_t, std::int64_t,
    std::uint32_t, std::uint32_t, const void*, const void*, void* context)
{
    // The context pointer carries the operation code, not an object, so the report goes to the
    // shared instance.
    return ProgramFileProgress().FileProgress(totalSize, totalTransferred, FileOperationFromContext(context));
}

std::int32_t BurnProgressCallback(std::int32_t percent, std::int32_t stage)
{
    return ProgramFileProgress().BurnProgress(percent, stage) ? 1 : 0;
}
