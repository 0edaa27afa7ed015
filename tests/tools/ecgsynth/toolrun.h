#pragma once

// Runs the ecgsynth program with arguments and collects what it wrote on stdout.

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace ecgsynthtest {

// The tool's output on stdout and its exit status (-1 when it could not be run).
struct ToolRun
{
    std::string Output;
    int Status = -1;
};

inline ToolRun RunTool(const std::string& arguments)
{
    ToolRun run;
    const std::string command = std::string(ECGSYNTH_PROGRAM) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer {};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.Output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace ecgsynthtest
