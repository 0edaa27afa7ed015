/*
 * Runs core::TempFolder and its helpers against real directories, processes and locks instead of
 * fakes. The fixture offers a scratch directory, m_dir, as the base, and the tests look at what
 * lies on disk while a folder object lives and again after it is destroyed, so the scope braces
 * and explicit deletes are part of what is tested. Folders of the Process kind sit one level
 * deeper than plain ones, in a root named after the user id. The tests with children depend on the
 * order of pipe reads, waits and calls of RemoveAbandonedTempFolders, since each call is judged by
 * the number of folders it removed.
 */
#include "core/tempfolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scopedenv.h"
#include "support/childtempfolder.h"
#include "support/scratchfolder.h"

namespace {

namespace fs = std::filesystem;

class TempFolderTest : public ScratchFolderTest
{
protected:
    // Counts direct entries only: a folder with a deep tree inside it still counts as one.
    std::size_t entriesInBase() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }
};

TEST_F(TempFolderTest, CreatedOnFirstUsePrivateAndRemovedWithItsContent)
{
    // Declared outside the block so that the path outlives the folder object and can be looked up
    // after its destructor has run.
    std::string path;
    {
        core::TempFolder folder(m_dir.string());
        EXPECT_EQ(entriesInBase(), 0u) << "nothing is created before first use";

        path = folder.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(fs::path(path).parent_path(), m_dir);
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with" and anything else gives npos.
        EXPECT_EQ(fs::path(path).filename().string().rfind("holter-", 0), 0u);
        EXPECT_EQ(folder.Path(), path);

        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // st_mode also carries the file type, so the mask keeps the permission bits alone: 0700 is
        // full access for the owner and none for group and others.
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        ASSERT_FALSE(folder.CreateFile("sig", ".dat").empty());
        // Content at several depths makes the destructor prove that it removes a whole tree; a
        // plain rmdir would fail on a folder that is not empty.
        fs::create_directories(fs::path(path) / "sub" / "deeper");
        std::ofstream(fs::path(path) / "sub" / "deeper" / "x.txt") << "x";
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(entriesInBase(), 0u);
}

TEST_F(TempFolderTest, CreatesEmptyFilesExclusivelyUnderUniqueNames)
{
    core::TempFolder folder(m_dir.string());
    // Asking for the path creates the folder, which has to exist before a foreign file can be
    // planted in it.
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
    // No path is asked for before the threads start, so their first calls also compete to create
    // the folder itself.
    core::TempFolder folder(m_dir.string());
    constexpr int kThreads = 8;
    constexpr int kFiles = 100;
    // Sized before the threads start: each thread appends to its own inner vector and the outer
    // one never moves, so the test needs no lock.
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run.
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
    // A set drops repeats, so 8 * 100 = 800 distinct names means that no two calls shared one. The
    // count on disk then shows that each name is a file in the same folder.
    EXPECT_EQ(names.size(), std::size_t(kThreads * kFiles));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), kThreads * kFiles);
}

TEST_F(TempFolderTest, RefusesNamePartsThatLeaveTheFolder)
{
    core::TempFolder folder(m_dir.string());
    // The length 3 keeps the embedded null in the string; built from the literal alone it would
    // end at "x" and be an ordinary name.
    for (const std::string& prefix : { std::string("../escape"), std::string("a/b"), std::string("x\0y", 3) }) {
        EXPECT_TRUE(folder.CreateFile(prefix, ".tmp").empty());
        EXPECT_EQ(folder.LastError(), EINVAL);
    }
    EXPECT_TRUE(folder.CreateFile("ok", "/../../x").empty());
    EXPECT_EQ(folder.LastError(), EINVAL);
    // A refused name leaves nothing behind, not even an empty file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 0);
}

