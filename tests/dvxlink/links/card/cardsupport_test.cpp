#include "dvxlink/links/card/cardsupport.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/links/cardimage.h"
#include "dvxlink/links/fakesysfs.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"
#include "core/codepage.h"
#include "core/recordfields.h"
#include "core/registry.h"

using namespace DVX;
using namespace DVXTEST;
namespace fs = std::filesystem;

namespace {

// The machine's block devices as the test built them, counting every open and every transfer.
class TWatchedDevices final : public TBlockDevices
{
public:
    using TBlockDevices::TBlockDevices;

    std::vector<std::string> Opened; // every attempt, by name ("image" for an image)
    int Reads = 0;
    int Writes = 0;
    bool RefuseUnaligned = false; // as a device opened for direct access does

    std::unique_ptr<TBlockFile> OpenDevice(const std::string& name) override
    {
        Opened.push_back(name);
        return watch(TBlockDevices::OpenDevice(name));
    }
    std::unique_ptr<TBlockFile> OpenImage(const std::string& path) override
    {
        Opened.push_back("image");
        return watch(TBlockDevices::OpenImage(path));
    }

private:
    class TWatchedFile final : public TBlockFile
    {
    public:
        TWatchedFile(std::unique_ptr<TBlockFile> file, TWatchedDevices& owner)
            : m_file(std::move(file))
            , m_owner(owner)
        {
        }
        long long ReadAt(void* buffer, std::size_t size, std::uint64_t offset) override
        {
            if (m_owner.RefuseUnaligned && reinterpret_cast<std::uintptr_t>(buffer) % 4096 != 0)
                return -EINVAL;
            ++m_owner.Reads;
            return m_file->ReadAt(buffer, size, offset);
        }
        long long WriteAt(const void* data, std::size_t size, std::uint64_t offset) override
        {
            ++m_owner.Writes;
            return m_file->WriteAt(data, size, offset);
        }
        std::uint64_t Size() override { return m_file->Size(); }

    private:
        std::unique_ptr<TBlockFile> m_file;
        TWatchedDevices& m_owner;
    };

    std::unique_ptr<TBlockFile> watch(std::unique_ptr<TBlockFile> file)
    {
        return file ? std::make_unique<TWatchedFile>(std::move(file), *this) : nullptr;
    }
};

// A set-up of a first-kind recorder: ECG on, two channels at 250 Hz (125 samples a block, 120
// blocks a minute), a study started.
TCardImage ecgCard(std::uint64_t sectors)
{
    TCardImage card(sectors);
    card.Setup.Bytes[0] = 0x20;
    card.Setup.Bytes[17] = 0x80;
    card.Setup.Bytes[107] = 0x05;
    return card;
}

struct CardImageFixture : ::testing::Test
{
    fs::path folder = ScratchFolder();
    TWatchedDevices devices { folder / "sys", folder / "dev", folder / "udev" };
    TBackendScope scope { devices };
    TCardSupport card;

    bool open(const TCardImage& image, std::uint32_t firstSector = 0)
    {
        image.Write(folder / "card.img", firstSector);
        return card.OpenImage((folder / "card.img").string(), firstSector);
    }
    TSegmentEntry entry(int i) const { return RecorderSegmentEntry(card.Desktop(), i); }
};

// A machine with a fixed SATA disk, USB disks both removable and fixed, a USB optical drive, a
// network disk, a card reader whose card has no node, an SD card in a built-in reader and the
// maker's card in a USB reader. The device nodes are image files.
struct CardTreeFixture : ::testing::Test
{
    fs::path folder = ScratchFolder();
    TFakeSysfs sys { folder / "sys" };
    TWatchedDevices devices { folder / "sys", folder / "dev", folder / "udev" };
    TBackendScope scope { devices };
    TCardSupport card;

