#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/datetime.h"
#include "core/mappedfile.h"
#include "formats/signalview.h"
#include "formats/studyfileprefix.h"

class IProgress;

// Read access to a study's ECG signal: the signal file ".ecg" mapped read-only, a few fields of
// its 1024-byte text prefix, and the interleaved 16-bit samples as one array indexed in place
// (sample s of channel c is Data[s * Channels + c]; the leads come first in a frame, then the
// auxiliary channel, which carries the pacemaker spikes).
//
// Contract:
// - Status after every open: 0 loaded, 1 nothing loaded, 2 the file cannot be opened, 3 no usable
//   samples, 4 unsupported layout (invalid header, more than 3 leads, more than one auxiliary
//   channel or a rate other than 250 that was not converted, no leads), 5 the file cannot be
//   mapped, other values a failure code of the conversion hook (SplicorCancelled when the user
//   stopped the conversion: that stops the open of any signal). A failed open leaves the store
//   released; nothing throws.
// - Signals that the analysis cannot take as they are (header class 2: layout or rate; class 1:
//   EASI or restored-lead system) go to OnConvert, set by the study's owner. It writes a signal
//   file of at most 3 leads, one auxiliary channel and 250 per second, puts its path into the
//   target and returns 0; 5 asks the store to unmap the source and call once more; any other
//   value is a failure code. Without a hook, or when it fails, a class-2 signal is refused
//   (status 4 or the hook's code) and a class-1 signal stays open unconverted. A converted
//   temporary file and its ".flt" live as long as the store keeps them: releasing deletes both.
// - The prefix is read through the number rule of the signal store (formats::TStudyFilePrefix::
//   DigitsNumber); a prefix shorter than 1024 bytes reads as padded with zeros, and no count or
//   length of the file is trusted beyond the bytes that are there.
// - SetFiltered(true) switches to the baseline-aligned copy "<signal file>.flt" beside the signal
//   file, made once and then reused as a cache while it has exactly the signal's size and is not
//   older than the signal; it is written under a temporary name and renamed when complete, so a
//   failed, cancelled or interrupted alignment leaves no ".flt". A signal shorter than the
//   filter's delay (1024 frames) is not aligned. While the view is on, FileName still names the
//   unaligned file.
// - Progress (may be null) gets the alignment's percentage as AnalysisStepAlignment, paced as
//   WriteFilteredCopy says (0 first, 100 last); a report that answers true stops it.
// - Data and MapBase stay valid until the next open, Close, SetFiltered or destruction.
// - User-interface thread only; not copyable.
class TEcgSource
{
public:
    TEcgSource();
    ~TEcgSource();
    TEcgSource(const TEcgSource&) = delete;
    TEcgSource& operator=(const TEcgSource&) = delete;

    // Header class from a prefix alone: 0 plain, 1 lead system needs conversion ('C', 'E'),
    // 2 layout needs conversion (more than 3 leads, more than one auxiliary channel, a rate
    // other than 250), 3 invalid (fewer channels than auxiliary channels).
    static int ClassifyHeader(const formats::TStudyFilePrefix& prefix);
    // The rate field through the rate table (16, 31, 63, 125, 250, ... 8000); 250 otherwise.
    static int PrefixSampleRate(const formats::TStudyFilePrefix& prefix);
    // Channels per frame: the field at 21, or the first digits of the leads text when it gives 0.
    static int PrefixChannels(const formats::TStudyFilePrefix& prefix);

    // Maps a prefixed signal file, converting it when needed. True when Status is 0.
    bool Open(const std::string& path);
    // Maps a file whose layout the caller states (no prefix is read; StartTime and
    // SourceFileName untouched). Needs 1..3 leads and an even, non-negative data offset.
    bool OpenRaw(const std::string& path, std::int32_t channels, bool hasAuxChannel, std::int32_t dataOffset,
        std::int32_t adcBits);
    // `path` names the very file the signal was opened from (the source of a converted signal):
    // the same device and inode as at the open. False when nothing is open, or when another
    // file took the name since (a study copied or exported over this one's signal).
    bool IsOpenedFile(const std::string& path) const;
    // The device and inode of the file opened (the source of a converted signal, or the copy it
    // adopted); both 0 when nothing is open.
    std::uint64_t OpenedDevice() const { return m_openedDevice; }
    std::uint64_t OpenedInode() const { return m_openedInode; }
    // How OpenPlaced ended.
    enum class PlacedOpen
    {
        Opened,
        Failed, // as a failed Open: the store released
        Replaced, // the name led to another file: the store as it was
    };
    // Open of `path`, a file the caller placed under that name and knows as the file of `device`
    // and `inode` (0: any file): the name is mapped once and checked on that mapping, which the
    // store then keeps. When the name leads to another file by then, nothing changes: the store
    // maps what it mapped, with its status and names.
    PlacedOpen OpenPlaced(const std::string& path, std::uint64_t device, std::uint64_t inode);
    // The same for a file whose layout the caller states, as OpenRaw takes it.
    PlacedOpen OpenPlacedRaw(const std::string& path, std::uint64_t device, std::uint64_t inode, std::int32_t channels,
        bool hasAuxChannel, std::int32_t dataOffset, std::int32_t adcBits);
    // Closes and opens again from the source file, so that the conversion runs again; the
    // aligned view is off afterwards.
    bool Reopen();
    // The source of a converted signal now also lies at `path`, a copy with the same frames (a
    // save copies the source and rewrites its prefix): the store names that copy as its source,
    // takes it for the file it opened (IsOpenedFile) and keeps its conversion, since converting
    // the copy would give the same signal again. `device` and `inode`, when given (not 0), are the
    // copy the caller placed there: the file is judged on one descriptor checked against them.
    // False, changing nothing, when the signal is not converted, the name leads to another file
    // than the one given, or `path` is not such a copy (another size, or a prefix that gives
    // another layout, rate, lead system or resolution).
    bool AdoptSourceCopy(const std::string& path, std::uint64_t device = 0, std::uint64_t inode = 0);
    void Close();

