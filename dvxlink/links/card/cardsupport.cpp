/*
 * Opens one volume as the card and moves whole sectors between it and the caller. FindCard,
 * OpenDrive and OpenImage first close what was open, then set the file and the volume's start and
 * hand over to keepOrClose, which loads the set-up sector and runs scanRecording, or closes again.
 * Callers name absolute sectors; the volume's start is subtracted before the volume is touched.
 * ReadSector goes through the cache, while writes and the set-up read go straight to the file.
 */
#include "dvxlink/links/card/cardsupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dvxlink/kit/config.h"

namespace DVX {

namespace {

constexpr std::uint32_t SetupSector = 8449;
constexpr std::size_t MakerTextOffset = 385;
constexpr std::size_t MakerTextBytes = 24;

// One transfer. A buffer the device refuses (as devices opened for direct access refuse unaligned
// ones) is retried through a page-aligned buffer of its own.
long long transfer(TBlockFile& file, bool write, void* buffer, std::size_t size, std::uint64_t offset)
{
    long long n = write ? file.WriteAt(buffer, size, offset) : file.ReadAt(buffer, size, offset);
    // Only -EINVAL leads to a retry; a short count or another error goes back as it is, so callers
    // compare the result with the size they wanted.
    if (n != -EINVAL)
        return n;
    constexpr std::size_t page = 4096;
    // aligned_alloc wants a size that is a multiple of the alignment, so 512 bytes are rounded up
    // to 4096.
    void* aligned = std::aligned_alloc(page, (size + page - 1) / page * page);
    if (!aligned)
        return n;
    if (write) {
        std::memcpy(aligned, buffer, size);
        n = file.WriteAt(aligned, size, offset);
    } else {
        n = file.ReadAt(aligned, size, offset);
        // Only the bytes that arrived are copied. A negative n would turn into a huge size in the
        // cast.
        if (n > 0)
            std::memcpy(buffer, aligned, static_cast<std::size_t>(n));
    }
    std::free(aligned);
    return n;
}

} // namespace

TCardCache::TCardCache()
    : m_buffer(Sectors * CardSectorBytes)
{
}

void TCardCache::Attach(TBlockFile* file)
{
    m_file = file;
    // The buffered sectors came from the previous file and must not be served for the new one.
    Clear();
}

void TCardCache::Clear()
{
    // A negative m_first marks the window as empty; the buffer itself stays allocated.
    m_first = m_last = -1;
}

bool TCardCache::Read(std::uint64_t relative, std::uint8_t* out)
{
    if (!m_file || !out)
        return false;
    const auto r = static_cast<long long>(relative);
    // With the cache off the sector goes straight into `out`, and the window keeps describing what
    // the buffer holds.
    if (!Enabled)
        return transfer(*m_file, false, out, CardSectorBytes, relative * CardSectorBytes)
            == static_cast<long long>(CardSectorBytes);
    if (m_first < 0 || r < m_first || r > m_last) {
        // The window is dropped before the buffer is overwritten, so a failed read cannot leave it
        // describing bytes that are gone.
        Clear();
        const long long n = transfer(*m_file, false, m_buffer.data(), m_buffer.size(), relative * CardSectorBytes);
        if (n < static_cast<long long>(CardSectorBytes))
            return false;
        m_first = r;
        // A read cut short by the end of the volume still counts if it brought one whole sector.
        // With r = 100 and n = 1300, 1300 / 512 gives 2, so the window is 100 to 101 and the
        // partial third sector is ignored.
        m_last = r + n / static_cast<long long>(CardSectorBytes) - 1;
    }
    std::memcpy(out, m_buffer.data() + static_cast<std::size_t>(r - m_first) * CardSectorBytes, CardSectorBytes);
    return true;
}

bool TCardSupport::probeVolume(const std::string& name)
{
    const TBlockDeviceFacts facts = BlockDevices().Facts(name);
    // One extent: a partition, or a disk without partitions, of some size.
    if (!facts.Present || facts.Sectors == 0 || (!facts.IsPartition && facts.DiskHasPartitions))
        return false;
    // Bus and media type must both fit. A USB device must also be removable, which is not asked of
    // an SD card.
    const bool usbCard = facts.Bus == TBlockBus::Usb && facts.Removable && facts.MediaType == "0";
    const bool sdCard = facts.Bus == TBlockBus::Mmc && facts.MediaType == "SD";
    if (!usbCard && !sdCard)
        return false;
    auto file = BlockDevices().OpenDevice(name);
    if (!file)
        return false;
    // Members change only from here on, so a refused or unopenable device leaves them untouched.
    m_file = std::move(file);
    m_facts = facts;
    m_drive = name;
    // A plain cast would wrap a start of 0x100000010 to 0x10. Capped instead, it lies above
    // SetupSector, so readSetupBlock refuses the volume.
    m_volumeStart = facts.Start > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(facts.Start);
    m_cache.Attach(m_file.get());
    return true;
}

bool TCardSupport::readSetupBlock()
{
    // Keeps the unsigned subtraction below from wrapping. For a volume starting at 8192 the set-up
    // sector is relative sector 257, byte offset 131584.
    if (!m_file || SetupSector < m_volumeStart)
        return false;
    return transfer(*m_file, false, m_desktop.Bytes.data(), CardSectorBytes,
               std::uint64_t { SetupSector - m_volumeStart } * CardSectorBytes)
        == static_cast<long long>(CardSectorBytes);
}

bool TCardSupport::isMakersCard() const
{
    return std::memcmp(m_desktop.Bytes.data() + MakerTextOffset, CardMakerText().data(), MakerTextBytes) == 0;
}

bool TCardSupport::keepOrClose(bool makerCheck)
{
    // The order matters: isMakersCard looks at the bytes readSetupBlock has just loaded.
    if (!readSetupBlock() || (makerCheck && !isMakersCard())) {
        Close();
        return false;
    }
    scanRecording();
    return true;
}

bool TCardSupport::FindCard(bool skipMakerCheck)
{
    Close();
    // A candidate that fails in keepOrClose is closed there, so the next name starts from a clean
    // state.
    for (const std::string& name : BlockDevices().Names())
        if (probeVolume(name) && keepOrClose(!skipMakerCheck))
            return true;
    return false;
}

bool TCardSupport::OpenDrive(const std::string& name)
{
    Close();
    return probeVolume(name) && keepOrClose(false);
}

bool TCardSupport::OpenImage(const std::string& path, std::uint32_t firstSector)
{
    Close();
    m_file = BlockDevices().OpenImage(path);
    if (!m_file)
        return false;
    // m_drive stays empty, which is how WriteSector and GetParameters tell an image from a drive.
    m_volumeStart = firstSector;
    m_cache.Attach(m_file.get());
    return keepOrClose(true);
}

void TCardSupport::Close()
{
    // The cache holds a bare pointer to the file, so it is detached before the file is destroyed.
    m_cache.Attach(nullptr);
    m_file.reset();
    m_drive.clear();
    m_facts = {};
    m_volumeStart = 0;
    m_lockCount = 0;
}

bool TCardSupport::GetDesktopSector(std::uint8_t* out512) const
{
    // Close leaves the bytes of m_desktop in place, so the open file is what shows that they are
    // current.
    if (!m_file || !out512)
        return false;
    std::memcpy(out512, m_desktop.Bytes.data(), CardSectorBytes);
    return true;
}

bool TCardSupport::ReadSector(std::uint32_t sector, std::uint8_t* out512)
{
    if (!m_file || sector < m_volumeStart)
        return false;
    return m_cache.Read(sector - m_volumeStart, out512);
}

bool TCardSupport::ReadSectors(std::uint32_t first, std::uint8_t* out, std::uint32_t count)
{
    // Starts as false, so a count of 0 answers false.
    bool ok = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The first test catches 32-bit wrap: 0xFFFFFFFF + 1 would continue at sector 0. Sectors
        // read before a failure stay in `out`.
        if (first + i < first || !(ok = ReadSector(first + i, out + std::size_t { i } * CardSectorBytes)))
            return false;
    }
    return ok;
}

