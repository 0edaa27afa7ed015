/*
 * Edits a copy of one value list, amplitudes or speeds as AmplitudeMode says, and puts it back on
 * Ok. Show must run first, because Ok replaces the settings' list with Working.
 */
#include "dialogs/setup/userscalemodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "core/format.h"

std::string TUserScaleModel::KindText() const
{
    return AmplitudeMode ? "Амплитуда (мм/мВ)" : "Скорость (мм/сек)";
}

std::string TUserScaleModel::LineText(bool amplitudeMode, int magnitude)
{
    return amplitudeMode ? core::Format("%d мм/мВ", magnitude) : core::Format("%g мм/сек", magnitude * 0.1);
}

std::vector<int>& TUserScaleModel::modeList(TAppSettings& settings) const
{
    return AmplitudeMode ? settings.Amplitudes : settings.Speeds;
}

void TUserScaleModel::Show(const TAppSettings& settings)
{
    Working = AmplitudeMode ? settings.Amplitudes : settings.Speeds;
}

std::vector<TUserScaleModel::TLine> TUserScaleModel::Lines() const
{
    std::vector<TLine> lines;
    for (const int entry : Working)
        if (entry <= 0)
            lines.push_back({ entry, LineText(AmplitudeMode, std::abs(entry)) });
    return lines;
}

void TUserScaleModel::DeleteLine(int line)
{
    int n = 0;
    for (auto it = Working.begin(); it != Working.end(); ++it) {
        if (*it > 0)
            continue;
        if (n++ == line) {
            Working.erase(it);
            return;
        }
    }
}

bool TUserScaleModel::Ok(double editValue, bool save, TAppSettings& settings, TSettingsStore& store)
{
    // A speed of 37.5 becomes 375; an amplitude of 12.7 becomes 12.
    Value = static_cast<int32_t>(std::trunc(AmplitudeMode ? editValue : editValue * 10));
    std::vector<int>& list = modeList(settings);
    list = Working;
    // Both signs are searched, so 10 is not added beside a built-in 10 or a user -10.
    if (save && std::find(list.begin(), list.end(), Value) == list.end()
        && std::find(list.begin(), list.end(), -Value) == list.end())
        list.push_back(-Value);
    // Sorting by magnitude puts -12 between 10 and 20; a plain sort would move user values to the
    // front.
    std::stable_sort(list.begin(), list.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
    return StoreUserScales(store, AmplitudeMode ? "Amplitude" : "Speed", list);
}
