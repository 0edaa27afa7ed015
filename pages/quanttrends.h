#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "pages/trends/trendmodel.h"
#include "pages/trends/trendpage.h"

class TResearch;
class TTrendDesc;
struct TProfileV27;
class IVrsLibrary;

// The rules the trend tabs of the ST and QT pages share, without widgets: the columns of an
// averaging choice of MeanCombo (TQuantTrendMean), what the averaging controls and the scroll bar
// show after a computation, the rows given to the grid, the arrow keys' step and the pointer's hint.

// The averaging of the trends page's rules for a MeanCombo item: "По квантам" spreads the study over
// the quanta, "Автоматическое" over the plot width in pixels (at least 1, so that a grid not yet
// laid out or narrower than its header still gets a column and no division by 0).
TTrendAveraging QuantTrendAveraging(int meanItem, double seconds, int plotWidth, int quantCount);

// The columns and the samples per column of an averaging over the study, "По квантам" spreading
// it over `quantCount` quanta (the page's own list: ST or QT).
int QuantTrendColumnCount(const TResearch& study, TTrendAveraging averaging, int quantCount);
int QuantTrendSamplesPerColumn(const TResearch& study, TTrendAveraging averaging, int quantCount);

// Resets every series to `columns` of `samples` without reference lines, the value axis from 0 and
// up to `measureMax` for every series but the heart rate (series 0; 0: the values set it), and
// fills them in one pass by the trends page's rules, series i as the trends page's kind
// `fillKinds[i]` (as many kinds as series).
void FillQuantTrends(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs,
    std::span<TTrendDesc* const> series, std::span<const int> fillKinds, int columns, int samples, int measureMax);

// The seconds MeanEdit shows after a computation of `samplesPerColumn`: none (an empty field) by
// quanta, 60, 120, the automatic averaging in seconds, or for "Произвольное" the value it holds
// (the automatic averaging's seconds when it holds none).
std::optional<int> QuantTrendMeanSeconds(int meanItem, std::optional<int> held, int samplesPerColumn);
// MeansLabel: "По квантам" by quanta, else the seconds + " сек".
QString QuantTrendMeansLabel(int meanItem, std::optional<int> seconds);

// The horizontal scroll bar over `count` columns of which `plotWidth` are visible (TrendScrollAfter).
// `oldCount` is the count of the last computation; 0 (none yet) keeps the old position.
TTrendScroll QuantTrendScrollAfter(int oldPosition, int oldCount, int count, int plotWidth);

// The kinds given a grid row, in kind order: every kind with columns (`counts`), the heart rate
// (kind 0) always; `visual` is the QT page's VisualCombo: 1 keeps the corrected measures (even
// kinds), 2 the plain ones (odd kinds), 0 all.
std::vector<int> QuantTrendRows(std::span<const int> counts, int visual = 0);
// The objects of the rows below row 0 when no kind has a row: enough empty rows (-1) to fill a
// view `viewHeight` pixels high with rows of `rowHeight`, and one more.
std::vector<int> QuantTrendEmptyRows(int viewHeight, int rowHeight);

// The samples an arrow key moves: 2000 by quanta, else the study length per column of the
// time-averaged series (TrendStep); 0 (no step) while that series has no columns.
int QuantTrendKeyStep(int meanItem, int studyLength, int seriesColumns);

// The value units of the trend kinds of the two pages.
enum class TQuantTrendUnit
{
    HeartRate, // beats/min
    Millivolts, // ADC units shown in mV through the scale
    Milliseconds,
};
// The status-line hint at a trend point: "|Позиция указателя: " + the sample's date and time +
// "     Значение: " + the value in its unit; empty without a sample.
QString QuantTrendHint(TQuantTrendUnit unit, std::int32_t sample, int value, double unitsPerMv, const TTimeBase& study);

// What the trend models of the two pages share: the study, profile and variability library they
// fill from, and the columns of an averaging over the page's own quanta. The study, profile and
// variability library belong to the caller and outlive the object. User-interface thread only.
class TQuantTrendModel
{
public:
    TQuantTrendModel(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs);
    virtual ~TQuantTrendModel() = default;

    // The columns and the samples per column of an averaging ("По квантам" over the page's quanta).
    int TrendColumnCount(TTrendAveraging averaging) const;
    int SamplesPerColumn(TTrendAveraging averaging) const;

protected:
    // The quanta of the page's own list (ST or QT).
    virtual int quantCount() const = 0;
    // FillQuantTrends over the averaging's columns; the columns.
    int fill(std::span<TTrendDesc* const> series, std::span<const int> fillKinds, TTrendAveraging averaging,
        int measureMax) const;

    const TResearch& m_study;
    const TProfileV27& m_profile;
    IVrsLibrary& m_vrs;
};

// A page's trend model of `N` series, the heart rate first; the page fills them (ComputeTrends) and
// learns the columns filled per series.
template <int N> class TQuantTrendSet : public TQuantTrendModel
{
public:
    static constexpr int Count = N;
    using TSeries = std::array<TTrendDesc*, N>;
    using TCounts = std::array<int, N>;

    using TQuantTrendModel::TQuantTrendModel;
};
