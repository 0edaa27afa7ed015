/*
 * Adds two memories to a recorder emulator by registering command handlers on it. ServeMotion
 * prepares the data and hooks the header request, whose handler in turn takes over the start
 * command and the memory reads. ServeVoice hooks its own two commands and keeps no read position.
 * The handlers hold `this`, so the object must outlive their use.
 */
#include "dvxlink/links/h12auxmemory.h"

#include <algorithm>
#include <span>

#include "dvxlink/kit/checksums.h"

namespace DVXTEST {

namespace {

constexpr std::size_t ChunkBytes = 8192;
constexpr std::size_t UnitBytes = 1024;

} // namespace

TH12AuxMemory::TH12AuxMemory(TRecorderEmulator& emulator)
    : m_emulator(emulator)
{
}

void TH12AuxMemory::ServeMotion(Bytes motion)
{
    // Only whole units are sealed: of 2500 bytes, those at 0 and 1024 get a CRC and the last 452
    // bytes stay as given.
    for (std::size_t unit = 0; unit + UnitBytes <= motion.size(); unit += UnitBytes)
        PutU32(motion, unit + 1020, DVX::Crc32(std::span(&motion[unit], 1020)));
    m_motion = std::move(motion);
    m_chunk = -1;
    m_reads = 0;
    // The recorder's memory reads bring the accelerometer memory once its header was asked for,
    // as the ECG memory's before, so one emulator serves a whole download.
    m_emulator.On(0x6553, [this](const Bytes&) {
        m_emulator.On(0x0000, [this](const Bytes& params) {
            StartParams.push_back(params);
            return std::optional(Bytes {});
        });
        m_emulator.Memory = [this](std::uint16_t word, int) {
            const int read = m_reads++;
            // The first read brings chunk 0 whatever its word. Words 0, 1, 0 bring chunks 0, 0, 1
            // as reads 0, 1, 2.
            if (word == 0 || m_chunk < 0)
                ++m_chunk;
            const std::size_t from = static_cast<std::size_t>(m_chunk) * ChunkBytes;
            if (from >= m_motion.size())
                return Bytes {};
            Bytes chunk(m_motion.begin() + static_cast<std::ptrdiff_t>(from),
                m_motion.begin() + static_cast<std::ptrdiff_t>(std::min(m_motion.size(), from + ChunkBytes)));
            // The chunk is a copy, so a read listed in DamagedReads comes good when repeated,
            // while BadChunks spoils the repeats too. In a full chunk byte 4096 changes, which
            // breaks the fifth unit's CRC.
            if (DamagedReads.count(read) || BadChunks.count(m_chunk))
                chunk[chunk.size() / 2] ^= 0x5A;
            return chunk;
        };
        Bytes answer(20, 0);
        PutU16(answer, 0, MotionMarker);
        PutU32(answer, 16, static_cast<std::uint32_t>(m_motion.size()));
        return std::optional(answer);
    });
}

void TH12AuxMemory::ServeVoice(std::vector<Bytes> pieces, std::uint32_t first, std::uint16_t count)
{
    m_pieces = std::move(pieces);
    m_first = first;
    m_count = count;
    m_emulator.On(0x6853, [this](const Bytes&) {
        Bytes answer(8, 0);
        PutU16(answer, 0, VoiceMarker);
        PutU32(answer, 2, m_first);
        PutU16(answer, 6, m_count);
        return std::optional(answer);
    });
    m_emulator.On(0x7053, [this](const Bytes& params) -> std::optional<Bytes> {
        FetchParams.push_back(params);
        if (params.size() != 6)
            return std::nullopt;
        const std::uint32_t position
            = params[0] | params[1] << 8 | params[2] << 16 | static_cast<std::uint32_t>(params[3]) << 24;
        if (UnansweredPosition && *UnansweredPosition == position)
            return std::nullopt;
        Bytes answer(1024, 0);
        std::fill(answer.begin() + 1017, answer.end(), 0xEE);
        // With first 100, position 104 gives piece 2. A position below the first wraps here, so
        // the next test checks it before the index is used; unknown positions get zeros and the
        // trailer.
        const std::size_t index = (position - m_first) / 2;
        if (position >= m_first && index < m_pieces.size())
            std::copy_n(m_pieces[index].begin(), std::min<std::size_t>(1017, m_pieces[index].size()), answer.begin());
        return answer;
    });
}

} // namespace DVXTEST
