/*
 * Turns a loop's progress report into a percentage for the callback and inverts its answer,
 * remembering any request to stop.
 */
#include "dvxlink/kit/downloadprogress.h"

namespace DVX {

bool TDownloadProgress::Report(std::int32_t kind, std::int64_t done, std::int64_t total)
{
    if (m_callback == nullptr)
        return false;
    const auto percent = static_cast<int>(total > 0 ? done * 100 / total : 0);
    const bool stop = !m_callback(static_cast<int>(kind), percent);
    m_stopped = m_stopped || stop;
    return stop;
}

} // namespace DVX
