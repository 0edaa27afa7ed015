/*
 * Passes progress calls on to another progress object, m_inner, when there is one. Without it,
 * queries and reports answer false and the other calls do nothing, so callers need no null check
 * of their own. WatchedProgress adds a memory of the answers Report has given.
 */
#include "core/progress.h"

namespace core {

bool ForwardingProgress::Report(std::int32_t step, std::int64_t done, std::int64_t total)
{
    return m_inner != nullptr && m_inner->Report(step, done, total);
}

bool ForwardingProgress::Visible()
{
    return m_inner != nullptr && m_inner->Visible();
}

void ForwardingProgress::Open(const std::string& caption, std::uint8_t mode, std::int8_t animation)
{
    if (m_inner != nullptr)
        m_inner->Open(caption, mode, animation);
}

void ForwardingProgress::BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor)
{
    if (m_inner != nullptr)
        m_inner->BeginStep(text, share, divisor);
}

void ForwardingProgress::SetStepProgress(std::int32_t value)
{
    if (m_inner != nullptr)
        m_inner->SetStepProgress(value);
}

bool ForwardingProgress::Cancelled()
{
    return m_inner != nullptr && m_inner->Cancelled();
}

void ForwardingProgress::Finish()
{
    if (m_inner != nullptr)
        m_inner->Finish();
}

bool WatchedProgress::Report(std::int32_t step, std::int64_t done, std::int64_t total)
{
    const bool stop = ForwardingProgress::Report(step, done, total);
    // Once true it stays true, even if a later report answers false; the caller still gets the
    // current answer.
    m_stopped = m_stopped || stop;
    return stop;
}

} // namespace core