    CardTreeFixture()
    {
        fs::create_directories(folder / "dev");
        const auto ata = sys.Device("pci0000:00/ata1/host0/target0:0:0/0:0:0:0", "scsi");
        sys.Attr(ata, "type", "0");
        sys.Partition(sys.Disk("sda", ata, 1 << 20, false), "sda1", 2048, 100000);
        const auto usb = sys.UsbDevice("pci0000:00/usb1/1-1", "0bda", "0129");
        const auto scsi = [&](const std::string& host, const std::string& type) {
            const auto dir = sys.Device("pci0000:00/usb1/1-1/1-1:1.0/" + host, "scsi");
            sys.Attr(dir, "type", type);
            sys.Attr(dir, "vendor", "Generic-");
            sys.Attr(dir, "model", "SD/MMC          ");
            return dir;
        };
        (void)usb;
        sys.Partition(sys.Disk("sdb", scsi("host1/target1:0:0/1:0:0:0", "0"), 40000, true), "sdb1", 2048, 30000);
        sys.Partition(sys.Disk("sdc", scsi("host2/target2:0:0/2:0:0:0", "0"), 40000, false), "sdc1", 2048, 30000);
        sys.Disk("sr0", scsi("host3/target3:0:0/3:0:0:0", "5"), 40000, true);
        const auto sdd = sys.Disk("sdd", scsi("host4/target4:0:0/4:0:0:0", "0"), 70000, true);
        sys.Attr(sys.Partition(sdd, "sdd1", 2048, 67952), "dev", "8:49");
        sys.Disk("nbd0", {}, 40000, true);
        const auto mmc = sys.Device("platform/mmc_host/mmc0/mmc0:0001", "mmc");
        sys.Attr(mmc, "type", "SD");
        sys.Attr(mmc, "name", "SD16G");
        sys.Partition(sys.Disk("mmcblk0", mmc, 70000, false), "mmcblk0p1", 8192, 61808);

        // Nodes: every device but sdb1 has one; the maker's card is on sdd1, another card on
        // mmcblk0p1.
        for (const char* name : { "sda", "sda1", "sdb", "sdc", "sdc1", "sr0", "sdd", "nbd0", "mmcblk0" })
            resize(name, 70000);
        TCardImage maker = ecgCard(70000);
        maker.Write(folder / "dev" / "sdd1", 2048);
        TCardImage other = ecgCard(70000);
        other.Setup.Bytes[385] ^= 1;
        other.Write(folder / "dev" / "mmcblk0p1", 8192);
    }

    int byteAt(const std::string& node, std::streamoff offset) const
    {
        std::ifstream in(folder / "dev" / node, std::ios::binary);
        in.seekg(offset);
        return in.get();
    }

    void resize(const std::string& name, std::uint64_t sectors)
    {
        std::ofstream(folder / "dev" / name);
        fs::resize_file(folder / "dev" / name, sectors * 512);
    }
};

} // namespace

TEST_F(CardTreeFixture, OnlyRemovableUsbAndSdVolumesAreOpenedAndTheMakersCardIsKept)
{
    ASSERT_TRUE(card.FindCard(false));
    EXPECT_EQ(card.DriveName(), "sdd1");
    EXPECT_EQ(card.VolumeStart(), 2048u);
    // The SD card without the maker's text is opened and let go, sdb1 has no node and is passed
    // over; the fixed, optical, network and partitioned devices are never opened.
    EXPECT_EQ(devices.Opened, (std::vector<std::string> { "mmcblk0p1", "sdb1", "sdd1" }));

    // Without the maker check the first card will do; by name, any probed volume.
    EXPECT_TRUE(card.FindCard(true));
    EXPECT_EQ(card.DriveName(), "mmcblk0p1");
    for (const char* name : { "sda1", "sdc1", "sr0", "nbd0", "sdd", "mmcblk0", "../dev/sdd1" }) {
        SCOPED_TRACE(name);
        devices.Opened.clear();
        EXPECT_FALSE(card.OpenDrive(name));
        EXPECT_TRUE(devices.Opened.empty());
    }
    EXPECT_TRUE(card.OpenDrive("mmcblk0p1"));
}

TEST_F(CardTreeFixture, ParametersOfADriveComeFromTheDeviceTreeAndTheUdevDatabase)
{
    fs::create_directories(folder / "udev" / "data");
    std::ofstream(folder / "udev" / "data" / "b8:49")
        << "S:disk/by-label/HOLTER\nE:ID_FS_LABEL=HOLTER\nE:ID_FS_UUID=1A2B-3C4D\n";
    ASSERT_TRUE(card.OpenDrive("sdd1"));
    TCardParameters p;
    ASSERT_TRUE(card.GetParameters(p));
    EXPECT_EQ(p.Name, "/dev/sdd1");
    EXPECT_EQ(p.Label, "HOLTER");
    EXPECT_EQ(p.Serial, 0x1A2B3C4Du);
    EXPECT_EQ(p.Product, "Generic- SD/MMC");
    EXPECT_EQ(p.Size, 67952u);
}

