// A memory-card image as the downloads take it: the later-generation recorder's memory image
// (".img", byte 0 at card sector 8446), opened and unpacked as that recorder's download does, and
// the same image read by the memory-card driver: its description and set-up, the screening, the
// research code and the whole download with the event table. Whatever the image holds, an unpack
// leaves its signal file whole or none, and nothing but the study's own files.
#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dvxlink/drivers/card/carddriver.h"
#include "dvxlink/drivers/transfer/memorypieces.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/links/card/cardsupport.h"
#include "dvxlink/unpack/cardunpack.h"
#include "formats/studyfileprefix.h"
#include "formats/tdvxscreening.h"
#include "fuzz/fuzztarget.h"
#include "core/datetime.h"
#include "core/fileio.h"
#include "core/recordfields.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t ImageFirstSector = DVX::CardFirstDataSector - 6;
constexpr std::size_t SetupAt = (8449 - ImageFirstSector) * 512;
constexpr std::size_t DataAt = (DVX::CardFirstDataSector - ImageFirstSector) * 512;

const std::string& folder()
{
    static const std::string made = fuzz::ScratchSubfolder("card");
    return made;
}

struct Heard
{
    bool inRange = true;
};
Heard heard;

bool progress(int kind, int percent)
{
    heard.inRange = heard.inRange && kind >= 1 && kind <= 7 && percent >= 0 && percent <= 100;
    return true;
}

// The names the study's files may take; every other name in the folder is a leftover.
bool studyName(const std::string& name, const std::string& stem)
{
    static const std::set<std::string> extensions { ".ecg", ".reo", ".rsp", ".acc", ".scr", ".wvс", ".ad", ".bpx",
        ".wav" };
    const fs::path p(name);
    return p.stem() == stem && extensions.count(p.extension().string()) == 1;
}

void checkFolder(const std::string& stem, bool signalAllowed)
{
    for (const auto& entry : fs::directory_iterator(folder())) {
        const std::string name = entry.path().filename().string();
        if (name == "in.img")
            continue;
        FUZZ_CHECK(studyName(name, stem));
        if (!signalAllowed)
            FUZZ_CHECK(fs::path(name).extension() == ".scr" || fs::path(name).extension() == ".ad");
    }
}

void clearFolder()
{
    for (const auto& entry : fs::directory_iterator(folder()))
        if (entry.path().filename() != "in.img")
            fs::remove(entry.path());
}

// A signal file: the prefix's channel count, then whole frames of it (a recorder set up without
// signal channels leaves the prefix alone).
void checkSignal(const std::string& ecg)
{
    if (!fs::exists(ecg))
        return;
    const std::uint64_t size = fs::file_size(ecg);
    FUZZ_CHECK(size >= formats::StudyFilePrefixSize);
    std::vector<std::uint8_t> head(formats::StudyFilePrefixSize);
    FUZZ_CHECK(core::ReadFileHead(ecg, head) == head.size());
    const int channels = formats::TStudyFilePrefix::FromBytes(head).DigitsNumber(formats::prefixfield::Channels);
    if (channels == 0)
        FUZZ_CHECK(size == formats::StudyFilePrefixSize);
    else
        FUZZ_CHECK((size - formats::StudyFilePrefixSize) % (2 * static_cast<std::uint64_t>(channels)) == 0);
}

// The later generation's download of a card-type recorder: its memory image unpacked with the
// set-up the recorder gave (here the one its image holds, as the card driver reads it).
void recorderDownload(const std::string& image, DVX::TCardDriver& recorder, const TdvxDesktopInfo& desktop)
{
    DVX::TCardSupport card;
    FUZZ_CHECK(card.OpenImage(image, ImageFirstSector));
    DVX::TCardUnpack unpack;
    DVX::TUnpackOptions& o = unpack.Options;
    const DVX::TRecorderDesktop& sector = card.Desktop();
    o.InvertAll = 1;
    const int leads = desktop.ChannelCount - desktop.PacemakerChannels;
    o.InvertMask = leads == 2 ? 2 : leads == 3 ? (desktop.OrthogonalLeads ? 4 : 6) : 0;
    o.UnsignedOutput = leads < 4 ? 1 : 0;
    DVX::LaterGenerationInputOptions(o, sector.CapabilitySet1(), sector.CapabilitySet2());
    if (desktop.PacemakerChannels > 0 && (o.MergePace || desktop.PacemakerChannels == 1) && leads >= 0 && leads < 32)
        o.InvertMask |= 1u << leads;
    o.Progress = progress;
    o.Driver = &recorder;
    recorder.Events().Clear();
    recorder.Events().Attach(o, &recorder);
    unpack.SetClock([] { return 0u; });
    const std::string ecg = folder() + "/memory.ecg";
    const bool ok = unpack.UnpackCard(&card, ecg);
    checkFolder("memory", ok);
    FUZZ_CHECK(ok || !fs::exists(ecg));
    checkSignal(ecg);
    clearFolder();
}

