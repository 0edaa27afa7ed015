/*
 * Starts a recorder program through core::StartDetached and compares the arguments and folder it
 * noted with those it was given. The run helper starts the program, waits for its process to
 * vanish and only then reads the record at m_record, the path the tests share through their
 * fixture. The failure cases call StartDetached directly, then look for a record or a child
 * process left over.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/process.h"
#include "support/startedprogram.h"

namespace {

using testsupport::ArgvRecorderPath;
using testsupport::ReadStartRecord;
using testsupport::WaitUntilGone;

class DetachedStart : public testsupport::StartedProgramTest
{
protected:
    testsupport::StartRecord run(const std::vector<std::string>& arguments, const std::string& folder)
    {
        // Starts at -1, so the check for 0 below passes only if a successful start writes the
        // error too.
        int error = -1;
        pid_t pid = 0;
        EXPECT_TRUE(core::StartDetached(ArgvRecorderPath(), arguments, folder, &error, &pid));
        EXPECT_EQ(error, 0);
        // The wait must come before the read: a program still running may not have finished its
        // record.
        EXPECT_TRUE(WaitUntilGone(pid)) << "the program was not reaped";
        return ReadStartRecord(m_record);
    }
};

} // namespace

TEST_F(DetachedStart, TheProgramSeesExactlyTheArgumentVectorItWasGiven)
{
    const std::string folder = path("work");
    std::filesystem::create_directories(folder);
    const struct
    {
        std::vector<std::string> arguments;
    } cases[] = {
        { { "prog", "-x" } },
        { { "-x" } }, // an option where the program's own name is expected
        { { "a b", "-y", "" } },
    };
    for (const auto& c : cases) {
        // Otherwise the record of the previous case could pass for that of a start that wrote
        // nothing.
        std::filesystem::remove(m_record);
        const testsupport::StartRecord record = run(c.arguments, folder);
        ASSERT_TRUE(record.Written);
        EXPECT_EQ(record.Arguments, c.arguments);
        EXPECT_EQ(std::filesystem::path(record.Folder), std::filesystem::canonical(folder));
    }
}

TEST_F(DetachedStart, AnEmptyFolderKeepsOursAndAnEmptyVectorGivesNoArguments)
{
    const testsupport::StartRecord record = run({}, {});
    ASSERT_TRUE(record.Written); // the environment is inherited: the program found its record
    // Linux kernels may replace an empty vector with one empty string, so both outcomes are
    // accepted.
    EXPECT_TRUE(record.Arguments.empty() || record.Arguments == std::vector<std::string> { "" });
    EXPECT_EQ(std::filesystem::path(record.Folder), std::filesystem::current_path());
}

TEST_F(DetachedStart, FailuresAreReportedAndNothingIsLeftBehind)
{
    const struct
    {
        std::string program;
        std::string folder;
        int error;
    } cases[] = {
        { "/no/such/program", {}, ENOENT },
        { "no-such-program-anywhere", {}, ENOENT },
        { "relative/program", {}, EINVAL },
        { ArgvRecorderPath(), "/no/such/folder", ENOENT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + " in " + c.folder);
        int error = 0;
        EXPECT_FALSE(core::StartDetached(c.program, { "x" }, c.folder, &error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(m_record));
    // No child of ours is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // A child still running would make waitpid return 0; -1 with ECHILD means there is no child at
    // all.
    EXPECT_EQ(errno, ECHILD);
}
