/*
 * Collects blood-pressure measurements in memory and writes them as one study file. Begin sets the
 * prefix, set-up and callback and empties the store; samples then gather in an open measurement
 * until EndMeasurement attaches the result and files it, or drops it. SaveToFile writes the
 * prefix, a header block, one result block per measurement, an extra block in the legacy layout,
 * the samples of the measurements in the same order, and a trailer. The result blocks precede the
 * samples they point to, so their offsets are computed from the sample counts beforehand.
 */
#include "dvxlink/kit/bpacceptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/geometry.h"
#include "core/bytes.h"
#include "core/fileio.h"
#include "core/progresspacer.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

// Byte position in the header block of the offset where the samples begin; SaveToFile reads it
// back from there to start its running offset.
constexpr std::size_t kHeaderFirstSample = 512;
constexpr int kProgressKind = 1;

} // namespace

void TMeasureKeeper::Clear()
{
    Result.reset();
    Samples.clear();
}

void TBpAcceptor::Begin(
    const formats::TStudyFilePrefix& prefix, const TRecorderDesktop& setUp, TdvxProgressCallback callback)
{
    m_prefix = prefix;
    m_setUp = setUp;
    m_callback = callback;
    Clear();
}

void TBpAcceptor::AddMeasureData(
    int kind, std::int32_t pressure, std::int32_t second, std::int32_t sound, std::uint8_t tag)
{
    // The first sample opens the measurement and fixes its kind; the kind passed with later
    // samples is ignored until the measurement ends.
    if (!m_current) {
        m_current = std::make_unique<TMeasureKeeper>();
        m_current->Kind = kind;
    }
    m_current->Samples.push_back({ pressure, second, sound, tag });
}

void TBpAcceptor::EndMeasurement(std::span<const std::uint8_t> result)
{
    // An empty result means the measurement is abandoned: its samples go and nothing is filed.
    if (result.empty()) {
        m_current.reset();
        return;
    }
    auto record = std::make_unique<std::array<std::uint8_t, BpResultSize>>();
    record->fill(0);
    // A shorter result keeps zeros at its end, a longer one is cut to BpResultSize.
    std::copy_n(result.begin(), std::min(result.size(), BpResultSize), record->begin());
    // A failed measurement is still filed, but without its samples. The new keeper made below also
    // no longer carries the kind that came with them.
    if (m_current && core::GetU16(*record, 22) >= BpFailedResult)
        m_current.reset();
    if (!m_current)
        m_current = std::make_unique<TMeasureKeeper>();
    // A non-zero kind replaces the result's four bytes at 4; with 0 the bytes received stand.
    if (m_current->Kind != 0)
        core::PutU32(*record, 4, static_cast<std::uint32_t>(m_current->Kind));
    // Each filed measurement gets its Result here, which SaveToFile relies on when it dereferences
    // it. The move leaves m_current null, so the next sample opens a new measurement.
    m_current->Result = std::move(record);
    m_measurements.push_back(std::move(m_current));
}

void TBpAcceptor::Clear()
{
    m_measurements.clear();
    m_current.reset();
}

std::vector<std::uint8_t> TBpAcceptor::BuildHeader(std::uint16_t count, bool legacy) const
{
    std::vector<std::uint8_t> header(BpBlockSize, 0);
    const std::span<std::uint8_t> h(header);
    core::PutU16(h, 0, RecorderSegmentNumber(m_setUp));
    core::PutU16(h, 2, BpHeaderSignature);
    h[4] = m_setUp.HardwareCode();
    h[5] = m_setUp.DeviceFlags();
    std::memcpy(h.data() + 6, m_setUp.Bytes.data() + 154, 8);
    std::memcpy(h.data() + 14, m_setUp.Bytes.data() + 162, 8);
    h[27] = m_setUp.FirmwareSubVersion();
    core::PutU16(h, 28, m_setUp.Word(10));
    core::PutU16(h, 30, m_setUp.Word(12));
    core::PutU16(h, 34, count);
    core::PutU16(h, 36, static_cast<std::uint16_t>(RecorderBpSignalRate(m_setUp)));
    DesktopFromDeviceV1(std::span<const std::uint8_t, StudyBlockSize>(m_setUp.Bytes.data() + 112, StudyBlockSize),
        h.first<BpHeaderSize>());
    // Counts the header block, one block per measurement and the legacy block: 3 measurements give
    // 4 blocks, or 5 in the legacy layout. The prefix written ahead of the header is not included.
    core::PutU32(h, kHeaderFirstSample, static_cast<std::uint32_t>((count + (legacy ? 2u : 1u)) * BpBlockSize));
    return header;
}

