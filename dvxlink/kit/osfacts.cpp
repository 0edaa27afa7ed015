/*
 * Answers the platform questions with fixed values and one cached kernel version.
 */
#include "dvxlink/kit/osfacts.h"

#include <cstdio>
#include <sys/utsname.h>

namespace DVX {

namespace {

TOsVersion kernelVersion()
{
    TOsVersion v;
    utsname name {};
    // A release without both numbers is reset whole, then raised like any low version: 5.15
    // becomes 6.0, 6.8 stays.
    if (::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &v.Major, &v.Minor) != 2)
        v = {};
    if (v.Major < 6)
        v = { 6, 0 };
    return v;
}

} // namespace

int OsPlatformId()
{
    return PlatformWin32Nt;
}

bool IsNtFamily()
{
    return OsPlatformId() == PlatformWin32Nt;
}

bool Is64BitWindows()
{
    return false;
}

TOsVersion GetOsVersionEx()
{
    static const TOsVersion version = kernelVersion();
    return version;
}

bool IsWindowsAtLeast(int major, int minor)
{
    const auto v = GetOsVersionEx();
    return v.Major > major || (v.Major == major && v.Minor >= minor);
}

} // namespace DVX
