// A memory card's recorded areas at its end, as the memory-card driver's download lists and copies
// them: the motion data into ".acc", the sound into ".wav", the blood-pressure records with their
// pressure signal into ".ad". The card is written sparse, as large as the areas need.
//
// Input: u32 the card's size (two ranges: the areas of the usual layout, or the blood-pressure
// area of option set A bit 23, 0x7FFFE sectors before the end), the set-up sector (8449), then
// pieces of sectors, each {u8 where, u16 first, u8 count, count x 512 bytes}: where 1 from the
// motion area (N - 0x4000), 2 from the usual blood-pressure area (N - 0x8000), 3 from the wide
// one (N - 0x7FFFE), anything else from sector 8448.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "dvxlink/drivers/card/cardareas.h"
#include "dvxlink/drivers/card/carddriver.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/converters.h"
#include "fuzz/fuzztarget.h"
#include "core/datetime.h"
#include "core/fileio.h"
#include "core/recordfields.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t SetupSector = 8449;
constexpr std::uint64_t MarkSector = 8448;
constexpr std::uint64_t UsualSmallest = 8452 + 0x8000;
constexpr std::uint64_t WideSmallest = 0x7FFFE + 0x4000;
constexpr std::uint64_t SizeSpread = 0x4000;

const std::string& folder()
{
    static const std::string made = fuzz::ScratchSubfolder("areas");
    return made;
}

bool heardInRange = true;
bool progress(int kind, int percent)
{
    heardInRange = heardInRange && (kind == 1 || kind == 7) && percent >= 0 && percent <= 100;
    return true;
}

struct Piece
{
    std::uint8_t Where = 0;
    std::uint16_t First = 0;
    std::vector<std::uint8_t> Sectors;
};

fuzz::Bytes container(std::uint32_t size, const std::array<std::uint8_t, 512>& setup, const std::vector<Piece>& pieces)
{
    fuzz::Bytes input(4);
    core::PutU32(input, 0, size);
    input.insert(input.end(), setup.begin(), setup.end());
    for (const Piece& p : pieces) {
        input.push_back(p.Where);
        input.push_back(static_cast<std::uint8_t>(p.First));
        input.push_back(static_cast<std::uint8_t>(p.First >> 8));
        input.push_back(static_cast<std::uint8_t>(p.Sectors.size() / 512));
        input.insert(input.end(), p.Sectors.begin(), p.Sectors.end());
    }
    return input;
}

// Writes the card the input describes; its size in sectors.
std::uint64_t writeCard(const std::string& path, fuzz::Input input)
{
    const std::uint32_t chosen = core::GetU32(input, 0);
    const std::uint64_t n = (chosen & 0x80000000u) ? WideSmallest + chosen % SizeSpread : UsualSmallest + chosen % SizeSpread;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(n * 512)) == 0);
    const auto put = [&](std::uint64_t sector, fuzz::Input bytes) {
        if (sector < n && !bytes.empty())
            FUZZ_CHECK(::pwrite(fd, bytes.data(), std::min<std::uint64_t>(bytes.size(), (n - sector) * 512),
                           static_cast<off_t>(sector * 512))
                >= 0);
    };
    put(SetupSector, input.subspan(4, std::min<std::size_t>(512, input.size() - 4)));
    std::size_t at = 4 + 512;
    while (at + 4 <= input.size()) {
        const std::uint8_t where = input[at];
        const std::uint64_t first = input[at + 1] | input[at + 2] << 8;
        const std::size_t bytes = std::min<std::size_t>(input[at + 3] * std::size_t { 512 }, input.size() - at - 4);
        const std::uint64_t base = where == 1 ? n - 0x4000 : where == 2 ? n - 0x8000 : where == 3 ? n - 0x7FFFE : MarkSector;
        if (where != 3 || n >= 0x7FFFE)
            put(base + first, input.subspan(at + 4, bytes));
        at += 4 + bytes;
    }
    ::close(fd);
    return n;
}

