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
#include "platform/core/fileio.h"
#include "platform/core/progresspacer.h"

namespace DVX {

namespace {

constexpr std::size_t kHeaderFirstSample = 512;
constexpr int kProgressKind = 1;

void putU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t resultWord22(const std::array<std::uint8_t, BpResultSize>& r)
{
    return static_cast<std::uint16_t>(r[22] | r[23] << 8);
}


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
    if (!m_current) {
        m_current = std::make_unique<TMeasureKeeper>();
        m_current->Kind = kind;
    }
    m_current->Samples.push_back({ pressure, second, sound, tag });
}

void TBpAcceptor::EndMeasurement(std::span<const std::uint8_t> result)
{
    if (result.empty()) {
        m_current.reset();
        return;
    }
    auto record = std::make_unique<std::array<std::uint8_t, BpResultSize>>();
    record->fill(0);
    std::copy_n(result.begin(), std::min(result.size(), BpResultSize), record->begin());
    if (m_current && resultWord22(*record) >= BpFailedResult)
        m_current.reset();
    if (!m_current)
        m_current = std::make_unique<TMeasureKeeper>();
    if (m_current->Kind != 0)
        putU32(record->data() + 4, static_cast<std::uint32_t>(m_current->Kind));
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
    auto* h = header.data();
    putU16(h + 0, RecorderSegmentNumber(m_setUp));
    putU16(h + 2, BpHeaderSignature);
    h[4] = m_setUp.HardwareCode();
    h[5] = m_setUp.DeviceFlags();
    std::memcpy(h + 6, m_setUp.Bytes.data() + 154, 8);
    std::memcpy(h + 14, m_setUp.Bytes.data() + 162, 8);
    h[27] = m_setUp.FirmwareSubVersion();
    putU16(h + 28, m_setUp.Word(10));
    putU16(h + 30, m_setUp.Word(12));
    putU16(h + 34, count);
    putU16(h + 36, static_cast<std::uint16_t>(RecorderBpSignalRate(m_setUp)));
    DesktopFromDeviceV1(std::span<const std::uint8_t, StudyBlockSize>(m_setUp.Bytes.data() + 112, StudyBlockSize),
        std::span<std::uint8_t, BpHeaderSize>(h, BpHeaderSize));
    putU32(h + kHeaderFirstSample, static_cast<std::uint32_t>((count + (legacy ? 2u : 1u)) * BpBlockSize));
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
    const std::size_t to = std::min(data.size(), static_cast<std::size_t>((std::max(0, rate) * 5 + 1) / 2));
    std::int64_t sumP = 0, sumS = 0, sumU = 0;
    for (std::size_t i = from; i < to; ++i) {
        sumP += data[i].Pressure;
        sumS += data[i].Second;
        sumU += data[i].Sound;
    }
    const std::int64_t n = to > from ? static_cast<std::int64_t>(to - from) : 0;
    const std::int64_t meanP = n ? sumP / n : 0, meanS = n ? sumS / n : 0, meanU = n ? sumU / n : 0;
    const bool microphone = m.Result && ((*m.Result)[12] & 0x40) != 0;
    const std::int64_t divider = microphone ? micDivider : plwDivider;

    std::vector<std::uint8_t> out(data.size() * BpSampleRecordSize);
    auto* p = out.data();
    for (const auto& d : data) {
        const std::int64_t pressure = std::max<std::int64_t>(0, (d.Pressure - meanP) / 2134);
        const std::int64_t second = d.Second - meanS;
        const std::int64_t sound = std::clamp<std::int64_t>((d.Sound - meanU) / divider + 2048, 0, 4095);
        putU16(p + 0, 0xE000);
        putU16(p + 2, static_cast<std::uint16_t>((pressure & 0x1FFF) | ((d.Tag >> 6) & 3) << 13));
        putU16(p + 4, static_cast<std::uint16_t>((second & 0x1FFF) | ((d.Tag >> 3) & 7) << 13));
        putU16(p + 6, static_cast<std::uint16_t>((sound & 0x1FFF) | (d.Tag & 7) << 13));
        p += BpSampleRecordSize;
    }
    return out;
}

bool TBpAcceptor::SaveToFile(const std::string& path)
{
    return SaveToFile(path, Config().BpmLegacy());
}

bool TBpAcceptor::SaveToFile(const std::string& path, bool legacy)
{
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
    report(0);

    std::uint32_t offset = static_cast<std::uint32_t>(header[kHeaderFirstSample] | header[kHeaderFirstSample + 1] << 8
        | header[kHeaderFirstSample + 2] << 16 | static_cast<std::uint32_t>(header[kHeaderFirstSample + 3]) << 24);
    std::vector<std::uint8_t> block(BpBlockSize);
    for (const auto& m : m_measurements) {
        offset += static_cast<std::uint32_t>(BpSampleRecordSize * m->Samples.size());
        std::fill(block.begin(), block.end(), 0);
        std::copy(m->Result->begin(), m->Result->end(), block.begin());
        putU32(block.data(), offset);
        if (!core::WriteAll(fd, { block.data(), block.size() }))
            return false;
    }
    if (legacy) {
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
        if (complete && m_callback && pace.Due())
            cancelled = !report(static_cast<int>(i * 100 / count + 1));
    }

    const std::vector<std::uint8_t> trailer(BpTrailerSize, 0);
    const bool trailerWritten = core::WriteAll(fd, { trailer.data(), trailer.size() });
    const bool committed = file.Commit(true);
    if (!cancelled)
        report(100);
    return complete && !cancelled && trailerWritten && committed;
}

} // namespace DVX
