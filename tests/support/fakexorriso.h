#pragma once

// A stand-in for xorriso and for the kernel's list of optical drives, for the tests of CD writing:
// the program records its arguments, one a line, prints what a write prints and ends with the
// exit code it was made with.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace testsupport {

class FakeXorriso
{
public:
    // Everything goes into `folder`, which must exist.
    explicit FakeXorriso(const std::string& folder)
        : m_folder(folder)
    {
        Drives("sr0", true);
        Program("", 0);
    }

    // The drive list as /proc/sys/dev/cdrom/info gives it; an empty name lists no drive.
    void Drives(const std::string& name, bool canWrite)
    {
        std::ofstream(InfoPath(), std::ios::trunc)
            << (name.empty() ? std::string()
                             : "drive name:\t" + name + "\nCan write CD-R:\t" + (canWrite ? "1" : "0") + "\n");
    }

    // The program's output lines (shell text) and exit code.
    void Program(const std::string& body, int exitCode)
    {
        std::ofstream(ProgramPath(), std::ios::trunc) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << ArgsPath() << "\"\n"
                                                      << body << "\nexit " << exitCode << "\n";
        ::chmod(ProgramPath().c_str(), 0755);
    }

    // The arguments of the last run, one a line; empty when it never ran, and then cleared.
    std::string TakeArguments()
    {
        std::ifstream in(ArgsPath());
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(ArgsPath());
        return all;
    }

    std::string InfoPath() const { return m_folder + "/cdrom-info"; }
    std::string ProgramPath() const { return m_folder + "/xorriso"; }
    std::string ArgsPath() const { return m_folder + "/xorriso-args"; }

private:
    std::string m_folder;
};

} // namespace testsupport
