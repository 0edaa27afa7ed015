#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Small readers of the kernel's device tree (sysfs) for the serial and memory-card listings. Every
// path is taken under a root the caller gives ("/sys" on a real machine), so the tests run the
// listings on trees they build themselves. Nothing throws; a missing file reads as empty.
namespace DVX {

// The first line of an attribute file, without its line end; empty when the file cannot be read.
// Reads at most 4 KiB: attributes are short, and a tree built elsewhere is outside input.
std::string SysfsAttribute(const std::filesystem::path& file);

// The attribute as a non-negative number (decimal, or hexadecimal with `base` 16); -1 when it is
// missing or not a number.
long long SysfsNumber(const std::filesystem::path& file, int base = 10);

// The name of the subsystem a device directory belongs to (the last part of its "subsystem" link),
// empty when it has none.
std::string SysfsSubsystem(const std::filesystem::path& device);

// The device directory itself and then each parent up to, not including, `root`, in that order,
// until `visit` answers true. The directory that stopped the walk, or empty.
template <typename Visit>
std::filesystem::path SysfsWalkUp(const std::filesystem::path& device, const std::filesystem::path& root, Visit visit)
{
    std::error_code ec;
    const auto top = std::filesystem::weakly_canonical(root, ec);
    for (auto dir = std::filesystem::weakly_canonical(device, ec); !ec && !dir.empty(); dir = dir.parent_path()) {
        if (dir == top || dir == dir.parent_path() || dir.native().rfind(top.native(), 0) != 0)
            break;
        if (visit(dir))
            return dir;
    }
    return {};
}

// Natural order of device names: runs of digits compare by value, so "ttyS2" comes before
// "ttyS10" and "sdb" before "sdb1".
bool NaturalNameLess(std::string_view a, std::string_view b);

} // namespace DVX
