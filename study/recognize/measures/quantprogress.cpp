#include "study/recognize/measures/quantprogress.h"

#include "study/signal/ecgsource.h"

TQuantProgress::TQuantProgress(IProgress* progress, std::int32_t step)
    : m_paced(progress, step)
{
}

bool TQuantProgress::Step(std::int32_t i, std::int32_t n)
{
    return n > 0 && m_paced.Step((100LL * i + 100) / n, 100);
}

void TQuantProgress::Done()
{
    m_paced.Report(100, 100);
}

std::int32_t ScaleToAdc(std::int32_t value, std::int32_t adcBits)
{
    const std::int32_t shift = adcBits - 10;
    if (shift >= 0)
        return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * (std::int64_t { 1 } << shift));
    return value >> -shift;
}
