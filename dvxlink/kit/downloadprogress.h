#pragma once

#include <cstdint>

#include "dvxlink/api/callbacks.h"
#include "core/progress.h"

namespace DVX {

// The kinds of the download progress callback (TdvxProgressCallback) that the shared download
// loops report under; each is the step code of their IProgress reports.
inline constexpr std::int32_t DownloadKindMemory = 2;
inline constexpr std::int32_t DownloadKindReRead = 4;
inline constexpr std::int32_t DownloadKindAux = 7;

// A report through the download progress callback: go on (true) without a callback.
inline bool ReportProgress(TdvxProgressCallback progress, int kind, int percent)
{
    return !progress || progress(kind, percent);
}

// The download progress callback of DvxLoadData and DvxLoadAudioNote as the library's loops see
// it: an IProgress. Report(kind, done, total) calls the callback with the kind and done x 100 /
// total (0 when total is not positive); the callback's false (stop the stage) is the report's
// true. There is no window behind it (the window's calls go nowhere); Cancelled tells whether the
// callback has stopped a report.
class TDownloadProgress final : public core::ForwardingProgress
{
public:
    explicit TDownloadProgress(TdvxProgressCallback callback)
        : ForwardingProgress(nullptr)
        , m_callback(callback)
    {
    }

    // What to hand to a loop: null without a callback, so that the loop neither reports nor
    // paces.
    IProgress* Sink() { return m_callback != nullptr ? this : nullptr; }

    bool Report(std::int32_t kind, std::int64_t done, std::int64_t total) override;
    bool Cancelled() override { return m_stopped; }

private:
    TdvxProgressCallback m_callback;
    bool m_stopped = false;
};

} // namespace DVX
