#include "core/tempfolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scopedenv.h"
#include "support/scratchfolder.h"

namespace {

namespace fs = std::filesystem;

class TempFolderTest : public ScratchFolderTest
{
protected:
    std::size_t entriesInBase() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }
};

TEST_F(TempFolderTest, CreatedOnFirstUsePrivateAndRemovedWithItsContent)
{
    std::string path;
    {
        core::TempFolder folder(m_dir.string());
        EXPECT_EQ(entriesInBase(), 0u) << "nothing is created before first use";

        path = folder.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(fs::path(path).parent_path(), m_dir);
        EXPECT_EQ(fs::path(path).filename().string().rfind("holter-", 0), 0u);
        EXPECT_EQ(folder.Path(), path);

        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        ASSERT_FALSE(folder.CreateFile("sig", ".dat").empty());
        fs::create_directories(fs::path(path) / "sub" / "deeper");
        std::ofstream(fs::path(path) / "sub" / "deeper" / "x.txt") << "x";
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(entriesInBase(), 0u);
}

TEST_F(TempFolderTest, CreatesEmptyFilesExclusivelyUnderUniqueNames)
{
    core::TempFolder folder(m_dir.string());
    const fs::path dir = folder.Path();
    // A file someone placed under the name that comes next is neither reused nor touched.
    std::ofstream(dir / "Remove_Me1.ecg") << "foreign";

    const std::string made = folder.CreateFile("Remove_Me", ".ecg");
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made, (dir / "Remove_Me1.ecg").string());
    EXPECT_EQ(fs::path(made).parent_path(), dir);
    const std::string name = fs::path(made).filename().string();
    EXPECT_EQ(name.rfind("Remove_Me", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".ecg");
    EXPECT_EQ(fs::file_size(made), 0u);
    std::ifstream foreign(dir / "Remove_Me1.ecg");
    std::string text;
    foreign >> text;
    EXPECT_EQ(text, "foreign");

    // A Cyrillic extension, as used by voice marks, and no extension at all.
    const std::string voice = folder.CreateFile("voice", ".wv\xD1\x81");
    EXPECT_EQ(fs::path(voice).extension().string(), ".wv\xD1\x81");
    EXPECT_FALSE(folder.CreateFile("plain", "").empty());
}

TEST_F(TempFolderTest, NamesDoNotCollideAcrossThreads)
{
    core::TempFolder folder(m_dir.string());
    constexpr int kThreads = 8;
    constexpr int kFiles = 100;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFiles; ++i)
                made[t].push_back(folder.CreateFile("page", ".png"));
        });
    for (std::thread& thread : threads)
        thread.join();

    std::set<std::string> names;
    for (const auto& list : made)
        for (const std::string& path : list) {
            EXPECT_FALSE(path.empty());
            names.insert(path);
        }
    EXPECT_EQ(names.size(), std::size_t(kThreads * kFiles));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), kThreads * kFiles);
}

TEST_F(TempFolderTest, RefusesNamePartsThatLeaveTheFolder)
{
    core::TempFolder folder(m_dir.string());
    for (const std::string& prefix : { std::string("../escape"), std::string("a/b"), std::string("x\0y", 3) }) {
        EXPECT_TRUE(folder.CreateFile(prefix, ".tmp").empty());
        EXPECT_EQ(folder.LastError(), EINVAL);
    }
    EXPECT_TRUE(folder.CreateFile("ok", "/../../x").empty());
    EXPECT_EQ(folder.LastError(), EINVAL);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 0);
}

TEST_F(TempFolderTest, UnusableBaseFolderFails)
{
    struct Case
    {
        std::string base;
        int error;
    };
    for (const Case& c :
        { Case { (m_dir / "missing").string(), ENOENT }, Case { "relative/base", EINVAL }, Case { "", EINVAL } }) {
        SCOPED_TRACE(c.base);
        core::TempFolder folder(c.base);
        EXPECT_TRUE(folder.Path().empty());
        EXPECT_EQ(folder.LastError(), c.error);
        EXPECT_TRUE(folder.CreateFile("x", ".tmp").empty());
    }
}

TEST_F(TempFolderTest, ForkedChildDoesNotRemoveTheParentsFolder)
{
    auto* folder = new core::TempFolder(m_dir.string());
    const std::string path = folder->Path();
    ASSERT_FALSE(path.empty());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        delete folder;
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(path));
    delete folder;
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(TempFolderTest, DefaultBaseComesFromTmpdirWhenUsable)
{
    const std::string base = m_dir.string();
    struct Case
    {
        const char* tmpdir;
        std::string expected;
    };
    for (const Case& c : { Case { base.c_str(), base }, Case { nullptr, "/tmp" }, Case { "relative", "/tmp" },
             Case { "/no/such/folder", "/tmp" }, Case { "", "/tmp" } }) {
        SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
        ScopedEnv env("TMPDIR", c.tmpdir);
        EXPECT_EQ(core::DefaultTempBase(), c.expected);
    }
}

TEST_F(TempFolderTest, ProcessFolderIsRemovedAtNormalExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path report = m_dir / "created.txt";
    const std::string base = m_dir.string();
    // The death-test child is a fresh run of this program, so its process-wide folder is made there.
    EXPECT_EXIT(
        {
            ::setenv("TMPDIR", base.c_str(), 1);
            std::ofstream(report) << core::ProcessTempFolder().Path();
            core::ProcessTempFolder().CreateFile("left", ".tmp");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(report);
    std::string created;
    std::getline(in, created);
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(fs::path(created).parent_path(), m_dir);
    EXPECT_FALSE(fs::exists(created));
}

} // namespace
