/*
 * Holds one mapped signal file and gives out its prefix fields and its samples in place. Open maps
 * the file, classifies the prefix and, where the layout, rate or lead system calls for it, runs
 * the OnConvert hook and maps the result instead. Every open goes through mapFile, which drops the
 * previous signal, and then setLayout, which turns the file size into a frame count. Status
 * carries the outcome between these steps, and releaseFile leaves it alone, so a failure code
 * survives the clean-up. TempFlags records that FileName is a converted temporary, which
 * releaseFile then deletes. SetFiltered later swaps the mapping for the aligned copy of the same
 * size.
 */
#include "study/signal/ecgsource.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fileio.h"
#include "outside/splicor/splicor.h"
#include "study/signal/filteredcopy.h"

namespace {

namespace field = formats::prefixfield;

// An answer of the hook, not a Status, although CannotMap has the same number. It is honoured once
// per conversion: a second 5 counts as an ordinary failure code.
constexpr int kConvertAgain = 5;

// Values for the Status field. The field is a plain integer because convert may also store the
// hook's own code in it.
enum Status : std::uint32_t
{
    Loaded = 0,
    Empty = 1,
    CannotOpen = 2,
    NoSamples = 3,
    Unsupported = 4,
    CannotMap = 5,
};

// The first 1024 bytes of a file (zero-padded); false when it cannot be opened or is shorter.
bool readPrefix(const std::string& path, formats::TStudyFilePrefix& prefix)
{
    std::array<std::uint8_t, formats::StudyFilePrefixSize> bytes {};
    const std::size_t got = core::ReadFileHead(path, bytes);
    prefix = formats::TStudyFilePrefix::FromBytes(std::span(bytes.data(), got));
    return got == bytes.size();
}

// Used when mapping has failed. A file that cannot be read, or is shorter than the prefix, gives 3
// like an invalid header, so Open goes no further with it.
int classifyFile(const std::string& path)
{
    formats::TStudyFilePrefix prefix;
    return readPrefix(path, prefix) ? TEcgSource::ClassifyHeader(prefix) : 3;
}

// count x num / den rounded to the nearest whole number, halves up.
std::int64_t rescale(std::int64_t count, std::int64_t num, std::int64_t den)
{
    // Doubling both sides adds the half without fractions, and 128 bits hold products that would
    // overflow 64. Taking 3 samples from 250 to 125 per second: (3 x 125 x 2 + 250) / 500 = 2,
    // that is 1.5 rounded up. For -2 samples at 63 the quotient is -2 / 500, which C++ truncates
    // to 0, so the correction below makes it -1, the nearest to -0.504.
    const __int128 twice = static_cast<__int128>(count) * num * 2 + den;
    __int128 q = twice / (2 * den);
    if (twice % (2 * den) != 0 && twice < 0)
        --q; // floor for negative counts
    return static_cast<std::int64_t>(q);
}

} // namespace

TEcgSource::TEcgSource() = default;

TEcgSource::~TEcgSource()
{
    if (MapBase != nullptr)
        Close();
}

int TEcgSource::PrefixSampleRate(const formats::TStudyFilePrefix& prefix)
{
    return prefix.SignalRate();
}

int TEcgSource::PrefixChannels(const formats::TStudyFilePrefix& prefix)
{
    return prefix.SignalChannels();
}

// The order of the tests matters: a signal with 8 leads and the letter 'E' is class 2, not 1, so
// it is refused when it stays unconverted. A prefix with no channels and no auxiliary channels
// passes here as having 0 leads; Open turns it down later.
int TEcgSource::ClassifyHeader(const formats::TStudyFilePrefix& prefix)
{
    const int aux = prefix.DigitsNumber(field::AuxChannels);
    const int leads = PrefixChannels(prefix) - aux;
    if (leads < 0)
        return 3;
    if (leads > 3 || aux > 1 || PrefixSampleRate(prefix) != kSamplesPerSecond)
        return 2;
    const auto letter = prefix.Bytes()[field::LeadSystem.Offset];
    if (letter == 'C' || letter == 'c' || letter == 'E' || letter == 'e')
        return 1;
    return 0;
}

