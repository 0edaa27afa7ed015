#pragma once

#include <cstdint>
#include <vector>

#include "dvxlink/links/serialemulator.h"

// The bulk-link recorder as the bulk-link driver meets it: the lone identification byte 0x5A is
// answered with `Identity`, everything else goes to the two-byte command machinery of
// TBulkLinkPeer.
namespace DVXTEST {

class TDmaRecorder final : public TSerialPeer
{
public:
    TBulkLinkPeer Commands;
    std::vector<std::uint8_t> Identity { 0x22, 0x05 };
    int Identifications = 0;

    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes) override
    {
        if (bytes.size() == 1 && bytes[0] == 0x5A) {
            ++Identifications;
            return Identity;
        }
        return Commands.Take(bytes);
    }
    std::vector<std::uint8_t> Block(std::uint8_t request, bool pause) override
    {
        return Commands.Block(request, pause);
    }
    void Link(bool on) override { Commands.Link(on); }
};

} // namespace DVXTEST