// The memory-card driver reading the card.
void cardDownload(DVX::TCardDriver& driver)
{
    TdvxScreening screening {};
    driver.GetScreening(&screening);
    FUZZ_CHECK(driver.LastError == DVX::DvxOk || driver.LastError == DVX::DvxNotSupported);
    driver.ResearchCode();
    driver.MemoryFull();
    const std::string study = folder() + "/study";
    driver.LoadData(study.c_str(), progress);
    const int error = driver.LastError;
    FUZZ_CHECK(error == DVX::DvxOk || error == DVX::DvxNoAnswer || error == DVX::DvxFileError
        || error == DVX::DvxUnpackError);
    checkFolder("study", error != DVX::DvxUnpackError);
    checkSignal(study + ".ecg");
    std::array<TdvxEvent, TdvxEventTableSize> events {};
    driver.GetEventTable(events.data());
    for (const TdvxEvent& e : events)
        FUZZ_CHECK(e.Kind == 0 || e.Kind == 1 || e.Kind == 2 || e.Kind > 100);
    clearFolder();
}

// Seeds: a study laid on the image as the recorder writes it.
struct Setup
{
    std::uint8_t Hardware = 0x50;
    std::uint8_t Modes = 0xA0; // byte 17: ECG recorded, three channels
    std::uint8_t RateAnd12Lead = 0; // byte 18
    std::uint64_t A = 0, B = 0, C = 0;
};

class ImageWriter
{
public:
    explicit ImageWriter(const Setup& s, std::uint16_t segment)
        : m_segment(segment)
        , m_image(DataAt, 0)
    {
        auto& b = m_desktop.Bytes;
        b[0] = s.Hardware;
        b[2] = 0x5A;
        b[17] = s.Modes;
        b[18] = s.RateAnd12Lead;
        const std::uint8_t start[6] = { 0x00, 0x30, 0x08, 0x09, 0x03, 0x26 };
        std::copy(std::begin(start), std::end(start), b.begin() + 103);
        for (const auto& [at, word] : { std::pair { 154, s.A }, std::pair { 162, s.B }, std::pair { 170, s.C } }) {
            core::PutU32(b, static_cast<std::size_t>(at), static_cast<std::uint32_t>(word));
            core::PutU32(b, static_cast<std::size_t>(at) + 4, static_cast<std::uint32_t>(word >> 32));
        }
        const std::string maker = DVX::CardMakerText();
        std::copy(maker.begin(), maker.end(), b.begin() + 385);
        m_layout = DVX::RecorderBlockLayout(m_desktop);
    }

    const DVX::TBlockLayout* Layout() const { return m_layout; }

    std::array<std::uint8_t, 512>& Next(std::uint8_t flags)
    {
        m_blocks.emplace_back();
        auto& s = m_blocks.back();
        s[504] = flags;
        core::PutU16(s, 508, m_segment);
        return s;
    }

    // One signal block of a slow wave; raw blocks count, coded ones carry their byte sum.
    void Signal(std::uint8_t flags = 0)
    {
        auto& s = Next(flags);
        const DVX::TBlockLayout& layout = *m_layout;
        const int n = layout.ChannelCount;
        int used = 0;
        if (layout.RawMode) {
            const int frames = layout.SamplesPerBlock();
            for (int f = 0; f < frames; ++f)
                for (int c = 0; c < n; ++c)
                    core::PutU16(s, static_cast<std::size_t>(2 * (f * n + c)), static_cast<std::uint16_t>(wave(f, c)));
            used = 2 * n * frames;
        } else {
            const DVX::TCardBlockGeometry g = DVX::CardBlockGeometry(m_desktop, layout, (flags & 0x20) != 0, 0);
            std::uint8_t* p = s.data();
            for (int c = 0; c < n; ++c) {
                const int v = layout.IsPaceChannel(c) ? 0 : wave(0, c);
                const int width = layout.IsPaceChannel(c) ? 2 : 3;
                putBig(p, v, width);
                if (width == 3 && v >= 0)
                    p[0] |= 0x20;
                p += width;
            }
            p += 3 * ((g.Rheogram ? 1 : 0) + (g.Respiration ? 1 : 0)) + 9 * g.BpGroups;
            for (int f = 1; f < g.Frames; ++f) {
                for (int c = 0; c < n; ++c, p += 2)
                    putBig(p, layout.IsPaceChannel(c) ? (f % 40 == 0 ? 800 : 0) : wave(f, c) - wave(f - 1, c), 2);
                p += 2 * ((g.Rheogram ? 1 : 0) + (g.Respiration ? 1 : 0)) + 9 * g.BpGroups;
            }
            used = g.UsedBytes;
        }
        if ((m_desktop.CapabilitySet1() >> 25) & 1) {
            s[510] = m_counter++;
        } else {
            std::uint32_t sum = 0;
            for (int k = 0; k < used; ++k)
                sum += s[static_cast<std::size_t>(k)];
            core::PutU16(s, 510, static_cast<std::uint16_t>(sum));
        }
        m_frame += 1;
    }