// Returns a copy, so the caller can go on using it after the file is unmapped or replaced.
formats::TStudyFilePrefix TEcgSource::mappedPrefix() const
{
    if (MapBase == nullptr)
        return {};
    if (MapBase == m_prefixOnly)
        return formats::TStudyFilePrefix::FromBytes(m_prefixOnly);
    return formats::TStudyFilePrefix::FromBytes(m_map.Data());
}

// Releasing the previous signal comes first and also deletes its converted temporary file. Returns
// 0 or the failure now in Status; on failure nothing is mapped.
int TEcgSource::mapFile(const std::string& path)
{
    if (MapBase != nullptr)
        releaseFile();
    int error = 0;
    if (m_placed.IsOpen() && m_placed.Path() == path)
        m_map = std::move(m_placed); // the very file OpenPlaced checked
    else
        error = m_map.Open(path);
    m_placed.Close();
    if (error != 0) {
        // Whether the file is there at all decides between "cannot open" and "cannot map".
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        // A folder or a device can be opened for reading yet not mapped, so those two errors count
        // as "cannot open". Only CannotMap lets Open try a conversion from the prefix alone.
        Status = fd >= 0 && error != EISDIR && error != ENODEV ? CannotMap : CannotOpen;
        return static_cast<int>(Status);
    }
    DataSize = static_cast<std::int64_t>(m_map.Size());
    // An empty file has no mapping; it still counts as mapped (an all-zero prefix) so that the
    // header decides.
    if (m_map.Size() == 0)
        std::fill(std::begin(m_prefixOnly), std::end(m_prefixOnly), 0);
    MapBase = m_map.Size() > 0 ? m_map.Data().data() : m_prefixOnly;
    FileName = path;
    Status = Loaded;
    return 0;
}

// DataSize comes in as the size of the whole file and goes out as the bytes after the offset, so
// this runs exactly once after each mapFile. With 4 channels, 1 of them auxiliary, a prefixed file
// of 9030 bytes leaves 8006: FrameSize 8, LeadsSize 6, 1000 frames, and the last 6 bytes belong to
// no frame.
void TEcgSource::setLayout(std::int32_t channels, std::int32_t auxChannels, std::int32_t dataOffset)
{
    Channels = channels;
    AuxChannels = auxChannels;
    LastChannel = Channels - 1;
    FrameSize = 2 * Channels;
    LeadsSize = 2 * (Channels - AuxChannels);
    DataSize -= dataOffset;
    // Covers a header without channels (no division by 0) and a file shorter than its offset,
    // where DataSize is negative.
    SampleCount = FrameSize > 0 && DataSize > 0 ? DataSize / FrameSize : 0;
    DataOffset = dataOffset;
    // Only a real mapping has samples; past its end there is nothing to point at.
    Data = MapBase != m_prefixOnly && SampleCount > 0 ? reinterpret_cast<const std::int16_t*>(MapBase + dataOffset)
                                                      : nullptr;
}

