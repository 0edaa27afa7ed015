#pragma once

#include <array>

#include "pages/quanttrends.h"
#include "widgets/pagepieces/trendaveraging.h"

class TTrendDesc;

// The trends of the ST page "Тренды сегмента ST" without widgets: the heart rate (series 0), the ST
// shift (series 1-3) and slope (series 4-6) of leads 1-3, in columns of an averaging, filled by the
// trends page's rules (TTrendFill) in one pass over the beats and one over the quanta. A column's
// ST values are the means of every quantum with beats; only quanta averaged from a run of 4 beats
// or more widen the axis range, which never passes 4 times the thresholds; the threshold lines
// stand around the etalon's level, which each series names.
class TStTrends : public TQuantTrendSet<7>
{
public:
    using TQuantTrendSet::TQuantTrendSet;

    // Resets every series to the averaging's columns and fills them; the columns filled per series
    // (0 for every series without beats, and for the leads the signal lacks).
    TCounts ComputeTrends(const TSeries& series, TTrendAveraging averaging) const;

private:
    int quantCount() const override;
};