bool TCardSupport::writeLocked(std::uint64_t relative, const std::uint8_t* in512)
{
    // Linux has no volume lock to take; the count is kept for the callers that look at it.
    ++m_lockCount;
    const bool ok
        = transfer(*m_file, true, const_cast<std::uint8_t*>(in512), CardSectorBytes, relative * CardSectorBytes)
        == static_cast<long long>(CardSectorBytes);
    --m_lockCount;
    return ok;
}

bool TCardSupport::WriteSector(std::uint32_t sector, const std::uint8_t* in512)
{
    if (!m_file || !in512)
        return false;
    if (sector >= m_volumeStart) {
        const std::uint64_t relative = sector - m_volumeStart;
        // A failed or short write is tried once more through writeLocked, whose result is final.
        if (transfer(*m_file, true, const_cast<std::uint8_t*>(in512), CardSectorBytes, relative * CardSectorBytes)
            == static_cast<long long>(CardSectorBytes))
            return true;
        return writeLocked(relative, in512);
    }
    // Below the volume: only on a probed partition, through the disk it lies on.
    if (m_drive.empty() || !m_facts.IsPartition)
        return false;
    // The whole disk begins at sector 0, so the absolute sector number is used here without
    // subtracting the start.
    auto disk = BlockDevices().OpenDevice(m_facts.Disk);
    return disk
        && transfer(*disk, true, const_cast<std::uint8_t*>(in512), CardSectorBytes,
               std::uint64_t { sector } * CardSectorBytes)
        == static_cast<long long>(CardSectorBytes);
}

std::uint64_t TCardSupport::volumeSectors()
{
    // A trailing partial sector is not counted, and the cap lets GetParameters narrow the result
    // to 32 bits without wrapping.
    return m_file ? std::min<std::uint64_t>(m_file->Size() / CardSectorBytes, 0xFFFFFFFFu) : 0;
}

bool TCardSupport::GetParameters(TCardParameters& out)
{
    if (!m_file)
        return false;
    TCardParameters p;
    p.Size = static_cast<std::uint32_t>(volumeSectors());
    if (m_drive.empty()) {
        p.Name = "Memory Card Image";
    } else {
        p.Name = "/dev/" + m_drive;
        p.Label = BlockDevices().VolumeLabel(m_facts);
        p.Serial = BlockDevices().VolumeSerial(m_facts);
        p.Product = m_facts.Vendor;
        // The separating space is added only after a vendor that lacks one, so an empty vendor
        // gives the product name alone.
        if (!p.Product.empty() && p.Product.back() != ' ')
            p.Product += ' ';
        p.Product += m_facts.Product;
    }
    // The parameters are handed out even when the size is 0 and the answer is false.
    out = p;
    return p.Size != 0;
}

} // namespace DVX
