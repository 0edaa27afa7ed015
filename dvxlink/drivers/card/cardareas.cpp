#include "dvxlink/drivers/card/cardareas.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "dvxlink/drivers/transfer/motionunits.h"
#include "dvxlink/kit/bpacceptor.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/signal/audio.h"
#include "core/fileio.h"
#include "core/recordfields.h"

namespace DVX {

using StudyFiles::StudyFile;
using StudyFiles::withExt;

namespace {

constexpr int BpKind = 1; // the progress kind of the blood-pressure memory
constexpr int AreaFilesAdcBits = 12;
constexpr std::size_t BpUnitBytes = 2 * CardSectorBytes;
constexpr std::size_t BpUnitSegment = 828; // the second sector's int16 at 316
constexpr std::uint64_t BpWindowBytes = std::uint64_t { 1 } << 23;
constexpr std::uint64_t BpWindowCorrection = std::uint64_t { 1 } << 20;
constexpr std::size_t FlushBytes = 1 << 16;
constexpr std::uint64_t LongestMeasurementSeconds = 180;

TAreaCopy failed(StudyFile& file, TdvxProgressCallback progress, int kind, TAreaCopy result)
{
    file.Discard();
    ReportProgress(progress, kind, 0);
    return result;
}

// Ends a copy that ran to its end or was stopped: the file is put in place.
TAreaCopy finished(StudyFile& file, TdvxProgressCallback progress, int kind, bool stopped)
{
    if (!file.Commit())
        return failed(file, progress, kind, TAreaCopy::WriteFailed);
    if (stopped)
        return TAreaCopy::Stopped;
    ReportProgress(progress, kind, 100);
    return TAreaCopy::Done;
}

void appendLe16(std::vector<std::uint8_t>& out, std::int16_t v)
{
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

std::uint64_t roundUp1024(std::uint64_t v)
{
    return (v + 1023) & ~std::uint64_t { 1023 };
}

// Where the pressure signal of one record lies in the card's blood-pressure memory (byte
// positions from the memory's start), in whole samples of the recorder's width.
struct TSignalSpan
{
    std::uint64_t From = 0;
    std::uint64_t Samples = 0;
};

// Copies the pressure signal of one record from the card, sample by sample converted between the
// recorder's width and the file's (an 8-byte sample is the word 0xE000 and the three values of a
// 6-byte one). The blood-pressure memory ends where the motion and sound area begins: a signal
// that runs past it is not on the card.
class TBpSignalCopy
{
public:
    TBpSignalCopy(TCardSupport& card, std::uint64_t memorySector, std::uint64_t memoryEnd, std::size_t sourceBytes,
        std::size_t fileBytes, StudyFile& file)
        : m_card(card)
        , m_memorySector(memorySector)
        , m_memoryEnd(memoryEnd)
        , m_source(sourceBytes)
        , m_target(fileBytes)
        , m_file(file)
    {
    }

    TAreaCopy Copy(const TSignalSpan& span)
    {
        if (span.Samples == 0)
            return TAreaCopy::Done;
        std::uint64_t at = span.From;
        const std::uint64_t end = span.From + span.Samples * m_source;
        // Known before a sector is read: the whole memory would be read only to fail at its end.
        if (m_memorySector + (end - 1) / CardSectorBytes >= std::min<std::uint64_t>(m_memoryEnd, 0x100000000))
            return TAreaCopy::ReadFailed;
        while (at < end) {
            const std::uint64_t sector = m_memorySector + at / CardSectorBytes;
            if (!m_card.ReadSector(static_cast<std::uint32_t>(sector), m_sector.data()))
                return TAreaCopy::ReadFailed;
            const std::size_t offset = static_cast<std::size_t>(at % CardSectorBytes);
            const std::size_t take
                = static_cast<std::size_t>(std::min<std::uint64_t>(CardSectorBytes - offset, end - at));
            for (std::size_t k = 0; k < take;) {
                // A sample may run over the sector's end: its bytes are gathered first.
                const std::size_t part = std::min(m_source - m_filled, take - k);
                std::copy_n(m_sector.begin() + static_cast<std::ptrdiff_t>(offset + k), part,
                    m_sample.begin() + static_cast<std::ptrdiff_t>(m_filled));
                m_filled += part;
                k += part;
                if (m_filled == m_source) {
                    put();
                    m_filled = 0;
                }
            }
            at += take;
            if (m_out.size() >= FlushBytes && !flush())
                return TAreaCopy::WriteFailed;
        }
        return flush() ? TAreaCopy::Done : TAreaCopy::WriteFailed;
    }

private:
    void put()
    {
        if (m_target > m_source) {
            m_out.push_back(0x00); // the word 0xE000, little-endian
            m_out.push_back(0xE0);
        }
        const std::size_t skip = m_source > m_target ? m_source - m_target : 0;
        m_out.insert(m_out.end(), m_sample.begin() + static_cast<std::ptrdiff_t>(skip),
            m_sample.begin() + static_cast<std::ptrdiff_t>(m_source));
    }
    bool flush()
    {
        const bool ok = m_file.Write(m_out);
        m_out.clear();
        return ok;
    }

    TCardSupport& m_card;
    std::uint64_t m_memorySector;
    std::uint64_t m_memoryEnd;
    std::size_t m_source;
    std::size_t m_target;
    StudyFile& m_file;
    std::array<std::uint8_t, CardSectorBytes> m_sector {};
    std::array<std::uint8_t, 8> m_sample {};
    std::size_t m_filled = 0;
    std::vector<std::uint8_t> m_out;
};

} // namespace

int AreaCopyError(TAreaCopy result)
{
    switch (result) {
    case TAreaCopy::ReadFailed:
        return -2;
    case TAreaCopy::WriteFailed:
        return -3;
    default:
        return 0;
    }
}

TAreaCopy CopyMotionArea(TCardSupport& card, const TCardArea& area, const std::string& path,
    const TdvxDeviceInfo& device, const TdvxDesktopInfo& desktop, TdvxProgressCallback progress)
{
    const int sensorKind = device.ExtraChannels;
    TdvxDesktopInfo setup = desktop;
    setup.ChannelCount = 3;
    setup.PacemakerChannel = 0;
    setup.PacemakerChannels = 0;
    setup.EcgRate = sensorKind == 1 ? 16 : 31;
    StudyFile acc;
    if (!acc.Create(withExt(path, ".acc"), StudyPrefixBuild(device, setup, AreaFilesAdcBits).Bytes()))
        return failed(acc, progress, DownloadKindAux, TAreaCopy::WriteFailed);

    std::vector<std::uint8_t> unit(MotionUnitBytes);
    std::vector<std::int16_t> values;
    std::vector<std::uint8_t> out;
    bool stopped = false;
    for (std::uint32_t at = 0; at + 2 <= area.Count; at += 2) {
        if (!card.ReadSectors(area.First + at, unit.data(), 2))
            return failed(acc, progress, DownloadKindAux, TAreaCopy::ReadFailed);
        // A unit that fails its check is where the recorder stopped writing: the file ends there.
        if (!MotionUnitGood(unit))
            break;
        values.clear();
        AppendMotionUnit(unit, sensorKind, values);
        out.clear();
        for (const std::int16_t v : values)
            appendLe16(out, v);
        if (!acc.Write(out))
            return failed(acc, progress, DownloadKindAux, TAreaCopy::WriteFailed);
        if (!ReportProgress(progress, DownloadKindAux, static_cast<int>(std::uint64_t { at } * 100 / area.Count))) {
            stopped = true;
            break;
        }
    }
    return finished(acc, progress, DownloadKindAux, stopped);
}

TAreaCopy CopySoundArea(
    TCardSupport& card, const TCardArea& area, const std::string& path, TdvxProgressCallback progress)
{
    const TRecorderDesktop& d = card.Desktop();
    const std::uint64_t optionsB = d.CapabilitySet2();
    const std::uint8_t type = DeviceTypeOfHwCode(d.HardwareCode(), optionsB);
    const std::uint32_t perUnit = area.SectorsPerUnit == 1 ? 1 : 2;
    std::size_t packed = 1017;
    if (OptionBit(optionsB, 16)) {
        const std::size_t a = static_cast<std::size_t>(AudioSampleRate(type, optionsB) * 3 / 2 / 250);
        packed = a * (498 / a);
    }
    packed = std::min<std::size_t>(packed, perUnit * CardSectorBytes);

    StudyFile wav;
    const std::array<std::uint8_t, WavHeaderSize> placeholder {};
    if (!wav.Create(withExt(path, ".wav"), placeholder))
        return failed(wav, progress, DownloadKindAux, TAreaCopy::WriteFailed);
    std::vector<std::uint8_t> unit(perUnit * CardSectorBytes);
    // An area holds thousands of units: their samples go to the file in large writes.
    TAudioStream samples;
    const auto flush = [&] {
        const bool ok = core::WriteAll(wav.fd, samples.Bytes);
        samples.Bytes.clear();
        return ok;
    };
    bool stopped = false;
    for (std::uint32_t at = 0; at + perUnit <= area.Count; at += perUnit) {
        if (!card.ReadSectors(area.First + at, unit.data(), perUnit))
            return failed(wav, progress, DownloadKindAux, TAreaCopy::ReadFailed);
        AppendAudioSamples12(samples, std::span<const std::uint8_t>(unit.data(), packed));
        if (samples.Bytes.size() >= FlushBytes && !flush())
            return failed(wav, progress, DownloadKindAux, TAreaCopy::WriteFailed);
        if (!ReportProgress(progress, DownloadKindAux, static_cast<int>(std::uint64_t { at } * 100 / area.Count))) {
            stopped = true;
            break;
        }
    }
    if (!flush() || !WriteWavHeader(wav.fd, type, optionsB))
        return failed(wav, progress, DownloadKindAux, TAreaCopy::WriteFailed);
    return finished(wav, progress, DownloadKindAux, stopped);
}

TAreaCopy CopyBpArea(TCardSupport& card, const TCardArea& area, const std::string& path, const TdvxDeviceInfo& device,
    const TdvxDesktopInfo& desktop, bool legacy, TdvxProgressCallback progress)
{
    const TRecorderDesktop& d = card.Desktop();
    const std::uint8_t hw = d.HardwareCode();
    const std::uint64_t optionsA = d.CapabilitySet1();
    const bool windows = OptionBit(optionsA, 23);

    TdvxDesktopInfo setup = desktop;
    setup.ChannelCount = 0;
    setup.PacemakerChannel = 0;
    setup.PacemakerChannels = 0;
    setup.EcgRate = static_cast<std::uint16_t>(windows ? RecorderBpSignalRate(d) : 0);
    const formats::TStudyFilePrefix prefix = StudyPrefixBuild(device, setup, AreaFilesAdcBits);
    StudyFile file;
    if (!file.Create(withExt(path, legacy ? ".ad" : ".bpx"), prefix.Bytes()))
        return failed(file, progress, BpKind, TAreaCopy::WriteFailed);

    // The measurement records of this study, in 2-sector units from the area's start.
    using TUnit = std::array<std::uint8_t, BpUnitBytes>;
    std::vector<TUnit> units;
    const std::uint32_t areaUnits = area.Count / 2;
    const auto capacity = static_cast<std::size_t>(CardIndexCapacity(hw, optionsA));
    for (std::uint32_t u = 0; u < areaUnits && units.size() < capacity; ++u) {
        TUnit unit {};
        if (!card.ReadSectors(area.First + 2 * u, unit.data(), 2))
            return failed(file, progress, BpKind, TAreaCopy::ReadFailed);
        if (core::GetI16(unit, BpUnitSegment) != area.Segment)
            break;
        units.push_back(unit);
        // Nothing of the file is written yet: a stop here leaves none.
        if (!ReportProgress(progress, BpKind, static_cast<int>(units.size() * 10 / areaUnits))) {
            file.Discard();
            return TAreaCopy::Stopped;
        }
    }
    const std::size_t records = units.size();
    if (legacy)
        units.emplace_back().fill(0xFF);

    TBpAcceptor acceptor;
    acceptor.Begin(prefix, d, nullptr);
    std::vector<std::uint8_t> header = acceptor.BuildHeader(static_cast<std::uint16_t>(records), legacy);
    core::PutU16(header, 0, static_cast<std::uint16_t>(area.Segment));

    // Each record's first word, the end of its signal in the card's memory, becomes the end of its
    // signal in the file (a header offset). With option set A bit 23 the recorder's positions skip
    // the first mebibyte of every 8-MiB window, which the card does not hold.
    const std::size_t sourceBytes = OptionBit(optionsA, 8) ? 6 : 8;
    const std::size_t fileBytes = legacy ? 8 : 6;
    std::vector<TSignalSpan> spans(units.size());
    std::uint64_t offset = core::GetU32(header, 512);
    std::uint64_t previous = static_cast<std::uint64_t>(CardDataStart(hw, optionsA));
    std::uint64_t previousCard = previous;
    std::uint64_t correction = 0;
    const std::uint64_t longest
        = static_cast<std::uint64_t>(std::max(RecorderBpSignalRate(d), 1)) * LongestMeasurementSeconds;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t end = core::GetU32(units[i], 0);
        if (end == 0 || end == 0xFFFFFFFFu)
            continue;
        if (windows && end / BpWindowBytes != previous / BpWindowBytes) {
            correction += BpWindowCorrection;
            previousCard = roundUp1024(previousCard);
        }
        const std::uint64_t endCard = end >= correction ? end - correction : 0;
        // A measurement's pressure signal lasts at most three minutes (the recorder's count of
        // what it recorded looks no further back for its last one): of a longer stretch since the
        // previous record's end, the last three minutes are this record's.
        const std::uint64_t samples = endCard > previousCard ? (endCard - previousCard) / sourceBytes : 0;
        spans[i].Samples = std::min(samples, longest);
        spans[i].From = previousCard + (samples - spans[i].Samples) * sourceBytes;
        offset += spans[i].Samples * fileBytes;
        // A header offset past 32 bits cannot be in a file of a card's memory; the copy of the
        // signal fails long before.
        core::PutU32(units[i], 0, static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, 0xFFFFFFFEu)));
        previous = end;
        previousCard = endCard;
    }

    if (!file.Write(header))
        return failed(file, progress, BpKind, TAreaCopy::WriteFailed);
    for (const TUnit& unit : units)
        if (!file.Write(unit))
            return failed(file, progress, BpKind, TAreaCopy::WriteFailed);

    const std::uint32_t areaStart = card.AuxAreaStart();
    if (areaStart < 2)
        return failed(file, progress, BpKind, TAreaCopy::ReadFailed);
    TCardParameters parameters;
    const std::uint64_t motionArea = card.GetParameters(parameters) && parameters.Size > CardMotionAreaSectors
        ? parameters.Size - CardMotionAreaSectors
        : 0;
    TBpSignalCopy signal(card, areaStart - 2, motionArea, sourceBytes, fileBytes, file);
    bool stopped = false;
    for (std::size_t i = 0; i < records; ++i) {
        const TAreaCopy copied = signal.Copy(spans[i]);
        if (copied != TAreaCopy::Done)
            return failed(file, progress, BpKind, copied);
        if (!ReportProgress(progress, BpKind, static_cast<int>(10 + 90 * (i + 1) / records))) {
            stopped = true;
            break;
        }
    }
    const std::vector<std::uint8_t> table(BpTrailerSize, 0);
    if (!stopped)
        ReportProgress(progress, BpKind, 100);
    if (!file.Write(table))
        return failed(file, progress, BpKind, TAreaCopy::WriteFailed);
    if (!file.Commit())
        return failed(file, progress, BpKind, TAreaCopy::WriteFailed);
    return stopped ? TAreaCopy::Stopped : TAreaCopy::Done;
}

} // namespace DVX