void TEcgSource::parseHeader(const formats::TStudyFilePrefix& prefix)
{
    setLayout(PrefixChannels(prefix), prefix.DigitsNumber(field::AuxChannels), DataOffsetPrefixed);
    AdcBits = prefix.SignalAdcBits();
    const auto letter = static_cast<char>(prefix.Bytes()[field::LeadSystem.Offset]);
    // The letter counts in either case, as in ClassifyHeader; any other byte means no special lead
    // system.
    switch (letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter) {
    case 'A':
        LeadSystem = LeadSystemBitA;
        break;
    case 'C':
        LeadSystem = LeadSystemBitRestored;
        break;
    case 'E':
        LeadSystem = LeadSystemBitEasi;
        break;
    default:
        LeadSystem = 0;
    }
    // Each part of the date is read from its own fixed offset without a range check. An impossible
    // date is kept as read and shows only when SampleToSystemTime returns false.
    StartTime.wDay = static_cast<std::uint16_t>(prefix.DigitsNumber({ 140, 2 }));
    StartTime.wMonth = static_cast<std::uint16_t>(prefix.DigitsNumber({ 143, 2 }));
    StartTime.wYear = static_cast<std::uint16_t>(std::min(prefix.DigitsNumber({ 146, 4 }), 65535));
    StartTime.wHour = static_cast<std::uint16_t>(prefix.DigitsNumber({ 150, 2 }));
    StartTime.wMinute = static_cast<std::uint16_t>(prefix.DigitsNumber({ 153, 2 }));
    StartTime.wSecond = static_cast<std::uint16_t>(prefix.DigitsNumber({ 156, 2 }));
}

// Drops only the mapping; layout, names, TempFlags and Status stay. convert needs this to free the
// source for the hook while the open is still under way.
void TEcgSource::unmap()
{
    m_map.Close();
    MapBase = nullptr;
    Data = nullptr;
}

// Leaves Status and Filtered to the callers, which set them before or after as their case needs.
void TEcgSource::releaseFile()
{
    unmap();
    Channels = 0;
    AuxChannels = 0;
    SampleCount = 0;
    DataSize = 0;
    FrameSize = 0;
    LeadsSize = 0;
    DataOffset = 0;
    LeadSystem = 0;
    LastChannel = -1;
    AdcBits = 10;
    // While TempFlags is set, FileName is the converted file and never the source, so the names
    // must not be cleared before this. Without an ".flt" the second unlink simply fails.
    if (TempFlags != 0) {
        ::unlink(FileName.c_str());
        ::unlink((FileName + ".flt").c_str());
        TempFlags = 0;
    }
    FileName.clear();
    SourceFileName.clear();
    m_openedDevice = 0;
    m_openedInode = 0;
    StartTime = {};
}

bool TEcgSource::Open(const std::string& path)
{
    const std::string source = path; // the argument may name one of our own fields
    Filtered = false; // a fresh open maps the unaligned signal
    if (mapFile(source) != 0) {
        const int headerClass = classifyFile(source);
        // A file of class 0 or 1 would be read in place and is useless without a mapping. Only
        // class 2 can go on, because the hook works from the path.
        if (Status != CannotMap || headerClass != 2)
            return false;
        // Too large to map: the prefix alone lets the conversion run.
        formats::TStudyFilePrefix prefix;
        readPrefix(source, prefix);
        std::copy(prefix.Bytes().begin(), prefix.Bytes().end(), m_prefixOnly);
        MapBase = m_prefixOnly;
        FileName = source;
        // setLayout takes these 1024 bytes off again and finds no samples, so Data stays null
        // until a converted file is mapped.
        DataSize = formats::StudyFilePrefixSize;
        Status = Loaded;
    }
    // Taken now: a conversion maps its own file in place of the source.
    std::uint64_t openedDevice = m_map.Device();
    std::uint64_t openedInode = m_map.Inode();
    // With no mapping to ask, the identity comes from the name itself.
    if (!m_map.IsOpen()) {
        struct stat st
        {
        };
        if (::stat(source.c_str(), &st) == 0) {
            openedDevice = static_cast<std::uint64_t>(st.st_dev);
            openedInode = static_cast<std::uint64_t>(st.st_ino);
        }
    }

    const auto prefix = mappedPrefix();
    const int headerClass = ClassifyHeader(prefix);
    if (headerClass == 3) {
        releaseFile();
        Status = Unsupported;
        return false;
    }
    parseHeader(prefix);
    // Must be 0 before convert, which calls releaseFile while FileName is still the source: a set
    // flag would delete the user's recording.
    TempFlags = 0;
    // The return value is not needed, since Status tells the outcome: a class 1 signal that was
    // not converted is still Loaded, a class 2 one is not.
    if (headerClass == 1 || headerClass == 2)
        convert(source, headerClass, prefix);

    if (Status == Loaded) {
        if (SampleCount < 1)
            Status = NoSamples;
        else if (Channels - AuxChannels < 1)
            Status = Unsupported;
    }
    if (Status != Loaded) {
        releaseFile(); // also deletes a converted temporary file
        return false;
    }
    // Stored only now because the releaseFile inside convert sets both fields to 0.
    m_openedDevice = openedDevice;
    m_openedInode = openedInode;
    return true;
}

