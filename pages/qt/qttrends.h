#pragma once

#include <array>
#include <cstdint>

#include "pages/quanttrends.h"
#include "widgets/pagepieces/trendaveraging.h"

class TColorTable;
class TResearch;
class TTrendDesc;
struct TAtomItem;

// The trends of the QT page "Тренды характеристик QT" without widgets: the heart rate (series 0)
// and QT, QTc, RT, RTc, JT, JTc, QTm, QTmc, RTm, RTmc in ms (series 1-10), in columns of an
// averaging, filled by the trends page's rules (TTrendFill) in one pass over the beats and one over
// the QT quanta; the column values multiply before they divide (4 x sum / c, 4 x sum / (10 x c)),
// the study's means in the names divide first ((T / C) x 4). The values of one quantum for the
// per-quantum painter are QuantTrendValue's.
class TQtTrends : public TQuantTrendSet<11>
{
public:
    using TQuantTrendSet::TQuantTrendSet;

    // Resets every series to the averaging's columns (the QT ones keep their range 0-800 ms) and
    // fills them; the columns filled per series, 0 without beats.
    TCounts ComputeTrends(const TSeries& series, TTrendAveraging averaging) const;

    // The value of quantum `index` for a kind: kind 0 the mean heart rate of its eight beats in
    // colour entry 19, kinds 1-10 its measure in ms in the colour of its quality; with every value
    // the quantum's position. False (nothing set) for an invalid index; another kind sets only the
    // position.
    static bool QuantTrendValue(const TResearch& study, const TColorTable& colors, int index, int kind, TAtomItem& item);

private:
    int quantCount() const override;
};
