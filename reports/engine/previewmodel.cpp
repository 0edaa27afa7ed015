#include "reports/engine/previewmodel.h"

#include <algorithm>
#include <utility>

#include "foundation/progress.h"
#include "foundation/settings.h"
#include "gui/report/compositereport.h"
#include "reports/engine/reportrunstate.h"

std::array<std::uint8_t, kPreviewStateSize> EncodePreviewState(const TWindowStateRecord& state)
{
    // The first five fields of the larger window-state record, in the same byte order.
    const auto whole = EncodeWindowState(state);
    std::array<std::uint8_t, kPreviewStateSize> bytes {};
    std::copy_n(whole.begin(), kPreviewStateSize, bytes.begin());
    return bytes;
}

std::optional<TWindowStateRecord> DecodePreviewState(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kPreviewStateSize)
        return std::nullopt;
    std::array<std::uint8_t, kWindowStateSize> whole {};
    std::copy(bytes.begin(), bytes.end(), whole.begin());
    return DecodeWindowState(whole);
}

TPreviewSettings ReadPreviewSettings(TSettingsStore& store)
{
    TPreviewSettings settings;
    if (!store.openSection(kPreviewSection, false))
        return settings;
    store.readInt("PreviewZoom", settings.ZoomIndex, 0, kPreviewZoomCount - 1);
    std::array<std::uint8_t, kPreviewStateSize> bytes {};
    if (store.readBinary("PreviewState", bytes.data(), bytes.size())) {
        settings.State = DecodePreviewState(bytes);
        if (settings.State && !IsWindowStateValid(*settings.State, kPreviewMinimumSize))
            settings.State.reset();
    }
    store.closeSection();
    return settings;
}

void WritePreviewSettings(TSettingsStore& store, int zoomIndex, const TWindowStateRecord& state)
{
    const auto bytes = EncodePreviewState(state);
    store.storeInSection(kPreviewSection, [&] {
        const bool zoom = store.writeInt("PreviewZoom", zoomIndex);
        return store.writeBinary("PreviewState", bytes.data(), bytes.size()) && zoom;
    });
}

TPreviewNavigation PreviewNavigation(int page, int total)
{
    return { page > 1, page < total };
}

TPreviewBuild BuildPreviewPages(
    gui::CompositeReport& report, TReportRunState& run, IProgress* progress, double dpi, int pageWarnLimit)
{
    run.CountingPass = true;
    run.ExportPass = false;
    run.Resolution = dpi;
    run.PreparedCount = 0;
    if (progress != nullptr) {
        progress->Open("Формирование отчета", 0, 3);
        // Two passes fill one bar.
        progress->BeginStep("Формирование отчета", 100, 2);
    }
    run.CurrentPage = 0;
    report.Prepare(dpi);
    run.TotalPages = run.CurrentPage;
    run.CurrentPage = 0;
    if (!run.Cancelled && progress != nullptr && pageWarnLimit > 0 && pageWarnLimit < run.TotalPages)
        run.Cancelled = progress->Report(PreviewPageCountStep, run.TotalPages, pageWarnLimit);
    if (!run.Cancelled) {
        report.Prepare(dpi);
        run.CurrentPage = 0;
    }
    if (progress != nullptr)
        progress->Finish();
    if (run.Cancelled)
        return TPreviewBuild::Cancelled;
    return report.Forms().empty() ? TPreviewBuild::NoForms : TPreviewBuild::Built;
}

TPreviewBuildProgress::TPreviewBuildProgress(IProgress* window, std::function<bool(int total)> onPageCount)
    : ForwardingProgress(window)
    , m_onPageCount(std::move(onPageCount))
{
}

bool TPreviewBuildProgress::Report(std::int32_t step, std::int64_t done, std::int64_t total)
{
    if (step == PreviewPageCountStep)
        return m_onPageCount && m_onPageCount(static_cast<int>(done));
    return ForwardingProgress::Report(step, done, total);
}
