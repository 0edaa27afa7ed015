#include "pages/st/sttrends.h"

#include <algorithm>

#include "render/trend/trendfill.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

namespace {

// The trends page's kinds of the ST page's series: heart rate, shift of leads 1-3, slope of 1-3.
constexpr int kStFillKinds[TStTrends::Count] = { 0, 27, 28, 29, 30, 31, 32 };

} // namespace

TStTrends::TStTrends(const TResearch& study, const TProfileV27& profile)
    : m_study(study)
    , m_profile(profile)
{
}

int TStTrends::TrendColumnCount(TTrendAveraging averaging) const
{
    averaging.QuantCount = m_study.Results->StQuants.Count();
    const TTimeBase time = m_study.TimeBase();
    return TrendCountOf(averaging, GetStudyLength(&time));
}

int TStTrends::SamplesPerColumn(TTrendAveraging averaging) const
{
    averaging.QuantCount = m_study.Results->StQuants.Count();
    const TTimeBase time = m_study.TimeBase();
    return TrendPeriodOf(averaging, GetStudyLength(&time));
}

std::array<int, TStTrends::Count> TStTrends::ComputeTrends(const TSeries& series, TTrendAveraging averaging) const
{
    const int columns = TrendColumnCount(averaging);
    const int samples = SamplesPerColumn(averaging);
    TTrendSeriesSet set {};
    for (int kind = 0; kind < Count; ++kind) {
        TTrendDesc& s = *series[static_cast<std::size_t>(kind)];
        s.SetCount(columns);
        s.Clear();
        s.Period = samples;
        s.FixedMin = s.FixedMax = 0;
        s.RefMark = s.RefHigh = s.RefLow = 0;
        set[static_cast<std::size_t>(kStFillKinds[kind])] = &s;
    }
    TTrendFillOptions options;
    options.QuantPages = true;
    TTrendFill(m_study, m_profile, LinkedVrsLibrary()).Fill(set, samples, columns, options);

    std::array<int, Count> counts {};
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
