#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "dvxlink/links/recordermemory.h"

// The memories of a bulk-link recorder as its download dialogue serves them: the lone start byte
// 0, the byte-wise header request ('S' echoed 0xAC, 'c' echoed, 18 answer bytes; in mode 2 the
// blood-pressure memory's '\' echoed as it is), the memory's size sent back, the header piece's
// request word 1 answered by 1, then pieces on block requests ('N' the next, 0 the same again),
// each followed by the host's mask, answered by '9' (taken), '3' (taken, and the memory ends) or
// '!' (ask again); the lone byte 0x33 ends the read. Blood-pressure pieces come on block requests,
// or over a plain serial port on the lone request bytes, without masks. The byte-wise block read
// (0xAA 0x1C, three address bytes, 0xA5 0x10 0x06 0x9C 0xA5 0x0F, 522 × 0x0A, 0x0B) echoes each
// byte and answers every 0x0A with the next byte of the block. A recorder with ECG answers the
// header request with its blood-pressure memory while its blood-pressure module is on (0xA5, 0x0C
// on, 0x0D3A off).
namespace DVXTEST {

class TDmaMemory
{
public:
    TEcgMemoryServer Ecg; // its blocks and transfer faults; the header is `Ecg.Header`
    std::uint32_t EcgBlocks = 0; // the size the header announces (0: left open)
    bool HasEcg = true; // else every header request is the blood-pressure memory's
    bool AnnounceEnd = true; // '3' after the last announced piece
    TChunkMemoryServer Bp;
    std::set<std::uint32_t> SilentBlocks; // byte-wise reads of these stop answering
    std::atomic<int>* Clock = nullptr; // the link's counted clock: each piece takes MsPerPiece
    int MsPerPiece = 0;

    // ---- What happened ----
    std::vector<std::uint16_t> Masks;
    std::vector<std::uint32_t> SizesSentBack;
    std::vector<std::uint32_t> BlocksReadAgain;
    int HeaderRequests = 0;
    int PiecesServed = 0;
    int EndBytes = 0;

    // True when the bytes belong to the download dialogue; `reply` is then the answer.
    bool Take(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& reply);
    std::vector<std::uint8_t> Block(std::uint8_t request);

private:
    enum class State
    {
        Idle,
        HeaderAsked,
        Size,
        FirstWord,
        EcgPieces,
        BpPieces,
        BlockRead
    };
    std::vector<std::uint8_t> headerAnswer(bool bp) const;
    std::vector<std::uint8_t> ecgPiece(std::uint8_t request);
    bool endOfRead(); // the end byte of a memory read: counted, and the dialogue idle again
    State m_state = State::Idle;
    bool m_bp = false;
    bool m_bpModule = false;
    std::uint8_t m_lastLone = 0;
    int m_step = 0; // of the byte-wise block read
    std::uint32_t m_address = 0;
    std::vector<std::uint8_t> m_block;
};

} // namespace DVXTEST
