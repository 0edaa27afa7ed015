#pragma once

// The recording program of the tests that start programs (tests/fixtures/argv_recorder.cpp): where
// it is, and what it wrote down about how it was started. Header-only.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "support/scratchfolder.h"

namespace testsupport {

// Beside the test programs in the build's bin folder.
inline std::string ArgvRecorderPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "fixture_argv").string();
}

struct StartRecord
{
    bool Written = false;
    std::string Folder;
    std::vector<std::string> Arguments;
};

// Waits until the started program `pid` is gone, then reads what it wrote into `file`. A program
// that is gone is also reaped: a zombie would still be there.
inline bool WaitUntilGone(pid_t pid)
{
    // A safety net against a test that hangs, not a measure of speed.
    for (int round = 0; round < 6000; ++round) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits until the started program has written its record.
inline bool WaitForRecord(const std::string& file)
{
    // A safety net against a test that hangs, not a measure of speed.
    for (int round = 0; round < 6000; ++round) {
        if (std::filesystem::exists(file))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline StartRecord ReadStartRecord(const std::string& file)
{
    StartRecord record;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return record;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t zero; (zero = text.find('\0', start)) != std::string::npos; start = zero + 1)
        parts.push_back(text.substr(start, zero - start));
    if (parts.empty())
        return record;
    record.Written = true;
    record.Folder = parts.front();
    record.Arguments.assign(parts.begin() + 1, parts.end());
    return record;
}

// A test that starts the recording program: the record file in the test's scratch folder, named
// to the program through the environment it inherits.
class StartedProgramTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        m_record = path("record");
        ::setenv("HOLTER_ARGV_RECORD", m_record.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("HOLTER_ARGV_RECORD");
        ScratchFolderTest::TearDown();
    }

    std::string m_record;
};

} // namespace testsupport
