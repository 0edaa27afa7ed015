#include "pages/st/sttrends.h"

#include <algorithm>

#include "pages/quanttrends.h"
#include "study/research/research.h"

namespace {

// The trends page's kinds of the ST page's series: heart rate, shift of leads 1-3, slope of 1-3.
constexpr int kStFillKinds[TStTrends::Count] = { 0, 27, 28, 29, 30, 31, 32 };

} // namespace

int TStTrends::quantCount() const
{
    return m_study.Results->StQuants.Count();
}

TStTrends::TCounts TStTrends::ComputeTrends(const TSeries& series, TTrendAveraging averaging) const
{
    const int columns = fill(series, kStFillKinds, averaging, 0);

    TCounts counts {};
    if (m_study.Results->Complexes.Count() == 0)
        return counts;
    counts[0] = columns;
    const int leads = std::clamp(m_study.EcgLeadCount(), 0, 3);
    for (int lead = 0; lead < leads; ++lead) {
        counts[static_cast<std::size_t>(1 + lead)] = columns;
        counts[static_cast<std::size_t>(4 + lead)] = columns;
    }
    return counts;
}