// Below the volume: reads fail untouched; a write goes to the disk of the probed partition.
TEST_F(CardTreeFixture, SectorsBelowTheVolumeGoToTheDiskOfThePartition)
{
    struct TCase
    {
        const char* Partition;
        const char* Disk;
    };
    for (const TCase c : { TCase { "mmcblk0p1", "mmcblk0" }, TCase { "sdd1", "sdd" } }) {
        SCOPED_TRACE(c.Partition);
        ASSERT_TRUE(card.OpenDrive(c.Partition));
        std::array<std::uint8_t, 512> sector {};
        const int reads = devices.Reads;
        EXPECT_FALSE(card.ReadSector(100, sector.data()));
        EXPECT_EQ(devices.Reads, reads);

        devices.Opened.clear();
        sector.fill(0xA5);
        ASSERT_TRUE(card.WriteSector(100, sector.data()));
        EXPECT_EQ(devices.Opened, std::vector<std::string> { c.Disk });
        EXPECT_EQ(byteAt(c.Disk, 100 * 512), 0xA5);
        EXPECT_EQ(byteAt(c.Disk, 101 * 512 - 1), 0xA5);
        EXPECT_EQ(byteAt(c.Partition, 0), 0);

        // At or above the volume start: the volume itself.
        ASSERT_TRUE(card.WriteSector(card.VolumeStart() + 3, sector.data()));
        EXPECT_EQ(byteAt(c.Partition, 3 * 512), 0xA5);
    }
}

TEST_F(CardImageFixture, AnImageNeedsTheMakersTextAndNeverWritesBelowItsStart)
{
    TCardImage foreign = ecgCard(20000);
    foreign.Setup.Bytes[400] ^= 1;
    EXPECT_FALSE(open(foreign));
    EXPECT_FALSE(card.IsOpen());

    ASSERT_TRUE(open(ecgCard(20000), 8446));
    EXPECT_TRUE(card.DriveName().empty());
    std::array<std::uint8_t, 512> sector {};
    sector.fill(1);
    devices.Opened.clear();
    const int writes = devices.Writes;
    EXPECT_FALSE(card.WriteSector(8445, sector.data()));
    EXPECT_FALSE(card.ReadSector(8445, sector.data()));
    EXPECT_EQ(devices.Writes, writes);
    EXPECT_TRUE(devices.Opened.empty());
    TCardParameters p;
    ASSERT_TRUE(card.GetParameters(p));
    EXPECT_EQ(p.Name, "Memory Card Image");
    EXPECT_TRUE(p.Product.empty());
    EXPECT_EQ(p.Size, 20000u - 8446u);
}

// The maker's text is a setting read at each use: cards written with another text are foreign.
TEST_F(CardImageFixture, TheMakersTextIsASettingInTheCardsCodePage)
{
    core::RegistryHive& hive = core::ProcessRegistry();
    const TCardImage ours = ecgCard(20000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.Setup.Bytes.data()) + 385, 24),
        core::Utf8ToCp1251("QOR КАРТА ПАМЯТИ ХОЛТЕРА"));
    ASSERT_TRUE(hive.createKey(DriverConfigKey));
    ASSERT_TRUE(hive.writeValue(DriverConfigKey, "CardMakerText", core::RegValue::String("ЗАВОД")));
    EXPECT_EQ(CardMakerText(), core::Utf8ToCp1251("ЗАВОД") + std::string(19, '\0'));
    EXPECT_FALSE(open(ours));
    EXPECT_TRUE(open(ecgCard(20000)));
    hive.deleteValue(DriverConfigKey, "CardMakerText");
    EXPECT_TRUE(open(ours));
}

TEST_F(CardImageFixture, SequentialReadsGoThroughTheReadAheadAndRefusedBuffersAreRetriedAligned)
{
    TCardImage image = ecgCard(20000);
    image.AddBlocks(8452, 1024, 5);
    devices.RefuseUnaligned = true;
    ASSERT_TRUE(open(image));
    const int reads = devices.Reads;
    std::vector<std::uint8_t> blocks(1024 * 512);
    ASSERT_TRUE(card.ReadSectors(8452, blocks.data(), 1024));
    EXPECT_EQ(devices.Reads - reads, 2);
    EXPECT_EQ(core::GetU16(blocks, 1023 * 512 + 508), 5);
}

