/*
 * Turns the constant BP tables into display texts and list items: statistic titles get a unit
 * chosen by kind and parameter, and "|"-separated parameter rows are split into the fields of an
 * item. BpTextField does the splitting for both the group lookup and the item's names. Fill makes
 * one item per table row and hands it to Add, which keeps the group titles in step with the items.
 */
#include "abpm/bpgeneral.h"

#include <algorithm>
#include <charconv>

#include "abpm/bptables.h"

namespace {

constexpr int kStatisticKinds = 30;
constexpr TColor kNoDataColor = 0xC0C0C0;

// A whole decimal number, else `fallback`.
int parseNumber(std::string_view text, int fallback)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character outside the number, so the end is compared as well:
    // "12x" gives the fallback, while "-3" is accepted.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return fallback;
    return value;
}

// Units by parameter: pressures (0..3), pulse rate (4), the two indices (5, 6); empty outside.
std::string_view byParameter(int parameter, std::string_view pressure, std::string_view rate, std::string_view index)
{
    if (parameter >= 0 && parameter <= 3)
        return pressure;
    if (parameter == 4)
        return rate;
    if (parameter == 5 || parameter == 6)
        return index;
    return {};
}

std::string_view unitSuffix(int parameter, int kind)
{
    switch (kind) {
    case 3:
    case 15:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
        return ", %";
    case 7:
    case 8:
    case 11:
        return byParameter(parameter, ", мм рт.ст/час", ", (уд/мин)/час", ", усл.ед/час");
    case 9:
        return ", усл.ед";
    case 19:
    case 23:
        return ", мм рт.ст * час";
    case 27:
    case 29:
        return ", чч:мм:сс";
    default:
        return byParameter(parameter, ", мм рт.ст", ", уд/мин", ", усл.ед");
    }
}

} // namespace

bool IsBpStatisticApplicable(int parameter, int kind)
{
    const bool load = kind >= 17 && kind <= 24;
    // Despite its name this marks the parameters without load statistics. Kind 20 is accepted for
    // parameter 0 and refused for 4; a parameter outside 0..6 passes.
    const bool pressureOnly = parameter == 1 || (parameter >= 3 && parameter <= 6);
    return !(load && pressureOnly);
}

std::string BpStatisticTitle(int parameter, int kind)
{
    if (kind < 0 || kind >= kStatisticKinds || !IsBpStatisticApplicable(parameter, kind))
        return {};
    std::string title(kBpStatisticTitles[static_cast<size_t>(kind)]);
    title += unitSuffix(parameter, kind);
    return title;
}

std::string BpTextField(std::string_view text, int i)
{
    if (i < 0 || i > 3)
        return {};
    // A missing bar leaves the text as it is: for "a|b", fields 1 and 2 both give "b".
    for (int k = 0; k < i; ++k) {
        const size_t bar = text.find('|');
        if (bar != std::string_view::npos)
            text.remove_prefix(bar + 1);
    }
    if (i == 3)
        return std::string(text);
    return std::string(text.substr(0, text.find('|')));
}

std::string BpItemGroupTitle(std::string_view row)
{
    const int group = parseNumber(BpTextField(row, 0), 0);
    if (group < 0 || group >= static_cast<int>(kBpGroupTitles.size()))
        return {};
    return std::string(kBpGroupTitles[static_cast<size_t>(group)]);
}

TBpValueEx MakeBpParameterItem(int index)
{
    TBpValueEx item;
    item.Value = 0;
    item.Text = std::string(kBpNoDataText);
    item.Color = kNoDataColor;
    item.Valid = 0;
    if (index < 0 || index >= static_cast<int>(kBpParameterRows.size()))
        return item;
    const std::string_view row = kBpParameterRows[static_cast<size_t>(index)];
    item.GroupTitle = BpItemGroupTitle(row);
    item.Name = BpTextField(row, 1);
    item.ShortName = BpTextField(row, 2);
    // Field 3 runs to the end of the row, so a further "|" there makes the number unreadable and
    // gives 1.
    item.Decimals = parseNumber(BpTextField(row, 3), 1);
    return item;
}

void TBpGeneral::Add(const TBpValueEx& item)
{
    m_items.push_back(item);
    if (std::find(m_groups.begin(), m_groups.end(), item.GroupTitle) == m_groups.end())
        m_groups.push_back(item.GroupTitle);
}

const TBpValueEx& TBpGeneral::Items(int index) const
{
    // Static, so the returned reference outlives the call. A reference to a listed item lasts only
    // until Add makes the vector grow.
    static const TBpValueEx none;
    if (index < 0 || index >= Count())
        return none;
    return m_items[static_cast<size_t>(index)];
}

void TBpGeneral::Fill(TBpGeneral& target)
{
    // The target is not emptied first: a second call doubles the items but adds no titles.
    for (int i = 0; i < static_cast<int>(kBpParameterRows.size()); ++i)
        target.Add(MakeBpParameterItem(i));
}
