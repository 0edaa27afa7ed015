/*
 * Checks that the episode table is saved to the settings hive, read back at the next start and
 * refused when its values are not valid. Storing compares the edited table with the one in use and
 * changes the table and the settings only if the save succeeds. Reading goes through the loaded
 * preferences and replaces the built-in table only with a valid one. Tables are compared in their
 * encoded form, the same bytes that are stored.
 */
#include "study/recognize/heartrate/episodeparams.h"

#include <utility>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "support/scratchfolder.h"

namespace {

class EpisodeParams : public ScratchFolderTest
{
protected:
    // What the program reads at start-up from the hive file.
    TViolateTypeTable loadedTable()
    {
        // Opens the file anew with its own store and settings, so the result can come only from
        // what was saved on disk.
        core::RegistryHive hive(path("settings.reg"));
        TSettingsStore store(hive);
        TAppSettings settings;
        TDefaults defaults;
        LoadPreferences(store, settings, defaults, [](const std::string&) { return true; });
        // The table must hold the defaults beforehand, because applying leaves it as it is when
        // nothing valid is stored.
        TViolateTypeTable table = DefaultViolateTypeTable();
        ApplyStoredEpisodeParams(settings, table);
        return table;
    }
};

TEST_F(EpisodeParams, AnEditedTableIsStoredAndReadBackAtTheNextStart)
{
    TViolateTypeTable edited = DefaultViolateTypeTable();
    // Whole rows change places, so each type still occurs once and the table stays valid. The
    // order of the rows is part of what has to survive.
    std::swap(edited[0], edited[2]); // ventricular runs become the most significant
    edited[1].Threshold = 5;
    edited[3].Include = 1;
    {
        // These objects end with the block, before the table is loaded again.
        core::RegistryHive hive(path("settings.reg"));
        TSettingsStore store(hive);
        TAppSettings settings;
        TViolateTypeTable current = DefaultViolateTypeTable();
        EXPECT_TRUE(StoreEpisodeParams(store, settings, current, edited));
        EXPECT_EQ(EncodeEpisodeParams(current), EncodeEpisodeParams(edited));
        ASSERT_TRUE(settings.EpisodeParams.has_value());
        EXPECT_EQ(*settings.EpisodeParams, EncodeEpisodeParams(edited));
    }
    EXPECT_EQ(EncodeEpisodeParams(loadedTable()), EncodeEpisodeParams(edited));
}

TEST_F(EpisodeParams, AnUnchangedTableIsNotStored)
{
    core::RegistryHive hive(path("settings.reg"));
    TSettingsStore store(hive);
    TAppSettings settings;
    TViolateTypeTable current = DefaultViolateTypeTable();
    // False here means there was nothing to store. A failed save also returns false, so a caller
    // cannot tell the two apart by the result alone.
    EXPECT_FALSE(StoreEpisodeParams(store, settings, current, DefaultViolateTypeTable()));
    EXPECT_FALSE(settings.EpisodeParams.has_value());
    EXPECT_FALSE(hive.valueExists(TSettingsStore::SectionPath("Preference"), "EpisodeParams"));
}

// A settings file that cannot be written (its folder is a plain file): the edit is not reported as
// stored, and the table in use stays the one the settings file holds.
TEST_F(EpisodeParams, ATableThatCannotBeSavedIsNotReportedAsStored)
{
    writeFile("blocked", std::vector<std::uint8_t> { 1 });
    core::RegistryHive hive(path("blocked") + "/settings.reg");
    TSettingsStore store(hive);
    TAppSettings settings;
    TViolateTypeTable current = DefaultViolateTypeTable();
    TViolateTypeTable edited = DefaultViolateTypeTable();
    edited[1].Threshold = 5;
    EXPECT_FALSE(StoreEpisodeParams(store, settings, current, edited));
    // The table in use and the settings must be updated after the save, not before it, or they
    // would now hold the threshold of 5.
    EXPECT_EQ(EncodeEpisodeParams(current), EncodeEpisodeParams(DefaultViolateTypeTable()));
    EXPECT_FALSE(settings.EpisodeParams.has_value());
}

TEST_F(EpisodeParams, AStoredTableThatIsNotAValidOneLeavesTheBuiltInTable)
{
    const auto builtIn = EncodeEpisodeParams(DefaultViolateTypeTable());
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(TViolateTypeTable&);
    };
    const Case cases[] = {
        { "a type twice", [](TViolateTypeTable& t) { t[1].Type = t[0].Type; } },
        { "an unknown type", [](TViolateTypeTable& t) { t[4].Type = 999; } },
        { "a negative threshold", [](TViolateTypeTable& t) { t[4].Threshold = -1; } },
        { "a threshold past the dialog's range", [](TViolateTypeTable& t) { t[4].Threshold = 101; } },
        { "an include flag that is no flag", [](TViolateTypeTable& t) { t[4].Include = 7; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TViolateTypeTable spoilt = DefaultViolateTypeTable();
        c.spoil(spoilt);
        EXPECT_FALSE(IsValidEpisodeParams(spoilt));
        TAppSettings settings;
        // Encoding does not reject bad values, so the spoilt table reaches the settings and has to
        // be caught when it is applied.
        settings.EpisodeParams = EncodeEpisodeParams(spoilt);
        TViolateTypeTable table = DefaultViolateTypeTable();
        EXPECT_FALSE(ApplyStoredEpisodeParams(settings, table));
        // Refusal is all or nothing: one bad row keeps the other rows from being taken over too.
        EXPECT_EQ(EncodeEpisodeParams(table), builtIn);
    }
    TAppSettings none;
    TViolateTypeTable table = DefaultViolateTypeTable();
    // Having no stored table gives the same false as having an invalid one.
    EXPECT_FALSE(ApplyStoredEpisodeParams(none, table));
}

} // namespace
