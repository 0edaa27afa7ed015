#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "pages/quanttrends.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "tests/pages/st/ststudy.h"
#include "widgets/pagepieces/quantpages.h"

namespace sttest {

// The series a quantum page's trends (TStTrends, TQtTrends) fill, owned here, and the trends
// computed over a study: by default 10-second columns of the custom averaging.
template <class Trends> struct QuantSeries
{
    QuantSeries()
    {
        for (std::size_t k = 0; k < Owned.size(); ++k) {
            Owned[k] = std::make_unique<TTrendDesc>(false);
            Series[k] = Owned[k].get();
        }
    }
    std::array<int, Trends::Count> Compute(StStudy& s, int item = qmCustom, double seconds = 10)
    {
        return Trends(s.Study(), s.Profile, LinkedVrsLibrary())
            .ComputeTrends(Series, QuantTrendAveraging(item, seconds, 600, 0));
    }
    const TTrendDesc& operator[](int kind) const { return *Owned[static_cast<std::size_t>(kind)]; }

    std::array<std::unique_ptr<TTrendDesc>, Trends::Count> Owned;
    typename Trends::TSeries Series {};
};

} // namespace sttest
