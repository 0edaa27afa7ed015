/*
 * Opens a later-generation recorder over USB, identifies it and serves its basic calls: clock,
 * memory chip, supply, converter figures, auscultatory lock and patient cable. OpenAdapter fills
 * m_id, and the later calls choose their commands, scales and refusals by its hardware code,
 * firmware, flags and option bits, so they depend on an identified recorder. Outcomes are reported
 * through LastError, which several calls preset to DvxNoAnswer and turn into DvxOk once the
 * recorder has answered. ConnectedCable and OverrideCable also store the channel count and the
 * 8000-Hz flag from which the live probe starts.
 */
#include "dvxlink/drivers/h12/h12driver.h"

#include <cstdio>
#include <cstring>

#include "dvxlink/drivers/h12/h12commands.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "core/bytes.h"

namespace DVX {
using namespace RecorderCmd;
using namespace H12Cmd;

namespace {

// The converter figures of these recorders: the third factor, and the pressure calibration word
// taken when the recorder gives none that fits 12 bits.
constexpr double DacThirdFactor = 0.0025;
constexpr int DacDefault = 980;

} // namespace

// The base is constructed before m_usbLink, so its constructor may keep this reference but must
// not call through it.
TH12Driver::TH12Driver()
    : TRecorderDriver(m_usbLink)
    , m_link(m_usbLink)
{
}

TH12Driver::TH12Driver(TRecorderLink& link)
    : TRecorderDriver(link)
    , m_link(link)
{
}

TH12Driver::~TH12Driver()
{
    // Close has to run here, while m_usb and this class's overrides still exist; from the base
    // destructor closeLink would no longer reach them. A driver on another link leaves m_usb
    // closed and skips this.
    if (m_usb.IsOpen())
        TRecorderDriver::Close();
}

bool TH12Driver::switchModule(bool second)
{
    const bool ok = command(second ? CmdBpModeOn : CmdBpModeOff, nullptr, 0, nullptr, 0);
    pause(50);
    return ok;
}

bool TH12Driver::OpenAdapter(const TAdapterInfo& adapter)
{
    // The old identity is dropped first, so a failed open cannot leave the previous recorder's
    // m_id in force.
    LinkKind = LinkNone;
    LastError = DvxNoDevice;
    m_id = {};
    if (!m_usb.Open(&adapter))
        return false;
    const auto fail = [this] {
        m_usb.Close();
        m_id = {};
        return false;
    };

    std::uint8_t hw = 0;
    std::uint8_t params[16] = {};
    if (!identifyRecorder(HwLateGeneration, hw, params))
        return fail();
    // The identity is collected in a local and copied to m_id only when every query has been
    // answered, so m_id stays empty through the identification.
    TH12Identity found;
    // Bit 0 of the flags byte tells whether the recorder has option sets; without it neither
    // command is sent and both sets keep their initial values.
    if (params[5] & 1) {
        std::uint8_t a[8] = {};
        std::uint8_t b[8] = {};
        if (!command(CmdCapabilities, nullptr, 0, a, 8) || !command(CmdOptionsB, nullptr, 0, b, 8))
            return fail();
        found.OptionsA = core::ByteReader(a).u64("options A");
        found.OptionsB = core::ByteReader(b).u64("options B");
    }
    found.HwCode = hw;
    // A single-module recorder reports the same firmware twice; the dual-module branch replaces
    // both values with each module's own.
    found.Firmware = found.Firmware2 = params[1];
    found.DeviceFlags = params[5];
    if (HwDualModule(found.HwCode)) {
        std::uint8_t main[2] = {};
        if (!command(CmdMainFirmware, nullptr, 0, main, 2))
            return fail();
        found.Firmware = main[1];
        const auto second = secondModuleFirmware([this](bool on) { return switchModule(on); });
        if (!second)
            return fail();
        found.Firmware2 = *second;
    }
    m_id = found;
    return openedOn(LinkUsb);
}

bool TH12Driver::Open()
{
    OpenListedAdapter([this](const TAdapterInfo& adapter) { return OpenAdapter(adapter); });
    return LastError == DvxOk;
}

void TH12Driver::describeRecorder(TdvxDeviceInfo& info)
{
    FillH12Capabilities(m_id, info);
}

void TH12Driver::takeParamsBlock(std::span<const std::uint8_t, 16> params, TdvxDeviceInfo& info)
{
    TakeH12IdentityBlock(params, info);
    PutFirmwareText(info, m_id.Firmware, m_id.Firmware2, HwDualModule(m_id.HwCode));
}

void TH12Driver::GetRamParams(int* kind, int* size)
{
    if (HwInList9(m_id.HwCode)) {
        if (kind)
            *kind = 255;
        if (size)
            *size = 0;
        LastError = DvxOk;
        return;
    }
    // The base answer stands, with its LastError, unless both chip bytes match below.
    TBaseDriver::GetRamParams(kind, size);
    std::uint8_t chip[4] = {};
    command(CmdMode, &ModeChipQuery, 1, nullptr, 0);
    if (command(CmdMemoryChip, nullptr, 0, chip, 4) && chip[0] == ChipMaker && chip[1] == ChipDevice) {
        if (kind)
            *kind = 5;
        if (size)
            *size = 1024;
        LastError = DvxOk;
    }
    // Sent whether or not the chip was recognised, because the query above left the recorder in
    // another mode.
    command(CmdMode, &ModeNormal, 1, nullptr, 0);
}

void TH12Driver::SetTime(SYSTEMTIME* time)
{
    LastError = DvxNoAnswer;
    if (!time)
        return;
    std::uint8_t block[9];
    MakeClockBlock(*time, block);
    if (time->wMonth == 10 && HwDateWorkaround(m_id.HwCode, m_id.Firmware, m_id.OptionsB)) {
        // These recorders cannot keep an October date: they are set to January 2099, which the
        // set-up reading recognises and repairs from the computer's date.
        block[5] |= 0xC0;
        // Read as digits, bytes 6 to 8 give month 01 and year 99 20, that is January 2099; the
        // caller's time is left unchanged.
        block[6] = 0x01;
        block[7] = 0x99;
        block[8] = 0x20;
    }
    std::uint8_t answer[9] = {};
    if (command(CmdSetClock, block, 9, answer, 9))
        LastError = DvxOk;
}

int TH12Driver::GetPower()
{
    // A return of 0 can mean no answer, so callers must look at LastError. Example: a raw 1200, or
    // a halved 600 doubled again, gives 300, which is 3.00 V.
    LastError = DvxNoAnswer;
    std::uint8_t reading[2] = {};
    if (!command(CmdBattery, nullptr, 0, reading, 2))
        return 0;
    int raw = core::ByteReader(reading).u16("supply");
    // The recorders that report the supply on a 16-bit scale halve it on the wire.
    if ((OptionBit(m_id.OptionsB, 0) || HwIsC0Series(m_id.HwCode)) && !OptionBit(m_id.OptionsB, 8))
        raw *= 2;
    LastError = DvxOk;
    return raw / 4;
}

bool TH12Driver::PowerLow()
{
    const int power = GetPower();
    // LastError is tested first, since an unanswered query returns 0 and would otherwise pass for
    // an empty battery.
    return LastError == DvxOk && power < LowPowerThreshold(m_id.HwCode, m_id.OptionsB);
}

void TH12Driver::GetDacParams(double* bp, double* ecg, double* third)
{
    if (bp) {
        *bp = 0.0;
        if (HwHasBp(m_id.HwCode)) {
            std::uint8_t answer[8] = {};
            int v = 0;
            if (command(CmdCalibration, nullptr, 0, answer, 8)) {
                core::ByteReader r(answer);
                r.seek(2, "pressure word");
                v = r.u16("pressure word");
            }
            // v is still 0 when the command went unanswered, so that case takes the default too,
            // and the call ends with DvxOk. The default gives 100 / 980, about 0.102.
            if (v == 0 || v > 4095)
                v = DacDefault;
            *bp = 100.0 / v;
        }
    }
    // The full scale of 10240 is divided by the converter's steps: 12 bits give 10240 / 4096 =
    // 2.5.
    if (ecg)
        *ecg = 10240.0 / static_cast<double>(1 << AdcBitsOfOptions(m_id.DeviceFlags, m_id.OptionsA));
    if (third)
        *third = DacThirdFactor;
    LastError = DvxOk;
}

void TH12Driver::LockAusMethod(bool lock)
{
    if (!HwHasBp(m_id.HwCode)) {
        LastError = DvxNotSupported;
        return;
    }
    LastError = DvxNoAnswer;
    if (lock) {
        std::uint8_t answer[2] = {};
        if (command(CmdAusLock, nullptr, 0, answer, 2))
            LastError = DvxOk;
        return;
    }
    static constexpr std::uint16_t defaults[4] = { 66, 980, 90, 32 };
    if (UnlockAusMethod(m_link, defaults))
        LastError = DvxOk;
    pause(50);
}

bool TH12Driver::AusMethodLocked()
{
    if (!HwHasBp(m_id.HwCode) || HwGeneration(m_id.HwCode) >= 4) {
        LastError = DvxNotSupported;
        return false;
    }
    LastError = DvxNoAnswer;
    // Preset to the unlocked pattern: 0xFFFF means unlocked and any other word locked, so a
    // missing answer returns false with DvxNoAnswer.
    std::uint8_t state[2] = { 0xFF, 0xFF };
    bool locked = false;
    if (command(CmdAusLockState, nullptr, 0, state, 2)) {
        locked = core::ByteReader(state).u16("lock state") != 0xFFFF;
        LastError = DvxOk;
    }
    pause(50);
    return locked;
}

int TH12Driver::ResearchCode()
{
    return queryResearchCode() & 0x7F;
}

int TH12Driver::ConnectedCable()
{
    int mode = HwIs208(m_id.HwCode) ? 1 : 3;
    LastError = DvxOk;
    // Without cable detection the fixed mode above is the answer and nothing is sent. With it the
    // call takes at least two seconds, the time the recorder is given between the probe command
    // and the query.
    if (m_id.DeviceFlags & 4) {
        LastError = DvxNoAnswer;
        command(CmdCableProbe, nullptr, 0, nullptr, 0);
        const std::int64_t until = nowMs() + 2000;
        while (nowMs() < until) {
            PumpMessages();
            pause(10);
        }
        // An unanswered query leaves 0xFF, which falls to the default case: mode 0, no cable,
        // still with DvxOk.
        std::uint8_t answer = 0xFF;
        command(CmdCableMode, nullptr, 0, &answer, 1);
        switch (answer) {
        case 0:
            mode = 1;
            break;
        case 1:
            mode = 2;
            break;
        case 2:
            mode = 3;
            break;
        case 4:
            mode = 4;
            break;
        default:
            mode = 0;
            break;
        }
        LastError = DvxOk;
    }
    m_probeChannels = ChannelCountOfMode(mode, m_id.OptionsA);
    m_probe8000 = mode == 4;
    return mode;
}

void TH12Driver::OverrideCable(int cable)
{
    if (!(m_id.DeviceFlags & 4)) {
        LastError = DvxNotSupported;
        return;
    }
    // Mode 0 is accepted as "no cable"; a channel count of 0 makes the next first start of an ECG
    // probe ask the recorder again.
    m_probeChannels = ChannelCountOfMode(cable, m_id.OptionsA);
    m_probe8000 = cable == 4;
    LastError = (m_probeChannels != 0 || cable == 0) ? DvxOk : DvxNotSupported;
}

} // namespace DVX