// Compares identity, not spelling, so a link that leads to the opened file also matches. Inode 0
// stands for "not known" and never matches.
bool TEcgSource::IsOpenedFile(const std::string& path) const
{
    struct stat st
    {
    };
    return Status == Loaded && m_openedInode != 0 && ::stat(path.c_str(), &st) == 0
        && static_cast<std::uint64_t>(st.st_dev) == m_openedDevice
        && static_cast<std::uint64_t>(st.st_ino) == m_openedInode;
}

bool TEcgSource::convert(const std::string& path, int headerClass, const formats::TStudyFilePrefix& prefix)
{
    // Set in advance so that every early return below refuses a class 2 signal. Mapping the
    // converted file sets Status back to Loaded.
    if (headerClass == 2)
        Status = Unsupported;
    if (!OnConvert)
        return false;
    // Worked out before the hook runs, because releaseFile clears Channels and AuxChannels and
    // TempFlags needs these answers at the end.
    const int leads = Channels - AuxChannels;
    const bool layout = leads > 3 || AuxChannels > 1;
    const bool rate = PrefixSampleRate(prefix) != kSamplesPerSecond;

    std::string target;
    std::int32_t result = OnConvert(path, target);
    if (result == kConvertAgain) {
        const auto kept = Status;
        unmap();
        target.clear();
        result = OnConvert(path, target);
        Status = kept;
        // A class 1 signal is mapped again before the hook's result is looked at, so that it stays
        // usable if the conversion failed. A class 2 signal would be released anyway.
        if (Status == Loaded) {
            if (mapFile(path) != 0)
                return false;
            parseHeader(mappedPrefix());
        }
    }
    if (result != 0) {
        // A class 1 signal survives a failed conversion, but not a cancelled one.
        if (headerClass == 2 || result == SplicorCancelled)
            Status = static_cast<std::uint32_t>(result);
        return false;
    }
    // A hook that names no file converted nothing.
    if (target.empty() || target == path)
        return false;

    Filtered = false;
    releaseFile();
    // TempFlags is still 0 at this point, so no later release would remove the target; each
    // failure from here on deletes it itself.
    if (mapFile(target) != 0) {
        ::unlink(target.c_str());
        return false;
    }
    const auto converted = mappedPrefix();
    const int targetClass = ClassifyHeader(converted);
    // Class 1 is accepted: a target that still carries 'C' or 'E' is not converted a second time.
    if (targetClass == 2 || targetClass == 3) {
        Status = Unsupported;
        ::unlink(target.c_str());
        return false;
    }
    SourceFileName = path;
    parseHeader(converted);
    // Bit 0 also for a signal converted for its lead system alone (class 1), whose target no
    // longer carries the letter: every converted file is marked, so that it is deleted with the
    // release and its source is known.
    const auto letter = converted.Bytes()[field::LeadSystem.Offset];
    const bool system = headerClass == 1 || letter == 'E' || letter == 'e' || letter == 'C' || letter == 'c';
    // Never 0 here, since class 2 implies layout or rate and class 1 implies system. Examples: 8
    // leads at 500 per second give 3, 3 plain leads at 500 give 2, an EASI signal at 250 gives 1.
    TempFlags = static_cast<std::uint8_t>((layout || system ? 1 : 0) | (rate ? 2 : 0));
    return true;
}

