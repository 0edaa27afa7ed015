/*
 * Finds a recorder on an adapter or port and turns the driver's calls into traffic on m_link:
 * command sends two-byte codes with their data, exchange single bytes that are each answered. A
 * successful identify has to come first, because the hardware code and sub-version it stores steer
 * the later calls. LastError is the shared result, often set to the failure before the talking
 * starts and to DvxOk once it has succeeded. The set-up block links several methods: PutDesktop
 * writes it, GetDesktop decodes it and MemoryFull reads its date and duration to judge an erase.
 */
#include "dvxlink/drivers/dma/dmadriver.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/links/usb/usbsupport.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;

namespace {

constexpr std::uint8_t IdentifyByte = 0x5A;
constexpr int LowPowerLimit = 379;
constexpr int EraseTimeoutMs = 12000;
constexpr std::uint32_t MaxCommandBytes = 0xFFF0;
// The recording switches of set-up byte 1 this driver reads and writes.
constexpr std::uint8_t MethodBits = 0x83;

bool oneOf(std::uint8_t hw, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), hw) != codes.end();
}

// The channel count and the switches that the hardware fixes whatever byte 1 says.
void recordingOfHardware(std::uint8_t hw, TdvxDesktopInfo& d)
{
    if (oneOf(hw, { 2, 48, 3, 49 })) {
        d.EcgRecorded = 1;
        d.OscillometricBp = 0;
        d.AuscultatoryBp = 0;
    }
    // A code in none of the three lists keeps the channel count it came with.
    if (oneOf(hw, { 2, 48, 33, 64 }))
        d.ChannelCount = 2;
    else if (oneOf(hw, { 3, 49, 34, 65 }))
        d.ChannelCount = 3;
    else if (oneOf(hw, { 17, 18, 20, 21, 22 })) {
        d.ChannelCount = 0;
        d.EcgRecorded = 0;
        // These codes record no ECG, so one blood-pressure method must be on; a choice already
        // made in byte 1 is kept.
        if (!d.OscillometricBp && !d.AuscultatoryBp)
            d.OscillometricBp = 1;
    }
}

} // namespace

TDmaDriver::~TDmaDriver()
{
    // The qualified name makes plain that no override can run here: virtual calls in a destructor
    // stop at this class.
    if (m_link.Mode() != 0)
        TDmaDriver::Close();
}

bool TDmaDriver::command(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags)
{
    return m_link.SendCommand(cmd, params, paramSize, answer, answerSize, flags);
}

bool TDmaDriver::exchange(std::uint8_t byte, std::uint8_t* answer)
{
    // The answer is read even if the caller does not want it; left unread, it would be taken for
    // the reply to the next byte.
    return m_link.WriteByte(byte) && m_link.ReadByte(answer);
}

bool TDmaDriver::identify(TLinkKind kind, bool dropLeadingZero)
{
    std::uint8_t id[2] = {};
    bool ok = m_link.WriteByte(IdentifyByte) && m_link.Read(id, 2) == 2;
    // With the bytes 0, 2, 5 the first read gives 0 and 2; the 2 moves to the front and the 5 is
    // read as sub-version.
    if (ok && dropLeadingZero && id[0] == 0) {
        id[0] = id[1];
        ok = m_link.ReadByte(&id[1]);
    }
    // Other devices may answer too, so only a listed hardware code counts. The members are set
    // after this test, and a refused device leaves them as they were.
    if (!ok || !HwInList36(id[0]) || id[1] == 0xFF)
        return false;
    m_hwCode = id[0];
    m_subVersion = id[1];
    return openedOn(kind);
}

bool TDmaDriver::OpenFtdi(const TAdapterInfo& adapter)
{
    LinkKind = LinkNone;
    LastError = DvxNoDevice;
    if (adapter.Kind != AdapterFtdi || !m_link.OpenFtdi(&adapter))
        return false;
    if (identify(LinkUsb, false))
        return true;
    // Closed again so that the search can go on to the next adapter with a free link.
    m_link.Close();
    return false;
}

