#pragma once

#include <array>
#include <functional>

class TSettingsStore;
struct TAppSettings;

// The rules of the update-check dialog, without widgets: the period list over the setting
// "AutoUpdate" (days between automatic checks, 0 never) and the guard of the check the user starts.
class TUpdatesModel
{
public:
    struct TPeriod
    {
        const char* Text;
        int Days; // the value Ok stores
    };
    // The items of the period list, in list order.
    static const std::array<TPeriod, 4> Periods;

    // The item shown for a stored value: "Никогда" for 0 or less, "Раз в месяц" for 15 or more,
    // "Раз в неделю" for 4-14, "Каждый день" for 1-3.
    static int PeriodIndex(int autoUpdate);
    // The value of an item; 0 (never) for an index outside the list.
    static int PeriodDays(int index);

    int Index = 0; // the item selected

    void Load(const TAppSettings& settings) { Index = PeriodIndex(settingsAutoUpdate(settings)); }
    // Ok: the selected item's value into the settings and "AutoUpdate" of section "Preference"
    // (created when missing); true when it reached the settings file.
    bool Ok(TAppSettings& settings, TSettingsStore& store) const;

    // "Проверить сейчас": runs `check` unless a check is running already (a click that arrives
    // while `check` pumps events is ignored); false when it was ignored.
    bool RunCheck(const std::function<void()>& check);

private:
    static int settingsAutoUpdate(const TAppSettings& settings);

    bool m_checkRunning = false;
};
