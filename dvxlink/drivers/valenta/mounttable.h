#pragma once

#include <string>

// Where a block device is mounted, from the kernel's mount table of the process
// (/proc/self/mountinfo: one line per mount, the device's "major:minor" in the third field, the
// mount point in the fifth, with space, tab, newline and backslash written as octal escapes).
namespace DVX {

// The mount point of the first mount of the whole device `devNumbers` ("8:17"), that is, whose
// root within the file system is "/"; empty when the table cannot be read or has none.
std::string MountPointOf(const std::string& mountTable, const std::string& devNumbers);

} // namespace DVX