bool TDmaDriver::OpenCom(const TComInfo& port, bool bulk)
{
    LinkKind = LinkNone;
    LastError = DvxNoDevice;
    if (!m_link.OpenCom(&port, bulk))
        return false;
    auto& com = m_link.Com();
    // With bulk reads DTR is low only while the recorder is identified; it is raised again whether
    // or not one answered.
    if (bulk)
        com.SetDtr(false);
    com.SetRts(bulk);
    const bool ok = identify(bulk ? LinkSerialBulk : LinkSerial, !bulk);
    if (bulk)
        com.SetDtr(true);
    if (!ok)
        m_link.Close();
    return ok;
}

bool TDmaDriver::Open()
{
    if (OpenListedAdapter([this](const TAdapterInfo& adapter) { return OpenFtdi(adapter); }))
        return true;
    // Each pass lists the ports afresh, so the second starts again from the first port.
    for (const bool bulk : { true, false }) {
        TComSupport ports;
        ports.Refresh();
        TComInfo port;
        while (ports.NextPort(&port))
            if (OpenCom(port, bulk))
                return true;
    }
    return false;
}

void TDmaDriver::Close()
{
    closeAround(m_probeOn, [this] { m_link.Close(); });
}

bool TDmaDriver::SendCommand(
    std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
{
    // The sizes are tested before the casts to int, which therefore cannot overflow.
    const bool ok = paramSize <= MaxCommandBytes && answerSize <= MaxCommandBytes
        && command(cmd, params, static_cast<int>(paramSize), answer, static_cast<int>(answerSize));
    LastError = ok ? DvxOk : DvxNoAnswer;
    return ok;
}

void TDmaDriver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    LastError = DvxNoAnswer;
    const std::uint8_t hw = m_hwCode;
    // What follows from the hardware code is filled in before anything is asked, so it stands even
    // when the command below fails and LastError stays DvxNoAnswer.
    info->LinkKind = static_cast<std::uint8_t>(LinkKind);
    info->HardwareCode = hw;
    info->DeviceType = DeviceTypeOfHwCode(hw, 0);
    std::snprintf(info->ModelName, sizeof info->ModelName, "%s", DeviceModelName(info->DeviceType));
    info->AutoLeadSelection = HwHasEcg(hw) && !HwFirstEcg(hw);
    info->AdcBits = 12;
    if (HwHasBp(hw))
        info->BpFlags = static_cast<std::uint16_t>(1 | (HwHasAusMethod(hw) ? 2 : 0));
    if (HwHasEcg(hw))
        info->EcgFlags = HwFirstEcg(hw) ? 8 : (HwInList10A(hw) ? 2 : 6);

    std::uint8_t params[16] = {};
    if (!command(CmdDeviceParams, nullptr, 0, params, 16))
        return;
    // High word at 4, low word at 2: 1 and 2 give 65538. The unsigned factor keeps a large high
    // word from overflowing int.
    const std::uint32_t serial = core::GetU16(params, 4) * 65536u + core::GetU16(params, 2);
    std::snprintf(info->SerialNumber, sizeof info->SerialNumber, "%u", serial);
    // The date bytes are BCD: 0x24 is read as 24.
    info->DateYear = static_cast<std::uint16_t>(BcdToInt(params[8]));
    info->DateMonth = static_cast<std::uint16_t>(BcdToInt(params[7]));
    info->DateDay = static_cast<std::uint16_t>(BcdToInt(params[6]));
    PutFirmwareText(*info, params[1], 0, false);
    LastError = DvxOk;
}

void TDmaDriver::SetTime(SYSTEMTIME* time)
{
    SetRecorderClock(time, LastError, [this](auto... args) { return command(args...); });
}

