#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/basedriver.h"
#include "formats/tdvxdeviceinfo.h"
#include "core/datetime.h"

// The skeleton that the drivers of the maker's own recorders share, whichever generation and link:
// every exchange goes through a TRecorderLink, so closing, freezing the link, the device export's
// raw command and the frame of the device description are the same for all of them. A family
// says what its recorders told of themselves when they were identified and how its link is let go.
namespace DVX {

// The answer of a download made of parts (signal, motion, blood pressure, voice), each of which
// sets the last error it ends with: every part runs whatever an earlier one left, and the download
// answers with the first failure, so that a study whose file could not be written whole (or whose
// signal did not come) is never reported as downloaded because a later part went well.
class TFirstFailure
{
public:
    explicit TFirstFailure(std::atomic<std::int32_t>& lastError)
        : m_lastError(lastError)
    {
    }
    // After each part: its failure is the download's unless an earlier part failed.
    void Keep()
    {
        if (m_first == DvxOk)
            m_first = m_lastError;
    }
    // The download's answer into the last error.
    void Answer() { m_lastError = m_first; }

private:
    std::atomic<std::int32_t>& m_lastError;
    std::int32_t m_first = DvxOk;
};

class TRecorderDriver : public TBaseDriver
{
public:
    // Stops a running probe and lets the link go; LastError -1 and no link afterwards.
    void Close() override;
    // Switches the link off, which stops whatever the recorder streams.
    void Freeze() override;
    // The device export's raw command (BorderCommand): LastError 0, or -2 when the recorder did not
    // answer or the sizes exceed any frame it takes.
    bool SendCommand(
        std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize) override;
    // The description: zeroed, the link kind, what the identification told (describeRecorder),
    // then the recorder's 16-byte parameter block (serial number, date, firmware:
    // takeParamsBlock), after which the recorder is given 50 ms. -2 with only the first part when
    // the block did not come.
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    // A readable set-up with a recording duration (the family's GetDesktop).
    bool MemoryFull() override;

    // The computer's local time as the driver reads it (the set-up's dates are checked against
    // it). Tests set a fixed clock; null restores the system's.
    void SetComputerClock(std::function<TDateTime()> clock) { m_computerClock = std::move(clock); }

protected:
    // Every exchange goes through `link`, which may be a member of the driver not made yet.
    explicit TRecorderDriver(TRecorderLink& link)
        : m_recorder(link)
    {
    }

    // A command frame on the link; `flags` as TUsbSupport::SendCommand takes them.
    bool command(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags = 0);
    void pause(int ms) { m_recorder.Pause(ms); } // on the link's clock
    std::int64_t nowMs() const { return m_recorder.NowMs(); }

    // The identification of a recorder just reached: its hardware code, taken only when `takes`
    // says so, and its 16-byte parameter block (a recorder that does not give it cannot be told
    // apart). False when either did not come or the hardware is not taken.
    bool identifyRecorder(bool (*takes)(std::uint8_t hw), std::uint8_t& hw, std::uint8_t (&params)[16]);
    // The study code query: the answer's last byte and LastError 0; 0 and -2 when the recorder did
    // not answer.
    int queryResearchCode();
    // The firmware byte of a dual-module recorder's second module: the recorder is switched to that
    // module with `module(true)`, identified, and switched back with `module(false)` whatever came;
    // nothing when a step failed.
    std::optional<std::uint8_t> secondModuleFirmware(const std::function<bool(bool)>& module);

    virtual bool probeActive() const = 0; // a probe runs that Close must stop first
    virtual void closeLink() = 0;
    virtual void describeRecorder(TdvxDeviceInfo& info) = 0;
    virtual void takeParamsBlock(std::span<const std::uint8_t, 16> params, TdvxDeviceInfo& info) = 0;

    TDateTime computerTime() const;

    std::function<TDateTime()> m_computerClock;

private:
    TRecorderLink& m_recorder;
};

} // namespace DVX
