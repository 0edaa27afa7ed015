#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/settings.h"
#include "study/recognize/measures/quantlist.h"

class TComplexList;

// What the ST and QT pages share about their quanta of eight beats, without widgets: the count and
// quality texts, the span a "show" command selects, the quantum the per-quantum trends make
// current, the averaging choices of their trends and the stored widths of their episode grids.

// The trend averaging of both pages' MeanCombo, by item index.
enum TQuantTrendMean : int
{
    qmByQuanta = 0, // "По квантам": one point per quantum
    qmOneMinute = 1,
    qmTwoMinutes = 2,
    qmAutomatic = 3,
    qmCustom = 4, // "Произвольное": MeanEdit's seconds
};

// n + " комплекс" for 1, n + " комплекса" for 2 to 4, n + " комплексов" otherwise; only 1 to 4 are
// treated specially, so 21 gives "21 комплексов".
std::string ComplexCountText(int n);

// A quantum's second word (TStQuant::Status): "Нет комплексов подряд" when its longest run (the
// high 16 bits) is below 2, else ComplexCountText(run) + " подряд".
std::string QuantQualityText(std::uint32_t status);

// What a "show" command moves to and selects: the eight beats of a quantum from the start of its
// first beat to the end of its last, and the middle of that span (truncated toward zero).
struct TQuantSpan
{
    std::int32_t Start = 0;
    std::int32_t End = 0;
    std::int32_t Centre = 0;
    bool operator==(const TQuantSpan&) const = default;
};

// The span of the quantum whose first beat lies at `quantPosition` (FindComplexIndex of it); none
// unless that beat and the seventh after it are in the list.
std::optional<TQuantSpan> QuantShowSpan(const TComplexList& complexes, std::int32_t quantPosition);

// The quantum that per-quantum trends make current for a position: `found` is the quantum at the
// position (QuantIndexAt, -1 when none). A found quantum is the answer; without one, a position
// before the first quantum gives 0 and one after the last quantum gives the last; -1 (nothing
// changes) otherwise or without quanta.
template <typename T>
std::int32_t QuantToShow(std::int32_t found, const TQuantList<T>& quanta, std::int32_t position)
{
    if (found >= 0)
        return found;
    if (quanta.Empty())
        return -1;
    if (position < quanta[0]->Position)
        return 0;
    if (position > quanta[quanta.Count() - 1]->Position)
        return quanta.Count() - 1;
    return -1;
}

// The mean heart rate of quantum `index`'s beats 8 x index .. 8 x index + 7 (those in the list):
// 15000 / RR of each beat whose predecessor and it are not artefacts, rates below 20 left out (so an
// RR of 0 too); the integer mean, 0 when none counts.
int QuantMeanHeartRate(const TComplexList& complexes, std::int32_t index);

// One per-quantum parameter of the correlation axes: the hint pair (combo items take the short
// part, submenu items the long one), the compact name of the axis texts and the lead it needs (0:
// none).
struct TCorrParam
{
    const char* Hint;
    const char* Compact;
    int Lead;
};

// The column widths of a page's episode grid as section "Desktop" keeps them ("DeflexGrid",
// "QtEpisGrid"): one int32 per column. A stored block of another size leaves the widths.
class TGridWidths : public SettingsGrid
{
public:
    explicit TGridWidths(std::vector<int> widths)
        : Widths(std::move(widths))
    {
    }

    std::vector<int> Widths;

    int columnCount() const override { return static_cast<int>(Widths.size()); }
    int columnWidth(int column) const override { return Widths.at(static_cast<std::size_t>(column)); }
    void setColumnWidth(int column, int width) override { Widths.at(static_cast<std::size_t>(column)) = width; }

    bool Read(TSettingsStore& store, std::string_view name);
    bool Write(TSettingsStore& store, std::string_view name) const;
};
