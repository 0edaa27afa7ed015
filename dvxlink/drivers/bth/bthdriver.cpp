/*
 * Opens, identifies and describes a recorder over Bluetooth, and answers for its clock,
 * calibration, sensor and patient cable. OpenDevice comes first: it fills m_id from the recorder's
 * answers, and the later methods choose their commands and results by the hardware code and option
 * bits kept there. Much of the work is done by the TH12Driver base, whose results are adjusted
 * here or refused for hardware that lacks the feature. LastError carries the outcome, so the order
 * in which it is set, saved and put back matters in nearly every method.
 */
#include "dvxlink/drivers/bth/bthdriver.h"

#include <cstring>

#include "dvxlink/drivers/bth/bthcommands.h"
#include "dvxlink/drivers/h12/h12commands.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/aussensor.h"
#include "core/bytes.h"

namespace DVX {
using namespace RecorderCmd;
using namespace H12Cmd;
using namespace BthCmd;

namespace {

constexpr int ReconnectPauseMs = 3600;
// Short for ordinary commands; commandWithTimeout raises the read limit for the slow ones.
constexpr int PortTimeoutMs = 100;
constexpr double DacThirdFactor = 0.0025;
// The blood-pressure recorders' calibration words when the recorder gives none that fits 12 bits.
constexpr int DacFirstDefault = 66;
// Gives a pressure figure of 100 / 980, about 0.102.
constexpr int DacSecondDefault = 980;
constexpr double DacThirdPerStep = 1.953582870985387e-5;

// 0 also stands for a command that failed, since GetDacParams starts its words at 0. 4095 is still
// taken, 4096 is not. The result is never 0, which the division in GetDacParams relies on.
int calibrationWord(int v, int fallback)
{
    return (v == 0 || v > 4095) ? fallback : v;
}

} // namespace

// The base is constructed before m_bthLink, so its constructor may keep the reference but must not
// use the link.
TBthDriver::TBthDriver()
    : TH12Driver(m_bthLink)
{
    m_device.Stack = 4;
}

// The connection has to end here: when the base destructor runs, m_bth is gone and closeLink no
// longer leads to this class.
TBthDriver::~TBthDriver()
{
    if (m_bth.IsConnected())
        TBthDriver::Close();
}

bool TBthDriver::IsOwnDeviceName(const std::string& name)
{
    // Matches at position 0 only and minds the case: "QOR1" passes, "xQOR" and "qor1" do not.
    return name.rfind("QOR", 0) == 0;
}

bool TBthDriver::OpenDevice(const TBthDevice* device)
{
    // The old identity is dropped before the name is checked, so even a refused name leaves the
    // driver without a recorder.
    LinkKind = LinkNone;
    LastError = DvxNoDevice;
    m_probeChannels = 0;
    m_id = {};
    // The record used for null has an empty name, so a null device ends at the name check.
    const TBthDevice target = device ? *device : TBthDevice { 0, 0, {}, 4 };
    if (!IsOwnDeviceName(target.Name))
        return false;

    TBthLinkOptions options;
    options.UseSockets = Config().UseBthSockets();
    options.Baud = 115200;
    options.PortReadTimeout = PortTimeoutMs;
    options.PortWriteTimeout = PortTimeoutMs;
    m_bth.SetLinkOptions(&options);
    if (!m_bth.Connect(target, BthRecorderPin().c_str()))
        return false;
    pause(10);
    // Every failure after the connection goes through here, so no half-identified recorder stays
    // connected.
    const auto fail = [this] {
        m_bth.Disconnect();
        m_id = {};
        return false;
    };

    std::uint8_t hw = 0;
    std::uint8_t params[16] = {};
    if (!identifyRecorder(HwInList12, hw, params))
        return fail();
    TH12Identity found;
    // ECG hardware counts as such only when bit 0 of the flag byte is set too. A recorder that is
    // neither this nor a late blood-pressure one is asked for no options, and both sets stay 0.
    const bool ecg = HwHasEcg(hw) && (params[5] & 1);
    if (ecg || bpOnlyLate(hw)) {
        std::uint8_t a[8] = {};
        if (!command(bpOnlyLate(hw) ? CmdBpCapabilities : CmdCapabilities, nullptr, 0, a, 8))
            return fail();
        found.OptionsA = core::ByteReader(a).u64("options A");
        std::uint8_t b[8] = {};
        // Recorders without the extended set do not answer: it stays empty.
        if (ecg && command(CmdOptionsB, nullptr, 0, b, 8))
            found.OptionsB = core::ByteReader(b).u64("options B");
    }
    found.HwCode = hw;
    // Hardware 24 marks its firmware byte with bit 7, which is no part of the version.
    found.Firmware = found.Firmware2 = hw == 24 ? params[1] & 0x7F : params[1];
    // The main module tells its own firmware. If it does not answer, Firmware stays equal to
    // Firmware2 and the open goes on.
    if (HwDualModule(hw)) {
        std::uint8_t main[2] = {};
        if (command(CmdMainFirmware, nullptr, 0, main, 2))
            found.Firmware = main[1];
    }
    found.DeviceFlags = params[5];
    // The identity is gathered in a local and stored only now, when every answer that is required
    // has come.
    m_id = found;
    m_device = target;
    return openedOn(LinkBluetooth);
}

bool TBthDriver::Reconnect()
{
    if (LinkKind != LinkBluetooth)
        return false;
    const std::int32_t kept = LastError;
    m_bth.Disconnect();
    pause(ReconnectPauseMs);
    // OpenDevice replaces m_device only on success, so a failed attempt keeps the device. It does
    // leave LinkKind at LinkNone, and a further Reconnect then refuses.
    const TBthDevice device = m_device;
    const bool opened = OpenDevice(&device);
    LastError = kept;
    return opened;
}

bool TBthDriver::Open()
{
    // Remains the answer when the listing holds no device.
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
    TBthSupport listing;
    listing.FindDevices(RecorderClasses);
    TBthDevice device;
    bool opened = false;
    while (!opened && listing.NextDevice(&device))
        opened = OpenDevice(&device);
    listing.ClearDevices();
    return LastError == DvxOk;
}

void TBthDriver::Close()
{
    TRecorderDriver::Close();
    m_device = TBthDevice { 0, 0, {}, 4 };
}

void TBthDriver::closeLink()
{
    m_bth.Disconnect();
}

void TBthDriver::Freeze()
{
    TBaseDriver::Freeze();
}

void TBthDriver::GetEventTable(TdvxEvent* events)
{
    TBaseDriver::GetEventTable(events);
}

void TBthDriver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    if (!info)
        return;
    // The USB map, with the Bluetooth map's differences: the ECG bytes belong to the ECG
    // recorders only, the blood-pressure recorders of generation 4 tell of their extra channels.
    TH12Driver::GetDeviceInfo(info);
    // The base's outcome decides whether the firmware text is put in, and it is put back at the
    // end as the answer of the whole method.
    const std::int32_t result = LastError;
    const std::uint8_t hw = m_id.HwCode;
    const auto F = [this](int n) -> std::uint8_t { return (m_id.DeviceFlags >> n) & 1; };
    if (HwHasEcg(hw)) {
        info->Flag96 = HwIsC0Series(hw) || OptionBit(m_id.OptionsA, 4);
        // 0x0E is 0x0F without its lowest bit: the C0 series and the recorders with
        // ExtraWithPieces lack that one rate.
        info->AdcRates = (HwIsC0Series(hw) || info->ExtraWithPieces) ? 0x0E : 0x0F;
    } else {
        // Whole byte ranges are cleared by the layout of TdvxDeviceInfo, so moving a field in that
        // struct changes what is wiped. The three blood-pressure fields are put back from this
        // copy.
        const TdvxDeviceInfo kept = *info;
        auto* bytes = reinterpret_cast<std::uint8_t*>(info);
        const auto clear = [bytes](std::size_t from, std::size_t to) { std::memset(bytes + from, 0, to - from); };
        clear(offsetof(TdvxDeviceInfo, PacemakerDetector), offsetof(TdvxDeviceInfo, HardwareCode));
        clear(offsetof(TdvxDeviceInfo, Reserved119), sizeof(TdvxDeviceInfo));
        info->BpFlags = kept.BpFlags;
        info->OptionA23 = kept.OptionA23;
        info->ExtBpSettings = kept.ExtBpSettings;
    }
    // Set after the clearing, which could otherwise wipe them.
    info->CardRecorder = HwInList9(hw);
    info->Model200Or208 = HwIs200Or208(hw);
    info->OptionA1 = 1;
    if (bpOnlyLate(hw)) {
        info->MotionChannel = F(7);
        info->Flag96 = F(6);
        info->Flag94 = F(7);
        // Flags of 0xC0 give two extra channels, 0x80 or 0x40 one.
        info->ExtraChannels = static_cast<std::uint8_t>(F(7) + F(6));
        info->BpProgrammes = OptionBit(m_id.OptionsA, 2);
    }
    // Reads MotionChannel, so it must follow the block that sets it.
    if (HwHasBp(hw) && (HwIsC0Series(hw) || (HwBpOnly(hw) && info->MotionChannel)))
        info->BpFlags |= 8;
    if (result == DvxOk)
        PutFirmwareText(*info, m_id.Firmware, m_id.Firmware2, HwDualModuleOld(hw));
    LastError = result;
}

