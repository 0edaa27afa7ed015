#pragma once

#include <string>

namespace core {

// The program's version as major.minor.release.build; the third field is never zero.
struct ProgramVersion
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

ProgramVersion GetProgramVersion();
std::string ProgramVersionText(); // "2.0.1.0"

} // namespace core
