#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The seam between the memory-card access and the machine's block devices: what the kernel's
// device tree says of each block device, and raw access to a device node or to a card image file.
// The system's instance reads the tree under /sys, the nodes under /dev and the udev database under
// /run/udev; the tests give it a tree of their own whose device nodes are image files, and derive
// from it to see every open.
//
// Contract: nothing throws; a failure is a negative or empty result.
namespace DVX {

// An open device node or image file. Offsets and sizes in bytes.
class TBlockFile
{
public:
    virtual ~TBlockFile() = default;
    // The bytes moved, or the negated system error number (-EINVAL for a buffer the device refuses).
    virtual long long ReadAt(void* buffer, std::size_t size, std::uint64_t offset) = 0;
    virtual long long WriteAt(const void* data, std::size_t size, std::uint64_t offset) = 0;
    virtual std::uint64_t Size() = 0;
};

enum class TBlockBus
{
    Other,
    Usb,
    Mmc,
};

// What the device tree says of one block device.
struct TBlockDeviceFacts
{
    bool Present = false; // listed in the tree
    bool IsPartition = false;
    std::string Disk; // the disk it lies on (itself for a disk)
    bool DiskHasPartitions = false; // a disk only
    std::uint64_t Start = 0; // first sector of a partition on its disk
    std::uint64_t Sectors = 0; // length in 512-byte sectors
    bool Removable = false; // the disk's medium can be taken out
    TBlockBus Bus = TBlockBus::Other;
    std::string MediaType; // SCSI peripheral type ("0" a disk, "5" an optical drive) or MMC card type ("SD")
    std::string Vendor;
    std::string Product;
    std::string DevNumbers; // "major:minor"
};

class TBlockDevices
{
public:
    explicit TBlockDevices(std::filesystem::path sysRoot = "/sys", std::filesystem::path devRoot = "/dev",
        std::filesystem::path udevRoot = "/run/udev");
    virtual ~TBlockDevices() = default;

    // The block devices, disks and partitions alike, in natural name order.
    virtual std::vector<std::string> Names();
    virtual TBlockDeviceFacts Facts(const std::string& name);
    // The device node <devRoot>/<name>, read-write with write-through (O_DSYNC); null on failure.
    virtual std::unique_ptr<TBlockFile> OpenDevice(const std::string& name);
    // An image file, read-write.
    virtual std::unique_ptr<TBlockFile> OpenImage(const std::string& path);
    // From the udev database: the file system's label and its serial number (the UUID of a FAT
    // volume, "ABCD-1234", read as hexadecimal), empty and 0 when unknown.
    virtual std::string VolumeLabel(const TBlockDeviceFacts& facts);
    virtual std::uint32_t VolumeSerial(const TBlockDeviceFacts& facts);

private:
    std::string udevProperty(const TBlockDeviceFacts& facts, const std::string& key);

    std::filesystem::path m_sysRoot;
    std::filesystem::path m_devRoot;
    std::filesystem::path m_udevRoot;
};

// The block devices the card access uses: the system's unless another is installed.
TBlockDevices& BlockDevices();
// Installs `devices` (not owned; null restores the system's); only while no card is open.
void SetBlockDevices(TBlockDevices* devices);

} // namespace DVX
