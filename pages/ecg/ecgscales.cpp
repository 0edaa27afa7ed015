/*
 * Serves the amplitude and speed scale lists held in the application settings. ScaleItems builds
 * the entries to show, ending with one that opens a dialog, and Chosen turns a picked index into a
 * change for the caller to carry out. An entry may be stored negated, so lookups try both signs
 * and results are absolute.
 */
#include "pages/ecg/ecgscales.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/appsettings.h"
#include "foundation/scaletexts.h"

std::vector<TScaleItem> ScaleItems(const std::vector<int>& list, bool amplitude)
{
    std::vector<TScaleItem> items;
    items.reserve(list.size() + 1);
    for (const int entry : list) {
        items.push_back({ ScaleValueText(entry, amplitude), std::abs(entry) });
    }
    items.push_back({ "Другая...", 0 });
    return items;
}

// For the list 5, -10, 20, a value of 20 gives 10 and 10 gives 5. The first entry, or a value not
// listed, is halved: 5 gives 2.
int LowerScale(const std::vector<int>& list, int value)
{
    auto at = std::find(list.begin(), list.end(), value);
    if (at == list.end())
        at = std::find(list.begin(), list.end(), -value);
    if (at == list.end() || at == list.begin())
        return value / 2;
    return std::abs(*(at - 1));
}

TEcgScales::TEcgScales(TAppSettings& settings)
    : m_settings(settings)
{
}

std::vector<int>& TEcgScales::List(bool amplitude)
{
    return amplitude ? m_settings.Amplitudes : m_settings.Speeds;
}

// An unlisted value gives the list's size, which is the index of the closing "Другая..." item.
int TEcgScales::ItemOf(bool amplitude, int value)
{
    const std::vector<int>& list = List(amplitude);
    auto at = std::find(list.begin(), list.end(), value);
    if (at == list.end())
        at = std::find(list.begin(), list.end(), -value);
    return static_cast<int>(at - list.begin());
}

TScaleChange TEcgScales::Chosen(bool amplitude, int index, int current, bool byUser)
{
    TScaleChange change;
    const std::vector<int>& list = List(amplitude);
    if (index >= 0 && index < static_cast<int>(list.size())) {
        change.Apply = true;
        change.Value = std::abs(list[static_cast<std::size_t>(index)]);
        return change;
    }
    int value = current;
    if (byUser && Dialog != nullptr && Dialog->Execute(amplitude, value)) {
        change.Refill = true;
        change.Apply = true;
        change.Value = value;
    }
    // Looked up after the dialog; when it is not run, the selection returns to the current value's
    // item.
    change.Select = ItemOf(amplitude, value);
    return change;
}
