/*
 * Runs the program's start-up and exit against temporary settings and data folders, then looks at
 * what changed in memory and on disk. A test first stores preferences, then builds TInitGlobals
 * from a context and a set of hooks, and leaves the scope to trigger the exit work. The hooks both
 * replace outside parts, such as the system version, and record when they were called. The last
 * two tests check the byte layout of MakeEmiasInitBlock and the process-wide object behind
 * InitGlobals().
 */
#include "foundation/initglobals.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/loaders/emiaswrapper.h"
#include "foundation/percentiles.h"
#include "foundation/programlog.h"
#include "core/bytes.h"
#include "core/registry.h"
#include "support/settingsfile.h"

namespace fs = std::filesystem;

namespace {

// Holds the objects that start-up fills. They live in the fixture, so a test can still read them
// after TInitGlobals is gone, and they keep their values between two runs in one test unless it
// resets them.
class InitGlobalsTest : public SettingsFileTest
{
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        fs::create_directories(path("bin"));
        fs::create_directories(path("common"));
        m_where.commonAppDataFolder = path("common") + "/";
        m_where.programFile = path("bin/holter");
    }

    // The name "holter" passed here has to match the one dataFile() builds, or start-up would look
    // for another file than the one a test planted.
    TGlobalsContext context()
    {
        return TGlobalsContext { *m_store, m_settings, m_defaults, m_percentiles, m_emias, m_where, "holter" };
    }

    // Stores values before start-up reads them. A failed ASSERT_TRUE leaves just this helper, so
    // the test itself goes on without the stored values.
    void preference(const std::function<void(TSettingsStore&)>& write)
    {
        ASSERT_TRUE(m_store->openSection("Preference", true));
        write(*m_store);
        m_store->closeSection();
    }

    std::string dataFile(const std::string& extension) const
    {
        return m_where.commonAppDataFolder + std::string(kProgramDataSubfolder) + "holter" + extension;
    }

    // Call this while or after a TInitGlobals has run, because DataPath is filled by start-up. The
    // unnamed stream closes at the end of its own statement, so no later write can replace the
    // time set next.
    std::string preFile(const std::string& name, int ageHours)
    {
        const std::string p = m_settings.DataPath + name;
        std::ofstream(p) << "QOR Prepare Data File";
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(ageHours));
        return p;
    }

    DataFileLocations m_where;
    TAppSettings m_settings;
    TDefaults m_defaults;
    TPercentiles m_percentiles;
    TEmiasWrapper m_emias;
};

} // namespace

