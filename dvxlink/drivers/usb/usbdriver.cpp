/*
 * Finds out which recorder answers on a USB adapter and then serves the short requests:
 * description, memory size, supply, converter figures, auscultatory lock, custom programmes and
 * clock. OpenAdapter stores the hardware code, firmware numbers, flags and capabilities, and the
 * later methods choose commands and fallback values from them, so it has to succeed first.
 * Requests go out through command or m_port, over the one link m_link. Results are reported in
 * LastError as well as in the return values. Where a request concerns the blood-pressure module,
 * bpMode(true) and bpMode(false) enclose it.
 */
#include "dvxlink/drivers/usb/usbdriver.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/kit/aussensor.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;

// Closing has to happen here, while m_link and this class's closeLink and probeActive still exist;
// once the base destructor runs, virtual calls no longer reach them.
TUsbDriver::~TUsbDriver()
{
    if (m_link.IsOpen())
        TRecorderDriver::Close();
}

// Hardware without a second module gets true and no command, so callers can use this without
// testing the hardware. The settling pause follows a failed command too.
bool TUsbDriver::bpMode(bool on)
{
    if (!HwDualModule(m_hardwareCode))
        return true;
    const bool ok = command(on ? CmdBpModeOn : CmdBpModeOff, nullptr, 0, nullptr, 0);
    pause(HwFastCommands(m_hardwareCode) ? 10 : 400);
    return ok;
}

bool TUsbDriver::OpenAdapter(const TAdapterInfo& adapter)
{
    LinkKind = LinkNone;
    LastError = DvxNoDevice;
    // The facts of an earlier recorder are wiped before the link is tried, so a failed open does
    // not leave them behind.
    m_hardwareCode = m_firmware1 = m_firmware2 = m_deviceFlags = 0;
    m_capabilities = 0;
    if (!m_link.Open(&adapter))
        return false;

    const auto fail = [this] {
        m_link.Close();
        return false;
    };
    std::uint8_t hw = 0;
    std::uint8_t params[16] = {};
    if (!identifyRecorder(HwInList36, hw, params))
        return fail();
    // Recorders that are asked for no capabilities keep these zeros, and so have no option bit
    // set.
    std::uint8_t caps[8] = {};
    if (bpOnlyLate(hw)) {
        if (!command(CmdBpCapabilities, nullptr, 0, caps, 8))
            return fail();
    } else if (HwHasEcg(hw) && (params[5] & 1)) {
        if (!command(CmdCapabilities, nullptr, 0, caps, 8))
            return fail();
    }
    m_hardwareCode = hw;
    // Hardware 24 uses the top bit of this byte for something other than the number, so it is
    // masked off: 0xB3 is kept as 0x33.
    m_firmware1 = hw == 24 ? static_cast<std::uint8_t>(params[1] & 0x7F) : params[1];
    m_firmware2 = m_firmware1;
    m_deviceFlags = params[5];
    m_capabilities = core::GetU64(caps, 0);
    // The hardware code must be stored by now: bpMode reads it and would send nothing while it is
    // still zero.
    if (HwDualModule(hw)) {
        const auto second = secondModuleFirmware([this](bool on) { return bpMode(on); });
        if (!second)
            return fail();
        m_firmware2 = *second;
    }
    return openedOn(LinkUsb);
}

bool TUsbDriver::Open()
{
    OpenListedAdapter([this](const TAdapterInfo& adapter) { return OpenAdapter(adapter); });
    return LastError == DvxOk;
}