TEST_F(TempFolderTest, UnusableBaseFolderFails)
{
    struct Case
    {
        std::string base;
        int error;
    };
    // An absolute path that does not exist reports the system's ENOENT, while a relative or empty
    // base is refused as an invalid argument.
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
    // On the heap, so that parent and child can each run the destructor at a chosen moment on
    // their own copy of the object.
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
    // Waiting first ensures that the child's delete is over before the folder is looked for.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(path));
    delete folder;
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(TempFolderTest, DefaultBaseComesFromTmpdirWhenUsable)
{
    // Kept in a named string because the first case holds a bare pointer into it.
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
    const std::string created
        = testsupport::ChildProcessTempFolder(m_dir, [] { core::ProcessTempFolder().CreateFile("left", ".tmp"); });
    // Without this check an empty path would pass the last expectation for nothing, since it never
    // exists.
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(fs::path(created).parent_path(), m_dir / ("holter." + std::to_string(::getuid())));
    EXPECT_FALSE(fs::exists(created));
}

// Whether another process could take the lock of `folder` now.
bool lockFree(const std::string& folder)
{
    // The lock is tried without waiting, and closing the descriptor gives it up again, so asking
    // does not leave the folder locked. A folder that cannot be opened counts as not free.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A lock of a second open file counts as another process's.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST_F(TempFolderTest, AProcessFolderLivesInTheUsersPrivateRootAndIsLockedWhileInUse)
{
    const fs::path root = m_dir / ("holter." + std::to_string(::getuid()));
    std::string path;
    {
        core::TempFolder folder(m_dir.string(), core::TempFolderKind::Process);
        path = folder.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(fs::path(path).parent_path(), root);
        // The name starts with the process id: process 4321 gets a folder beginning with "p4321-".
        EXPECT_EQ(fs::path(path).filename().string().rfind("p" + std::to_string(::getpid()) + "-", 0), 0u);
        struct stat st
        {
        };
        // lstat looks at the root itself; stat would follow a link and report the mode of its
        // target.
        ASSERT_EQ(::lstat(root.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_FALSE(lockFree(path));
        EXPECT_EQ(core::RemoveAbandonedTempFolders(m_dir.string()), 0) << "this process's own";
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
    // It must be empty as well, because fs::remove below deletes a directory only when nothing is
    // in it and throws otherwise.
    EXPECT_TRUE(fs::exists(root)) << "the root stays for the next run";

    // A root that is not the user's private folder is not used: the folder goes under the base.
    fs::remove(root);
    fs::create_directories(m_dir / "elsewhere");
    fs::create_directory_symlink(m_dir / "elsewhere", root);
    core::TempFolder folder(m_dir.string(), core::TempFolderKind::Process);
    EXPECT_EQ(fs::path(folder.Path()).parent_path(), m_dir);
    // Creating the folder through the link would have left an entry here.
    EXPECT_TRUE(fs::is_empty(m_dir / "elsewhere"));
}

// A run started while other runs of the same user come and go: it removes the folder of a run that
// was killed and nothing else, not what a link in it points to, not a running program's folder,
// not what is not a program's folder, and nothing at all when the root is not the user's own.
TEST_F(TempFolderTest, AtAStartTheFoldersOfKilledRunsGoAndNothingElse)
{
    const fs::path root = m_dir / ("holter." + std::to_string(::getuid()));
    fs::create_directories(m_dir / "outside" / "inner");
    std::ofstream(m_dir / "outside" / "kept.txt") << "patient";
    std::ofstream(m_dir / "outside" / "inner" / "deep.txt") << "patient";

    // A run that was killed with a study unpacked and links out of its folder; it tells its folder.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        // SIGKILL below ends the child without running this object's destructor, so the folder
        // stays on disk while the kernel releases the lock.
        core::TempFolder folder(m_dir.string(), core::TempFolderKind::Process);
        const std::string path = folder.Path();
        fs::create_directories(fs::path(path) / "zip-1");
        std::ofstream(fs::path(path) / "zip-1" / "study.ecg") << "signal";
        std::error_code error;
        fs::create_symlink(m_dir / "outside" / "kept.txt", fs::path(path) / "link.txt", error);
        fs::create_directory_symlink(m_dir / "outside", fs::path(path) / "zip-1" / "folder", error);
        (void)!::write(report[1], path.data(), path.size());
        ::raise(SIGKILL);
    }
    ::close(report[1]);
    // Blocks until the child has written its path. If the child dies first, the read meets the end
    // of the pipe and gives an empty string, but only because the parent has closed its own write
    // end.
    const auto readPath = [](int fd) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    };
    const std::string killedFolder = readPath(report[0]);
    // Once the child has been waited for, its descriptors and locks are gone, so its folder counts
    // as abandoned below.
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
    ASSERT_TRUE(fs::exists(fs::path(killedFolder) / "zip-1" / "study.ecg"));

    // A run still going, and this one.
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        // Its own copy of the stop pipe's write end would keep it waiting for ever.
        ::close(stop[1]);
        core::TempFolder folder(m_dir.string(), core::TempFolderKind::Process);
        const std::string path = folder.Path();
        folder.CreateFile("report", ".pdf");
        (void)!::write(report[1], path.data(), path.size());
        char byte = 0;
        (void)!::read(stop[0], &byte, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(stop[0]);
    // Getting the path also proves that the child has made its folder before the clean-up is
    // tried.
    const std::string runningFolder = readPath(report[0]);
    ASSERT_FALSE(runningFolder.empty());
    core::TempFolder own(m_dir.string(), core::TempFolderKind::Process);
    ASSERT_FALSE(own.CreateFile("mine", ".tmp").empty());

    // What is not a program's folder, though its name may look so.
    const std::string gone = "p" + std::to_string(killed);
    // Three of the four names carry the dead process's id, so only their kind or form can protect
    // them: a plain file, a wrong first letter, a name without a suffix and a link.
    std::ofstream(root / (gone + "-notes1")) << "x";
    fs::create_directories(root / "q123-abcdef");
    fs::create_directories(root / gone);
    std::error_code error;
    fs::create_directory_symlink(m_dir / "outside", root / (gone + "-linked"), error);

    // Seven entries lie in the root here: the killed, running and own folders and the four decoys.
    // Only the killed one may go.
    EXPECT_EQ(core::RemoveAbandonedTempFolders(m_dir.string()), 1);
    // symlink_status does not follow links, so a link counts as present whatever has become of its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(killedFolder)));
    EXPECT_TRUE(fs::exists(runningFolder));
    EXPECT_TRUE(fs::exists(own.Path()));
    for (const std::string& name : { gone + "-notes1", std::string("q123-abcdef"), gone, gone + "-linked" })
        EXPECT_TRUE(fs::exists(fs::symlink_status(root / name))) << name;
    EXPECT_TRUE(fs::exists(m_dir / "outside" / "kept.txt"));
    EXPECT_TRUE(fs::exists(m_dir / "outside" / "inner" / "deep.txt"));

    // The running one ends without its clean-up: the next start removes its folder.
    ::close(stop[1]);
    // Closing the pipe ends the child's read, and it leaves through _exit without a destructor.
    // Its lock is certainly gone only after this wait.
    ASSERT_EQ(::waitpid(running, nullptr, 0), running);
    ASSERT_TRUE(fs::exists(runningFolder));
    EXPECT_EQ(core::RemoveAbandonedTempFolders(m_dir.string()), 1);
    EXPECT_FALSE(fs::exists(runningFolder));
    EXPECT_TRUE(fs::exists(own.Path()));

    // A root open to others is nobody's to clear.
    fs::create_directories(root / (gone + "-abcdef"));
    // The mode goes from 0700 to 0750. Taking the bits away again lets the same folder be removed,
    // which shows that the mode alone held the clean-up back.
    fs::permissions(root, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    EXPECT_EQ(core::RemoveAbandonedTempFolders(m_dir.string()), 0);
    EXPECT_TRUE(fs::exists(root / (gone + "-abcdef")));
    fs::permissions(root, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::remove);
    EXPECT_EQ(core::RemoveAbandonedTempFolders(m_dir.string()), 1);
}

} // namespace