TEST_F(InitGlobalsTest, StartUpRunsInItsOrder)
{
    // Stored without a trailing slash; the settings hook below expects start-up to have added one.
    const std::string data = path("studies");
    preference([&](TSettingsStore& s) {
        s.writeString("DataPath", data);
        // The stored list goes by place and holds kinds, while FindOrder receives the inverse,
        // indexed by kind with places from one. 0x81 in slot 0 therefore gives positions[1] = 1,
        // and 0x80 in slot 1 gives positions[0] = 2.
        const uint8_t order[4] = { 0x81, 0x80, 0x82, 0x83 };
        s.writeBinary("QueryOrder", order, sizeof order);
        s.writeInt("DayFreq", 20);
    });
    // An output stream does not create folders, so the program's subfolder must exist before the
    // table is written.
    fs::create_directories(fs::path(dataFile(".pct")).parent_path());
    {
        // One record's length of zeros is enough for Count() to become 1 in the hook below.
        const std::vector<uint8_t> record(kPercentileRecordSize, 0);
        std::ofstream out(dataFile(".pct"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }

    // Declared ahead of the globals because the hooks capture these by reference and must not
    // outlive them.
    std::vector<std::string> steps;
    std::array<uint8_t, 4> positions {};
    TStartupHooks hooks;
    hooks.LoadCursors = [&] { steps.push_back("cursors"); };
    hooks.AfterSettingsLoaded.push_back([&] {
        // The settings, the profile companions and the percentile tables are in place already.
        EXPECT_EQ(m_settings.DataPath, data + "/");
        EXPECT_EQ(m_defaults.DayFreq, 20);
        EXPECT_EQ(m_percentiles.Count(), 1);
        steps.push_back("settings source");
    });
    hooks.FindOrder = [&](const std::array<uint8_t, 4>& p) {
        positions = p;
        steps.push_back("link order");
    };
    {
        TInitGlobals globals(context(), hooks);
        EXPECT_EQ(steps, (std::vector<std::string> { "cursors", "settings source", "link order" }));
        // Kind 0 second, kind 1 first, kind 2 third, kind 3 fourth.
        EXPECT_EQ(positions, (std::array<uint8_t, 4> { 2, 1, 3, 4 }));
        EXPECT_EQ(m_settings.Amplitudes, (std::vector<int> { 5, 10, 20 }));
        EXPECT_FALSE(globals.Updater().IsLoaded());
        EXPECT_EQ(m_emias.Module(), nullptr); // no health-service library ships
    }
    EXPECT_TRUE(m_settings.Amplitudes.empty()); // freed at exit
}

// Three runs cover the rule: version 5.1 with nothing stored gives false, the same version with a
// stored true gives true, and the real system version also gives true.
TEST_F(InitGlobalsTest, OlderSystemsTurnTheFastSearchOffUnlessStored)
{
    TStartupHooks hooks;
    hooks.OsVersion = [](TOsVersionInfo& info) {
        info.MajorVersion = 5;
        info.MinorVersion = 1;
        return true;
    };
    {
        TInitGlobals globals(context(), hooks);
        EXPECT_FALSE(m_settings.FastBtInquiry);
    }
    // A fresh object keeps the false left by the first run from being mistaken for a result of the
    // second.
    m_settings = TAppSettings {};
    preference([](TSettingsStore& s) { s.writeBool("FastBtInquiry", true); });
    {
        TInitGlobals globals(context(), hooks);
        EXPECT_TRUE(m_settings.FastBtInquiry);
    }
    m_settings = TAppSettings {};
    hooks.OsVersion = {};
    {
        TInitGlobals globals(context(), hooks); // this system reports 6 or more
        EXPECT_TRUE(m_settings.FastBtInquiry);
    }
}

TEST_F(InitGlobalsTest, ExitDeletesRegisteredFilesAndOnlyOutdatedPreparationFiles)
{
    const std::string data = path("studies");
    preference([&](TSettingsStore& s) {
        s.writeString("DataPath", data);
        s.writeInt("DeleteAge", 7);
    });
    const std::string tempA = writeFile("a.tmp", std::vector<uint8_t> { 1 });
    const std::string tempB = writeFile("b.tmp", std::vector<uint8_t> { 2 });
    std::vector<std::string> asked;
    TStartupHooks hooks;
    // Notes each name it is asked about, so the test can also tell which files never got this far.
    // rfind with position 0 matches "foreign" only at the start of the name.
    hooks.IsPreparationFile = [&](const std::string& p) {
        asked.push_back(fs::path(p).filename().string());
        return fs::path(p).filename().string().rfind("foreign", 0) != 0;
    };
    std::string old, sevenDays, fresh, foreign, notPre;
    {
        TInitGlobals globals(context(), hooks);
        // Age counts in whole days and must exceed DeleteAge. 8 * 24 + 1 = 193 hours make 8 days,
        // more than 7, so this file goes; 7 * 24 + 1 = 169 hours make 7 days and the next one
        // stays. The extra hour keeps both clear of a day boundary while the test runs.
        old = preFile("5-{20250101-1000}.pre", 8 * 24 + 1);
        sevenDays = preFile("5-{20250102-1000}.pre", 7 * 24 + 1);
        fresh = preFile("5-{20250103-1000}.pre", 1);
        foreign = preFile("foreign.pre", 30 * 24);
        notPre = preFile("study.rsh", 30 * 24);
        globals.AddTempFile(tempA);
        globals.AddTempFile(tempB);
        globals.AddTempFile(tempA); // twice: the second deletion fails silently
    }
    EXPECT_FALSE(fs::exists(tempA));
    EXPECT_FALSE(fs::exists(tempB));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(sevenDays)); // exactly 7 whole days stays
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(foreign)); // not accepted as a preparation file
    EXPECT_TRUE(fs::exists(notPre));
    // A file without the .pre extension is passed over before the predicate is consulted.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "study.rsh"), 0);
}