// The same flag bits are read by family. Bit 7 is motion for both, but bit 6 is the rheogram on
// ECG recorders and Flag96 on late blood-pressure-only ones.
void TUsbDriver::describeRecorder(TdvxDeviceInfo& info)
{
    const std::uint8_t hw = m_hardwareCode;
    const std::uint8_t flags = m_deviceFlags;
    const auto bit = [flags](int n) { return ((flags >> n) & 1) != 0; };
    const auto cap = [this](int n) { return OptionBit(m_capabilities, n); };
    info.DeviceType = DeviceTypeOfHwCode(hw, m_capabilities);
    std::snprintf(info.ModelName, sizeof info.ModelName, "%s", DeviceModelName(info.DeviceType));
    info.HardwareCode = hw;
    info.FlagsByte = flags;
    info.OptionsA = m_capabilities;

    const bool ecg = HwHasEcg(hw);
    info.PacemakerDetector = ecg && (m_firmware1 >= 0x60 || HwFastCommands(hw));
    info.AutoLeadSelection = ecg && !HwFirstEcg(hw);
    info.OrthogonalLeads = HwFirstEcg(hw);
    if (ecg && HwGeneration(hw) >= 3) {
        info.MotionChannel = bit(7);
        info.RheogramChannel = bit(6);
        // Bit 4 counts only together with bit 7 or bit 6: flags 0x90 give 2, 0x40 gives 1 and 0x10
        // gives 0.
        info.ExtraChannels = (bit(7) || bit(6)) ? (bit(4) ? 2 : 1) : 0;
        info.Flag85 = bit(5);
        info.PieceRecording = !bit(2);
        // The choice of rate is missing only when bit 2 is set and the firmware is 0x71 or lower;
        // from 0x72 on, bit 2 no longer matters here.
        info.AdcRateChoice = !(bit(2) && m_firmware1 <= 0x71);
        if (info.AdcRateChoice)
            info.AdcRates |= 0x0F;
        info.OptionA0 = cap(0);
        info.OptionA1 = cap(1);
        info.OptionA3 = cap(3);
        info.AdcBits = static_cast<std::uint8_t>(AdcBitsOfOptions(flags, m_capabilities));
    }
    if (bpOnlyLate(hw)) {
        info.MotionChannel = bit(7);
        info.Flag96 = bit(6);
        info.ExtraChannels = static_cast<std::uint8_t>(info.MotionChannel + info.Flag96);
        info.Flag94 = bit(7) ? 1 : 0;
        info.OptionA1 = HwInList12(hw);
        info.BpProgrammes = cap(2);
    }
    if (HwHasBp(hw)) {
        // Bit 4 of the flags takes the value 2 away on late blood-pressure-only recorders, and bit
        // 5 adds 4. Flags 0xA0 on such a recorder with the auscultatory method give 1 + 2 + 4 + 8
        // = 15. The 8 relies on MotionChannel, which must be filled in before this.
        std::uint16_t bp = 1;
        if (HwHasAusMethod(hw)) {
            if (!bpOnlyLate(hw) || !bit(4))
                bp |= 2;
            if (bpOnlyLate(hw) && bit(5))
                bp |= 4;
        }
        if (HwBpOnly(hw) && info.MotionChannel)
            bp |= 8;
        info.BpFlags = bp;
        info.ExtBpSettings = HwHasExtBpSettings(hw, m_firmware2, m_capabilities);
    }
    if (ecg)
        info.EcgFlags = HwFirstEcg(hw) ? 8 : 6;
}

void TUsbDriver::takeParamsBlock(std::span<const std::uint8_t, 16> params, TdvxDeviceInfo& info)
{
    const std::uint32_t serial = core::GetU32(params, 2);
    std::snprintf(info.SerialNumber, sizeof info.SerialNumber, "%u", serial);
    // The date is in BCD, with the day first: 0x24 becomes 24. No century is added to the year.
    info.DateYear = static_cast<std::uint16_t>(BcdToInt(params[8]));
    info.DateMonth = static_cast<std::uint16_t>(BcdToInt(params[7]));
    info.DateDay = static_cast<std::uint16_t>(BcdToInt(params[6]));
    PutFirmwareText(info, m_firmware1, m_firmware2, HwDualModule(m_hardwareCode));
}

// The base class answers first, and its figures stand unless a known memory chip is read from ECG
// hardware with fast commands.
void TUsbDriver::GetRamParams(int* a, int* b)
{
    TBaseDriver::GetRamParams(a, b);
    const std::uint8_t hw = m_hardwareCode;
    if (!HwFastCommands(hw) || !HwHasEcg(hw))
        return;
    const std::uint8_t before = 2;
    const std::uint8_t after = 1;
    std::uint8_t chip[4] = {};
    command(CmdMode, &before, 1, nullptr, 0);
    const bool ok = command(CmdMemoryChip, nullptr, 0, chip, 4);
    // The mode goes back to 1 before the answer is judged, so a failed read does not leave the
    // recorder in mode 2.
    command(CmdMode, &after, 1, nullptr, 0);
    if (!ok || chip[0] != 0xEC)
        return;
    struct Chip
    {
        std::uint8_t device;
        int a, b;
    };
    static constexpr Chip chips[] = { { 0xA1, 1, 128 }, { 0xF1, 1, 128 }, { 0xAA, 2, 256 }, { 0xDA, 2, 256 },
        { 0xAC, 4, 512 }, { 0xDC, 4, 512 }, { 0xD3, 5, 1024 } };
    // The second byte picks the row: 0xDA gives 2 and 256. A code that is not listed changes
    // nothing.
    for (const Chip& c : chips) {
        if (c.device != chip[1])
            continue;
        if (a)
            *a = c.a;
        if (b)
            *b = c.b;
        LastError = DvxOk;
        return;
    }
}

int TUsbDriver::GetPower()
{
    const std::uint8_t hw = m_hardwareCode;
    const bool older = !HwFastCommands(hw);
    const TSupplyRead how { .Supported = !(HwBpOnly(hw) && older && m_firmware1 <= 10),
        .BpModule = HwHasBp(hw),
        .Readings = 2,
        .SkipZero = true,
        .EcgDivider = HwHasEcg(hw) && older };
    return ReadFirstGenerationSupply(
        how, LastError, [this](auto... args) { return command(args...); }, [this](int ms) { pause(ms); });
}

