/*
 * Checks how stored display codes become centimetres, millimetres and colours, and where the
 * program looks for its data files. Code tests run through tables that include values outside the
 * known range, since such codes must still give a usable result. Path tests pass in their own
 * locations, so they work in a scratch folder and can leave a location empty. The file name comes
 * from the program's name with another extension, and the create flag decides whether the data
 * folder is made or merely looked for.
 */
#include "foundation/datapaths.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/dynlib.h"

namespace {

namespace fs = std::filesystem;

TEST(DisplayCodes, ScreenSize)
{
    // Codes 0 to 7 have sizes of their own, and larger ones give 42. A negative code is a size in
    // inches: -15 is 38.1 cm and gives 38. INT_MIN cannot be negated in an int and its size would
    // not fit, so the result stops at INT_MAX.
    const std::pair<int, int> cases[] = {
        { 0, 36 },
        { 1, 37 },
        { 2, 42 },
        { 3, 43 },
        { 4, 49 },
        { 5, 50 },
        { 6, 54 },
        { 7, 55 },
        { 8, 42 },
        { 1000, 42 },
        { INT_MAX, 42 },
        // Inches: -17 x 2.54 = 43.18; -22 -> 55.88; -25 -> 63.5 exactly, rounded up; -1 -> 2.54.
        { -17, 43 },
        { -22, 56 },
        { -25, 64 },
        { -1, 3 },
        { -15, 38 },
        { INT_MIN, INT_MAX },
    };
    for (const auto& [code, cm] : cases)
        EXPECT_EQ(ScreenSizeCm(code), cm) << code;
}

TEST(DisplayCodes, AmplitudeAndSpeed)
{
    // Unknown codes, negative ones included, give the same 10 mm as code 1.
    const std::pair<int, int> amplitudes[] = { { 0, 5 }, { 1, 10 }, { 2, 15 }, { 3, 20 }, { 7, 10 }, { -1, 10 } };
    for (const auto& [code, mm] : amplitudes)
        EXPECT_EQ(AmplitudeCodeToMm(code), mm) << code;
    // Tenths of a millimetre keep 12.5 as the whole number 125. Unknown codes give the 250 of code
    // 1.
    const std::pair<int, int> speeds[]
        = { { 0, 125 }, { 1, 250 }, { 2, 500 }, { 3, 750 }, { 4, 1000 }, { 5, 250 }, { -1, 250 } };
    for (const auto& [code, tenths] : speeds)
        EXPECT_EQ(SpeedCodeToTenthMm(code), tenths) << code;
}

TEST(DisplayCodes, QuantumColors)
{
    TColorTable table;
    for (int i = 0; i < TColorTable::kCount; ++i)
        table.SetColor(i, 1000 + i);
    // A low word of 1 gives entry 38 whatever the high word is, so 0x00050001 gives 38. Otherwise
    // the high word decides: 0 and 1 give 39, 2 to 4 give 40 to 42, and anything larger gives 43.
    const std::pair<uint32_t, int> cases[] = {
        { 0x00030000, 41 },
        { 0x00050001, 38 },
        { 0x00060000, 43 },
        { 0x00000001, 38 },
        { 0xFFFF0001, 38 },
        { 0x00020000, 40 },
        { 0x00040000, 42 },
        { 0x0004FFFF, 42 },
        { 0x00050000, 43 },
        { 0x00010000, 39 },
        { 0x00000000, 39 },
        { 0x00000002, 39 },
        { 0x00020005, 40 },
        { 0xFFFFFFFF, 43 },
    };
    for (const auto& [code, entry] : cases)
        EXPECT_EQ(QuantumColor(code, table), static_cast<TColor>(1000 + entry)) << std::hex << code;
    // Without a table argument the colours come from the table shared by the program.
    EXPECT_EQ(QuantumColor(0x00030000), ColorTable().Color(41));
}

class CommonDataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::absolute("datapaths-tests");
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "bin");
        m_where.commonAppDataFolder = (m_dir / "data").string() + "/";
        // The program file itself is not created; only its name matters to these lookups.
        m_where.programFile = (m_dir / "bin" / "holter").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string dataFolder() const { return (m_dir / "data/qorvantis/HolterQor").string() + "/"; }
    std::string besideProgram(const char* ext) const { return (m_dir / "bin" / "holter").string() + ext; }

    fs::path m_dir;
    DataFileLocations m_where;
};

TEST_F(CommonDataFileTest, CreateGivesTheDataFolder)
{
    EXPECT_EQ(ProgramDataFolder(m_where, false), dataFolder());
    // Asking for the folder without the create flag only composes its name.
    EXPECT_FALSE(fs::exists(dataFolder()));
    EXPECT_EQ(CommonDataFileName(".pfa", true, m_where), dataFolder() + "holter.pfa");
    EXPECT_TRUE(fs::is_directory(dataFolder()));
}

TEST_F(CommonDataFileTest, ReadingPrefersTheDataFolderThenThePlaceBesideTheProgram)
{
    // Nowhere: the name beside the program, and nothing is created.
    EXPECT_EQ(CommonDataFileName(".pct", false, m_where), besideProgram(".pct"));
    EXPECT_FALSE(fs::exists(m_dir / "data"));

    // Only beside the program.
    std::ofstream(besideProgram(".pct")) << "x";
    EXPECT_EQ(CommonDataFileName(".pct", false, m_where), besideProgram(".pct"));

    // In the data folder as well: that one wins.
    fs::create_directories(dataFolder());
    std::ofstream(dataFolder() + "holter.pct") << "x";
    EXPECT_EQ(CommonDataFileName(".pct", false, m_where), dataFolder() + "holter.pct");
    // A folder of that name is no data file.
    fs::create_directories(dataFolder() + "holter.pfx");
    EXPECT_EQ(CommonDataFileName(".pfx", false, m_where), besideProgram(".pfx"));
}

TEST_F(CommonDataFileTest, WithoutCommonFolderTheProgramFolderServes)
{
    m_where.commonAppDataFolder.clear();
    // With no common folder there is nothing to create, even with the flag set, and the empty
    // result sends the lookup to the program's folder.
    EXPECT_EQ(ProgramDataFolder(m_where, true), "");
    EXPECT_EQ(CommonDataFileName(".pfa", true, m_where), besideProgram(".pfa"));
    EXPECT_EQ(CommonDataFileName(".pfa", false, m_where), besideProgram(".pfa"));

    m_where.programFile = (m_dir / "bin" / "Holter.exe").string();
    // An extension on the program's name is replaced, not added to: Holter.exe gives Holter.tpl.
    EXPECT_EQ(CommonDataFileName(".tpl", false, m_where), (m_dir / "bin" / "Holter.tpl").string());

    m_where.programFile.clear();
    // With neither location known the result is empty, not a bare ".pfa".
    EXPECT_EQ(CommonDataFileName(".pfa", true, m_where), "");
}

TEST(CommonDataFile, ProcessLocations)
{
    const DataFileLocations where = ProcessDataFileLocations();
    EXPECT_EQ(fs::path(where.programFile).parent_path().string(), core::ProgramFolder());
    EXPECT_TRUE(fs::is_regular_file(where.programFile));
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        EXPECT_EQ(where.commonAppDataFolder, std::string(data) + "/");
        EXPECT_EQ(ProgramDataFolder(false), std::string(data) + "/qorvantis/HolterQor/");
    }
    // Nothing of this name exists: the name beside the program.
    EXPECT_EQ(CommonDataFileName(".nosuchdata", false), where.programFile + ".nosuchdata");
}

} // namespace
