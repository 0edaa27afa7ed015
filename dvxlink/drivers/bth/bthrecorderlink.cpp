/*
 * Passes commands straight to the Bluetooth link and collects its waiting input with one read.
 */
#include "dvxlink/drivers/bth/bthrecorderlink.h"

namespace DVX {

bool TBthRecorderLink::Command(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int /*flags*/)
{
    return m_bth.SendCommand(cmd, params, paramSize, answer, answerSize, 0);
}

std::vector<std::uint8_t> TBthRecorderLink::ReadPending()
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m_bth.PendingInput()));
    if (bytes.empty())
        return bytes;
    // Trimmed to the count Read returns, so zero filler is not taken for received bytes.
    bytes.resize(static_cast<std::size_t>(m_bth.Read(bytes.data(), static_cast<int>(bytes.size()))));
    return bytes;
}

} // namespace DVX