bool TEcgSource::OpenRaw(
    const std::string& path, std::int32_t channels, bool hasAuxChannel, std::int32_t dataOffset, std::int32_t adcBits)
{
    const std::string file = path;
    Filtered = false;
    if (mapFile(file) != 0)
        return false;
    const std::int32_t aux = hasAuxChannel ? 1 : 0;
    // Samples are read in place as 16-bit values, so the first frame must lie on an even offset.
    if (dataOffset < 0 || dataOffset % 2 != 0 || channels < 0) {
        releaseFile();
        Status = Unsupported;
        return false;
    }
    setLayout(channels, aux, dataOffset);
    AdcBits = adcBits;
    const int leads = channels - aux;
    // `channels` includes the auxiliary one, so 4 with it and 3 without it are the largest
    // accepted. A wrong lead count is reported ahead of missing samples.
    Status = leads < 1 || leads > 3 ? Unsupported : SampleCount < 1 ? NoSamples : Loaded;
    if (Status != Loaded) {
        releaseFile();
        return false;
    }
    m_openedDevice = m_map.Device();
    m_openedInode = m_map.Inode();
    return true;
}

TEcgSource::PlacedOpen TEcgSource::OpenPlaced(const std::string& path, std::uint64_t device, std::uint64_t inode)
{
    return openPlaced(path, device, inode, [&] { return Open(path); });
}

TEcgSource::PlacedOpen TEcgSource::OpenPlacedRaw(const std::string& path, std::uint64_t device, std::uint64_t inode,
    std::int32_t channels, bool hasAuxChannel, std::int32_t dataOffset, std::int32_t adcBits)
{
    return openPlaced(path, device, inode, [&] { return OpenRaw(path, channels, hasAuxChannel, dataOffset, adcBits); });
}

// Checks the identity before touching the store, so Replaced leaves the current signal as it was.
// The checked mapping is parked in m_placed, where mapFile finds it by its path; the name is
// therefore not looked up a second time for the source.
template <typename OpenFile>
TEcgSource::PlacedOpen TEcgSource::openPlaced(
    const std::string& path, std::uint64_t device, std::uint64_t inode, OpenFile open)
{
    core::MappedFile placed;
    if (placed.Open(path) == 0) {
        if (inode != 0 && (placed.Device() != device || placed.Inode() != inode))
            return PlacedOpen::Replaced;
        m_placed = std::move(placed);
    } else if (inode != 0) {
        // Not mapped (too large, or not there): the name is judged on a descriptor of its own.
        struct stat st
        {
        };
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        // A name that cannot be opened is not "other": it goes on to `open`, which fails and sets
        // the fitting Status.
        const bool other = fd >= 0 && ::fstat(fd, &st) == 0
            && (static_cast<std::uint64_t>(st.st_dev) != device || static_cast<std::uint64_t>(st.st_ino) != inode);
        if (fd >= 0)
            ::close(fd);
        if (other)
            return PlacedOpen::Replaced;
    }
    const bool opened = open();
    m_placed.Close();
    return opened ? PlacedOpen::Opened : PlacedOpen::Failed;
}

bool TEcgSource::Reopen()
{
    // Copied before Close, which clears both names and deletes the converted file.
    const std::string source = TempFlags != 0 ? SourceFileName : FileName;
    Close();
    return Open(source);
}

