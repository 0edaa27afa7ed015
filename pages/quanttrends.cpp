/*
 * Turns an averaging choice into trend columns, fills the series over them, and works out what the
 * tab's controls, rows and hint show for the result. QuantTrendAveraging builds the averaging; a
 * TQuantTrendModel replaces its quantum count with the page's own, derives the columns and the
 * samples per column, and passes both to FillQuantTrends. The other functions keep no state, so
 * their results depend on the arguments alone.
 */
#include "pages/quanttrends.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/trend/trendfill.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"
#include "widgets/pagepieces/quantpages.h"

namespace {

// A kind of the trends page whose hint is written in the same unit.
int hintKindOf(TQuantTrendUnit unit)
{
    // Milliseconds takes the default branch, and so would a unit added to the enum later.
    switch (unit) {
    case TQuantTrendUnit::HeartRate:
        return 0;
    case TQuantTrendUnit::Millivolts:
        return 27; // ST shift, lead 1
    default:
        return 34; // QT
    }
}

} // namespace

int QuantTrendColumnCount(const TResearch& study, TTrendAveraging averaging, int quantCount)
{
    // The averaging is a by-value copy, so this overrides whatever count it carried without
    // touching the caller's.
    averaging.QuantCount = quantCount;
    const TTimeBase time = study.TimeBase();
    return TrendCountOf(averaging, GetStudyLength(&time));
}

int QuantTrendSamplesPerColumn(const TResearch& study, TTrendAveraging averaging, int quantCount)
{
    averaging.QuantCount = quantCount;
    const TTimeBase time = study.TimeBase();
    return TrendPeriodOf(averaging, GetStudyLength(&time));
}

void FillQuantTrends(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs,
    std::span<TTrendDesc* const> series, std::span<const int> fillKinds, int columns, int samples, int measureMax)
{
    TTrendSeriesSet set {};
    // The loop stops at the shorter span; a series without a fill kind is neither reset nor
    // filled.
    for (std::size_t kind = 0; kind < series.size() && kind < fillKinds.size(); ++kind) {
        TTrendDesc& s = *series[kind];
        s.SetCount(columns);
        s.Clear();
        s.Period = samples;
        s.FixedMin = 0;
        // With measureMax 600 the first series gets 0 and the others 600.
        s.FixedMax = kind == 0 ? 0 : measureMax;
        s.RefMark = s.RefHigh = s.RefLow = 0;
        // The slot is the trends page's kind, not the index in `series`, because Fill goes by that
        // page's numbering.
        set[static_cast<std::size_t>(fillKinds[kind])] = &s;
    }
    TTrendFillOptions options;
    options.QuantPages = true;
    TTrendFill(study, profile, vrs).Fill(set, samples, columns, options);
}

TTrendAveraging QuantTrendAveraging(int meanItem, double seconds, int plotWidth, int quantCount)
{
    // The averaging items of MeanCombo's items (TQuantTrendMean).
    static constexpr int kItems[] = { TTrendAveraging::ByQuanta, TTrendAveraging::OneMinute,
        TTrendAveraging::TwoMinutes, TTrendAveraging::Automatic, TTrendAveraging::Custom };
    TTrendAveraging averaging;
    // The item is an index into kItems, so the table must keep the combo's order: 3 gives
    // Automatic, while -1 or 5 falls to the one-second branch.
    if (meanItem >= 0 && meanItem < static_cast<int>(std::size(kItems))) {
        averaging.Item = kItems[meanItem];
    } else {
        // Any other choice averages over single seconds.
        averaging.Item = TTrendAveraging::Custom;
        seconds = 1;
    }
    // Fractions are dropped, 2.7 becoming 2, and NaN or infinity becomes 0 before anything
    // computes with it.
    averaging.Seconds = std::isfinite(seconds) ? std::trunc(seconds) : 0;
    averaging.PlotWidth = std::max(plotWidth, 1);
    averaging.QuantCount = std::max(quantCount, 0);
    return averaging;
}