TEST_F(CardImageFixture, SegmentEndsAreRecountedOnlyWhereTheEntriesAreNotComplete)
{
    struct TEntry
    {
        std::uint16_t Number;
        std::uint32_t Blocks;
        bool Complete;
    };
    struct TRun
    {
        std::uint64_t Count;
        std::uint16_t Segment;
    };
    struct TCase
    {
        const char* What;
        std::uint64_t Sectors;
        std::vector<TEntry> Entries;
        std::vector<TRun> Runs; // blocks from 8452 on, one run after another
        std::vector<std::uint32_t> Ends;
    };
    const TCase cases[] = {
        { "complete entries, the second past the first, are kept whatever the blocks say", 20000,
            { { 5, 100, true }, { 5, 220, true } }, { { 150, 5 } }, { 100, 220 } },
        { "an incomplete entry is found by bisection; the next without blocks ends at its start", 20000,
            { { 5, 0, false }, { 5, 3, false } }, { { 700, 5 }, { 50, 6 } }, { 700, 701 } },
        { "a complete entry not past the previous one is searched again; another number ends the walk", 20000,
            { { 5, 700, true }, { 5, 650, true }, { 6, 9, true } }, { { 900, 5 } }, { 700, 900, 9 } },
        { "a set-up that claims more than the card holds: the search stops at the card's end", 9000,
            { { 5, 0xFFFFFFF0u, true }, { 5, 0, false } }, {}, { 0xFFFFFFF0u, 9000 - 8451 } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TCardImage image = ecgCard(c.Sectors);
        for (std::size_t i = 0; i < c.Entries.size(); ++i)
            image.SetSegment(static_cast<int>(i), c.Entries[i].Number, c.Entries[i].Blocks, c.Entries[i].Complete);
        std::uint64_t at = 8452;
        for (const TRun& run : c.Runs) {
            image.AddBlocks(at, run.Count, run.Segment);
            at += run.Count;
        }
        ASSERT_TRUE(open(image));
        for (std::size_t i = 0; i < c.Ends.size(); ++i) {
            EXPECT_EQ(entry(static_cast<int>(i)).Blocks, c.Ends[i]) << "entry " << i;
            EXPECT_EQ(entry(static_cast<int>(i)).NumberCopy, c.Entries[i].Number) << "entry " << i;
        }
    }
}

TEST_F(CardImageFixture, RecordedMinutesAreWrittenAsBcdOrBinaryAndAtLeastOne)
{
    struct TCase
    {
        std::uint32_t Blocks;
        bool Binary;
        std::uint8_t Hours;
        std::uint8_t Minutes;
    };
    // 120 blocks a minute.
    for (const TCase c :
        { TCase { 60, false, 0, 1 }, TCase { 120 * 75, false, 0x01, 0x15 }, TCase { 120 * 75, true, 1, 15 } }) {
        SCOPED_TRACE(c.Blocks);
        TCardImage image = ecgCard(20000 + c.Blocks);
        image.SetSegment(0, 5, c.Blocks);
        if (c.Binary)
            image.Setup.Bytes[162 + 1] = 0x80; // option set B bit 15
        ASSERT_TRUE(open(image));
        EXPECT_EQ(card.Desktop().Byte(111), c.Hours);
        EXPECT_EQ(card.Desktop().Byte(110), c.Minutes);
    }
}

// A C0-series recorder packs blood-pressure signal and sound into its ECG blocks: the frames of a
// block shrink with each, and the recorded minutes count the blocks of each kind by their frames.
TEST_F(CardImageFixture, C0SeriesBlocksCountTheirFramesByWhatTheyCarry)
{
    TCardImage image = ecgCard(20000);
    image.Setup.Bytes[0] = 0xC4;
    image.SetSegment(0, 5, 1000);
    image.AddBlocks(8452, 1000, 5);
    // The last block: 100 blocks carried blood-pressure signal, 50 sound.
    auto& last = image.Sector(8452 + 999);
    last[498] = 100;
    last[501] = 50;
    ASSERT_TRUE(open(image));
    // Two coded ECG channels: 4 bytes a frame in 492; blood pressure at 1000 Hz adds 9 x 4 bytes;
    // sound at 16000 Hz adds 24000 / 250.
    EXPECT_EQ(card.FramesPerBlock(0), 124);
    EXPECT_EQ(card.FramesPerBlock(0x20), 12);
    EXPECT_EQ(card.FramesPerBlock(0x10), 4);
    // (850 x 124 + 100 x 12 + 50 x 4) / (250 x 60) = 7.1 minutes.
    EXPECT_EQ(card.Desktop().Byte(110), 0x07);
    EXPECT_EQ(card.Desktop().Byte(111), 0x00);

    // Without ECG the blood-pressure frames count per signal sample of the block.
    TCardImage bpOnly = ecgCard(20000);
    bpOnly.Setup.Bytes[0] = 0xC4;
    bpOnly.Setup.Bytes[17] = 0x01;
    ASSERT_TRUE(open(bpOnly));
    EXPECT_EQ(card.FramesPerBlock(0), 1);
    EXPECT_EQ(card.FramesPerBlock(0x20), 4 * (462 / 36 + 1));
}

TEST_F(CardImageFixture, AreasAtTheEndAreFoundByBisection)
{
    const std::uint64_t n = 0x10000;
    TCardImage image = ecgCard(n);
    image.SetSegment(0, 5, 240);
    image.Setup.Bytes[17] |= 0x10 | 0x01; // motion data, a blood-pressure method
    image.Setup.Bytes[5] = 0x80;
    image.Setup.Bytes[263] = 0x80;
    image.Setup.Bytes[2] = 0x5A;
    core::PutU16(image.Setup.Bytes, 178, 3);
    core::PutU16(image.Setup.Bytes, 180, 7);
    image.AddMotionPairs(n - 0x4000, 100, 3, 0x5A);
    image.AddMotionPairs(n - 0x4000 + 200, 20, 3, 0x11); // another recorder's
    image.AddBpPairs(n - 0x8000, 37, 7, 600);
    ASSERT_TRUE(open(image));

    int count = 0;
    ASSERT_TRUE(card.FindRecordedAreas(nullptr, &count));
    ASSERT_EQ(count, 2);
    TCardArea areas[2];
    ASSERT_TRUE(card.FindRecordedAreas(areas, &count));
    EXPECT_EQ(areas[0].Kind, CardAreaMotion);
    EXPECT_EQ(areas[0].First, n - 0x4000);
    EXPECT_EQ(areas[0].Segment, 3);
    EXPECT_EQ(areas[0].SectorsPerUnit, 2);
    EXPECT_EQ(areas[0].Count, 200u);
    EXPECT_EQ(areas[1].Kind, CardAreaBloodPressure);
    EXPECT_EQ(areas[1].First, n - 0x8000);
    EXPECT_EQ(areas[1].Count, 74u);
    EXPECT_EQ(card.AuxAreaStart(), n - 0x8000);
}

// The areas are counted back from the card's end: on a card smaller than they are, they would
// begin before the card. They are then not searched.
TEST_F(CardImageFixture, AreasThatWouldBeginBeforeTheCardAreListedEmpty)
{
    TCardImage image = ecgCard(0x6000);
    image.Setup.Bytes[17] |= 0x01;
    image.Setup.Bytes[263] = 0x80;
    image.SetSegment(0, 5, 240);
    core::PutU16(image.Setup.Bytes, 180, 7);
    image.AddBpPairs(0, 4, 7); // what a wrapped sector number would find
    ASSERT_TRUE(open(image));
    TCardArea area;
    int count = 0;
    ASSERT_TRUE(card.FindRecordedAreas(&area, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(area.Kind, CardAreaBloodPressure);
    EXPECT_EQ(area.First, 0u);
    EXPECT_EQ(area.Count, 0u);
    EXPECT_EQ(card.AuxAreaStart(), 0u);

    // The motion area of a card shorter than it.
    TCardImage tiny = ecgCard(0x2200);
    tiny.Setup.Bytes[5] = 0x80;
    tiny.Setup.Bytes[17] |= 0x10;
    tiny.Setup.Bytes[263] = 0x80;
    tiny.SetSegment(0, 5, 24);
    ASSERT_TRUE(open(tiny));
    ASSERT_TRUE(card.FindRecordedAreas(&area, &count));
    EXPECT_EQ(area.Kind, CardAreaMotion);
    EXPECT_EQ(area.Count, 0u);
}
