#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "abpm/bpanalysis.h"

// The vocabulary of the blood-pressure part beyond the fixed tables of abpm/bptables.h: statistic
// titles with their units, the fields of the "|"-separated rows, and the list of the 53 additional
// BP parameters (arterial stiffness, central aortic pressure, cardiac cycle, further BP indices,
// posterior tibial artery) that the analysis-profile dialog shows.

// Whether statistic `kind` exists for `parameter` 0..6: the load statistics (kinds 17..24) exist
// for SBP and DBP only, so they are refused for parameters 1, 3, 4, 5 and 6; everything else is
// applicable.
bool IsBpStatisticApplicable(int parameter, int kind);

// The title of statistic `kind` followed by the unit that fits `parameter` (e.g. "Скорость
// утреннего подъема, (уд/мин)/час" for the pulse rate); an empty text when the statistic is not
// applicable or the kind lies outside 0..29. A parameter outside 0..6 gets no unit where the unit
// depends on the parameter.
std::string BpStatisticTitle(int parameter, int kind);

// Field i (0..3) of a "|"-separated text: field 0 before the first "|", 1 between the first and
// the second, 2 between the second and the third, 3 everything after the third. Where a separator
// is missing the field is the text that remains; any other i gives an empty text.
std::string BpTextField(std::string_view text, int i);

// The group title whose index is field 0 of an additional-parameter row (0 when that is not a
// number); an empty text for an index outside the five groups.
std::string BpItemGroupTitle(std::string_view row);

// One additional parameter: a result cell and the texts that name it.
struct TBpValueEx : TBpValue
{
    std::string GroupTitle;
    std::string Name; // with its unit
    std::string ShortName;
    int32_t Decimals = 1;
};

// Item `index` 0..52 of the additional parameters, without a value yet: value 0, the no-data text,
// colour 0xC0C0C0, not valid. Another index gives such an item without names.
TBpValueEx MakeBpParameterItem(int index);

// A list of additional-parameter items and the group titles met among them, each title once, in
// the order first met.
class TBpGeneral
{
public:
    // Appends a copy of the item; its group title joins the titles unless it is there already
    // (exact match).
    void Add(const TBpValueEx& item);
    int Count() const { return static_cast<int>(m_items.size()); }
    // Item `index`; an empty item for an index outside the list.
    const TBpValueEx& Items(int index) const;
    const std::vector<std::string>& GroupTitles() const { return m_groups; }

    // Appends the 53 items in order, so that the titles end with the five groups in group order.
    static void Fill(TBpGeneral& target);

private:
    std::vector<TBpValueEx> m_items;
    std::vector<std::string> m_groups;
};
