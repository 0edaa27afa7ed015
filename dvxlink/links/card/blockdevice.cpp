/*
 * Answers questions about block devices from small attribute files in a device tree and wraps open
 * descriptors for reads and writes at given offsets. Names lists the entries, Facts turns one
 * entry into a record, and the device numbers in that record are the key under which the label and
 * serial lookups find the udev file. Both open calls end in one helper and differ in what they
 * check first and in the write flags. Callers reach all this through one process-wide instance
 * that can be swapped.
 */
#include "dvxlink/links/card/blockdevice.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dvxlink/links/sysfs/sysfs.h"

namespace DVX {

namespace fs = std::filesystem;

namespace {

// Null selects the built-in instance. The atomic covers the pointer alone; whoever installs an
// object keeps it alive.
std::atomic<TBlockDevices*> g_devices { nullptr };

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // Blank text must leave here, because substr throws when it starts at npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

class PosixBlockFile final : public TBlockFile
{
public:
    explicit PosixBlockFile(int fd)
        : m_fd(fd)
    {
    }
    ~PosixBlockFile() override { ::close(m_fd); }

    long long ReadAt(void* buffer, std::size_t size, std::uint64_t offset) override
    {
        // May move fewer bytes than asked, and gives 0 at the end of the file, so callers have to
        // compare the count.
        const ssize_t n = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
        return n < 0 ? -errno : n;
    }
    long long WriteAt(const void* data, std::size_t size, std::uint64_t offset) override
    {
        const ssize_t n = ::pwrite(m_fd, data, size, static_cast<off_t>(offset));
        return n < 0 ? -errno : n;
    }
    std::uint64_t Size() override
    {
        // Seeking to the end also works on a block device node, for which stat reports a size of
        // 0. The moved file position does no harm, since pread and pwrite ignore it. A failure
        // looks like an empty file.
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        return end < 0 ? 0 : static_cast<std::uint64_t>(end);
    }

private:
    int m_fd;
};

std::unique_ptr<TBlockFile> openFile(const fs::path& path, int flags)
{
    // Asks for read and write at once, so a medium that opens for reading alone gives null.
    // O_CLOEXEC keeps the descriptor out of programs the process starts.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | flags);
    if (fd < 0)
        return nullptr;
    return std::make_unique<PosixBlockFile>(fd);
}

} // namespace

TBlockDevices::TBlockDevices(fs::path sysRoot, fs::path devRoot, fs::path udevRoot)
    : m_sysRoot(std::move(sysRoot))
    , m_devRoot(std::move(devRoot))
    , m_udevRoot(std::move(udevRoot))
{
}

std::vector<std::string> TBlockDevices::Names()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_sysRoot / "class" / "block", ec))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order.
    std::sort(
        names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalNameLess(a, b); });
    return names;
}