void checkFolder()
{
    for (const auto& entry : fs::directory_iterator(folder())) {
        const fs::path name = entry.path().filename();
        if (name == "card.img")
            continue;
        FUZZ_CHECK(name.stem() == "study");
        const std::string ext = name.extension().string();
        FUZZ_CHECK(ext == ".acc" || ext == ".wav" || ext == ".ad" || ext == ".bpx");
        const std::uint64_t size = entry.file_size();
        if (ext == ".acc")
            FUZZ_CHECK(size >= 1024 && (size - 1024) % 6 == 0);
        if (ext == ".wav") {
            std::array<std::uint8_t, 44> head {};
            FUZZ_CHECK(core::ReadFileHead(entry.path().string(), head) == head.size());
            FUZZ_CHECK(core::GetU32(head, 4) == size - 8 && core::GetU32(head, 40) == size - 44);
        }
        fs::remove(entry.path());
    }
}

} // namespace

HOLTER_FUZZ_TARGET(cardareas)
{
    if (input.size() < 4 + 512)
        return;
    folder();
    const std::string image = folder() + "/card.img";
    const std::uint64_t n = writeCard(image, input);
    DVX::TCardDriver driver;
    driver.SetComputerClock([] { return core::EncodeDate(2026, 3, 10); });
    if (!driver.OpenImage(image, 0)) {
        FUZZ_CHECK(driver.LastError == DVX::DvxNoDevice);
        return;
    }
    heardInRange = true;
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    TdvxDesktopInfo desktop {};
    driver.GetDesktop(&desktop);

    // The areas as the download lists them: inside the card, in whole units.
    DVX::TCardSupport& card = driver.Card();
    int count = 0;
    FUZZ_CHECK(card.FindRecordedAreas(nullptr, &count));
    FUZZ_CHECK(count >= 0 && count <= 2);
    std::array<DVX::TCardArea, 2> areas {};
    FUZZ_CHECK(card.FindRecordedAreas(areas.data(), &count));
    const std::string study = folder() + "/study";
    for (int i = 0; i < count; ++i) {
        const DVX::TCardArea& area = areas[static_cast<std::size_t>(i)];
        FUZZ_CHECK(area.SectorsPerUnit == 1 || area.SectorsPerUnit == 2);
        FUZZ_CHECK(area.Count % static_cast<std::uint32_t>(area.SectorsPerUnit) == 0);
        FUZZ_CHECK(area.Count == 0 || std::uint64_t { area.First } + area.Count <= n);
        if (area.Count == 0)
            continue;
        // The copies as the download makes them.
        DVX::TAreaCopy result = DVX::TAreaCopy::Done;
        switch (area.Kind) {
        case DVX::CardAreaMotion:
            result = DVX::CopyMotionArea(card, area, study, info, desktop, progress);
            break;
        case DVX::CardAreaBloodPressure:
            result = DVX::CopyBpArea(card, area, study, info, desktop, DVX::Config().BpmLegacy(), progress);
            break;
        case DVX::CardAreaSound:
            result = DVX::CopySoundArea(card, area, study, progress);
            break;
        default:
            FUZZ_CHECK(false);
        }
        FUZZ_CHECK(result == DVX::TAreaCopy::Done || result == DVX::TAreaCopy::ReadFailed);
    }
    checkFolder();
    FUZZ_CHECK(heardInRange);
}

