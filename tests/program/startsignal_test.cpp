// The program itself, started as a user starts it with a file to open, and asked to end (logout,
// shutdown, `kill`, Ctrl+C) at points of that open, before its main loop runs: while the archive
// is unpacked, while the recording is read and analysed, while the box of a file that cannot be
// opened waits for an answer. Each time it ends by itself, and its private temporary folder with
// the patient's data goes with it.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"
#include "support/storedzip.h"
#include "support/testdata.h"

namespace {

namespace fs = std::filesystem;

// Beside the test programs in the build's bin folder.
std::string ProgramPath()
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / "holter").string();
}

struct Point
{
    const char* what;
    bool afterTemporaryFiles; // counted from the moment the program's temporary folder holds a file
    int delayMs;
    int signal;
};

class StartSignal : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        fs::create_directories(path("tmp"));
        if (!fs::exists(ProgramPath()))
            GTEST_SKIP() << "the program is not built: " << ProgramPath();
    }

    // The program started on `file` offscreen, with its temporary folder, settings and data in the
    // scratch folder; its process id.
    pid_t start(const std::string& file)
    {
        const std::string program = ProgramPath();
        const std::string tmp = path("tmp");
        const std::string registry = path("settings.reg");
        const std::string config = path("config");
        const std::string data = path("data");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::setenv("HOLTER_REGISTRY", registry.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            // In a sanitizer build the whole program's leak check at exit reports the static data
            // of the platform's plug-ins and libraries unloaded by then (no symbols left to name
            // them), and turns the exit status non-zero: the end this test waits for is the
            // program's own, so the program runs without it. The other options stay as built in.
            ::setenv("ASAN_OPTIONS", "intercept_tls_get_addr=0:detect_leaks=0", 1);
            ::execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    // The program's own temporary folder, once it holds a file; empty if it never does while the
    // program runs.
    std::string waitForTemporaryFiles(pid_t pid)
    {
        // A safety net against a test that hangs, not a measure of speed.
        for (int round = 0; round < 3000; ++round) {
            for (const std::string& folder : temporaryFolders(pid))
                for (const auto& entry : fs::recursive_directory_iterator(folder, errorCode))
                    if (entry.is_regular_file(errorCode))
                        return folder;
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    // The temporary folders of the process `pid`: its own below the user's root, and any nested
    // one made where that root could not be had.
    std::vector<std::string> temporaryFolders(pid_t pid)
    {
        std::vector<std::string> folders;
        const std::string own = "p" + std::to_string(pid) + "-";
        for (const auto& entry : fs::recursive_directory_iterator(path("tmp"), errorCode)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory(errorCode) && (name.rfind(own, 0) == 0 || name.rfind("holter-", 0) == 0))
                folders.push_back(entry.path().string());
        }
        return folders;
    }

    // Waits for the program to end; true when it ended by itself with 0. One that does not end is
    // killed, so that no test leaves it behind.
    bool endsByItself(pid_t pid)
    {
        int status = 0;
        // A safety net against a program that does not end, not a measure of speed: the program
        // is to end within seconds, and is given a minute.
        for (int round = 0; round < 600 && !reaped; ++round) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (reaped)
            return true; // ended before it was asked to: its own business
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return false;
    }

    // Starts the program on `file` once for each point, asks it to end there, and sees it end
    // with its temporary folder gone.
    void runAtPoints(const std::string& file, const std::vector<Point>& points)
    {
        for (const Point& point : points) {
            SCOPED_TRACE(point.what);
            reaped = false;
            const pid_t pid = start(file);
            ASSERT_GT(pid, 0);
            if (point.afterTemporaryFiles) {
                EXPECT_FALSE(waitForTemporaryFiles(pid).empty()) << "the open put nothing into the temporary folder";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(point.delayMs));
            if (!reaped)
                ::kill(pid, point.signal);
            EXPECT_TRUE(endsByItself(pid)) << "the program did not end by itself";
            EXPECT_TRUE(temporaryFolders(pid).empty()) << "its temporary folder stayed";
        }
    }

    bool reaped = false;
    std::error_code errorCode;
};

} // namespace

TEST_F(StartSignal, AnArchiveOpenedFromTheCommandLineEndsWithItsTemporaryFolder)
{
    const std::string edf = TestDataPath("edf/test_generator_2.edf");
    if (edf.empty())
        GTEST_SKIP() << "no recordings";
    std::ifstream in(edf, std::ios::binary);
    const testsupport::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const testsupport::Bytes archive = testsupport::StoredZip({ { "day.edf", bytes } });
    const std::string file = writeFile("day.zip", archive);
    const std::vector<Point> points = {
        { "as the archive is unpacked", true, 0, SIGHUP },
        { "as the recording is read", true, 300, SIGTERM },
        { "during the analysis", true, 1500, SIGINT },
        { "later on", true, 4000, SIGTERM },
    };
    runAtPoints(file, points);
}

TEST_F(StartSignal, ARecordingOpenedFromTheCommandLineEndsWithItsTemporaryFolder)
{
    const std::string record = TestDataPath("mitdb/100.hea");
    if (record.empty())
        GTEST_SKIP() << "no recordings";
    const std::vector<Point> points = {
        { "as the recording is converted", true, 0, SIGTERM },
        { "during the analysis", true, 1000, SIGHUP },
        { "later on", true, 3000, SIGTERM },
    };
    runAtPoints(record, points);
}

// A file that cannot be opened shows its error box during start-up, before the main loop: the
// request to end closes the box and ends the program.
TEST_F(StartSignal, TheErrorBoxOfAFileThatCannotBeOpenedDoesNotKeepTheProgram)
{
    const std::string file = writeFile("broken.edf", testsupport::Bytes(300, 'x'));
    const std::vector<Point> points = {
        { "while the box waits", false, 2500, SIGTERM },
        { "while the box waits, Ctrl+C", false, 4000, SIGINT },
    };
    runAtPoints(file, points);
}