TBlockDeviceFacts TBlockDevices::Facts(const std::string& name)
{
    TBlockDeviceFacts facts;
    std::error_code ec;
    // The name becomes part of a path, so it must be a single component: a slash or ".." would
    // lead out of the directory, and an absolute name would replace the root altogether.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return facts;
    // The entries of class/block are symbolic links. Resolving them makes the parent directory of
    // a partition its disk; through the link the parent would be class/block.
    const fs::path dir = fs::canonical(m_sysRoot / "class" / "block" / name, ec);
    if (ec)
        return facts;
    facts.Present = true;
    facts.IsPartition = fs::exists(dir / "partition", ec);
    const fs::path disk = facts.IsPartition ? dir.parent_path() : dir;
    facts.Disk = disk.filename().string();
    // A negative number is raised to 0 before the cast, which would otherwise turn it into a huge
    // sector count.
    if (facts.IsPartition)
        facts.Start = static_cast<std::uint64_t>(std::max(SysfsNumber(dir / "start"), 0LL));
    else
        for (const auto& child : fs::directory_iterator(disk, ec))
            if (child.is_directory() && fs::exists(child.path() / "partition"))
                facts.DiskHasPartitions = true;
    facts.Sectors = static_cast<std::uint64_t>(std::max(SysfsNumber(dir / "size"), 0LL));
    facts.Removable = SysfsNumber(disk / "removable") == 1;
    facts.DevNumbers = SysfsAttribute(dir / "dev");
    // Virtual disks such as loop devices have no "device" entry; they keep the bus Other and empty
    // texts.
    const fs::path device = disk / "device";
    if (!fs::exists(device, ec))
        return facts;
    // A USB stick's disk hangs on a SCSI device, so "usb" shows up only some levels above it.
    SysfsWalkUp(device, m_sysRoot, [&](const fs::path& up) {
        const std::string subsystem = SysfsSubsystem(up);
        if (subsystem == "usb")
            facts.Bus = TBlockBus::Usb;
        else if (subsystem == "mmc")
            facts.Bus = TBlockBus::Mmc;
        return facts.Bus != TBlockBus::Other;
    });
    facts.MediaType = trimmed(SysfsAttribute(device / "type"));
    facts.Vendor = trimmed(SysfsAttribute(device / "vendor"));
    facts.Product = trimmed(SysfsAttribute(device / "model"));
    // SCSI devices carry a "model" attribute, MMC cards a "name" instead.
    if (facts.Product.empty())
        facts.Product = trimmed(SysfsAttribute(device / "name"));
    return facts;
}

std::unique_ptr<TBlockFile> TBlockDevices::OpenDevice(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return nullptr;
    // OpenImage passes no such flag, so writes to an image may stay in the page cache for a while.
    return openFile(m_devRoot / name, O_DSYNC);
}

std::unique_ptr<TBlockFile> TBlockDevices::OpenImage(const std::string& path)
{
    struct stat st
    {
    };
    // A card image is a regular file; a device node goes through the probe instead.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return openFile(path, 0);
}

std::string TBlockDevices::udevProperty(const TBlockDeviceFacts& facts, const std::string& key)
{
    // Device numbers "8:1" lead to the file data/b8:1; a slash in them would leave that directory.
    if (facts.DevNumbers.empty() || facts.DevNumbers.find('/') != std::string::npos)
        return {};
    std::ifstream in(m_udevRoot / "data" / ("b" + facts.DevNumbers));
    // The closing "=" keeps ID_FS_LABEL from matching a longer key such as ID_FS_LABEL_ENC.
    const std::string prefix = "E:" + key + "=";
    std::string line;
    for (int lines = 0; lines < 4096 && std::getline(in, line); ++lines)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size(), 256);
    return {};
}

std::string TBlockDevices::VolumeLabel(const TBlockDeviceFacts& facts)
{
    return udevProperty(facts, "ID_FS_LABEL");
}

std::uint32_t TBlockDevices::VolumeSerial(const TBlockDeviceFacts& facts)
{
    std::uint32_t serial = 0;
    int digits = 0;
    for (const char c : udevProperty(facts, "ID_FS_UUID")) {
        if (c == '-')
            continue;
        const int v = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'         ? c - 'a' + 10
            : c >= 'A' && c <= 'F'         ? c - 'A' + 10
                                           : -1;
        // A ninth digit or a foreign character gives 0 instead of a cut-off number, so a long UUID
        // of another file system is not taken for a serial. "1234-ABCD" gives 0x1234ABCD.
        if (v < 0 || ++digits > 8)
            return 0;
        serial = serial << 4 | static_cast<std::uint32_t>(v);
    }
    return serial;
}

TBlockDevices& BlockDevices()
{
    static TBlockDevices system;
    // Loaded once, so the test and the dereference see the same pointer even if another thread
    // installs a new one in between.
    TBlockDevices* devices = g_devices.load();
    return devices ? *devices : system;
}

void SetBlockDevices(TBlockDevices* devices)
{
    // References handed out earlier still point at the previous object.
    g_devices = devices;
}

} // namespace DVX
