#include "dvxlink/drivers/transfer/recorderdriver.h"

#include <cstring>

#include "dvxlink/kit/commands.h"
#include "platform/core/datetime.h"

namespace DVX {

void TRecorderDriver::Close()
{
    if (probeActive())
        StopProbe();
    closeLink();
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
}

void TRecorderDriver::Freeze()
{
    recorderLink().SetLinkActive(false);
}

bool TRecorderDriver::SendCommand(
    std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
{
    const bool ok = BorderCommand(recorderLink(), cmd, params, paramSize, answer, answerSize);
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
    if (!recorderLink().Command(RecorderCmd::CmdDeviceParams, nullptr, 0, params, 16))
        return;
    takeParamsBlock(params, *info);
    recorderLink().Pause(50);
    LastError = DvxOk;
}

TDateTime TRecorderDriver::computerTime() const
{
    return m_computerClock ? m_computerClock() : core::Now();
}

} // namespace DVX