int TDmaDriver::GetPower()
{
    const std::uint8_t hw = m_hwCode;
    // Blood-pressure-only recorders up to sub-version 10 are marked as not supporting the reading.
    const TSupplyRead how { .Supported = !(HwBpOnly(hw) && m_subVersion <= 10),
        .BpModule = HwHasBp(hw),
        .Readings = 4,
        .EcgDivider = HwHasEcg(hw) };
    return ReadFirstGenerationSupply(
        how, LastError, [this](auto... args) { return command(args...); }, [this](int ms) { m_link.Pause(ms); });
}

bool TDmaDriver::PowerLow()
{
    const int power = GetPower();
    // A failed reading does not count as low power; LastError has to be looked at separately.
    return LastError == DvxOk && power <= LowPowerLimit;
}

void TDmaDriver::GetDacParams(double* a, double* b, double* c)
{
    LastError = DvxNoAnswer;
    std::uint8_t words[8] = {};
    std::uint8_t marker = 0;
    const bool ok = command(0x193A, nullptr, 0, nullptr, 0) && m_link.ReadByte(&marker) && marker == 9
        && m_link.Read(words, 8) == 8;
    // Without an answer, or with a word outside 1..4095, the defaults 133 and 980 take over, so
    // the outputs are usable in any case and the division by r1 never meets 0. The defaults give a
    // = 100 / 980, about 0.102, and c about 0.0026. LastError alone tells whether the recorder
    // answered.
    int r0 = ok ? core::GetU16(words, 0) : 0;
    int r1 = ok ? core::GetU16(words, 2) : 0;
    if (r0 < 1 || r0 > 4095)
        r0 = 133;
    if (r1 < 1 || r1 > 4095)
        r1 = 980;
    if (a)
        *a = 100.0 / r1;
    if (b)
        *b = 2.5;
    if (c)
        *c = r0 * 1.9535828709853872e-5;
    if (ok)
        LastError = DvxOk;
}

void TDmaDriver::bpModule(bool enter)
{
    if (!HwDualModule(m_hwCode))
        return;
    if (enter) {
        exchange(0xA5);
        exchange(0x0C);
    } else {
        command(CmdBpModeOff, nullptr, 0, nullptr, 0);
    }
    // Gives the recorder time to switch, then drops what it sent meanwhile, so that the next
    // command reads its own answer.
    m_link.Pause(400);
    m_link.Purge();
}

void TDmaDriver::erase()
{
    if (!command(CmdClear, nullptr, 0, nullptr, 0))
        return;
    const std::int64_t start = m_link.NowMs();
    std::uint8_t byte = 0;
    // Returns nothing about the outcome, be it 0xFF or the time limit; ClearMemory looks at the
    // set-up afterwards instead.
    while (m_link.NowMs() - start < EraseTimeoutMs)
        if (m_link.ReadByte(&byte) && byte == 0xFF)
            return;
}

bool TDmaDriver::MemoryFull()
{
    std::uint8_t setup[96] = {};
    if (!command(CmdReadSetup, nullptr, 0, setup, 96))
        return false;
    if ((setup[91] & 0x1F) == 0)
        return false;
    // Byte 95 counts sixty times byte 94, both in BCD: 0x01 and 0x30 give 90.
    return BcdToInt(setup[95]) * 60 + BcdToInt(setup[94]) > 0;
}

void TDmaDriver::ClearMemory()
{
    m_link.Purge();
    if (HwHasBp(m_hwCode)) {
        // bpModule does nothing on a recorder without a dual module, where this comes down to a
        // plain erase.
        bpModule(true);
        erase();
        bpModule(false);
    } else {
        erase();
    }
    m_link.Purge();
    LastError = MemoryFull() ? DvxNoAnswer : DvxOk;
}

