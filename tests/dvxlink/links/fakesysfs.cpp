/*
 * Lays out directories, one-line attribute files and symlinks below a root folder. The root path
 * is the one thing kept in memory, so a later call finds earlier work by the path it is given. The
 * interface directory that UsbDevice returns can serve as the parent of Tty or Disk, and Disk's
 * result is what Partition builds in, so parents come first.
 */
#include "dvxlink/links/fakesysfs.h"

#include <fstream>

namespace DVXTEST {

namespace fs = std::filesystem;

TFakeSysfs::TFakeSysfs(fs::path root)
    : m_root(std::move(root))
{
    fs::create_directories(m_root / "devices");
    fs::create_directories(m_root / "class" / "tty");
    fs::create_directories(m_root / "class" / "block");
}

fs::path TFakeSysfs::Device(const std::string& path, const std::string& subsystem) const
{
    const fs::path dir = m_root / "devices" / path;
    fs::create_directories(dir);
    if (!subsystem.empty()) {
        fs::create_directories(m_root / "bus" / subsystem);
        // The target directory is made before the link, so the link resolves at once.
        Link(dir, "subsystem", m_root / "bus" / subsystem);
    }
    return dir;
}

void TFakeSysfs::Attr(const fs::path& dir, const std::string& name, const std::string& value) const
{
    std::ofstream(dir / name) << value << "\n";
}

void TFakeSysfs::Link(const fs::path& from, const std::string& name, const fs::path& to) const
{
    std::error_code ec;
    // Creating a symlink fails on a taken name, so an old link goes first and a second call
    // retargets it.
    fs::remove(from / name, ec);
    fs::create_directory_symlink(to, from / name);
}

fs::path TFakeSysfs::UsbDevice(const std::string& path, const std::string& vendor, const std::string& product,
    const std::string& productText) const
{
    const fs::path device = Device(path, "usb");
    Attr(device, "idVendor", vendor);
    Attr(device, "idProduct", product);
    if (!productText.empty())
        Attr(device, "product", productText);
    // For a path ending in "1-2" the interface directory is "1-2/1-2:1.0".
    const fs::path interface = device / (device.filename().string() + ":1.0");
    fs::create_directories(interface);
    Link(interface, "subsystem", m_root / "bus" / "usb");
    return interface;
}

void TFakeSysfs::Tty(const std::string& name, const fs::path& parent, int type) const
{
    const fs::path dir = parent.empty() ? Device("virtual/tty/" + name, "tty") : parent / "tty" / name;
    fs::create_directories(dir);
    if (!parent.empty())
        Link(dir, "device", parent);
    if (type >= 0)
        Attr(dir, "type", std::to_string(type));
    Link(m_root / "class" / "tty", name, dir);
}

fs::path TFakeSysfs::Disk(
    const std::string& name, const fs::path& parent, unsigned long long sectors, bool removable) const
{
    // A virtual disk gets a "subsystem" link from Device; one below a parent gets a "device" link
    // back instead.
    const fs::path dir = parent.empty() ? Device("virtual/block/" + name, "block") : parent / "block" / name;
    fs::create_directories(dir);
    if (!parent.empty())
        Link(dir, "device", parent);
    Attr(dir, "size", std::to_string(sectors));
    Attr(dir, "removable", removable ? "1" : "0");
    Link(m_root / "class" / "block", name, dir);
    return dir;
}

fs::path TFakeSysfs::Partition(
    const fs::path& disk, const std::string& name, unsigned long long start, unsigned long long sectors) const
{
    // The partition lies inside its disk's directory, while its class link stands beside the
    // disk's.
    const fs::path dir = disk / name;
    fs::create_directories(dir);
    Attr(dir, "partition", "1");
    Attr(dir, "start", std::to_string(start));
    Attr(dir, "size", std::to_string(sectors));
    Link(m_root / "class" / "block", name, dir);
    return dir;
}

} // namespace DVXTEST
