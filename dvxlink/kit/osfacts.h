#pragma once

// The operating-system facts that the device search and the links decide by, fixed for the whole
// process. The recorder library was made for Windows; on Linux these answer as a 64-bit-free NT
// system would, because that is where our own links behave like the original ones:
//  - NT family: yes. The serial pass for the old bulk-read kernel driver runs only outside the NT
//    family; that driver has no Linux counterpart, so the pass stays off.
//  - 64-bit Windows: no. The AF3 recorder's library is then tried after the USB adapters (it
//    reports itself missing when it is not installed), and the USB-to-SPI bridges are listed when
//    present, since both exist for Linux as our own plug-in and link.
//  - Version: the kernel's major and minor number, at least 6.0, so the "Vista or later" branches
//    (the newer Bluetooth inquiry) are taken.
namespace DVX {

inline constexpr int PlatformWin32Nt = 2;

struct TOsVersion
{
    int Major = 0;
    int Minor = 0;
};

int OsPlatformId(); // always PlatformWin32Nt
bool IsNtFamily(); // true
bool Is64BitWindows(); // false
TOsVersion GetOsVersionEx(); // the kernel's version, at least 6.0
bool IsWindowsAtLeast(int major, int minor);

} // namespace DVX
