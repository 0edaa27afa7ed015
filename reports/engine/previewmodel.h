#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include <QSize>

#include "core/progress.h"
#include "widgets/kit/placement.h"

class TSettingsStore;
struct TReportRunState;

namespace gui {
class CompositeReport;
}

// The preview window's rules apart from the window: its stored zoom and placement, the state of
// its navigation buttons, and the build of its pages.

inline constexpr QSize kPreviewMinimumSize { 460, 500 };
inline constexpr int kPreviewDefaultZoom = 5; // "По ширине страницы"
inline constexpr int kPreviewZoomCount = 7;
inline constexpr std::string_view kPreviewSection = "Report";

// "PreviewState": five little-endian 32-bit integers Left, Top, Width, Height, WindowState (0
// normal, 1 minimised, 2 maximised) of the window's normal rectangle.
inline constexpr std::size_t kPreviewStateSize = 20;
std::array<std::uint8_t, kPreviewStateSize> EncodePreviewState(const TWindowStateRecord& state);
// Nothing for a value of another size.
std::optional<TWindowStateRecord> DecodePreviewState(std::span<const std::uint8_t> bytes);

// What the window reads when it is created, from section "Report" (not created): "PreviewZoom"
// taken from 0 to 6 (else 5), "PreviewState" only when it is 20 bytes with a width and height at
// least the window's minimum and a window state 0 to 2.
struct TPreviewSettings
{
    int ZoomIndex = kPreviewDefaultZoom;
    std::optional<TWindowStateRecord> State; // the placement to restore, when it passed its checks
};
TPreviewSettings ReadPreviewSettings(TSettingsStore& store);
// Writes both values into section "Report" (created when missing).
void WritePreviewSettings(TSettingsStore& store, int zoomIndex, const TWindowStateRecord& state);

// Which navigation buttons work on page `page` of `total`.
struct TPreviewNavigation
{
    bool Backward = false; // first and previous page
    bool Forward = false; // next and last page
};
TPreviewNavigation PreviewNavigation(int page, int total);

enum class TPreviewBuild
{
    Built,
    Cancelled, // the user cancelled, or refused the page count: the window closes silently
    NoForms, // no form is switched on
};

// The step of the report a build makes of its page total: Report(PreviewPageCountStep, total,
// the warning limit); true refuses the count.
inline constexpr std::int32_t PreviewPageCountStep = 300;

// Prepares `report` for the preview at `dpi`: a first pass counts the pages (TotalPages), then,
// when `pageWarnLimit` is positive and below the total, the total is reported to `progress`
// (PreviewPageCountStep) and a true answer cancels; otherwise a second pass prepares the pages
// with the right total in every footer. Both passes are counting passes (CountingPass stays set
// afterwards). With `progress` the passes fill one bar of the progress window, where the user may
// cancel. A cancel ends the build whether or not the progress window was shown.
TPreviewBuild BuildPreviewPages(
    gui::CompositeReport& report, TReportRunState& run, IProgress* progress, double dpi, int pageWarnLimit);

// The progress of a build as the preview window hands it over: its progress window (null: a quiet
// build, which shows nothing) with the page-total report answered by the window's page-count
// question (`onPageCount`, called with the total; unset: never refused). Every other call goes to
// the progress window.
class TPreviewBuildProgress final : public core::ForwardingProgress
{
public:
    TPreviewBuildProgress(IProgress* window, std::function<bool(int total)> onPageCount);

    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override;

private:
    std::function<bool(int total)> m_onPageCount;
};
