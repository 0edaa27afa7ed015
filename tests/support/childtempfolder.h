#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/tempfolder.h"

namespace testsupport {

// The process-wide temporary folder that a fresh run of this program (a death-test child, which
// must end with code 0) makes below `base` and then runs `work` with; the path goes back through
// a file in `base`, and is empty when the child reported none.
inline std::string ChildProcessTempFolder(const std::filesystem::path& base, const std::function<void()>& work)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path report = base / "created.txt";
    const std::string tmpdir = base.string();
    EXPECT_EXIT(
        {
            ::setenv("TMPDIR", tmpdir.c_str(), 1);
            std::ofstream(report) << core::ProcessTempFolder().Path();
            work();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(report);
    std::string created;
    std::getline(in, created);
    return created;
}

} // namespace testsupport
