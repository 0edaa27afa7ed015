/*
 * Moves the episode settings table between its stored bytes and the table in memory. Loading
 * decodes into a scratch table and copies it over only once it passes validation; storing compares
 * encoded bytes, saves, and only then updates the copies in memory. The short overloads bind the
 * same logic to the program's own settings objects.
 */
#include "study/recognize/heartrate/episodeparams.h"

#include <algorithm>

namespace {

constexpr const char* kSection = "Preference";
constexpr const char* kValueName = "EpisodeParams";
constexpr std::int32_t kMaxThreshold = 100;

} // namespace

bool IsValidEpisodeParams(const TViolateTypeTable& table)
{
    const TViolateTypeTable builtIn = DefaultViolateTypeTable();
    for (const TViolateTypeRow& row : builtIn) {
        // The table has a fixed 20 rows, so a type found twice takes the place of another.
        const auto count = std::count_if(
            table.begin(), table.end(), [&row](const TViolateTypeRow& r) { return r.Type == row.Type; });
        if (count != 1)
            return false;
    }
    return std::all_of(table.begin(), table.end(),
        [](const TViolateTypeRow& r) { return r.Threshold >= 0 && r.Threshold <= kMaxThreshold && r.Include <= 1; });
}

bool ApplyStoredEpisodeParams(const TAppSettings& settings, TViolateTypeTable& table)
{
    if (!settings.EpisodeParams)
        return false;
    TViolateTypeTable stored {};
    if (!DecodeEpisodeParams(*settings.EpisodeParams, stored) || !IsValidEpisodeParams(stored))
        return false;
    table = stored;
    return true;
}

bool StoreEpisodeParams(
    TSettingsStore& store, TAppSettings& settings, TViolateTypeTable& current, const TViolateTypeTable& edited)
{
    const auto bytes = EncodeEpisodeParams(edited);
    if (bytes == EncodeEpisodeParams(current))
        return false;
    // The save comes before both assignments: after a failure the old bytes still differ from the
    // edit, so a retry writes again.
    if (!store.storeInSection(kSection, [&] { return store.writeBinary(kValueName, bytes.data(), bytes.size()); }))
        return false;
    current = edited;
    settings.EpisodeParams = bytes;
    return true;
}

bool ApplyStoredEpisodeParams()
{
    return ApplyStoredEpisodeParams(AppSettings(), ViolateTypeTable());
}

bool StoreEpisodeParams(const TViolateTypeTable& edited)
{
    return StoreEpisodeParams(ProcessSettingsStore(), AppSettings(), ViolateTypeTable(), edited);
}