// The file is 100 days old and the first predicate accepts everything, so age or name cannot be
// what saves it.
TEST_F(InitGlobalsTest, CleanUpNeedsAutoDeleteAndThePredicate)
{
    const std::string data = path("studies");
    preference([&](TSettingsStore& s) {
        s.writeString("DataPath", data);
        s.writeBool("AutoDelete", false);
    });
    std::string old;
    {
        TStartupHooks hooks;
        hooks.IsPreparationFile = [](const std::string&) { return true; };
        TInitGlobals globals(context(), hooks);
        old = preFile("x.pre", 100 * 24);
    }
    EXPECT_TRUE(fs::exists(old));
    {
        // The clean-up is called directly here as well as being left to the exit.
        TInitGlobals globals(context(), TStartupHooks {}); // no predicate: nothing is deleted
        globals.CleanOldPreparationFiles();
    }
    EXPECT_TRUE(fs::exists(old));
}

TEST(EmiasInitBlockLayout, FieldsAtTheirOffsets)
{
    const EmiasInitBlock block
        = MakeEmiasInitBlock(0x01020304, "/home/врач/.local/share/qorvantis/HolterQor/", "/var/log/", 3);
    // The reader moves on field by field, so a field of the wrong size would shift all that
    // follow. The fields start at bytes 0, 4, 264, 524 and 528, and remaining() of zero fixes the
    // whole block at 532 bytes.
    core::ByteReader in(block);
    EXPECT_EQ(in.u32("id"), 0x01020304u);
    EXPECT_EQ(in.text(260, "data"), "/home/врач/.local/share/qorvantis/HolterQor/");
    EXPECT_EQ(in.text(260, "log"), "/var/log/");
    EXPECT_EQ(in.i32("level"), 3);
    EXPECT_EQ(in.u32("zero"), 0u);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.remaining(), 0u);
    // A path that cannot keep its terminating zero is left out rather than cut into another path.
    const EmiasInitBlock longPath = MakeEmiasInitBlock(1, std::string(260, 'a'), "", 0);
    EXPECT_EQ(longPath[4], 0);
}

// InitGlobals() is non-null just while the ProgramGlobals object lives. The hook counts start-ups,
// which shows that the repeated GlobalsStartup call does not run the sequence again.
TEST(ProgramGlobalsRun, StartAndStopWithTheProcessObjects)
{
    int orders = 0;
    TStartupHooks hooks;
    hooks.FindOrder = [&](const std::array<uint8_t, 4>&) { ++orders; };
    {
        ProgramGlobals globals(hooks);
        ASSERT_NE(InitGlobals(), nullptr);
        EXPECT_EQ(orders, 1);
        EXPECT_GE(RecogLibraryVersion(), 3);
        EXPECT_GE(RhythmLibraryVersion(), 1);
        GlobalsStartup(hooks); // a second start-up does nothing
        EXPECT_EQ(orders, 1);
        const std::string temp = fs::absolute("registered.tmp").string();
        std::ofstream(temp) << "x";
        RegisterTempFile(temp);
    }
    EXPECT_EQ(InitGlobals(), nullptr);
    EXPECT_FALSE(fs::exists(fs::absolute("registered.tmp")));
    RegisterTempFile("/nowhere"); // without globals: ignored
}
