#include "support/testdata.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"

namespace {

using testsupport::CheckTestData;

// CTest's "testdata": the tests that read the recordings only skip without them, so the run
// itself says whether they were there: skipped outside CI, a failure under CI.
TEST(TestData, TheRecordingsAreThere)
{
    const testsupport::TestDataCheck check = CheckTestData();
    if (check.Present)
        return;
    if (check.Fails)
        FAIL() << check.Message;
    GTEST_SKIP() << check.Message;
}

class TestDataFolder : public ScratchFolderTest
{
protected:
    void touch(const std::string& name)
    {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::ofstream(path(name)) << "x";
    }
};

TEST_F(TestDataFolder, AMissingFolderFailsUnderCiAndIsNamedToBeSet)
{
    const std::string missing = path("nowhere");
    for (const bool ci : { false, true }) {
        const testsupport::TestDataCheck check = CheckTestData(missing, ci);
        EXPECT_FALSE(check.Present);
        EXPECT_EQ(check.Fails, ci);
        EXPECT_NE(check.Message.find(missing), std::string::npos) << check.Message;
        EXPECT_NE(check.Message.find("HOLTER_TESTDATA"), std::string::npos) << check.Message;
        EXPECT_NE(check.Message.find("../shared/testdata"), std::string::npos) << check.Message;
    }
    const testsupport::TestDataCheck unset = CheckTestData("", true);
    EXPECT_FALSE(unset.Present);
    EXPECT_TRUE(unset.Fails);
}

TEST_F(TestDataFolder, AFolderCountsOnlyWithEveryCollectionInIt)
{
    const std::string root = path("testdata");
    const char* parts[] = { "README.txt", "mitdb/RECORDS", "wfdb/README.txt", "edf/README.txt" };
    for (const char* part : parts) {
        EXPECT_FALSE(CheckTestData(root, true).Present) << "before " << part;
        touch(std::string("testdata/") + part);
    }
    const testsupport::TestDataCheck check = CheckTestData(root, true);
    EXPECT_TRUE(check.Present);
    EXPECT_FALSE(check.Fails);
    EXPECT_TRUE(check.Message.empty());
}

TEST(TestData, PathsLieInTheFolderTheTestsAreGiven)
{
    // The test program's main names the folder beside the checkout when nothing else does.
    const char* root = std::getenv("HOLTER_TESTDATA");
    ASSERT_NE(root, nullptr);
    if (CheckTestData(root, false).Present)
        EXPECT_EQ(TestDataPath("mitdb/100.hea"), std::string(root) + "/mitdb/100.hea");
    else
        EXPECT_EQ(TestDataPath("mitdb/100.hea"), "");
}

TEST_F(TestDataFolder, AFolderWithoutTheRecordingsGivesNoPaths)
{
    // A clone without the shared folder beside it: the tests that read recordings must skip,
    // not fail on a path that leads nowhere.
    const char* before = std::getenv("HOLTER_TESTDATA");
    const std::string saved = before == nullptr ? std::string() : before;
    setenv("HOLTER_TESTDATA", path("").c_str(), 1);
    const std::string path = TestDataPath("mitdb/100.hea");
    setenv("HOLTER_TESTDATA", saved.c_str(), 1);
    EXPECT_EQ(path, "");
}

} // namespace
