#include "core/version.h"

namespace core {

ProgramVersion GetProgramVersion()
{
    return ProgramVersion { HOLTER_VERSION_MAJOR, HOLTER_VERSION_MINOR, HOLTER_VERSION_PATCH, 0 };
}

std::string ProgramVersionText()
{
    const ProgramVersion v = GetProgramVersion();
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release) + "."
        + std::to_string(v.build);
}

} // namespace core
