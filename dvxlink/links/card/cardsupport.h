#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvxlink/kit/recorderdesktop.h"
#include "dvxlink/links/card/blockdevice.h"

// Raw access to the memory card of the maker's recorders, which is read and written at fixed
// sector numbers, never through its file system: finding the card among the removable block
// devices (or opening an image of one), the copy of the recorder's set-up sector, reads through a
// read-ahead cache, single-sector writes, the recount of what the recorder recorded, and the list
// of the recorded areas at the end of the card.
//
// Sector numbers are absolute sectors of the card (512 bytes), counted from the start of the whole
// medium. A card is opened as one volume, a partition or an unpartitioned disk, that begins at
// sector VolumeStart of its medium; an image file states which sector its first byte holds. Only a
// removable medium on the USB bus or an SD card on the MMC bus is ever opened.
//
// Layout, with N the volume's length in sectors: 8448 the download mark, 8449 the set-up sector,
// 8452 on the ECG blocks, N - 0x4000 .. N - 1 the motion or sound area, from N - 0x8000 (or
// N - 0x7FFFE) the blood-pressure area. The set-up sector and the volume's size are outside input:
// every sector computed from them is checked against the volume, and an area that would begin
// before the card does is not searched (listed with count 0).
//
// Failures answer false or 0 and leave the state as it was; nothing is reported in words. Not
// thread-safe: one driver uses it at a time.
namespace DVX {

inline constexpr std::size_t CardSectorBytes = 512;
// The recorder's memory on its card: block 0 in sector CardFirstDataSector, a block a sector, each
// block's CardBlockDataBytes bytes of data followed by its flags byte (TCardBlockFlag). The motion
// area takes the card's last CardMotionAreaSectors sectors.
inline constexpr std::uint32_t CardFirstDataSector = 8452;
inline constexpr int CardBlockDataBytes = 504;
inline constexpr std::uint64_t CardMotionAreaSectors = 0x4000;

// The bits of a data block's flags byte.
enum TCardBlockFlag : std::uint8_t
{
    CardBlockMark = 0x01,
    CardBlockMotion = 0x02,
    CardBlockScreening = 0x0C,
    CardBlockVoice = 0x10,
    CardBlockBpGroups = 0x20, // the block carries blood-pressure signal groups
    CardBlockBpRecord = 0x40, // the block is a blood-pressure measurement record
};

struct TCardParameters
{
    std::string Name; // "/dev/<name>", or "Memory Card Image"
    std::string Label; // the volume's label (UTF-8)
    std::string Product; // vendor, a space, product; empty for an image
    std::uint32_t Serial = 0; // the volume's serial number
    std::uint32_t Size = 0; // N, sectors
};

enum TCardAreaKind : std::uint8_t
{
    CardAreaMotion = 1,
    CardAreaBloodPressure = 4,
    CardAreaSound = 5,
};

struct TCardArea
{
    std::uint8_t Kind = 0;
    std::int16_t Segment = 0;
    std::int16_t SectorsPerUnit = 0; // 1 or 2
    std::uint32_t First = 0;
    std::uint32_t Count = 0; // 0 when nothing was found or the area was not searched
};

// The read-ahead cache: 512 sectors read at once, relative to the volume.
class TCardCache
{
public:
    static constexpr std::size_t Sectors = 512;
    TCardCache();

    void Attach(TBlockFile* file);
    void Clear();
    bool Enabled = true;
    // The volume-relative sector into `out` (512 bytes).
    bool Read(std::uint64_t relative, std::uint8_t* out);

private:
    TBlockFile* m_file = nullptr;
    std::vector<std::uint8_t> m_buffer;
    long long m_first = -1;
    long long m_last = -1;
};

class TCardSupport
{
public:
    TCardSupport() = default;
    ~TCardSupport() { Close(); }
    TCardSupport(const TCardSupport&) = delete;
    TCardSupport& operator=(const TCardSupport&) = delete;

    // Walks the block devices in name order and keeps the first that passes the probe, whose
    // set-up sector reads whole and (unless skipMakerCheck) carries the maker's text; then the
    // recording is recounted. A device that cannot be opened is passed over.
    bool FindCard(bool skipMakerCheck);
    // The same for one block device by name ("sdb1"), without the maker check.
    bool OpenDrive(const std::string& name);
    // An image file whose byte 0 holds sector `firstSector`; the maker check applies.
    bool OpenImage(const std::string& path, std::uint32_t firstSector);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& DriveName() const { return m_drive; } // empty for an image
    std::uint32_t VolumeStart() const { return m_volumeStart; }

    // The set-up sector as read at opening and corrected by the recount.
    bool GetDesktopSector(std::uint8_t* out512) const;
    const TRecorderDesktop& Desktop() const { return m_desktop; }

    // Sectors below VolumeStart fail without touching the device.
    bool ReadSector(std::uint32_t sector, std::uint8_t* out512);
    bool ReadSectors(std::uint32_t first, std::uint8_t* out, std::uint32_t count);
    // Writes pass neither through the cache nor into the set-up copy. Below VolumeStart (a drive
    // only) the sector goes to the disk that holds the probed partition.
    bool WriteSector(std::uint32_t sector, const std::uint8_t* in512);

    bool GetParameters(TCardParameters& out);
    // With a null array only counts.
    bool FindRecordedAreas(TCardArea* areas, int* count);
    // First sector of the blood-pressure area; 0 without parameters or when it would lie before
    // the card's first sector.
    std::uint32_t AuxAreaStart();
    // Frames of one 512-byte block; `what` 0x10 sound, 0x20 blood-pressure signal.
    int FramesPerBlock(int what) const;

private:
    bool probeVolume(const std::string& name);
    bool readSetupBlock();
    bool isMakersCard() const;
    bool keepOrClose(bool makerCheck);
    void scanRecording();
    void scanSegmentEnds(std::uint64_t n);
    int recordedMinutes(std::uint64_t n);
    std::uint64_t findLastRecordBlock(std::uint64_t last, int budget, std::uint8_t wanted, std::uint16_t segment);
    bool writeLocked(std::uint64_t relative, const std::uint8_t* in512);
    std::uint64_t volumeSectors();
    long long auxAreaFirst(std::uint64_t n) const; // may be negative
    std::uint32_t auxAreaSize() const;

    // Bisections with the cache off. The last sector in [lo, hi] that `hit` accepts, or -1.
    template <typename Hit> long long lastSector(std::uint64_t lo, std::uint64_t hi, Hit hit);
    // Over record pairs from `first`: the last second sector of a pair that `hit` accepts, or -1.
    template <typename Hit> long long lastPair(std::uint64_t first, std::uint64_t size, Hit hit);

    std::unique_ptr<TBlockFile> m_file;
    std::string m_drive;
    TBlockDeviceFacts m_facts;
    TRecorderDesktop m_desktop;
    std::uint32_t m_volumeStart = 0;
    TCardCache m_cache;
    int m_lockCount = 0;
};

} // namespace DVX
