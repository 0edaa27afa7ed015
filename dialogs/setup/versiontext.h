#pragma once

#include <string>

// The program's version as each of its windows writes it. The version is a beta when its third
// field is 0 (ours never are: the CMake project version's third field is kept above 0).
//   splash  "Версия 2.12", a beta "Версия 2.12.2405 beta"
//   About   "Версия 2.12.2405", a beta "Версия 2.12.2405 beta"
//   update  "2.12.2405", a beta "2.12.2405 beta"
enum class TVersionForm
{
    Splash,
    About,
    Update,
};

std::string VersionText(TVersionForm form, int major, int minor, int build, bool beta);
// The same for the running program (GetProgramVersion).
std::string ProgramVersionText(TVersionForm form);
