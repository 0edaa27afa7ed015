#pragma once

#include <string>
#include <vector>

#include "foundation/sysutils.h"

namespace testsupport {

// A launcher that records what it was last asked to start and answers `result`.
struct RecordingLauncher : ProgramLauncher
{
    int Run(const std::string& program, const std::vector<std::string>& arguments, int) override
    {
        this->program = program;
        this->arguments = arguments;
        ++runs;
        return result;
    }
    std::string program;
    std::vector<std::string> arguments;
    int runs = 0;
    int result = 0;
};

} // namespace testsupport
