/*
 * Checks the table of 68 display colours: its built-in values and captions, its handling of bad
 * indices, the choice of a colour by class letter, and its storage as one binary block in the
 * settings. Comparisons of the whole table go through its raw data, so a change to an unexpected
 * entry shows too. The storage tests work on a registry file in a folder that is made anew for
 * each test. The last test covers the table shared by the whole program.
 */
#include "foundation/colortable.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings.h"

namespace {

namespace fs = std::filesystem;

TEST(TColorTable, BuiltInScheme)
{
    const TColorTable table;
    struct Case
    {
        int index;
        TColor color;
    };
    // RGB values keep red in the low byte: entry 19 is navy 0x800000, entry 20 red 0x0000FF.
    const Case cases[] = {
        { 0, clWindow },
        { 1, 0xC0C0C0 },
        { 3, clInfoBk },
        { 19, 0x800000 },
        { 20, 0x0000FF },
        { 21, 0xFF0000 },
        { 26, RgbColor(160, 160, 164) },
        { 61, RgbColor(114, 170, 233) },
        { 62, RgbColor(14, 200, 3) },
        { 67, RgbColor(0, 0, 255) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.Color(c.index), c.color) << c.index;
    EXPECT_EQ(clWindow, 0x80000005u);
    EXPECT_EQ(clInfoBk, 0x80000018u);
    // System colours carry the top bit, as in 0x80000005. Only entries 0 and 3 are of that kind;
    // the others are plain RGB values.
    for (int i = 0; i < TColorTable::kCount; ++i)
        EXPECT_EQ(IsSystemColor(table.Color(i)), i == 0 || i == 3) << i;

    EXPECT_EQ(TColorTable::Caption(0), "Цвет фона");
    EXPECT_EQ(TColorTable::Caption(26), "Неразмеченные участки ЭКГ");
    EXPECT_EQ(TColorTable::Caption(67), "Регрессия оси X по оси Y");
    EXPECT_EQ(TColorTable::Caption(68), "");
    EXPECT_EQ(TColorTable::Caption(-1), "");
    std::set<std::string_view> captions;
    for (int i = 0; i < TColorTable::kCount; ++i)
        captions.insert(TColorTable::Caption(i));
    // The set drops duplicates, so 68 members mean that no two entries share a caption.
    EXPECT_EQ(captions.size(), 68u);
}

TEST(TColorTable, SetColorIgnoresIndicesOutsideTheTable)
{
    TColorTable table;
    const TColorTable defaults;
    // 256 + 44 and -256 + 44 would both become 44 if the index were cut to one byte, and entry 44
    // would then change. The two INT limits catch arithmetic on the index that overflows.
    for (const int index : { -1, 68, 300, 256 + 44, -256 + 44, INT_MIN, INT_MAX }) {
        table.SetColor(index, 0x123456);
        EXPECT_EQ(std::memcmp(table.Data(), defaults.Data(), TColorTable::Size()), 0) << index;
    }
    table.SetColor(0, 0x010203);
    table.SetColor(67, 0x040506);
    EXPECT_EQ(table.Color(0), 0x010203u);
    EXPECT_EQ(table.Color(67), 0x040506u);
    // Data() shows what SetColor wrote, entry by entry, which is what lets the table be saved and
    // loaded as one block.
    EXPECT_EQ(table.Data()[67], 0x040506u);
    EXPECT_EQ(table.Color(68), 0u);
    EXPECT_EQ(table.Color(-1), 0u);

    TColorTable copy;
    copy.Assign(table);
    EXPECT_EQ(copy.Color(0), 0x010203u);
    EXPECT_EQ(std::memcmp(copy.Data(), table.Data(), TColorTable::Size()), 0);
    copy.SetDefaults();
    EXPECT_EQ(std::memcmp(copy.Data(), defaults.Data(), TColorTable::Size()), 0);
}

TEST(TColorTable, ClassColors)
{
    TColorTable table;
    // Gives each entry a value that names it: a result of 1019 can only come from entry 19.
    for (int i = 0; i < TColorTable::kCount; ++i)
        table.SetColor(i, 1000 + i);
    struct Case
    {
        char letter;
        int entry;
    };
    // Either case of a letter gives the same entry, and unknown letters fall to 26. The byte 0xCD
    // is negative where char is signed, so it must not be used as an index unchecked.
    const Case cases[] = {
        { 'N', 19 },
        { 'n', 19 },
        { 'V', 20 },
        { 'v', 20 },
        { 'S', 21 },
        { 's', 21 },
        { 'P', 22 },
        { 'p', 22 },
        { 'A', 23 },
        { 'a', 23 },
        { 'U', 24 },
        { 'u', 24 },
        { 'X', 26 },
        { 'Q', 26 },
        { '\0', 26 },
        { ' ', 26 },
        { static_cast<char>(0xCD), 26 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.ClassColor(c.letter), static_cast<TColor>(1000 + c.entry)) << int(c.letter);
}

class ColorTableSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::absolute("colortable-tests");
        // A run that was broken off may have left its folder behind, and old registry values would
        // then leak into this one.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_file = (m_dir / "registry.reg").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string m_file;
    fs::path m_dir;
};

TEST_F(ColorTableSettings, RoundTripsThroughTheStore)
{
    TColorTable edited;
    edited.SetColor(0, RgbColor(1, 2, 3));
    edited.SetColor(45, clInfoBk);
    {
        // The inner block destroys the store and the hive, so the values read below must come from
        // the file and not from memory.
        core::RegistryHive hive(m_file);
        TSettingsStore store(hive);
        ASSERT_TRUE(store.openSection("Preference", true));
        store.writeBinary("ColorTable", edited.Data(), TColorTable::Size());
    }

    core::RegistryHive hive(m_file);
    const auto stored = hive.readValue(TSettingsStore::SectionPath("Preference"), "ColorTable");
    ASSERT_TRUE(stored.has_value());
    // 68 entries of 4 bytes make 272.
    ASSERT_EQ(stored->data.size(), 272u);
    // Entry 0 first, little-endian: 01 02 03 00.
    EXPECT_EQ(
        std::vector<uint8_t>(stored->data.begin(), stored->data.begin() + 4), (std::vector<uint8_t> { 1, 2, 3, 0 }));

    TSettingsStore store(hive);
    ASSERT_TRUE(store.openSection("Preference", false));
    TColorTable loaded;
    ASSERT_TRUE(store.readBinary("ColorTable", loaded.Data(), TColorTable::Size()));
    EXPECT_EQ(std::memcmp(loaded.Data(), edited.Data(), TColorTable::Size()), 0);
}

TEST_F(ColorTableSettings, BlockOfAnotherSizeLeavesTheDefaults)
{
    core::RegistryHive hive(m_file);
    TSettingsStore store(hive);
    ASSERT_TRUE(store.openSection("Preference", true));
    const TColorTable defaults;
    // One byte short, one byte over, nothing, and a single entry. The read must refuse all of them
    // before it touches the target, since a partly filled table would mix two colour schemes.
    for (const std::size_t size : { 271u, 273u, 0u, 4u }) {
        std::vector<uint8_t> block(size, 0x11);
        store.writeBinary("ColorTable", block.data(), block.size());
        TColorTable table;
        EXPECT_FALSE(store.readBinary("ColorTable", table.Data(), TColorTable::Size())) << size;
        EXPECT_EQ(std::memcmp(table.Data(), defaults.Data(), TColorTable::Size()), 0) << size;
    }
}

TEST(TColorTable, OneTableForTheProgram)
{
    // Both calls must give the same object, or a colour changed in one place would not be seen in
    // another.
    EXPECT_EQ(&ColorTable(), &ColorTable());
    EXPECT_EQ(ColorTable().Color(19), 0x800000u);
}

} // namespace
