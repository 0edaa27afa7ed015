#include "study/research/studylock.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/unprivileged.h"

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

// The answer of a Take in a process of its own as the user nobody: 'h' held, 'e' held elsewhere,
// 'r' refused, 'u' unlocked, '?' when the child could not become that user.
char TakeAsNobody(const std::string& studyFile)
{
    const int code = testsupport::RunWithoutPrivileges([&] {
        TStudyLock lock;
        switch (lock.Take(studyFile)) {
        case TStudyLock::State::Held:
            return 'h';
        case TStudyLock::State::HeldElsewhere:
            return 'e';
        case TStudyLock::State::Refused:
            return 'r';
        case TStudyLock::State::Unlocked:
            return 'u';
        }
        return 'x';
    });
    return code < 0 || code == testsupport::CannotDropPrivileges ? '?' : static_cast<char>(code);
}

// A folder below /tmp that every user may reach and write, as a study folder a clinic shares.
class SharedFolder
{
public:
    SharedFolder()
    {
        char name[] = "/tmp/holter-lock-XXXXXX";
        if (::mkdtemp(name) != nullptr) {
            m_path = name;
            ::chmod(name, 0777);
        }
    }
    ~SharedFolder()
    {
        if (!m_path.empty())
            fs::remove_all(m_path);
    }
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Another user's program on a study of a shared folder: its lock file, 0644, cannot be opened for
// writing here, yet it tells held from free through a descriptor for reading. One that cannot be
// opened at all in a folder that can be written is no sign that nobody holds the study.
TEST_F(StudyLockTest, AnotherUsersLockFileTellsHeldFromFreeAndOneThatCannotBeOpenedRefuses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to run a second process as another user";
    SharedFolder shared;
    ASSERT_FALSE(shared.path().empty());
    const std::string study = shared.file("s.rsh");
    const std::string lockFile = TStudyLock::LockFileName(study);

    TStudyLock holder;
    ASSERT_EQ(holder.Take(study), TStudyLock::State::Held);
    ::chmod(lockFile.c_str(), 0644);
    EXPECT_EQ(TakeAsNobody(study), 'e') << "the other user's program holds the study";

    // A holder gone without letting go (a crash) leaves its file, and the next user takes it.
    holder.Release();
    const auto leaveLockFile = [&](mode_t mode) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, mode);
        ASSERT_GE(fd, 0);
        ::fchmod(fd, mode);
        ::close(fd);
    };
    leaveLockFile(0644);
    EXPECT_EQ(TakeAsNobody(study), 'h') << "a lock file left behind is taken over through a read-only descriptor";

    leaveLockFile(0600);
    EXPECT_EQ(TakeAsNobody(study), 'r') << "a lock file nobody else may read";
    EXPECT_TRUE(fs::exists(lockFile));

    // A folder nobody else can write takes no save: the study is refused, whether or not a lock
    // file there could be locked for reading. A folder that is not there yet holds no lock.
    fs::remove(lockFile);
    ::chmod(shared.path().c_str(), 0755);
    EXPECT_EQ(TakeAsNobody(study), 'r');
    EXPECT_FALSE(fs::exists(lockFile));
    leaveLockFile(0644);
    EXPECT_EQ(TakeAsNobody(study), 'r');
    EXPECT_EQ(TakeAsNobody(shared.file("absent/s.rsh")), 'u');
    EXPECT_EQ(TStudyLock::RefusalText(TStudyLock::Refusal::ReadOnlyFolder, study),
        "нет прав на запись в папку " + shared.path());
}

// The study's folder moved away and a copy of it put back under the old name, which another
// program then takes: the first holder's lock is no longer intact, letting it go leaves the other
// program's lock file in place, and taking the name again finds it held elsewhere. A lock file
// removed under a holder is taken anew by the same name.
TEST_F(StudyLockTest, ALockWhoseNameLeadsElsewhereIsNotIntactAndItsReleaseSparesTheNewName)
{
    TStudyLock first;
    ASSERT_EQ(first.Take(study), TStudyLock::State::Held);
    EXPECT_TRUE(first.Intact());
    fs::remove(folder / ".a.rsh.lock");
    EXPECT_FALSE(first.Intact());
    EXPECT_EQ(first.Take(study), TStudyLock::State::Held);
    EXPECT_TRUE(first.Intact());
    EXPECT_TRUE(fs::exists(folder / ".a.rsh.lock"));

    const fs::path moved = folder.string() + "-moved";
    fs::remove_all(moved);
    fs::rename(folder, moved);
    EXPECT_FALSE(first.Intact()) << "the name leads nowhere";
    fs::copy(moved, folder, fs::copy_options::recursive);
    EXPECT_FALSE(first.Intact()) << "the name leads to a copy";
    TStudyLock second;
    ASSERT_EQ(second.Take(study), TStudyLock::State::Held) << "the copy's lock is nobody's";

    first.Release();
    EXPECT_TRUE(fs::exists(folder / ".a.rsh.lock")) << "the other program's lock stays";
    EXPECT_TRUE(second.Intact());
    EXPECT_EQ(TStudyLock().Take(study), TStudyLock::State::HeldElsewhere);
    EXPECT_EQ(first.Take(study), TStudyLock::State::HeldElsewhere);
    EXPECT_EQ(first.Take((moved / "a.rsh").string()), TStudyLock::State::Held) << "the moved one's lock was let go";
    fs::remove_all(moved);
}

// A lock name that is not a plain file is never opened or followed: a link may lead into another
// study's lock (both programs would then hold "their" lock) or anywhere else. Every program,
// this one and another, is refused, and nothing the name leads to is touched.
TEST_F(StudyLockTest, ALockNameThatIsNotAPlainFileRefusesEveryProgram)
{
    const std::string lockFile = TStudyLock::LockFileName(study);
    const std::string elsewhere = (folder / "elsewhere").string();
    struct Case
    {
        const char* what;
        std::function<void()> plant;
        TStudyLock::Refusal why;
    };
    const Case cases[] = {
        { "a link to another file",
            [&] {
                std::ofstream(elsewhere) << "another study's lock";
                fs::create_symlink(elsewhere, lockFile);
            },
            TStudyLock::Refusal::Link },
        { "a link that leads nowhere", [&] { fs::create_symlink(elsewhere, lockFile); }, TStudyLock::Refusal::Link },
        { "a folder", [&] { fs::create_directory(lockFile); }, TStudyLock::Refusal::NotRegular },
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0644), 0); }, TStudyLock::Refusal::NotRegular },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lockFile);
        fs::remove_all(elsewhere);
        c.plant();
        const bool target = fs::exists(elsewhere);
        const auto targetTime = target ? fs::last_write_time(elsewhere) : fs::file_time_type {};

        TStudyLock lock;
        EXPECT_EQ(lock.Take(study), TStudyLock::State::Refused);
        EXPECT_EQ(lock.Why(), c.why);
        EXPECT_TRUE(lock.StudyFile().empty());
        EXPECT_FALSE(TStudyLock::RefusalText(lock.Why(), study).empty());

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TStudyLock other;
            ::_exit(other.Take(study) == TStudyLock::State::Refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second program is refused as well";

        lock.Release();
        EXPECT_TRUE(fs::is_symlink(lockFile) || fs::exists(lockFile)) << "the planted name stays";
        EXPECT_EQ(fs::exists(elsewhere), target);
        if (target) {
            EXPECT_EQ(fs::file_size(elsewhere), std::string("another study's lock").size());
            EXPECT_EQ(fs::last_write_time(elsewhere), targetTime);
        }
    }
}

} // namespace