void TBthDriver::SetTime(SYSTEMTIME* time)
{
    TH12Driver::SetTime(time);
    if (!time || LastError == DvxOk)
        return;
    // The input is emptied between two waits, so that late bytes of the failed attempt are not
    // taken for the answer to the second.
    pause(50);
    m_bth.DiscardInput();
    pause(300);
    TH12Driver::SetTime(time);
}

void TBthDriver::GetDacParams(double* bp, double* ecg, double* third)
{
    const std::uint8_t hw = m_id.HwCode;
    if (bp)
        *bp = 0.0;
    // 10240 over the converter's steps: 10 bits give 10.0, 12 bits give 2.5.
    if (ecg)
        *ecg = HwHasEcg(hw) ? 10240.0 / static_cast<double>(1 << AdcBitsOfOptions(m_id.DeviceFlags, m_id.OptionsA))
                            : 0.0;
    if (third)
        *third = DacThirdFactor;
    // Blood-pressure-only hardware is asked even when just the third figure is wanted, because
    // that too comes from its calibration words. Other hardware is asked only for the pressure
    // figure.
    if (HwBpOnly(hw) || (bp && HwHasBp(hw))) {
        std::uint8_t answer[8] = {};
        int first = 0;
        int second = 0;
        if (command(CmdCalibration, nullptr, 0, answer, 8)) {
            core::ByteReader r(answer);
            first = r.u16("first calibration word");
            second = r.u16("second calibration word");
        }
        first = calibrationWord(first, DacFirstDefault);
        second = calibrationWord(second, DacSecondDefault);
        if (bp)
            *bp = 100.0 / second;
        if (third && HwBpOnly(hw))
            *third = first * DacThirdPerStep;
    }
    // A calibration command that failed is no error here, as the default words have taken its
    // place.
    LastError = DvxOk;
}

