/*
 * Runs the exchanges that recorder drivers share over the link given at construction, leaving to
 * derived classes what differs between families. GetDeviceInfo and queryResearchCode set LastError
 * to DvxNoAnswer before they ask and to DvxOk only at the end, so an early return already carries
 * the failure. identifyRecorder and secondModuleFirmware tell their outcome by the return value
 * instead.
 */
#include "dvxlink/drivers/transfer/recorderdriver.h"

#include <cstring>

#include "dvxlink/kit/commands.h"
#include "core/datetime.h"

namespace DVX {

bool TRecorderDriver::command(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags)
{
    return m_recorder.Command(cmd, params, paramSize, answer, answerSize, flags);
}

std::optional<std::uint8_t> TRecorderDriver::secondModuleFirmware(const std::function<bool(bool)>& module)
{
    std::uint8_t second[2] = {};
    const bool ok = module(true) && command(RecorderCmd::CmdIdentify, nullptr, 0, second, 2);
    // Runs even when the switch or the identification failed, so that the recorder is not left on
    // its second module.
    module(false);
    if (!ok)
        return std::nullopt;
    return second[1];
}

void TRecorderDriver::Close()
{
    closeAround(probeActive(), [this] { closeLink(); });
}

void TRecorderDriver::Freeze()
{
    m_recorder.SetLinkActive(false);
}

bool TRecorderDriver::SendCommand(
    std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
{
    const bool ok = BorderCommand(m_recorder, cmd, params, paramSize, answer, answerSize);
    LastError = ok ? DvxOk : DvxNoAnswer;
    return ok;
}

void TRecorderDriver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    LastError = DvxNoAnswer;
    info->LinkKind = static_cast<std::uint8_t>(LinkKind);
    describeRecorder(*info);

    std::uint8_t params[16] = {};
    if (!command(RecorderCmd::CmdDeviceParams, nullptr, 0, params, 16))
        return;
    takeParamsBlock(params, *info);
    pause(50);
    LastError = DvxOk;
}

bool TRecorderDriver::MemoryFull()
{
    TdvxDesktopInfo scratch {};
    GetDesktop(&scratch);
    // The duration counts only when LastError says that the set-up was read.
    return LastError == DvxOk && scratch.DurationMinutes != 0;
}

bool TRecorderDriver::identifyRecorder(bool (*takes)(std::uint8_t hw), std::uint8_t& hw, std::uint8_t (&params)[16])
{
    std::uint8_t id[2] = {};
    if (!command(RecorderCmd::CmdIdentify, nullptr, 0, id, 2) || !takes(id[0]))
        return false;
    // hw is set before the parameter block is asked for, so on false it may already hold the new
    // code; go by the return value.
    hw = id[0];
    return command(RecorderCmd::CmdDeviceParams, nullptr, 0, params, 16);
}

int TRecorderDriver::queryResearchCode()
{
    LastError = DvxNoAnswer;
    const std::uint8_t params[4] = { 0x9C, 0x10, 0x04, 0x00 };
    std::uint8_t answer[4] = {};
    if (!command(RecorderCmd::CmdStudyCode, params, 4, answer, 4))
        return 0;
    LastError = DvxOk;
    return answer[3];
}

TDateTime TRecorderDriver::computerTime() const
{
    return m_computerClock ? m_computerClock() : core::Now();
}

} // namespace DVX