std::optional<int> QuantTrendMeanSeconds(int meanItem, std::optional<int> held, int samplesPerColumn)
{
    switch (meanItem) {
    case qmByQuanta:
        return std::nullopt;
    case qmOneMinute:
        return 60;
    case qmTwoMinutes:
        return 120;
    case qmCustom:
        if (held)
            return held;
        break;
    default:
        break;
    }
    // Reached by the automatic choice, by unknown items and by a custom one holding no value. The
    // division is whole: 2600 samples give 10, and fewer than 250 give 0.
    return samplesPerColumn / 250;
}

QString QuantTrendMeansLabel(int meanItem, std::optional<int> seconds)
{
    if (meanItem == qmByQuanta)
        return QStringLiteral("По квантам");
    return QString::number(seconds.value_or(0)) + QStringLiteral(" сек");
}

TTrendScroll QuantTrendScrollAfter(int oldPosition, int oldCount, int count, int plotWidth)
{
    // Before the first computation there is no old count to rescale by: the position stays.
    return TrendScrollAfter(oldPosition, oldCount > 0 ? oldCount : count, count, std::max(plotWidth, 1), true);
}

std::vector<int> QuantTrendRows(std::span<const int> counts, int visual)
{
    std::vector<int> rows;
    for (int kind = 0; kind < static_cast<int>(counts.size()); ++kind) {
        if (counts[static_cast<std::size_t>(kind)] == 0)
            continue;
        // Kind 0 is neither corrected nor plain, so no `visual` drops it. With counts {5, 5, 5, 0,
        // 5}, visual 1 gives rows {0, 2, 4} and visual 2 gives {0, 1}.
        const bool corrected = kind > 0 && kind % 2 == 0;
        const bool plain = kind % 2 == 1;
        if ((visual == 1 && plain) || (visual == 2 && corrected))
            continue;
        rows.push_back(kind);
    }
    return rows;
}

std::vector<int> QuantTrendEmptyRows(int viewHeight, int rowHeight)
{
    // The extra row covers the partly visible one at the bottom: 95 pixels with rows of 20 give 4
    // + 1 = 5. A negative height still gives one row.
    const int rows = std::max(viewHeight, 0) / std::max(rowHeight, 1) + 1;
    return std::vector<int>(static_cast<std::size_t>(rows), -1);
}

int QuantTrendKeyStep(int meanItem, int studyLength, int seriesColumns)
{
    // Tested before the column count, so by quanta the step is 2000 even with no columns.
    if (meanItem == qmByQuanta)
        return 2000;
    if (seriesColumns <= 0)
        return 0;
    return TrendStep(studyLength, seriesColumns);
}

QString QuantTrendHint(TQuantTrendUnit unit, std::int32_t sample, int value, double unitsPerMv, const TTimeBase& study)
{
    render::TBufferedPicture::THit hit;
    hit.Sample = sample;
    hit.Value = value;
    return TrendPointerHint(hintKindOf(unit), hit, unitsPerMv, study);
}

TQuantTrendModel::TQuantTrendModel(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs)
    : m_study(study)
    , m_profile(profile)
    , m_vrs(vrs)
{
}

int TQuantTrendModel::TrendColumnCount(TTrendAveraging averaging) const
{
    return QuantTrendColumnCount(m_study, averaging, quantCount());
}

int TQuantTrendModel::SamplesPerColumn(TTrendAveraging averaging) const
{
    return QuantTrendSamplesPerColumn(m_study, averaging, quantCount());
}

int TQuantTrendModel::fill(std::span<TTrendDesc* const> series, std::span<const int> fillKinds,
    TTrendAveraging averaging, int measureMax) const
{
    // Columns and samples per column come from the same averaging and quantum count, so they
    // describe one division of the study. The count is returned for the caller to record.
    const int columns = TrendColumnCount(averaging);
    FillQuantTrends(m_study, m_profile, m_vrs, series, fillKinds, columns, SamplesPerColumn(averaging), measureMax);
    return columns;
}
