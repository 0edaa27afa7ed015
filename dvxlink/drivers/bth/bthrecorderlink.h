#pragma once

#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/links/bluetooth/bthsupport.h"

// The Bluetooth link as a recorder link, so that the later-generation recorders' exchanges run over
// it unchanged. Bluetooth has no link switch and no latency setting: those calls do nothing, and
// every wait runs on the connection's clock. It does not own the link.
namespace DVX {

class TBthRecorderLink final : public TRecorderLink
{
public:
    explicit TBthRecorderLink(TBthSupport& bth)
        : m_bth(bth)
    {
    }

    // Every command waits for its echo (the link has no send-only mode); `flags` are not used.
    bool Command(
        std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags) override;
    std::vector<std::uint8_t> ReadPending() override;
    void SetLinkActive(bool) override { }
    void SetLatency(std::uint8_t) override { }
    void Purge() override { m_bth.DiscardInput(); }
    void Pause(int ms) override { m_bth.Pause(ms); }
    std::int64_t NowMs() const override { return m_bth.NowMs(); }

private:
    TBthSupport& m_bth;
};

} // namespace DVX