// All checks come before the first assignment, so a refusal changes nothing. The mapped signal is
// not touched even on success.
bool TEcgSource::AdoptSourceCopy(const std::string& path, std::uint64_t device, std::uint64_t inode)
{
    if (TempFlags == 0 || SourceFileName.empty() || path == SourceFileName)
        return false;
    formats::TStudyFilePrefix was;
    if (!readPrefix(SourceFileName, was))
        return false;
    // The copy is judged, and from now on known, by the file its name leads to as it is read
    // here: its identity replaces the source's, so that the study's saves take it for its own.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat a
    {
    };
    struct stat b
    {
    };
    std::array<std::uint8_t, formats::StudyFilePrefixSize> head {};
    // Type, size, identity and prefix all come from this one descriptor, so they describe the same
    // file even if the name is moved meanwhile.
    const bool read = ::fstat(fd, &b) == 0 && S_ISREG(b.st_mode) && core::ReadAllAt(fd, head, 0);
    ::close(fd);
    if (!read || ::stat(SourceFileName.c_str(), &a) != 0 || a.st_size != b.st_size)
        return false;
    if (inode != 0 && (static_cast<std::uint64_t>(b.st_dev) != device || static_cast<std::uint64_t>(b.st_ino) != inode))
        return false;
    const auto copy = formats::TStudyFilePrefix::FromBytes(head);
    const auto letter = [](const formats::TStudyFilePrefix& p) {
        const auto c = static_cast<char>(p.Bytes()[field::LeadSystem.Offset]);
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    // These are the fields that decide the layout and the conversion; other text in the prefix,
    // such as the patient's name, may differ. The lead letter is compared without regard to case.
    if (PrefixChannels(was) != PrefixChannels(copy)
        || was.DigitsNumber(field::AuxChannels) != copy.DigitsNumber(field::AuxChannels)
        || PrefixSampleRate(was) != PrefixSampleRate(copy) || was.SignalAdcBits() != copy.SignalAdcBits()
        || letter(was) != letter(copy))
        return false;
    SourceFileName = path;
    m_openedDevice = static_cast<std::uint64_t>(b.st_dev);
    m_openedInode = static_cast<std::uint64_t>(b.st_ino);
    return true;
}

void TEcgSource::Close()
{
    releaseFile();
    Status = Empty;
    Filtered = false;
}

bool TEcgSource::SetFiltered(bool on)
{
    // Data is also null when there are no samples, so there is nothing to align.
    if (MapBase == nullptr || Data == nullptr) {
        Filtered = false;
        return false;
    }
    if (on == Filtered)
        return true;

    std::string target = FileName;
    if (on) {
        target += ".flt";
        const auto expected = static_cast<std::int64_t>(m_map.Size());
        // An outdated copy is removed first, so that the next test finds none and a new one is
        // written.
        if (::access(target.c_str(), F_OK) == 0 && !IsFilteredCopyUsable(target, FileName, expected))
            ::unlink(target.c_str());
        if (::access(target.c_str(), F_OK) != 0) {
            FilteredCopySource source;
            // m_map is the unaligned file here, because `on` differs from Filtered. Head, frames
            // and tail together cover it completely, which gives the copy the same size: with 1000
            // frames of 8 bytes after 1024, the tail starts at byte 9024.
            source.Head = m_map.Data().first(static_cast<std::size_t>(DataOffset));
            source.Frames = Data;
            source.SampleCount = SampleCount;
            source.Channels = Channels;
            source.AuxChannels = AuxChannels;
            source.AdcBits = AdcBits;
            source.Tail = m_map.Data().subspan(static_cast<std::size_t>(DataOffset + SampleCount * FrameSize));
            if (!WriteFilteredCopy(source, target, Progress))
                return false;
        }
    }

    // The other view has the same layout; only the mapping changes. The current view stays
    // when the other one cannot be mapped or does not match.
    core::MappedFile other;
    // The size must agree because SampleCount and DataOffset are kept and applied to the new
    // mapping.
    if (other.Open(target) != 0 || other.Size() != m_map.Size())
        return false;
    m_map = std::move(other);
    MapBase = m_map.Data().data();
    Data = reinterpret_cast<const std::int16_t*>(MapBase + DataOffset);
    Filtered = on;
    return true;
}

void TEcgSource::SetStartTime(const SYSTEMTIME* start)
{
    if (start == nullptr) {
        StartTime = {};
        return;
    }
    StartTime = *start;
    // One sample lasts 4 ms at 250 per second; 999 becomes 996.
    StartTime.wMilliseconds = static_cast<std::uint16_t>(StartTime.wMilliseconds / 4 * 4);
}

bool TEcgSource::SampleToSystemTime(std::int64_t index, SYSTEMTIME& out) const
{
    FILETIME start;
    out = {};
    if (!core::SystemTimeToFileTime(StartTime, start))
        return false;
    // FILETIME counts units of 100 ns, so a sample of 4 ms is 40000 of them, and index 250 adds
    // 10,000,000, one second. A negative index is allowed as long as the result does not fall
    // before the FILETIME epoch.
    const std::int64_t ticks = static_cast<std::int64_t>(core::FileTimeToUInt64(start)) + index * 40000;
    if (ticks < 0)
        return false;
    return core::FileTimeToSystemTime(core::UInt64ToFileTime(static_cast<std::uint64_t>(ticks)), out);
}

// The mapped file has the converted layout, so the original figures are read from the source's
// prefix on disk at each call. If the source has gone, the getters built on this return 0.
bool TEcgSource::readSourceHeader(std::int32_t& channels, std::int32_t& aux, std::int32_t& rate) const
{
    formats::TStudyFilePrefix prefix;
    if (TempFlags == 0 || !readPrefix(SourceFileName, prefix))
        return false;
    channels = PrefixChannels(prefix);
    aux = prefix.DigitsNumber(field::AuxChannels);
    rate = PrefixSampleRate(prefix);
    return true;
}

std::int32_t TEcgSource::GetSourceLeadCount() const
{
    std::int32_t channels = 0, aux = 0, rate = 0;
    if (!readSourceHeader(channels, aux, rate))
        return 0;
    const std::int32_t leads = channels - aux;
    return leads == 8 ? 12 : leads;
}

std::int32_t TEcgSource::GetSourceAuxChannels() const
{
    std::int32_t channels = 0, aux = 0, rate = 0;
    return readSourceHeader(channels, aux, rate) ? aux : 0;
}

std::int32_t TEcgSource::GetSourceSampleRate() const
{
    std::int32_t channels = 0, aux = 0, rate = 0;
    return readSourceHeader(channels, aux, rate) ? rate : 0;
}

std::int64_t TEcgSource::ToSourceRate(std::int64_t count) const
{
    const std::int32_t rate = GetSourceSampleRate();
    return rate == 0 ? count : rescale(count, rate, kSamplesPerSecond);
}

// Rounding means the two directions need not cancel out: with a source at 1000 per second, 6
// samples become 1.5, so 2, and ToSourceRate makes 8 of them.
std::int64_t TEcgSource::FromSourceRate(std::int64_t count) const
{
    const std::int32_t rate = GetSourceSampleRate();
    return rate == 0 ? count : rescale(count, kSamplesPerSecond, rate);
}

// The three lead-system bits exclude each other when one is switched on: 0x10 becomes 0x20.
// Switching off clears this bit alone and does not bring back the earlier system. SetRestoredLeads
// follows the same rule.
void TEcgSource::SetEasi(bool on)
{
    if (on)
        LeadSystem = (LeadSystem | LeadSystemBitEasi) & ~(LeadSystemBitA | LeadSystemBitRestored);
    else
        LeadSystem &= ~LeadSystemBitEasi;
}

void TEcgSource::SetRestoredLeads(bool on)
{
    if (on)
        LeadSystem = (LeadSystem | LeadSystemBitRestored) & ~(LeadSystemBitA | LeadSystemBitEasi);
    else
        LeadSystem &= ~LeadSystemBitRestored;
}

// The view borrows Data and owns nothing, so it must be taken again after an open, Close or
// SetFiltered.
TSignalView SignalViewOf(const TEcgSource* signal)
{
    TSignalView view;
    if (signal == nullptr || signal->Data == nullptr || signal->SampleCount <= 0 || signal->Channels <= 0)
        return view;
    view.Data = signal->Data;
    view.Channels = signal->Channels;
    view.Leads = signal->Channels - signal->AuxChannels;
    view.Samples = signal->SampleCount;
    view.AdcBits = signal->AdcBits;
    return view;
}
