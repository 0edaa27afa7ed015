#include "study/recognize/measures/quantprogress.h"

#include "foundation/tickcount.h"
#include "study/signal/ecgsource.h"

TQuantProgress::TQuantProgress(const TProgressClosure& closure)
    : m_closure(closure)
    , m_last(TickCount())
{
}

bool TQuantProgress::Step(std::int32_t i, std::int32_t n)
{
    if (!m_closure || n <= 0)
        return false;
    const std::uint32_t now = TickCount();
    if (now - m_last <= 100)
        return false;
    m_last = now;
    bool cancel = false;
    m_closure(static_cast<std::int32_t>((100LL * i + 100) / n), cancel);
    return cancel;
}

void TQuantProgress::Done()
{
    if (!m_closure)
        return;
    bool cancel = false;
    m_closure(100, cancel);
}

std::int32_t ScaleToAdc(std::int32_t value, std::int32_t adcBits)
{
    const std::int32_t shift = adcBits - 10;
    if (shift >= 0)
        return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * (std::int64_t { 1 } << shift));
    return value >> -shift;
}