// A supply that could not be read is not reported as low; LastError tells that case from a good
// supply.
bool TUsbDriver::PowerLow()
{
    const int power = GetPower();
    return LastError == DvxOk && power < LowPowerThreshold(m_hardwareCode, m_capabilities);
}

void TUsbDriver::GetDacParams(double* bp, double* ecg, double* third)
{
    const std::uint8_t hw = m_hardwareCode;
    int words[4] = { 0, 0, 0, 0 };
    if (m_link.Adapter().Kind == AdapterFtdi) {
        std::uint8_t answer[8] = {};
        if (command(CmdCalibration, nullptr, 0, answer, 8))
            for (int i = 0; i < 4; ++i)
                words[i] = core::GetU16(answer, static_cast<std::size_t>(2 * i));
    }
    // Words outside 1-4095 are replaced, which also covers adapters that are not asked and a
    // failed command, as both leave zeros. With 980 the pressure step is 100 / 980, about 0.102.
    if (words[1] < 1 || words[1] > 4095)
        words[1] = 980;
    if (words[0] < 1 || words[0] > 4095)
        words[0] = HwFastCommands(hw) ? 66 : 133;
    if (bp)
        *bp = HwHasBp(hw) ? 100.0 / words[1] : 0.0;
    if (third)
        *third = HwFastCommands(hw) && HwHasEcg(hw) ? 0.0025 : words[0] * 1.9535828709853872e-5;
    // The step halves with each converter bit: 10 bits give 10.0 and 12 bits give 2.5.
    if (ecg)
        *ecg = HwHasEcg(hw) ? 10240.0 / static_cast<double>(1 << AdcBitsOfOptions(m_deviceFlags, m_capabilities)) : 0.0;
    LastError = DvxOk;
}

void TUsbDriver::LockAusMethod(bool lock)
{
    const std::uint8_t hw = m_hardwareCode;
    if (!HwHasBp(hw)) {
        LastError = DvxNotSupported;
        return;
    }
    LastError = DvxNoAnswer;
    bpMode(true);
    if (lock) {
        std::uint8_t answer[2] = {};
        // Locking sends the command without data, while LoadBpMemory sends the same command with
        // its four-byte guard.
        if (command(CmdAusLock, nullptr, 0, answer, 2))
            LastError = DvxOk;
    } else {
        // Unlocking writes the calibration words back: the recorder's own when it gives them.
        const std::uint16_t defaults[4] = { static_cast<std::uint16_t>(HwFastCommands(hw) ? 66 : 133), 980, 90, 32 };
        // The first two defaults equal the fallback words in GetDacParams; a change to one place
        // belongs in the other as well.
        if (UnlockAusMethod(m_port, defaults))
            LastError = DvxOk;
    }
    bpMode(false);
}

bool TUsbDriver::AusMethodLocked()
{
    const std::uint8_t hw = m_hardwareCode;
    if (!HwHasBp(hw) || HwGeneration(hw) >= 4) {
        LastError = DvxNotSupported;
        return false;
    }
    LastError = DvxNoAnswer;
    bpMode(true);
    std::uint8_t state[2] = {};
    bool locked = false;
    if (command(CmdAusLockState, nullptr, 0, state, 2)) {
        // A state word of 0xFFFF means unlocked and any other value locked. When there is no
        // answer the result is also false, so LastError must be looked at too.
        locked = core::GetU16(state, 0) != 0xFFFF;
        LastError = DvxOk;
    }
    bpMode(false);
    return locked;
}

// Zero can mean no sensor, unsupported hardware or no answer, and LastError tells them apart.
// These recorders give their option bits to CmdBpCapabilities in OpenAdapter; here CmdCapabilities
// returns the sensor state in its first byte.
int TUsbDriver::AusSensorCode()
{
    if (!bpOnlyLate(m_hardwareCode)) {
        LastError = DvxNotSupported;
        return 0;
    }
    LastError = DvxNoAnswer;
    std::uint8_t status[2] = {};
    if (!command(CmdCapabilities, nullptr, 0, status, 2))
        return 0;
    LastError = DvxOk;
    return AusSensorCodeOfState(status[0]);
}

bool TUsbDriver::ConnectedAusSensor()
{
    return AusSensorCode() != 0;
}

void TUsbDriver::GetCustomProfile(int index, TdvxCustomProfile* profile)
{
    LastError = ReadCustomProfile(m_port, index, profile);
}

void TUsbDriver::PutCustomProfile(int index, TdvxCustomProfile* profile)
{
    LastError = WriteCustomProfile(m_port, index, profile, 96);
}

// PutDesktop calls this as its last step, so the LastError left here is also the result of writing
// a set-up.
void TUsbDriver::SetTime(SYSTEMTIME* time)
{
    SetRecorderClock(time, LastError, [this](auto... args) { return command(args...); });
}

int TUsbDriver::ResearchCode()
{
    return queryResearchCode();
}

} // namespace DVX
