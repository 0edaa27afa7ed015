#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "dvxlink/links/dmamemory.h"
#include "dvxlink/links/probeframe.h"
#include "dvxlink/links/serialemulator.h"

// The bulk-link recorder as the bulk-link driver meets it: the lone identification byte 0x5A is
// answered with `Identity`, everything else goes to the two-byte command machinery of
// TBulkLinkPeer, unless a byte-wise dialogue is set. With `Memory` set, its download dialogue comes
// first.
namespace DVXTEST {

class TDmaRecorder final : public TSerialPeer
{
public:
    TBulkLinkPeer Commands;
    std::vector<std::uint8_t> Identity { 0x22, 0x05 };
    int Identifications = 0;
    // When set, every other lone byte is a byte-wise dialogue step: the answer, if any.
    std::function<std::optional<std::uint8_t>(std::uint8_t)> ByteDialogue;
    std::vector<std::uint8_t> DialogueBytes;
    TDmaMemory* Memory = nullptr; // not owned
    // The ECG probe: 'A' echoed, then 'P' answered with these frames.
    std::vector<std::uint8_t> EcgProbeFrames;
    int EcgProbeStarts = 0;
    int EcgStopBytes = 0; // 'R'
    int StreamEnds = 0; // lone 0x33 outside a memory read

    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes) override
    {
        if (std::vector<std::uint8_t> reply; Memory && Memory->Take(bytes, reply))
            return reply;
        if (bytes.size() == 1 && bytes[0] == 'A' && !EcgProbeFrames.empty()) {
            m_probeAsked = true;
            return { 'A' };
        }
        if (bytes.size() == 1 && bytes[0] == 'P' && m_probeAsked) {
            m_probeAsked = false;
            ++EcgProbeStarts;
            return EcgProbeFrames;
        }
        if (bytes.size() == 1 && bytes[0] == 'R') {
            ++EcgStopBytes;
            return {};
        }
        if (bytes.size() == 1 && bytes[0] == 0x33) {
            ++StreamEnds;
            return {};
        }
        if (bytes.size() == 1 && bytes[0] == 0x5A) {
            ++Identifications;
            return Identity;
        }
        if (bytes.size() == 1 && ByteDialogue) {
            DialogueBytes.push_back(bytes[0]);
            if (const auto answer = ByteDialogue(bytes[0]))
                return { *answer };
            return {};
        }
        return Commands.Take(bytes);
    }
    std::vector<std::uint8_t> Block(std::uint8_t request, bool pause) override
    {
        if (Memory)
            return Memory->Block(request);
        return Commands.Block(request, pause);
    }
    void Link(bool on) override { Commands.Link(on); }

private:
    bool m_probeAsked = false;
};

} // namespace DVXTEST