HOLTER_FUZZ_SEEDS(cardareas)
{
    const std::string maker = DVX::CardMakerText();
    const auto baseSetup = [&] {
        std::array<std::uint8_t, 512> s {};
        std::copy(maker.begin(), maker.end(), s.begin() + 385);
        s[2] = 0x5A; // the serial's low byte
        const std::uint8_t start[6] = { 0x00, 0x30, 0x08, 0x09, 0x03, 0x26 };
        std::copy(std::begin(start), std::end(start), s.begin() + 103);
        s[110] = 0x05; // five minutes recorded
        s[263] = 0x80;
        core::PutU16(s, 178, 0x0321); // the motion area's segment
        core::PutU16(s, 180, 0x0321); // the blood-pressure and sound areas' segment
        return s;
    };
    // Motion units: values, the serial's low byte and the segment in the second sector, the CRC.
    const auto motionUnits = [](int units) {
        std::vector<std::uint8_t> bytes;
        for (int u = 0; u < units; ++u) {
            std::array<std::uint8_t, 1024> unit {};
            for (std::size_t k = 0; k < 1017; ++k)
                unit[k] = static_cast<std::uint8_t>(k * 7 + static_cast<std::size_t>(u));
            unit[1017] = 0x5A;
            core::PutU16(unit, 1018, 0x0321);
            core::PutU32(unit, 1020, DVX::Crc32(std::span(unit.data(), 1020)));
            bytes.insert(bytes.end(), unit.begin(), unit.end());
        }
        return bytes;
    };
    // Blood-pressure records: the end of each pressure signal in the memory (after the 300-record
    // index), the segment at 828; then the signal itself in the sectors after the index.
    const auto bpRecords = [](int records, std::uint32_t dataStart, std::uint32_t perRecord) {
        std::vector<std::uint8_t> bytes;
        for (int r = 0; r < records; ++r) {
            std::array<std::uint8_t, 1024> unit {};
            unit.fill(static_cast<std::uint8_t>(0x10 + r));
            core::PutU32(unit, 0, dataStart + perRecord * static_cast<std::uint32_t>(r + 1));
            core::PutU16(unit, 828, 0x0321);
            bytes.insert(bytes.end(), unit.begin(), unit.end());
        }
        return bytes;
    };
    std::vector<fuzz::Bytes> seeds;
    {
        // Motion and blood pressure in the usual layout.
        auto s = baseSetup();
        s[5] = 0x80;
        s[17] = 0x11;
        const std::uint32_t dataStart = static_cast<std::uint32_t>(DVX::CardDataStart(0x50, 0));
        std::vector<std::uint8_t> signal(4 * 512);
        for (std::size_t k = 0; k < signal.size(); ++k)
            signal[k] = static_cast<std::uint8_t>(k % 251);
        // The memory starts two sectors before the area.
        const auto signalAt = static_cast<std::uint16_t>(dataStart / 512 - 2);
        seeds.push_back(container(0, s,
            { { 1, 0, motionUnits(3) }, { 2, 0, bpRecords(3, dataStart, 600) }, { 2, signalAt, signal } }));
    }
    {
        // Sound, one sector a unit, numbered by the area's segment.
        auto s = baseSetup();
        core::PutU32(s, 154, 1u << 4);
        core::PutU32(s, 170, 1u << 1);
        core::PutU32(s, 162, 1u << 16);
        std::vector<std::uint8_t> sound(6 * 512);
        for (std::size_t k = 0; k < sound.size(); ++k)
            sound[k] = static_cast<std::uint8_t>(k * 13);
        for (std::size_t sector = 0; sector < 6; ++sector)
            core::PutU16(std::span(sound).subspan(sector * 512, 512), 508, 0x0321);
        seeds.push_back(container(5, s, { { 1, 0, sound } }));
    }
    {
        // The wide blood-pressure area of option set A bit 23 with 1023 index units.
        auto s = baseSetup();
        s[17] = 0x01;
        core::PutU32(s, 154, 1u << 23);
        const std::uint32_t dataStart = static_cast<std::uint32_t>(DVX::CardDataStart(0x50, 1u << 23));
        std::vector<std::uint8_t> signal(2 * 512, 0x40);
        seeds.push_back(container(0x80000000u | 7, s,
            { { 3, 0, bpRecords(2, dataStart, 900) },
                { 3, static_cast<std::uint16_t>(dataStart / 512 - 2), signal } }));
    }
    return seeds;
}
