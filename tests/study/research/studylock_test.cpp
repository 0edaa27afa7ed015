#include "study/research/studylock.h"

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class StudyLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::current_path() / "studylock";
        fs::remove_all(folder);
        fs::create_directories(folder);
        study = (folder / "a.rsh").string();
    }
    fs::path folder;
    std::string study;
};

TEST_F(StudyLockTest, OneHolderAtATimeAndTheFileGoesWithTheLock)
{
    TStudyLock first;
    TStudyLock second;
    EXPECT_EQ(first.Take(study), TStudyLock::State::Held);
    EXPECT_EQ(first.Take(study), TStudyLock::State::Held) << "the same study again keeps it";
    EXPECT_TRUE(fs::exists(folder / ".a.rsh.lock"));
    EXPECT_EQ(second.Take(study), TStudyLock::State::HeldElsewhere);
    EXPECT_TRUE(second.StudyFile().empty());
    // Another study releases the first one's lock.
    EXPECT_EQ(first.Take((folder / "b.rsh").string()), TStudyLock::State::Held);
    EXPECT_EQ(second.Take(study), TStudyLock::State::Held);
    second.Release();
    EXPECT_FALSE(fs::exists(folder / ".a.rsh.lock"));
    first.Release();
    EXPECT_TRUE(fs::is_empty(folder));
}

// A program that ends without letting go (a crash) keeps nobody out: the lock ends with it.
TEST_F(StudyLockTest, TheLockOfAGoneProgramIsTakenOver)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TStudyLock lock;
        _exit(lock.Take(study) == TStudyLock::State::Held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(folder / ".a.rsh.lock")) << "the file stays behind";
    TStudyLock lock;
    EXPECT_EQ(lock.Take(study), TStudyLock::State::Held);
}

TEST_F(StudyLockTest, AFolderThatCannotBeWrittenHasNoLock)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    TStudyLock lock;
    EXPECT_EQ(lock.Take(study), TStudyLock::State::Unlocked);
    fs::permissions(folder, fs::perms::owner_all);
}

} // namespace