std::vector<std::uint8_t> TBpAcceptor::BuildSamples(
    const TMeasureKeeper& m, int rate, int micDivider, int plwDivider) const
{
    const auto& data = m.Samples;
    // Means over the samples from 1.5 s up to (not including) 2.5 s of the measurement: the
    // signal's rest level. At an odd rate the start is truncated and the end is not, so the
    // record at the whole part of 2.5 x rate still counts.
    const std::size_t from = static_cast<std::size_t>(std::max(0, rate) * 3 / 2);
    // At a rate of 125 the window is records 187 to 312: 375 / 2 truncated, up to but not
    // including 626 / 2 = 313.
    const std::size_t to = std::min(data.size(), static_cast<std::size_t>((std::max(0, rate) * 5 + 1) / 2));
    std::int64_t sumP = 0, sumS = 0, sumU = 0;
    for (std::size_t i = from; i < to; ++i) {
        sumP += data[i].Pressure;
        sumS += data[i].Second;
        sumU += data[i].Sound;
    }
    // A measurement that ends before the window has no rest level; the means are then 0 and the
    // raw values are used as they are.
    const std::int64_t n = to > from ? static_cast<std::int64_t>(to - from) : 0;
    const std::int64_t meanP = n ? sumP / n : 0, meanS = n ? sumS / n : 0, meanU = n ? sumU / n : 0;
    const bool microphone = m.Result && ((*m.Result)[12] & 0x40) != 0;
    // Must not be 0 when there are samples, as every sound value is divided by it.
    const std::int64_t divider = microphone ? micDivider : plwDivider;

    std::vector<std::uint8_t> out;
    out.reserve(data.size() * BpSampleRecordSize);
    core::ByteWriter w(out);
    for (const auto& d : data) {
        // Pressure below the rest level is stored as 0, so the unsigned 13-bit field never
        // receives a negative number.
        const std::int64_t pressure = std::max<std::int64_t>(0, (d.Pressure - meanP) / 2134);
        // May be negative; the mask below keeps it as 13-bit two's complement, so -1 is stored as
        // 0x1FFF.
        const std::int64_t second = d.Second - meanS;
        // The rest level lands on 2048, the middle of the 0 to 4095 range, and louder swings are
        // cut at its ends.
        const std::int64_t sound = std::clamp<std::int64_t>((d.Sound - meanU) / divider + 2048, 0, 4095);
        // The four words of a record must add up to BpSampleRecordSize, because SaveToFile
        // computes the offsets from that size.
        w.u16(0xE000);
        // The tag is spread over the bits above the three values, two bits here and three in each
        // of the next words: 0xB3 is split into 2, 6 and 3.
        w.u16(static_cast<std::uint16_t>((pressure & 0x1FFF) | ((d.Tag >> 6) & 3) << 13));
        w.u16(static_cast<std::uint16_t>((second & 0x1FFF) | ((d.Tag >> 3) & 7) << 13));
        w.u16(static_cast<std::uint16_t>((sound & 0x1FFF) | (d.Tag & 7) << 13));
    }
    return out;
}

bool TBpAcceptor::SaveToFile(const std::string& path)
{
    return SaveToFile(path, Config().BpmLegacy());
}

bool TBpAcceptor::SaveToFile(const std::string& path, bool legacy)
{
    m_stopped = false;
    // The count is stored in 16 bits; a larger list is refused before any file is touched.
    if (m_measurements.size() > 0xFFFF)
        return false;
    const auto count = static_cast<std::uint16_t>(m_measurements.size());
    const int micDivider = Config().EffectiveMicDivider();
    const int plwDivider = Config().EffectivePlwDivider();

    if (!BackupExistingFile(path))
        return false;
    core::PartFile file(path);
    const int fd = file.Create();
    if (fd < 0)
        return false;
    const auto header = BuildHeader(count, legacy);
    if (!core::WriteAll(fd, m_prefix.Bytes()) || !core::WriteAll(fd, { header.data(), header.size() }))
        return false;
    const auto report = [this](int percent) { return !m_callback || m_callback(kProgressKind, percent); };
    // The answer is ignored here, so a stop can take effect only once the sample loop runs.
    report(0);

    std::uint32_t offset = core::GetU32(header, kHeaderFirstSample);
    std::vector<std::uint8_t> block(BpBlockSize);
    for (const auto& m : m_measurements) {
        // Added before the block is written, so each block holds the end of its own samples, which
        // is where the next measurement's begin. With 8-byte records, 100 and then 50 samples give
        // the start + 800 and the start + 1200.
        offset += static_cast<std::uint32_t>(BpSampleRecordSize * m->Samples.size());
        std::fill(block.begin(), block.end(), 0);
        std::copy(m->Result->begin(), m->Result->end(), block.begin());
        // Replaces the first four bytes of the result in the file; the stored result itself is
        // unchanged.
        core::PutU32(block, 0, offset);
        if (!core::WriteAll(fd, { block.data(), block.size() }))
            return false;
    }
    if (legacy) {
        // This block is the second one that BuildHeader adds for the legacy layout; the two must
        // agree or every sample offset shifts by a block.
        std::fill(block.begin(), block.end(), 0xFF);
        if (!core::WriteAll(fd, { block.data(), block.size() }))
            return false;
    }

    const int rate = RecorderBpSignalRate(m_setUp);
    bool complete = true, cancelled = false;
    core::ProgressPacer pace;
    for (std::size_t i = 0; i < m_measurements.size() && complete && !cancelled; ++i) {
        const auto& m = *m_measurements[i];
        if (!m.Samples.empty()) {
            const auto samples = BuildSamples(m, rate, micDivider, plwDivider);
            complete = core::WriteAll(fd, { samples.data(), samples.size() });
        }
        // Asked after a measurement's samples are written, so a stop never cuts one in the middle.
        // Four measurements could report 1, 26, 51 and 76; the pacer decides which of these are
        // sent.
        if (complete && m_callback && pace.Due())
            cancelled = !report(static_cast<int>(i * 100 / count + 1));
    }

    // A file the disk could not hold is never put in place (its header would point past its end):
    // the earlier one stays. One that the callback stopped is kept with the samples written so far.
    const std::vector<std::uint8_t> trailer(BpTrailerSize, 0);
    if (!complete || !core::WriteAll(fd, { trailer.data(), trailer.size() }) || !file.Commit(true))
        return false;
    // Set only once the file is in place. False is returned both for a failure and for a stop, and
    // m_stopped tells them apart.
    m_stopped = cancelled;
    if (!cancelled)
        report(100);
    return !cancelled;
}

} // namespace DVX