    void Signals(int count, std::uint8_t flags = 0)
    {
        for (int i = 0; i < count; ++i)
            Signal(flags);
    }

    void SkipCounter() { ++m_counter; }

    // Entry `entry` of the recording segments ends here; it started `minute` minutes after 08:00.
    void Finish(int entry, std::uint8_t minute)
    {
        auto& b = m_desktop.Bytes;
        const std::size_t at = 256 + 16 * static_cast<std::size_t>(entry);
        const std::uint8_t start[6] = { 0x00, minute, 0x08, 0x09, 0x03, 0x26 };
        std::copy(std::begin(start), std::end(start), b.begin() + static_cast<std::ptrdiff_t>(at));
        core::PutU16(b, at + 8, m_segment);
        core::PutU32(b, at + 10, static_cast<std::uint32_t>(m_blocks.size()));
        core::PutU16(b, at + 14, m_segment);
    }

    fuzz::Bytes Image() const
    {
        fuzz::Bytes image = m_image;
        std::copy(m_desktop.Bytes.begin(), m_desktop.Bytes.end(), image.begin() + SetupAt);
        for (const auto& s : m_blocks)
            image.insert(image.end(), s.begin(), s.end());
        return image;
    }

private:
    static void putBig(std::uint8_t* p, std::int64_t v, int bytes)
    {
        for (int k = bytes - 1; k >= 0; --k, v >>= 8)
            p[k] = static_cast<std::uint8_t>(v);
    }
    int wave(int f, int c) const { return ((m_frame * 64 + f) * (3 + c) % 400) - 200 + 50 * c; }

    std::uint16_t m_segment;
    fuzz::Bytes m_image;
    DVX::TRecorderDesktop m_desktop;
    const DVX::TBlockLayout* m_layout = nullptr;
    std::vector<std::array<std::uint8_t, 512>> m_blocks;
    std::uint8_t m_counter = 0;
    int m_frame = 0;
};

} // namespace

HOLTER_FUZZ_TARGET(cardimage)
{
    folder();
    const std::string image = fuzz::ScratchFile("card/in.img", input);
    DVX::TCardDriver driver;
    driver.SetComputerClock([] { return core::EncodeDate(2026, 3, 10); });
    heard = Heard {};
    if (!driver.OpenImage(image, ImageFirstSector)) {
        FUZZ_CHECK(driver.LastError == DVX::DvxNoDevice);
        return;
    }
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    FUZZ_CHECK(driver.LastError == DVX::DvxOk);
    TdvxDesktopInfo desktop {};
    driver.GetDesktop(&desktop);
    FUZZ_CHECK(driver.LastError == DVX::DvxOk);

    recorderDownload(image, driver, desktop);
    // The recorder's download never writes the image; the card's download writes its mark.
    fuzz::ScratchFile("card/in.img", input);
    cardDownload(driver);
    FUZZ_CHECK(heard.inRange);
}

HOLTER_FUZZ_SEEDS(cardimage)
{
    std::vector<fuzz::Bytes> seeds;
    {
        // Three leads at 250 Hz: an event mark, a motion block and a screening block among the
        // signal blocks.
        ImageWriter w(Setup {}, 0x1234);
        for (int i = 0; i < 12; ++i)
            w.Signal(i == 4 ? 0x01 : 0);
        w.Next(0x02);
        w.Next(0x04);
        w.Signals(6);
        w.Finish(0, 0x30);
        seeds.push_back(w.Image());
    }
    {
        // Three leads and a pacemaker channel in two recording segments, a minute apart.
        Setup s;
        s.Modes = 0xE0;
        ImageWriter w(s, 0x0042);
        w.Signals(8);
        w.Finish(0, 0x30);
        w.Signals(8);
        w.Finish(1, 0x31);
        seeds.push_back(w.Image());
    }
    {
        // Eight raw leads with the block counter, two blocks missing.
        Setup s;
        s.Modes = 0x80;
        s.RateAnd12Lead = 0x04;
        s.A = (std::uint64_t { 1 } << 13) | (std::uint64_t { 1 } << 25);
        ImageWriter w(s, 0x0007);
        w.Signals(6);
        w.SkipCounter();
        w.SkipCounter();
        w.Signals(4);
        w.Finish(0, 0x30);
        seeds.push_back(w.Image());
    }
    {
        // The C0 series with blood pressure: BP signal groups in the blocks and a measurement.
        Setup s;
        s.Hardware = 0xC0;
        s.Modes = 0x81;
        ImageWriter w(s, 0x0100);
        w.Signals(2);
        w.Signals(4, 0x20);
        auto& first = w.Next(0x40);
        core::PutU32(first, 8, 30);
        w.Next(0x40);
        w.Signals(4);
        w.Finish(0, 0x30);
        seeds.push_back(w.Image());
    }
    return seeds;
}
