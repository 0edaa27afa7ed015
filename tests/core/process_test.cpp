/*
 * Runs small system programs through Process and checks how their end is reported. A test starts a
 * child, waits for it or kills it, and then reads the exit code, the terminating signal and any
 * captured output. Other cases check what surrounds the child: how its program is looked up, its
 * working folder, its standard input, inherited descriptors and signal dispositions, and whether
 * processes are left behind.
 */
#include "core/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Replaces PATH for the lifetime of the object. The old value is copied before setenv runs, and a
// null from getenv becomes an empty string because std::string cannot be built from null.
class ScopedPath
{
public:
    explicit ScopedPath(const std::string& value)
        : m_old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

// A process that was killed lingers as a zombie until its parent (here: init) reaps it.
bool processIsGone(pid_t pid)
{
    // 500 attempts with 10 ms between them give the process about five seconds to disappear.
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!stat || !std::getline(stat, line))
            return true;
        // The program name stands in parentheses and may itself contain them, so the last one
        // counts. In "123 (sleep) Z" it is at index 10 and the state letter two further, at 12.
        const std::size_t paren = line.rfind(')');
        if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Process, ReportsExitCodes)
{
    struct Case
    {
        std::string program;
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Bare names have to be found through PATH, the absolute ones are not searched for; 255 is the
    // largest status an exit can carry.
    const std::vector<Case> cases = {
        { "true", {}, 0 },
        { "false", {}, 1 },
        { "sh", { "-c", "exit 7" }, 7 },
        { "/bin/sh", { "-c", "exit 255" }, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        core::Process process;
        ASSERT_TRUE(process.Start(c.program, c.arguments)) << process.LastError();
        ASSERT_TRUE(process.Wait(-1));
        EXPECT_TRUE(process.Finished());
        EXPECT_FALSE(process.IsRunning());
        EXPECT_EQ(process.ExitCode(), c.exitCode);
        EXPECT_EQ(process.TermSignal(), 0);
        EXPECT_TRUE(process.Wait(0)) << "waiting again on an ended process answers at once";
    }
}

TEST(Process, ArgumentsReachTheProgramUntouched)
{
    // The first argument is printf's format, which printf reuses for each remaining argument, so
    // they come out one per line, the empty one included. A shell in between would expand or split
    // several of them.
    const std::vector<std::string> arguments = { "%s\n", "two words", "it's \"quoted\"", "$HOME", "; rm -rf x", "*", "",
        "\xD0\x9F\xD0\xB0\xD1\x86\xD0\xB8\xD0\xB5\xD0\xBD\xD1\x82" };
    core::Process process;
    ASSERT_TRUE(process.Start("printf", arguments, {}, true));
    ASSERT_TRUE(process.Wait(-1));
    EXPECT_EQ(process.ExitCode(), 0);
    std::string expected;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        expected += arguments[i] + "\n";
    EXPECT_EQ(process.Output(), expected);
    EXPECT_FALSE(process.OutputTruncated());
}

TEST(Process, CapturesLargeOutputWithoutBlockingTheChild)
{
    core::Process process;
    // Three million bytes are far more than a pipe holds, so the child can finish only if the
    // output is drained while waiting.
    ASSERT_TRUE(process.Start("head", { "-c", "3000000", "/dev/zero" }, {}, true));
    ASSERT_TRUE(process.Wait(-1));
    EXPECT_EQ(process.ExitCode(), 0);
    EXPECT_EQ(process.Output().size(), 3000000u);
    EXPECT_EQ(process.Output().find_first_not_of('\0'), std::string::npos);
}

TEST(Process, RunsInTheGivenWorkingFolder)
{
    const fs::path folder = fs::current_path() / "process-wd";
    fs::create_directories(folder);
    core::Process process;
    // -P prints the path with symbolic links resolved, which is what fs::canonical yields below.
    ASSERT_TRUE(process.Start("pwd", { "-P" }, folder.string(), true));
    ASSERT_TRUE(process.Wait(-1));
    EXPECT_EQ(process.Output(), fs::canonical(folder).string() + "\n");
    fs::remove_all(folder);

    core::Process missing;
    EXPECT_FALSE(missing.Start("pwd", {}, (fs::current_path() / "no-such-folder").string()));
    EXPECT_EQ(missing.LastError(), ENOENT);
    EXPECT_FALSE(missing.IsRunning());
}

TEST(Process, StandardInputIsEmptyAndNotCapturedOutputIsNotKept)
{
    core::Process cat;
    // Without arguments cat copies its standard input until the end, so an input that stayed open
    // would make the wait below last forever.
    ASSERT_TRUE(cat.Start("cat", {}, {}, true));
    ASSERT_TRUE(cat.Wait(-1));
    EXPECT_EQ(cat.ExitCode(), 0);
    EXPECT_EQ(cat.Output(), "");

    core::Process quiet;
    ASSERT_TRUE(quiet.Start("sh", { "-c", "exit 0" }));
    ASSERT_TRUE(quiet.Wait(-1));
    EXPECT_EQ(quiet.Output(), "");
}

TEST(Process, ProgramsAreNeverTakenFromTheWorkingFolder)
{
    const std::string name = "holter-test-planted-program";
    {
        std::ofstream script(name);
        script << "#!/bin/sh\nexit 0\n";
    }
    fs::permissions(name, fs::perms::owner_all);
    // An empty PATH entry means the current folder, as "." does. The inner getenv calls run before
    // the constructor replaces PATH, so the real folders follow.
    const ScopedPath path(std::string(":.:relative:") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"));

    EXPECT_EQ(core::Process::FindProgram(name), "");
    core::Process process;
    EXPECT_FALSE(process.Start(name, {}));
    EXPECT_EQ(process.LastError(), ENOENT);
    // A relative path with a slash is refused as invalid, unlike a bare name that is merely not
    // found.
    EXPECT_FALSE(process.Start("./" + name, {}));
    EXPECT_EQ(process.LastError(), EINVAL);

    const std::string absolute = (fs::current_path() / name).string();
    EXPECT_EQ(core::Process::FindProgram(absolute), absolute);
    // The same script starts by its absolute path, so the refusals above came from the lookup and
    // not from the script.
    ASSERT_TRUE(process.Start(absolute, {}));
    ASSERT_TRUE(process.Wait(-1));
    EXPECT_EQ(process.ExitCode(), 0);
    fs::remove(name);

    EXPECT_FALSE(process.Start("holter-no-such-program", {}));
    EXPECT_EQ(process.LastError(), ENOENT);
    EXPECT_FALSE(process.Start("/usr/bin", {})) << "a folder is not a program";
}

TEST(Process, WaitsInStepsAndKills)
{
    core::Process process;
    ASSERT_TRUE(process.Start("sleep", { "30" }));
    for (int step = 0; step < 3; ++step) {
        EXPECT_FALSE(process.Wait(20));
        EXPECT_TRUE(process.IsRunning());
    }
    EXPECT_FALSE(process.Start("true", {})) << "one child at a time";
    EXPECT_EQ(process.LastError(), EBUSY);

    // The child counts as finished as soon as Kill returns, with no Wait in between; a death by
    // signal leaves the exit code at -1.
    process.Kill();
    EXPECT_TRUE(process.Finished());
    EXPECT_FALSE(process.IsRunning());
    EXPECT_EQ(process.ExitCode(), -1);
    EXPECT_EQ(process.TermSignal(), SIGKILL);
    EXPECT_TRUE(process.Wait(0));

    // The object can run the next program.
    ASSERT_TRUE(process.Start("sh", { "-c", "exit 3" }));
    ASSERT_TRUE(process.Wait(-1));
    EXPECT_EQ(process.ExitCode(), 3);
    EXPECT_EQ(process.TermSignal(), 0);
}

TEST(Process, KillEndsWhatTheChildStarted)
{
    core::Process process;
    // The shell prints the process id of its background sleep and then waits, so both are alive
    // when Kill is called.
    ASSERT_TRUE(process.Start("sh", { "-c", "sleep 30 & echo $!; wait" }, {}, true));
    while (process.Output().find('\n') == std::string::npos && process.IsRunning())
        process.Wait(20);
    const pid_t grandchild = std::stoi(process.Output());
    ASSERT_GT(grandchild, 0);
    // Killing the shell alone would leave the sleep running for 30 seconds, well beyond the time
    // processIsGone polls.
    process.Kill();
    EXPECT_TRUE(processIsGone(grandchild));
}

TEST(Process, DestructorKillsAndReapsARunningChild)
{
    pid_t pid = 0;
    {
        core::Process process;
        ASSERT_TRUE(process.Start("sleep", { "30" }));
        pid = process.Pid();
    }
    // Signal 0 only tests for existence, and a zombie still exists, so ESRCH proves that the child
    // was reaped.
    EXPECT_EQ(::kill(pid, 0), -1) << "reaped, not left as a zombie";
    EXPECT_EQ(errno, ESRCH);
}

TEST(Process, ChildGetsNoStrayDescriptorsAndDefaultSignals)
{
    const int stray = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(stray, 3);
    core::Process fds;
    // test exits with 1 when the path is absent, which here means that the descriptor was not
    // inherited.
    ASSERT_TRUE(fds.Start("sh", { "-c", "test -e /proc/self/fd/" + std::to_string(stray) }));
    ASSERT_TRUE(fds.Wait(-1));
    EXPECT_EQ(fds.ExitCode(), 1) << "descriptor " << stray << " leaked into the child";
    ::close(stray);

    // A program that ignores SIGPIPE must not hand the ignoring down.
    struct sigaction old
    {
    };
    struct sigaction ignore
    {
    };
    // An ignored signal stays ignored across exec, whereas a handler is reset. If it were passed
    // on, the shell would survive its own SIGPIPE and exit with 0.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    core::Process pipe;
    // The result is kept so that the old disposition is back before a failing assertion can leave
    // the test.
    const bool started = pipe.Start("sh", { "-c", "kill -PIPE $$; exit 0" });
    ::sigaction(SIGPIPE, &old, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(pipe.Wait(-1));
    EXPECT_EQ(pipe.TermSignal(), SIGPIPE);
}

} // namespace
