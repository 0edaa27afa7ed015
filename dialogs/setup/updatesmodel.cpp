/*
 * Translates between a stored number of days and the four fixed periods, saves the chosen one, and
 * keeps a user-started check from running inside itself.
 */
#include "dialogs/setup/updatesmodel.h"

#include "foundation/appsettings.h"
#include "foundation/settings.h"

const std::array<TUpdatesModel::TPeriod, 4> TUpdatesModel::Periods = { {
    { "Никогда", 0 },
    { "Раз в месяц", 30 },
    { "Раз в неделю", 7 },
    { "Каждый день", 1 },
} };

// A value between the fixed periods is shown as a near one: 10 gives index 2 (weekly), and Ok then
// stores 7.
int TUpdatesModel::PeriodIndex(int autoUpdate)
{
    if (autoUpdate <= 0)
        return 0;
    if (autoUpdate >= 15)
        return 1;
    if (autoUpdate >= 4)
        return 2;
    return 3;
}

int TUpdatesModel::PeriodDays(int index)
{
    return index >= 0 && index < static_cast<int>(Periods.size()) ? Periods[index].Days : 0;
}

int TUpdatesModel::settingsAutoUpdate(const TAppSettings& settings)
{
    return settings.AutoUpdate;
}

bool TUpdatesModel::Ok(TAppSettings& settings, TSettingsStore& store) const
{
    settings.AutoUpdate = PeriodDays(Index);
    return store.storeInSection("Preference", [&] { return store.writeInt("AutoUpdate", settings.AutoUpdate); });
}

bool TUpdatesModel::RunCheck(const std::function<void()>& check)
{
    if (m_checkRunning)
        return false;
    m_checkRunning = true;
    // The destructor clears the flag even if the check throws, so later checks are not locked out.
    struct TClear
    {
        bool& flag;
        ~TClear() { flag = false; }
    } clear { m_checkRunning };
    if (check)
        check();
    return true;
}