    // Switches the baseline-aligned view on or off; false when the switch could not be made
    // (nothing mapped, the signal too short, the copy not written or cancelled).
    bool SetFiltered(bool on);

    // StartTime with the milliseconds rounded down to a multiple of 4; null clears it.
    void SetStartTime(const SYSTEMTIME* start);
    // StartTime + index x 4 ms; false (out zeroed) when StartTime is not a valid date.
    bool SampleToSystemTime(std::int64_t index, SYSTEMTIME& out) const;

    // Of the source file of a converted signal; 0 when the signal is not converted or its file
    // cannot be read. A source of 8 leads counts as 12.
    std::int32_t GetSourceLeadCount() const;
    std::int32_t GetSourceAuxChannels() const;
    std::int32_t GetSourceSampleRate() const;
    bool IsTwelveLeadSource() const { return GetSourceLeadCount() == 12; }
    // Sample counts between 250 per second and the source file's rate, rounded to the nearest
    // sample (halves up); unchanged when the signal is not converted.
    std::int64_t ToSourceRate(std::int64_t count) const;
    std::int64_t FromSourceRate(std::int64_t count) const;

    bool IsLeadSystemA() const { return (LeadSystem & LeadSystemBitA) != 0; }
    bool IsEasi() const { return (LeadSystem & LeadSystemBitEasi) != 0; }
    bool HasRestoredLeads() const { return (LeadSystem & LeadSystemBitRestored) != 0; }
    void SetEasi(bool on);
    void SetRestoredLeads(bool on);

    static constexpr std::uint32_t LeadSystemBitA = 0x10;
    static constexpr std::uint32_t LeadSystemBitEasi = 0x20;
    static constexpr std::uint32_t LeadSystemBitRestored = 0x40;
    static constexpr std::int32_t DataOffsetPrefixed = 1024;

    std::string FileName; // the mapped signal file; with the aligned view on, still the unaligned one
    std::string SourceFileName; // the file a converted signal came from, else empty
    const std::uint8_t* MapBase = nullptr; // start of the mapped file (the prefix); null when empty
    IProgress* Progress = nullptr; // not owned
    std::function<std::int32_t(const std::string& source, std::string& target)> OnConvert;
    std::uint32_t LeadSystem = 0; // LeadSystemBit flags
    std::int32_t Channels = 0; // per frame
    std::int32_t AuxChannels = 0; // after the leads
    std::int32_t LastChannel = -1; // Channels - 1; -1 when empty
    std::int64_t SampleCount = 0; // frames
    std::int32_t AdcBits = 10; // 8..16
    std::int64_t DataSize = 0; // bytes after DataOffset
    std::int32_t FrameSize = 0; // 2 x Channels
    std::int32_t LeadsSize = 0; // 2 x leads
    std::int32_t DataOffset = 0; // of the first frame
    std::uint8_t TempFlags = 0; // bit 0 converted for layout or lead system, bit 1 for the rate
    bool Filtered = false; // the aligned view is on
    const std::int16_t* Data = nullptr; // first sample of the first frame; null when empty
    SYSTEMTIME StartTime {};
    std::uint32_t Status = 1;

private:
    int mapFile(const std::string& path);
    void parseHeader(const formats::TStudyFilePrefix& prefix);
    void setLayout(std::int32_t channels, std::int32_t auxChannels, std::int32_t dataOffset);
    void unmap();
    void releaseFile();
    formats::TStudyFilePrefix mappedPrefix() const;
    bool readSourceHeader(std::int32_t& channels, std::int32_t& aux, std::int32_t& rate) const;
    bool convert(const std::string& path, int headerClass, const formats::TStudyFilePrefix& prefix);

    core::MappedFile m_map;
    // OpenPlaced with `open` (Open or OpenRaw of `path`) as the open that takes the checked file.
    template <typename OpenFile>
    PlacedOpen openPlaced(const std::string& path, std::uint64_t device, std::uint64_t inode, OpenFile open);
    core::MappedFile m_placed; // mapped and checked by OpenPlaced, taken by the open that follows
    std::uint64_t m_openedDevice = 0; // of the file opened (the source of a converted signal)
    std::uint64_t m_openedInode = 0;
    std::uint8_t m_prefixOnly[formats::StudyFilePrefixSize] {}; // when only the prefix could be had
};

// The mapped signal as the analysis reads it in place (empty when nothing is mapped).
TSignalView SignalViewOf(const TEcgSource* signal);
