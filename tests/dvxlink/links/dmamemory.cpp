/*
 * The recorder's memory is played as a state machine that follows a download from the header
 * request through the size sent back to the pieces, or a single block read byte by byte. Take
 * moves the state and returns whether the bytes belonged to this dialogue, so that a caller can
 * offer the others elsewhere. Block serves pieces asked for in bulk, and what it gives depends on
 * the state Take has reached.
 */
#include "dvxlink/links/dmamemory.h"

#include <algorithm>

#include "core/recordfields.h"

namespace DVXTEST {

namespace {

// Only the first value is compared with what arrives; the later steps are echoed whatever they
// are, and the array's length tells when the data begins.
constexpr std::uint8_t OpeningSteps[] = { 0xAA, 0x1C, 0, 0, 0, 0xA5, 0x10, 0x06, 0x9C, 0xA5, 0x0F };
constexpr int AddressSteps = 3; // after the first two
constexpr int DataStep = sizeof OpeningSteps;

} // namespace

std::vector<std::uint8_t> TDmaMemory::headerAnswer(bool bp) const
{
    std::vector<std::uint8_t> a(18, 0);
    if (bp) {
        PutU32(a, 10, 1);
        PutU32(a, 14, static_cast<std::uint32_t>(Bp.Data.size()));
    } else {
        // With EcgBlocks 0 the header shows an empty recording, while the piece code takes 0 as no
        // limit.
        PutU32(a, 10, EcgBlocks != 0 ? 1 : 0);
        PutU32(a, 14, EcgBlocks);
    }
    return a;
}

bool TDmaMemory::endOfRead()
{
    ++EndBytes;
    m_state = State::Idle;
    return true;
}

bool TDmaMemory::Take(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& reply)
{
    if (bytes.empty())
        return false;
    const std::uint8_t b = bytes[0];
    const bool lone = bytes.size() == 1;
    switch (m_state) {
    // The module switches fall through to false, so the caller still sees them. 0x0C counts only
    // straight after a lone 0xA5, which is why m_lastLone is updated after the test.
    case State::Idle:
        // The module switches are watched, not answered.
        if (lone && b == 0x0C && m_lastLone == 0xA5)
            m_bpModule = true;
        if (bytes == std::vector<std::uint8_t> { 0x3A, 0x0D })
            m_bpModule = false;
        m_lastLone = lone ? b : 0;
        if (lone && b == 0)
            return true; // the start byte
        if (lone && (b == 0x53 || b == 0x5C)) {
            ++HeaderRequests;
            // Blood pressure is also served for 0x53 when there is no ECG or its module is
            // switched on.
            m_bp = b == 0x5C || !HasEcg || m_bpModule;
            reply.push_back(b == 0x53 ? 0xAC : 0x5C);
            m_state = State::HeaderAsked;
            return true;
        }
        if (lone && b == OpeningSteps[0]) {
            reply.push_back(b);
            m_step = 1;
            m_address = 0;
            m_state = State::BlockRead;
            return true;
        }
        return false;
    case State::HeaderAsked:
        reply.push_back(b);
        if (b == 0x63) {
            const auto header = headerAnswer(m_bp);
            reply.insert(reply.end(), header.begin(), header.end());
            m_state = State::Size;
        } else {
            m_state = State::Idle;
        }
        return true;
    case State::Size:
        if (bytes.size() != 4)
            return false;
        SizesSentBack.push_back(core::GetU32(bytes, 0));
        if (m_bp) {
            Bp.Restart();
            m_state = State::BpPieces;
        } else {
            Ecg.Restart();
            m_state = State::FirstWord;
        }
        return true;
    case State::FirstWord:
        if (bytes.size() == 2)
            reply.push_back(1);
        m_state = State::EcgPieces;
        return true;
    case State::EcgPieces:
        if (lone && b == 0x33)
            return endOfRead();
        if (bytes.size() == 2) {
            const std::uint16_t mask = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
            Masks.push_back(mask);
            // With 40 blocks, request 2 covers 32 and is not the last; request 3 reaches 48 and
            // is.
            const bool last = EcgBlocks != 0 && static_cast<std::uint32_t>(Ecg.Request()) * 16 >= EcgBlocks;
            reply.push_back(mask != 0 ? '!' : (last && AnnounceEnd ? '3' : '9'));
        }
        return true;
    case State::BpPieces:
        if (lone && b == 0x33)
            return endOfRead();
        if (lone && (b == 'N' || b == 0)) {
            reply = Bp.Serve(b == 'N' ? 0 : 1);
            ++PiecesServed;
        }
        return true;
    case State::BlockRead:
        if (!lone)
            return false;
        if (m_step < DataStep) {
            // Steps 2 to 4 carry the address, high byte first.
            if (m_step >= 2 && m_step < 2 + AddressSteps)
                m_address = m_address << 8 | b;
            reply.push_back(b);
            if (++m_step == DataStep) {
                // Addresses start at 32, so 0, 0, 0x25 means block 5. A lower address wraps to a
                // huge number, finds no block and reads as 0xFF throughout.
                const std::uint32_t block = m_address - 32;
                BlocksReadAgain.push_back(block);
                m_block.assign(DVX::PakBlockSize, 0xFF);
                if (block < Ecg.Blocks.size())
                    std::copy(Ecg.Blocks[block].begin(), Ecg.Blocks[block].end(), m_block.begin());
                if (SilentBlocks.count(block))
                    m_block.resize(100);
            }
            return true;
        }
        if (b == 0x0A) {
            // The step counter runs on as the read position: the first 0x0A comes at step 11 and
            // gives byte 0.
            const auto at = static_cast<std::size_t>(m_step++ - DataStep);
            if (at < m_block.size())
                reply.push_back(m_block[at]);
            return true;
        }
        reply.push_back(b);
        m_state = State::Idle;
        return true;
    }
    return false;
}

std::vector<std::uint8_t> TDmaMemory::ecgPiece(std::uint8_t request)
{
    // Serve must come first, as the index read next is that of the piece just served.
    auto piece = Ecg.Serve(request == 'N' ? 0 : 1);
    const int index = Ecg.Request();
    if (index == 0) {
        piece.resize(std::min<std::size_t>(piece.size(), 1028));
        return piece;
    }
    if (EcgBlocks != 0) {
        // With 40 blocks, piece 3 has 40 - 32 = 8 left. Piece 4 would have -8, hence the signed
        // arithmetic and the clamp to an empty piece.
        const std::int64_t left = static_cast<std::int64_t>(EcgBlocks) - static_cast<std::int64_t>(index - 1) * 16;
        const auto blocks = static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, 16));
        piece.resize(std::min(piece.size(), blocks * DVX::PakBlockSize));
    }
    return piece;
}

std::vector<std::uint8_t> TDmaMemory::Block(std::uint8_t request)
{
    // Requests outside a read are counted and move the clock too, though they get an empty answer.
    ++PiecesServed;
    if (Clock)
        *Clock += MsPerPiece;
    if (m_state == State::BpPieces)
        return Bp.Serve(request == 'N' ? 0 : 1);
    if (m_state == State::EcgPieces)
        return ecgPiece(request);
    return {};
}

} // namespace DVXTEST
