#pragma once

#include <filesystem>
#include <string>

// A kernel device tree built under a scratch folder, for the serial and block-device listings:
// device directories with their "subsystem" links and attribute files, and the class links
// (class/tty/<name>, class/block/<name>) that point into them, laid out as the kernel lays them
// out.
namespace DVXTEST {

class TFakeSysfs
{
public:
    explicit TFakeSysfs(std::filesystem::path root);
    const std::filesystem::path& Root() const { return m_root; }

    // A device directory devices/<path> belonging to `subsystem` (none when empty).
    std::filesystem::path Device(const std::string& path, const std::string& subsystem) const;
    void Attr(const std::filesystem::path& dir, const std::string& name, const std::string& value) const;
    // A link <from>/<name> -> <to>.
    void Link(const std::filesystem::path& from, const std::string& name, const std::filesystem::path& to) const;

    // A USB device (vendor and product as four hex digits) with its first interface; the interface.
    std::filesystem::path UsbDevice(const std::string& path, const std::string& vendor, const std::string& product,
        const std::string& productText = {}) const;

    // A tty <name> below `parent` (a device directory, or empty for a virtual one); `type` is
    // written as the serial core's port type when not negative.
    void Tty(const std::string& name, const std::filesystem::path& parent, int type = -1) const;

    // A disk <name> below `parent` (a device directory, or empty for a virtual one) of `sectors`
    // 512-byte sectors; "removable" is written as given.
    std::filesystem::path Disk(
        const std::string& name, const std::filesystem::path& parent, unsigned long long sectors, bool removable) const;
    // A partition of `disk` starting at sector `start`.
    std::filesystem::path Partition(const std::filesystem::path& disk, const std::string& name,
        unsigned long long start, unsigned long long sectors) const;

private:
    std::filesystem::path m_root;
};

} // namespace DVXTEST