void TDmaDriver::GetDesktop(TdvxDesktopInfo* setup)
{
    if (!desktopAsked(setup))
        return;
    TdvxDesktopInfo& d = *setup;
    TSetupBlock s {};
    if (!command(CmdReadSetup, nullptr, 0, s.data(), static_cast<int>(s.size())))
        return;
    d.Valid = s[0] != 0;
    d.OscillometricBp = s[1] & 1;
    d.AuscultatoryBp = (s[1] >> 1) & 1;
    d.EcgRecorded = (s[1] >> 7) & 1;
    // Has to follow the three switches above, as it overrides them where the hardware leaves no
    // choice.
    recordingOfHardware(m_hwCode, d);
    SYSTEMTIME today {};
    core::DateTimeToSystemTime(core::Now(), today);
    DecodeSetupPatient(s, today.wYear, d);
    // The rate bits as the first-generation USB recorders keep them: without a rate the study's
    // prefix could not be unpacked.
    d.EcgRate = static_cast<std::uint16_t>(SetupRate(s[2]));
    d.StudyStart = DecodeRecorderTime(&s[87]);
    d.DurationMinutes = static_cast<std::uint16_t>(SetupDuration(s, false));
    TSecondSetupBlock t {};
    // The second block is optional: without an answer the first one's values stand and the call
    // still succeeds.
    if (command(CmdReadSetup2, nullptr, 0, t.data(), static_cast<int>(t.size())))
        DecodeSecondSetupBlock(t, d);
    DesktopBpDefaults(d, m_hwCode, m_subVersion, 0);
    LastError = DvxOk;
}

void TDmaDriver::PutDesktop(TdvxDesktopInfo* setup)
{
    if (!setup)
        return;
    LastError = DvxNoAnswer;
    TSetupBlock s = EncodeSetupBlock(*setup);
    // Keeps bits 0, 1 and 7, the ones GetDesktop reads back: 0xFF would become 0x83.
    s[1] &= MethodBits;
    const TSecondSetupBlock t = EncodeSecondSetupBlock(*setup);
    TSetupBlock answer {};
    if (!command(CmdWriteSetup, s.data(), static_cast<int>(s.size()), answer.data(), static_cast<int>(s.size())))
        return;
    m_link.Pause(100);
    if (!command(CmdWriteSetup2, t.data(), static_cast<int>(t.size()), answer.data(), static_cast<int>(t.size())))
        return;
    m_link.Pause(100);
    if (HwDualModule(m_hwCode)) {
        // The blood-pressure module takes the set-up over from the recorder.
        bpModule(true);
        // Sent without data this time. The module is left before the result is tested, so a
        // failure does not leave the recorder switched over.
        const bool ok
            = command(CmdWriteSetup, nullptr, 0, nullptr, 0) && command(CmdWriteSetup2, nullptr, 0, nullptr, 0);
        bpModule(false);
        if (!ok)
            return;
    }
    // A copy, because SetTime takes a pointer to non-const and the caller's set-up should stay as
    // it is. LastError is then left to SetTime.
    SYSTEMTIME stamp = setup->NameStamp;
    SetTime(&stamp);
}

int TDmaDriver::ResearchCode()
{
    LastError = DvxNoAnswer;
    for (const std::uint8_t byte : { 0xA5, 0x10, 0x10, 0x9C, 0xA5 })
        if (!exchange(byte))
            return 0;
    std::uint8_t answer = 0;
    if (!exchange(0x0F, &answer) || answer != 0x0F)
        return 0;
    std::uint8_t code = 0;
    // Each answer overwrites the one before, so the fourth byte is the code: 0, 0, 0, 7 gives 7.
    for (int i = 0; i < 4; ++i)
        if (!exchange(0x0A, &code))
            return 0;
    exchange(0x0B);
    LastError = DvxOk;
    return code;
}

void TDmaDriver::GetEventTable(TdvxEvent* events)
{
    if (!eventTableDue(events, m_downloaded))
        return;
    // The marks come from m_pieces, so nothing is asked of the recorder here.
    m_pieces.PutEventMarks(events);
    LastError = DvxOk;
}

} // namespace DVX