bool TBthDriver::AusMethodLocked()
{
    if (!HwHasAusMethod(m_id.HwCode)) {
        LastError = DvxNotSupported;
        return false;
    }
    return TH12Driver::AusMethodLocked();
}

int TBthDriver::AusSensorCode()
{
    LastError = DvxNotSupported;
    const std::uint8_t hw = m_id.HwCode;
    if (bpOnlyLate(hw)) {
        std::uint8_t state[2] = {};
        if (!command(CmdCapabilities, nullptr, 0, state, 2))
            return 0;
        LastError = DvxOk;
        return AusSensorCodeOfState(state[0]);
    }
    if (HwIsC0Series(hw)) {
        std::uint8_t state = 0;
        if (!command(CmdC0Sensor, nullptr, 0, &state, 1))
            return 0;
        LastError = DvxOk;
        return (state & 1) ? 2 : 4;
    }
    return 0;
}

bool TBthDriver::ConnectedAusSensor()
{
    return AusSensorCode() != 0;
}

int TBthDriver::ResearchCode()
{
    if (!HwHasEcg(m_id.HwCode)) {
        LastError = DvxNotSupported;
        return 0;
    }
    return TH12Driver::ResearchCode();
}

bool TBthDriver::commandWithTimeout(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int readTimeoutMs)
{
    // The limit is read from the link and put back whether or not the command succeeds, so later
    // commands keep theirs.
    const int kept = m_bth.ReadTimeout();
    m_bth.SetReadTimeout(readTimeoutMs);
    const bool ok = command(cmd, params, paramSize, answer, answerSize);
    m_bth.SetReadTimeout(kept);
    return ok;
}

int TBthDriver::ConnectedCable()
{
    const std::uint8_t hw = m_id.HwCode;
    if (!HwLateGeneration(hw)) {
        LastError = DvxNotSupported;
        return 0;
    }
    // Without flag bit 2 no cable test is run and mode 3 is the answer.
    int mode = 3;
    LastError = DvxOk;
    if (m_id.DeviceFlags & 4) {
        LastError = DvxNoAnswer;
        // The early C0 recorders answer the start of the test with a byte, and slowly; the others
        // are not asked for one. Whether the start succeeded is not looked at, since only the mode
        // query after the wait decides.
        const bool early = HwIsC0To3(hw);
        std::uint8_t started = 0;
        if (early)
            commandWithTimeout(CmdCableProbe, nullptr, 0, &started, 1, 5000);
        else
            command(CmdCableProbe, nullptr, 0, nullptr, 0);
        pause(early ? 2500 : 2000);
        std::uint8_t answer = 0xFF;
        if (command(CmdCableMode, nullptr, 0, &answer, 1)) {
            // The recorder's cable codes 0, 1, 2 and 4 are the modes 1 to 4; anything else is none.
            static constexpr int modes[5] = { 1, 2, 3, 0, 4 };
            mode = answer < 5 ? modes[answer] : 0;
            LastError = DvxOk;
        }
    }
    // Done after a failed test as well: mode 3 then still sets the channel count, with DvxNoAnswer
    // beside it.
    m_probeChannels = ChannelCountOfMode(mode, m_id.OptionsA);
    m_probe8000 = mode == 4;
    return mode;
}

} // namespace DVX
